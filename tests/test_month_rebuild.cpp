// Month rebuilds of the timesheet table from the journal (shift rows) and from
// the maintenance-work entries (hourly-work rows), against the real database:
// their results, their all-or-nothing failure, and entries saved by another
// client while a rebuild runs.
#include "concurrent_clients.h"
#include "data/DbError.h"
#include "data/Unit6.h"
#include "timesheet_shop.h"
#include "timesheets/MonthRebuild.h"
#include "timesheets/TimesheetDay.h"

#include <QScopeGuard>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>
#include <memory>

using namespace Shop;
using Concurrent::Client;

class MonthRebuildTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void shiftsSumTheDaysEntries();
    void shiftsOfAMonthWithoutEntries();
    void shiftFourIsRebuiltButOnNoTab();
    void shiftsTwiceGiveTheSameRows();
    void shiftsOfALeapFebruary();
    void shiftsFailingHalfWayChangeNothing();
    void hourlyDayAndNightRows();
    void hourlySumsTheDaysEntries();
    void hourlyOfAMonthWithoutEntries();
    void hourlyFailingHalfWayChangesNothing();
    void upkeepAndRebuildPlaceOddEntriesAlike();
    void entrySavedWhileTheRebuildWaits();
    void newRowSavedDuringTheRebuild();
    void entrySavedWhileTheRebuildHoldsTheMonth();
    void wholeMonthTakesItsRowsInOneOrder();
};

namespace {

const MonthPeriod kMarch(3, 2024);
const QDate kDay(2024, 3, 5);

int cellInt(int worker, int shift, const QDate &day)
{
    const QString c = cell(worker, shift, day);
    return c == "null" || c == "no row" ? -1 : c.toInt();
}

// A busier month: both workers in several shifts on several days, a
// December-like upper edge (entries on the next month's first day) and stale
// rows the rebuild must correct or drop.
void busyMonth()
{
    OlderData older;
    entry(Ivanov, Assembly, QDate(2024, 3, 1), 1, 8);
    entry(Ivanov, Painting, QDate(2024, 3, 1), 1, 2);
    entry(Ivanov, Assembly, QDate(2024, 3, 2), 3, 7);
    entry(Ivanov, Cutting, QDate(2024, 3, 31), 2, 5);
    entry(Petrov, Assembly, QDate(2024, 3, 15), 1, 4);
    entry(Petrov, Cutting, QDate(2024, 3, 15), 4, 3);
    entry(Petrov, Assembly, QDate(2024, 4, 1), 1, 6);  // next month
    entry(Petrov, Assembly, QDate(2024, 2, 29), 1, 6); // month before
    tabelRow(Ivanov, 1, 3, 2024, {{1, 3}, {9, 8}});     // wrong and stale
    tabelRow(Petrov, 2, 3, 2024, {{4, 8}});             // no entries at all
    tabelRow(Petrov, 1, 4, 2024, {{1, 6}});             // another month
}

// A trigger that makes every write of a timesheet row fail once the given
// day column holds a value (created as the cluster's superuser).
void failOnDay(int day, const QString &events)
{
    QTemporaryFile f;
    QVERIFY(f.open());
    f.write(QString("create function public.fail_day() returns trigger language plpgsql as "
                    "$$ begin if new.d%1 is not null then raise exception 'injected failure'; end if; "
                    "return new; end $$;\n"
                    "create trigger fail_day before %2 on accounts_dep.h_tabel "
                    "for each row execute function public.fail_day();\n")
                .arg(day)
                .arg(events)
                .toUtf8());
    f.flush();
    TestDb::loadScript(f.fileName());
}

void dropFailure()
{
    QTemporaryFile f;
    QVERIFY(f.open());
    f.write("drop trigger fail_day on accounts_dep.h_tabel;\n");
    f.flush();
    TestDb::loadScript(f.fileName());
}

int waitingAdvisoryLocks()
{
    return TestDb::scalar("select count(*) from pg_locks where locktype='advisory' and not granted").toInt();
}

bool waitForWaiters(int n)
{
    return QTest::qWaitFor([n] { return waitingAdvisoryLocks() == n; }, 30000);
}

// A journal entry saved the way the journal saves one: the row and, by the
// journal's upkeep trigger, its day's cell under the row's lock, in one
// transaction left open until commit.
class Save {
public:
    Save(Connection &c, int worker, const QDate &day, int shift, int hours) : m_c(c)
    {
        m_c.begin();
        m_c.exec("insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, "
                 "time, ok, vvod, prize) values (:w::integer, 2001, 301, 1, 0, :d::date, :s::integer, 1, 0, "
                 ":h::integer, 'no', now(), 0)",
                 {{"w", worker}, {"d", day}, {"s", shift}, {"h", hours}});
    }
    void commit() { m_c.commit(); }

private:
    Connection &m_c;
};

QString rebuildShifts(Connection &c)
{
    MonthRebuild::RebuildShifts(c, kMarch);
    return "rebuilt";
}

} // namespace

void MonthRebuildTest::init()
{
    TestDb::fresh();
    load();
}

void MonthRebuildTest::shiftsSumTheDaysEntries()
{
    entry(Ivanov, Assembly, kDay, 1, 5);
    entry(Ivanov, Painting, kDay, 1, 4);
    entry(Ivanov, Assembly, kDay.addDays(1), 2, 3);
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    QCOMPARE(cell(Ivanov, 1, kDay), QString("9"));
    QCOMPARE(cell(Ivanov, 1, kDay.addDays(1)), QString("null"));
    QCOMPARE(cell(Ivanov, 2, kDay.addDays(1)), QString("3"));
    QCOMPARE(tabelRows(Ivanov, 1, kDay), 1);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel").toInt(), 2);
    // A shift row carries the table's defaults for the hourly-work fields.
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel where i_type=0 and i_night=0").toInt(), 2);

    busyMonth();
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    QCOMPARE(shiftMismatches(kMarch), 0);
    QCOMPARE(cellInt(Ivanov, 1, QDate(2024, 3, 1)), 10);
    QCOMPARE(cell(Ivanov, 1, QDate(2024, 3, 9)), QString("null"));
    QCOMPARE(tabelRows(Petrov, 2, kDay), 0);                        // no entries: gone
    QCOMPARE(cell(Petrov, 1, QDate(2024, 4, 1)), QString("6"));     // April untouched
    QCOMPARE(tabelRows(Petrov, 1, QDate(2024, 2, 1)), 0);           // February not built
    QCOMPARE(cellInt(Ivanov, 2, QDate(2024, 3, 31)), 5);            // the last day counts
}

void MonthRebuildTest::shiftsOfAMonthWithoutEntries()
{
    tabelRow(Ivanov, 1, 3, 2024, {{5, 8}});
    tabelRow(Petrov, 4, 3, 2024, {{6, 2}});
    hourlyRow(Ivanov, Maintenance, 0, 3, 2024, {{5, 4}});
    hourlyRow(Petrov, AveragePiece, 1, 3, 2024, {{7, 6}});
    {
        OlderData older; // April's entry without its row
        entry(Ivanov, Assembly, QDate(2024, 4, 2), 1, 8);
    }
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel where smena>0").toInt(), 0);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("4"));
    QCOMPARE(hourlyCell(Petrov, AveragePiece, 1, QDate(2024, 3, 7)), QString("6"));
}

void MonthRebuildTest::shiftFourIsRebuiltButOnNoTab()
{
    entry(Petrov, Assembly, kDay, 2, 8);
    entry(Petrov, Cutting, kDay, 4, 3);
    entry(Ivanov, Cutting, kDay, 4, 2);
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    QCOMPARE(cell(Petrov, 4, kDay), QString("3"));
    QCOMPARE(cell(Ivanov, 4, kDay), QString("2"));

    Dataset *tabs[] = {&DataModule6->H_Tabel_1, &DataModule6->H_Tabel_2, &DataModule6->H_Tabel_3};
    QStringList shown;
    for (int t = 0; t < 3; ++t) {
        Dataset &ds = *tabs[t];
        ds.close();
        ds.setParam("mnth", 3);
        ds.setParam("yea", 2024);
        ds.setParam("date1", kMarch.first());
        ds.setParam("date2", kMarch.next());
        ds.open();
        for (int r = 0; r < ds.recordCount(); ++r)
            shown << QString("%1:%2:%3").arg(t + 1).arg(Dataset::textOf(ds.valueAt(r, "fio")),
                                                   Dataset::textOf(ds.valueAt(r, "summ")));
        ds.close();
    }
    QCOMPARE(shown, QStringList{"2:Петров П.П.:8"});
}

void MonthRebuildTest::shiftsTwiceGiveTheSameRows()
{
    busyMonth();
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    const QStringList once = tabelDump();
    const int maxId = TestDb::scalar("select max(id) from accounts_dep.h_tabel").toInt();
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    QCOMPARE(tabelDump(), once);
    // The second run rebuilt the rows anew rather than leaving them.
    QVERIFY(TestDb::scalar("select min(id) from accounts_dep.h_tabel where month=3").toInt() > maxId);
}

// A leap February: the 29th counts, days 30 and 31 of a stale row are
// emptied; the rebuild says how many rows it wrote.
void MonthRebuildTest::shiftsOfALeapFebruary()
{
    entry(Ivanov, Assembly, QDate(2024, 2, 29), 1, 6);
    entry(Petrov, Assembly, QDate(2024, 2, 1), 2, 4);
    tabelRow(Ivanov, 1, 2, 2024, {{29, 1}, {30, 8}, {31, 8}});
    QCOMPARE(MonthRebuild::RebuildShifts(DataModule6->ADO_DB, MonthPeriod(2, 2024)), 2);
    QCOMPARE(cell(Ivanov, 1, QDate(2024, 2, 29)), QString("6"));
    QCOMPARE(cell(Petrov, 2, QDate(2024, 2, 1)), QString("4"));
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel where d30 is not null or d31 is not null")
                 .toInt(),
             0);
    QCOMPARE(shiftMismatches(MonthPeriod(2, 2024)), 0);
}

void MonthRebuildTest::shiftsFailingHalfWayChangeNothing()
{
    busyMonth();
    hourlyRow(Ivanov, Maintenance, 0, 3, 2024, {{5, 4}});
    // Writing a row with day 15 fails: the month's old rows are removed and
    // other rows written by then.
    failOnDay(15, "insert or update");
    const QStringList before = tabelDump();
    try {
        MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
        QFAIL("the rebuild should fail");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains("injected failure"), qPrintable(e.text()));
    }
    QVERIFY(!DataModule6->ADO_DB.inTransaction());
    QCOMPARE(tabelDump(), before);
    // The connection goes on working.
    dropFailure();
    MonthRebuild::RebuildShifts(DataModule6->ADO_DB, kMarch);
    QCOMPARE(shiftMismatches(kMarch), 0);
}

void MonthRebuildTest::hourlyDayAndNightRows()
{
    fatigue(Ivanov, Maintenance, kDay, 4, 150);
    fatigue(Ivanov, Maintenance, kDay, 3, 180, 1);
    fatigue(Ivanov, Maintenance, kDay.addDays(1), 2, 180, 1);
    MonthRebuild::RebuildHourly(DataModule6->ADO_DB, kMarch);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("4"));
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 1, kDay), QString("3"));
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 1, kDay.addDays(1)), QString("2"));
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay.addDays(1)), QString("null"));
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel where smena=0").toInt(), 2);
}

void MonthRebuildTest::hourlySumsTheDaysEntries()
{
    fatigue(Petrov, AveragePiece, QDate(2024, 3, 3), 6, 100);
    fatigue(Petrov, AveragePiece, QDate(2024, 3, 10), 2, 100);
    fatigue(Petrov, AveragePiece, QDate(2024, 3, 10), 3, 100);
    fatigue(Petrov, AveragePiece, QDate(2024, 4, 1), 7, 100); // next month
    // A stale row of a changed entry and one of another kind with no entries.
    hourlyRow(Petrov, AveragePiece, 0, 3, 2024, {{3, 1}, {20, 8}});
    hourlyRow(Ivanov, Maintenance, 1, 3, 2024, {{2, 8}});
    tabelRow(Petrov, 1, 3, 2024, {{3, 8}}); // a shift row stays as it is
    MonthRebuild::RebuildHourly(DataModule6->ADO_DB, kMarch);

    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << hourlyCell(Petrov, AveragePiece, 0, QDate(2024, 3, d));
    QStringList want;
    for (int d = 1; d <= 31; ++d)
        want << (d == 3 ? "6" : d == 10 ? "5" : "null");
    QCOMPARE(days, want);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 1, QDate(2024, 3, 2)), QString("no row"));
    QCOMPARE(cell(Petrov, 1, QDate(2024, 3, 3)), QString("8"));

    const QStringList once = tabelDump();
    MonthRebuild::RebuildHourly(DataModule6->ADO_DB, kMarch);
    QCOMPARE(tabelDump(), once);
}

void MonthRebuildTest::hourlyOfAMonthWithoutEntries()
{
    hourlyRow(Ivanov, Maintenance, 0, 3, 2024, {{5, 4}});
    hourlyRow(Ivanov, AveragePiece, 1, 3, 2024, {{6, 4}});
    hourlyRow(Ivanov, Maintenance, 0, 4, 2024, {{5, 4}});
    tabelRow(Ivanov, 1, 3, 2024, {{5, 8}});
    MonthRebuild::RebuildHourly(DataModule6->ADO_DB, kMarch);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel where smena=0 and month=3").toInt(), 0);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, QDate(2024, 4, 5)), QString("4"));
    QCOMPARE(cell(Ivanov, 1, kDay), QString("8"));
}

void MonthRebuildTest::hourlyFailingHalfWayChangesNothing()
{
    fatigue(Petrov, AveragePiece, QDate(2024, 3, 3), 6, 100);
    fatigue(Petrov, AveragePiece, QDate(2024, 3, 20), 6, 100);
    hourlyRow(Petrov, AveragePiece, 0, 3, 2024, {{3, 1}});
    hourlyRow(Ivanov, Maintenance, 0, 3, 2024, {{4, 1}});
    // The rebuild writes each row whole: the row with day 20 fails, after
    // the month's old rows are gone.
    failOnDay(20, "insert or update");
    const QStringList before = tabelDump();
    QVERIFY_THROWS_EXCEPTION(DbError, MonthRebuild::RebuildHourly(DataModule6->ADO_DB, kMarch));
    QCOMPARE(tabelDump(), before);
}

// Entries the rebuild cannot place (a shift outside 1..4, a worker who is
// no longer in the workers list) get no row from either the per-entry upkeep
// or the rebuild, and their old rows go; a maintenance entry without a
// night flag counts as day work in both. Days past the month's end are
// emptied.
void MonthRebuildTest::upkeepAndRebuildPlaceOddEntriesAlike()
{
    const int gone = 999;
    entry(Ivanov, Assembly, kDay, 5, 8);
    entry(gone, Assembly, kDay, 1, 6);
    const int dark = fatigue(Ivanov, Maintenance, kDay, 4, 150);
    TestDb::exec("update accounts_dep.fatigue set i_night=null where id=:id::integer", {{"id", dark}});
    fatigue(gone, Maintenance, kDay, 3, 150);
    entry(Petrov, Assembly, kDay, 1, 7);
    // Rows older versions wrote for them, and a November-like 31st in April.
    tabelRow(Ivanov, 5, 3, 2024, {{5, 8}});
    tabelRow(gone, 1, 3, 2024, {{5, 6}});
    hourlyRow(gone, Maintenance, 0, 3, 2024, {{5, 3}});
    tabelRow(Petrov, 1, 4, 2024, {{2, 8}, {31, 8}});
    entry(Petrov, Assembly, QDate(2024, 4, 2), 1, 8);

    // The database's per-entry upkeep rewrites those days (as the owner: no
    // client may call it).
    TestDb::exec("select accounts_dep.timesheet_rewrite(array[false, false, false, true, true], "
                 "array[:iv, :gone, :pe, :iv, :gone]::integer[], array[5, 1, 1, :mt, :mt]::integer[], "
                 "array[0, 0, 0, 0, 0], array[:d, :d, :d, :d, :d]::date[])",
                 {{"iv", Ivanov}, {"gone", gone}, {"pe", Petrov}, {"mt", Maintenance}, {"d", kDay}});
    QCOMPARE(cell(Ivanov, 5, kDay), QString("no row"));
    QCOMPARE(cell(gone, 1, kDay), QString("no row"));
    QCOMPARE(hourlyCell(gone, Maintenance, 0, kDay), QString("no row"));
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("4"));
    QCOMPARE(cell(Petrov, 1, kDay), QString("7"));
    const QStringList byUpkeep = tabelDump();

    MonthRebuild::RebuildMonth(DataModule6->ADO_DB, kMarch);
    QCOMPARE(tabelDump(), byUpkeep);
    MonthRebuild::RebuildMonth(DataModule6->ADO_DB, MonthPeriod(4, 2024));
    QCOMPARE(cell(Petrov, 1, QDate(2024, 4, 2)), QString("8"));
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.h_tabel where d31 is not null").toInt(), 0);
}

// The journal saves an entry of a row the month already has and holds that
// row's lock; the rebuild waits for it and then counts the entry.
void MonthRebuildTest::entrySavedWhileTheRebuildWaits()
{
    busyMonth();
    std::unique_ptr<Connection> journal(TestDb::otherClient("journal"));
    Save save(*journal, Ivanov, QDate(2024, 3, 1), 1, 4);
    Client rebuild("rebuild", rebuildShifts);
    const auto release = qScopeGuard([&] {
        if (journal->inTransaction())
            journal->rollback();
    });
    QVERIFY2(waitForWaiters(1), "the rebuild should wait for the row the save holds");
    save.commit();
    QVERIFY(rebuild.finish());
    QCOMPARE(rebuild.result(), QString("rebuilt"));
    QCOMPARE(cellInt(Ivanov, 1, QDate(2024, 3, 1)), 14);
    QCOMPARE(shiftMismatches(kMarch), 0);
}

// A worker's first entry in a shift is being saved (its row is new and not
// yet committed) while the rebuild runs: the rebuild leaves that row to the
// save, which keeps it.
void MonthRebuildTest::newRowSavedDuringTheRebuild()
{
    busyMonth();
    std::unique_ptr<Connection> journal(TestDb::otherClient("journal"));
    Save save(*journal, Petrov, QDate(2024, 3, 20), 3, 7);
    const auto release = qScopeGuard([&] {
        if (journal->inTransaction())
            journal->rollback();
    });
    Client rebuild("rebuild", rebuildShifts);
    QVERIFY(rebuild.finish());
    QCOMPARE(rebuild.result(), QString("rebuilt"));
    save.commit();
    QCOMPARE(cellInt(Petrov, 3, QDate(2024, 3, 20)), 7);
    QCOMPARE(tabelRows(Petrov, 3, kDay), 1);
    QCOMPARE(shiftMismatches(kMarch), 0);
}

// The rebuild holds the month's rows (here it is stopped half-way through
// taking them by a third client): a save of an already taken row waits for
// the rebuild and then writes its day over the rebuilt row.
void MonthRebuildTest::entrySavedWhileTheRebuildHoldsTheMonth()
{
    busyMonth();
    // Keys are taken in (worker, shift) order: Ivanov's rows come before
    // Petrov's shift 4 row, where the gate stops the rebuild.
    std::unique_ptr<Connection> gate(TestDb::otherClient("gate"));
    gate->begin();
    TimesheetDay::LockShiftRow(*gate, Petrov, 4, 3, 2024);
    const auto release = qScopeGuard([&] {
        if (gate->inTransaction())
            gate->commit();
    });
    Client rebuild("rebuild", rebuildShifts);
    QVERIFY(waitForWaiters(1));
    Client save("save", [](Connection &c) {
        Save s(c, Ivanov, QDate(2024, 3, 2), 3, 1);
        s.commit();
        return QString("saved");
    });
    QVERIFY2(waitForWaiters(2), "the save should wait for the row the rebuild holds");
    gate->commit();
    QVERIFY(rebuild.finish());
    QVERIFY(save.finish());
    QCOMPARE(rebuild.result(), QString("rebuilt"));
    QCOMPARE(save.result(), QString("saved"));
    QCOMPARE(cellInt(Ivanov, 3, QDate(2024, 3, 2)), 8);
    QCOMPARE(shiftMismatches(kMarch), 0);
}

// "Перестроить месяц" takes the locks of the shift rows and the hourly-work
// rows in one pass of the one order (worker first): stopped at Ivanov's
// hourly-work row, it holds Ivanov's shift rows but none of Petrov's yet, so
// a save of Petrov's does not wait for it; a save of Ivanov's shift row
// does, and is counted over the rebuilt row.
void MonthRebuildTest::wholeMonthTakesItsRowsInOneOrder()
{
    busyMonth();
    {
        OlderData older;
        fatigue(Ivanov, Maintenance, kDay, 4, 150);
        fatigue(Petrov, AveragePiece, kDay, 2, 100);
    }
    std::unique_ptr<Connection> gate(TestDb::otherClient("gate"));
    gate->begin();
    TimesheetDay::LockHourlyRow(*gate, Ivanov, Maintenance, 0, 3, 2024);
    const auto release = qScopeGuard([&] {
        if (gate->inTransaction())
            gate->commit();
    });
    Client rebuild("rebuild", [](Connection &c) {
        MonthRebuild::RebuildMonth(c, kMarch);
        return QString("rebuilt");
    });
    QVERIFY(waitForWaiters(1));
    Client petrov("petrov", [](Connection &c) {
        Save s(c, Petrov, QDate(2024, 3, 20), 1, 5);
        s.commit();
        return QString("saved");
    });
    QVERIFY(petrov.finish());
    QCOMPARE(petrov.result(), QString("saved"));
    QCOMPARE(waitingAdvisoryLocks(), 1);
    Client ivanov("ivanov", [](Connection &c) {
        Save s(c, Ivanov, QDate(2024, 3, 2), 3, 1);
        s.commit();
        return QString("saved");
    });
    QVERIFY2(waitForWaiters(2), "Ivanov's save should wait for the row the rebuild holds");
    gate->commit();
    QVERIFY(rebuild.finish());
    QVERIFY(ivanov.finish());
    QCOMPARE(rebuild.result(), QString("rebuilt"));
    QCOMPARE(ivanov.result(), QString("saved"));
    QCOMPARE(cellInt(Ivanov, 3, QDate(2024, 3, 2)), 8);
    QCOMPARE(cellInt(Petrov, 1, QDate(2024, 3, 20)), 5);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("4"));
    QCOMPARE(hourlyCell(Petrov, AveragePiece, 0, kDay), QString("2"));
    QCOMPARE(shiftMismatches(kMarch), 0);
}

QTEST_GUILESS_MAIN(MonthRebuildTest)
#include "test_month_rebuild.moc"
