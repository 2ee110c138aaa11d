#include "timesheets/MonthRebuild.h"
#include "data/Connection.h"
#include "data/DbError.h"

namespace MonthRebuild {

namespace {

// One call of the database's rebuild (db/schema/50_timesheets.sql): the
// month's locks, removal and rewrite in one transaction on the server.
int call(Connection &conn, const MonthPeriod &month, const char *function)
{
    if (!month.isValid() || month.year > 32767)
        throw DbError(QStringLiteral("Неверный месяц табеля."));
    const QVariant n = conn.scalar(QStringLiteral("select accounts_dep.%1(:m::integer, :y::integer)")
                                       .arg(QLatin1String(function)),
                                   {{QStringLiteral("m"), month.month}, {QStringLiteral("y"), month.year}});
    return n.toString().trimmed().toInt();
}

} // namespace

int RebuildShifts(Connection &conn, const MonthPeriod &month)
{
    return call(conn, month, "rebuild_shifts");
}

int RebuildHourly(Connection &conn, const MonthPeriod &month)
{
    return call(conn, month, "rebuild_hourly");
}

int RebuildMonth(Connection &conn, const MonthPeriod &month)
{
    return call(conn, month, "rebuild_month");
}

} // namespace MonthRebuild
