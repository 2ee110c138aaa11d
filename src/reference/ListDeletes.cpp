#include "reference/ListDeletes.h"
#include "data/DbError.h"
#include "timesheets/TimesheetDay.h"

#include <QSqlQuery>

namespace ListDeletes {

namespace {
SqlParams ById(int id)
{
    return {{QStringLiteral("id"), id}};
}

QString ReferenceName(Reference what)
{
    switch (what) {
    case Reference::Worker:
        return QStringLiteral("worker");
    case Reference::Product:
        return QStringLiteral("product");
    case Reference::Operation:
        return QStringLiteral("operation");
    case Reference::OperationKind:
        return QStringLiteral("kind");
    case Reference::NomenclatureGroup:
        return QStringLiteral("group");
    }
    return {};
}

// Throws the database's refusal when the object may not be deleted.
void RefuseIfHeld(Connection &conn, Reference what, qint64 id)
{
    const QString reason = DeleteRefusal(conn, what, id);
    if (!reason.isEmpty())
        throw DbError(reason, DbError::monthClosedState());
}
} // namespace

QString DeleteRefusal(Connection &conn, Reference what, qint64 id)
{
    const QVariant v = conn.scalar(QStringLiteral("select accounts_dep.reference_refusal(:what::text, :id::numeric)"),
                                   {{QStringLiteral("what"), ReferenceName(what)}, {QStringLiteral("id"), id}});
    return v.isNull() ? QString() : v.toString();
}

ProductLinks CountProductLinks(Connection &conn, int product, const QDate &entriesFrom)
{
    Transaction t(conn);
    ProductLinks links;
    links.entries = conn.scalar(QStringLiteral("select count(*) from accounts_dep.smena where i_id=:id::integer and "
                                               "data>=:dt::date"),
                                {{QStringLiteral("id"), product}, {QStringLiteral("dt"), entriesFrom}})
                        .toLongLong();
    links.operations =
        conn.scalar(QStringLiteral("select count(*) from accounts_dep.oper o where o.i_id =:id::integer"), ById(product))
            .toLongLong();
    t.commit();
    return links;
}

void DeleteProduct(Connection &conn, int product, bool withOperations, bool withEntries)
{
    Transaction t(conn);
    // Refused before anything is deleted; the triggers hold the same rule
    // for each row.
    RefuseIfHeld(conn, Reference::Product, product);
    if (withOperations)
        conn.exec(QStringLiteral("delete from accounts_dep.oper o where o.i_id =:id::integer"), ById(product));
    if (withEntries) {
        // The shift rows' days that the entries leave, rewritten by the
        // per-entry rule in the rows' lock order.
        QSqlQuery q = conn.select(QStringLiteral("delete from accounts_dep.smena s where s.i_id =:id::integer "
                                                 "returning s.w_id, s.data, s.smena"),
                                  ById(product));
        QVector<TimesheetDay::CellRewrite> cells;
        while (q.next()) {
            if (q.value(0).isNull() || q.value(1).isNull() || q.value(2).isNull())
                continue;
            const int worker = q.value(0).toString().trimmed().toInt();
            const int shift = q.value(2).toString().trimmed().toInt();
            const QDate day = q.value(1).toDate();
            if (shift < 1 || shift > 4 || !day.isValid())
                continue;
            cells.append({TimesheetDay::ShiftRow(worker, shift, day.month(), day.year()), day, false});
        }
        TimesheetDay::RewriteCells(conn, cells);
    }
    conn.scalar(QStringLiteral("select accounts_dep.product_delete(:id::numeric)"), ById(product));
    t.commit();
}

void DeleteWorker(Connection &conn, int worker)
{
    Transaction t(conn);
    conn.exec(QStringLiteral("delete from accounts_dep.person where id =:id::integer"), ById(worker));
    t.commit();
}

void DeleteOperationKind(Connection &conn, int kind)
{
    Transaction t(conn);
    conn.exec(QStringLiteral("delete from accounts_dep.vid_oper where id=:id::integer"), ById(kind));
    t.commit();
}

} // namespace ListDeletes
