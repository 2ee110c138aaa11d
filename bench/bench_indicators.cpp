// Times the pages of "Показатели" for the twelve months up to the month of
// --date, all workers: each page's query read and its chart drawn, as the
// window does when the page is shown or the period changes.
//
//   bench_indicators --db NAME --server ADDR [--reps N] [--date YYYY-MM-DD] [--png DIR]
//       --png keeps each page as drawn in DIR (to look at them)
//   bench_indicators --write-floors DIR
//       writes the floor files (each page's query with pgbench variables)
//
// Output follows bench/BenchCommon.h.

#include "BenchCommon.h"
#include "data/MonthPeriod.h"
#include "data/Unit6.h"
#include "reports/Indicators.h"

#include <QApplication>

namespace {

struct PageBench {
    int page;
    const char *name;
    const char *floor;
};

const PageBench kPages[] = {
    {TIndicators::PayPage, "indicators: pay per hour, 12 months", "indicators_pay.sql"},
    {TIndicators::RejectsPage, "indicators: rejects, 12 months", "indicators_rejects.sql"},
    {TIndicators::LoadPage, "indicators: load of a month", "indicators_load.sql"},
};

// The window's queries with the period of run.sh's pgbench variables: from
// the first day eleven months before the month of the date to the first day
// of the month after it.
QString floorOf(const Dataset &ds, int page)
{
    const QString from = QStringLiteral("(date ':first' - interval '11 months')::date");
    return Bench::floorText(ds.sql(), {{QStringLiteral(":d1"), page == TIndicators::LoadPage ? QStringLiteral("':first'") : from},
                                       {QStringLiteral(":d2"), QStringLiteral("':next'")},
                                       {QStringLiteral(":w"), QStringLiteral("0")}});
}

} // namespace

int main(int argc, char **argv)
{
    Bench::windowEnvironment();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QStringList argl = app.arguments();
    const QString floors = Bench::floorsDir(argl);

    Bench::Args a;
    const bool parsed = floors.isEmpty() ? Bench::parse(argl, a) : true;
    QString keep;
    if (a.rest.size() == 2 && a.rest[0] == QLatin1String("--png")) {
        keep = a.rest[1];
        a.rest.clear();
    }
    if (!parsed || (floors.isEmpty() && !a.rest.isEmpty())) {
        std::fprintf(stderr, "usage: bench_indicators --db NAME --server ADDR [--reps N] [--date YYYY-MM-DD] "
                             "[--png DIR] | --write-floors DIR\n");
        return 2;
    }
    try {
        TDataModule6 dm;
        TIndicators window;
        if (!floors.isEmpty()) {
            bool ok = true;
            for (const PageBench &p : kPages)
                ok = Bench::writeFloor(floors, QString::fromLatin1(p.floor), "bench_indicators",
                                       floorOf(window.PageData(p.page), p.page))
                    && ok;
            return ok ? 0 : 1;
        }
        dm.ADO_DB.close();
        dm.ADO_DB.setConnectionString(ConnectionString(a.db, a.server));
        dm.ADO_DB.open();
        const MonthPeriod to = MonthPeriod::of(a.date);
        MonthPeriod from = to;
        for (int i = 0; i < 11; ++i)
            from = from.previous();
        window.resize(1100, 720);
        window.show();
        window.SelectPeriod(from, to);
        for (const PageBench &p : kPages) {
            window.ShowPage(p.page);
            Bench::measure(QString::fromUtf8(p.name), QStringLiteral("floor/") + QString::fromLatin1(p.floor), a.reps,
                           {}, [&window] { window.Refresh(); });
            std::fprintf(stderr, "%s: %d rows\n", p.name, window.PageData(p.page).recordCount());
            if (!keep.isEmpty())
                window.SavePage(p.page, QDir(keep).filePath(QStringLiteral("indicators%1.png").arg(p.page)));
        }
        window.hide();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_indicators: %s\n", e.what());
        return 1;
    }
    return 0;
}
