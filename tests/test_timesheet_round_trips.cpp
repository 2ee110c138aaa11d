// Round trips between the program and the server of the maintenance works,
// the timesheet windows and the month check, counted by bench/relay.py
// between the program's connection and the test cluster: a count, not a
// timing. Each action is driven through its window as a user does it.
#include "app/Startup.h"
#include "data/Unit6.h"
#include "journal/Unit1.h"
#include "maintenance/Unit24.h"
#include "maintenance/Unit25.h"
#include "timesheet_shop.h"
#include "timesheets/MonthCheck.h"
#include "timesheets/Unit19.h"
#include "timesheets/Unit27.h"
#include "ui/Msg.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Shop;

// Each test resets the database, reconnects the program through the relay in init, then wraps one
// window action in turns. The modal handler set in init passes each dialog the program opens to
// m_act, so an action inside a modal dialog is counted from within that callback, while the dialog
// is open.
class TimesheetRoundTripsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void maintenanceSaveChangeDelete();
    void averagePiecework();
    void shiftsRefreshAndRebuild();
    void pieceworkRefreshAndRebuild_data();
    void pieceworkRefreshAndRebuild();
    void monthCheck();

private:
    // Connects the program's connection through the relay.
    void throughRelay();
    // Round trips of one action.
    long turns(const std::function<void()> &action);

    QTemporaryDir m_dir;
    QProcess m_relay;
    QString m_address;
    QString m_countFile;
    // The step run for each modal dialog. Empty means dialogs are passed over. init clears it, so
    // one test's step never runs in the next.
    std::function<void(QDialog *)> m_act;
};

namespace {

const QDate kDay(2024, 3, 5);
const MonthPeriod kMarch(3, 2024);

// A month with journal entries, maintenance works and their timesheet rows.
void month()
{
    entry(Ivanov, Assembly, kDay, 1, 8, "ok");
    entry(Petrov, Cutting, kDay, 2, 6, "ok");
    entry(Petrov, Assembly, kDay.addDays(1), 3, 4, "ok");
    fatigue(Ivanov, Maintenance, kDay.addDays(2), 4, 150);
    fatigue(Petrov, AveragePiece, kDay.addDays(3), 6, 100, 1);
}

} // namespace

// A relay that doesn't print "relay ready" within 10 s is killed and waited for, so the same
// QProcess can start again on the next address.
void TimesheetRoundTripsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_countFile = m_dir.filePath("turns");
    // A loopback address of its own for the relay, on the program's port.
    const QString server = TestDb::server();
    for (int last = 231; last <= 250 && m_address.isEmpty(); ++last) {
        const QString candidate = QString("127.0.0.%1").arg(last);
        if (candidate == server)
            continue;
        m_relay.setProgram("python3");
        m_relay.setArguments({TestDb::sourcePath("bench/relay.py"), candidate, server, "--count-file", m_countFile});
        m_relay.start();
        if (m_relay.waitForReadyRead(10000) && m_relay.readAllStandardOutput().contains("relay ready"))
            m_address = candidate;
        else {
            m_relay.kill();
            m_relay.waitForFinished();
        }
    }
    QVERIFY2(!m_address.isEmpty(), "the relay should start");

    TestDb::fresh();
    auto *f1 = new TForm1();
    f1->Timer1->stop();
    CreateRemainingWindows();
    Msg::setRecording(true);
}

void TimesheetRoundTripsTest::init()
{
    TestDb::fresh();
    load();
    month();
    Msg::clearShown();
    m_act = {};
    // Runs the current m_act on each modal dialog, then returns 0 as that dialog's result.
    Modal::setHandler([this](QDialog *d) {
        if (m_act)
            m_act(d);
        return 0;
    });
    // Pins Form27's today to 20 March 2024, inside the month under test.
    Form27->FixedToday = QDate(2024, 3, 20);
    // Reconnecting comes last, after the fresh database and its data, so each round trip the
    // program's connection makes during the test passes the relay.
    throughRelay();
}

void TimesheetRoundTripsTest::cleanup()
{
    Modal::setHandler({});
    // The three shift datasets are reached through a static of TForm19. They are closed here so
    // each test starts with them closed.
    for (int t = 1; t <= 3; ++t)
        TForm19::ShiftDataset(t).close();
    Form25->hide();
}

void TimesheetRoundTripsTest::cleanupTestCase()
{
    DataModule6->ADO_DB.close();
    m_relay.kill();
    m_relay.waitForFinished();
}

// Closes the connection, swaps the server's address for the relay's in the connection string, and
// opens it again.
void TimesheetRoundTripsTest::throughRelay()
{
    Connection &c = DataModule6->ADO_DB;
    c.close();
    c.setConnectionString(ConnectionString(TestDb::databaseName(), m_address));
    c.open();
}

// Empties the count file before the action, so only what the relay writes during it is read. An
// empty file reads as 0. A file that can't be opened gives -1, which fails every range check,
// since each needs at least 1.
long TimesheetRoundTripsTest::turns(const std::function<void()> &action)
{
    QFile f(m_countFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    f.close();
    action();
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const long n = f.readAll().trimmed().toLong();
    qInfo("round trips: %ld", n);
    return n;
}

// "Запись" in the entry dialog until the list shows the entry, a change,
// and "Удалить" with its question answered: each at most 3.
void TimesheetRoundTripsTest::maintenanceSaveChangeDelete()
{
    Form25->SetDate(kDay);
    Form25->Reread(false);
    long save = -1;
    // Fills Form24 as a user would and counts only the press of "Запись", inside the dialog that
    // Button5Click opens. If Form24 never opens, save stays -1 and the check fails.
    m_act = [&](QDialog *d) {
        if (d != Form24)
            return;
        Form24->WorkerId = Ivanov;
        Form24->NomId = 500;
        Form24->cb_type_work->setCurrentIndex(Form24->cb_type_work->findData(Maintenance));
        Form24->Edit6->setText("7");
        save = turns([] { Form24->Button1Click(); });
    };
    Form25->Button5Click();
    QVERIFY(Msg::shown().isEmpty());
    QVERIFY2(save >= 1 && save <= 3, qPrintable(QString::number(save)));
    QCOMPARE(Form25->fatigue.recordCount(), 1);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("7"));

    long change = -1;
    m_act = [&](QDialog *d) {
        if (d != Form24)
            return;
        Form24->Edit6->setText("5");
        change = turns([] { Form24->Button1Click(); });
    };
    // Selects the single record, so Button6Click opens it for change.
    Form25->fatigue.setRecNo(1);
    Form25->Button6Click();
    QVERIFY(Msg::shown().isEmpty());
    QVERIFY2(change >= 1 && change <= 3, qPrintable(QString::number(change)));
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("5"));

    // Answers the deletion question "yes" before it is asked.
    Msg::answer(true);
    const long deletion = turns([] { Form25->Button7Click(); });
    QVERIFY2(deletion >= 1 && deletion <= 3, qPrintable(QString::number(deletion)));
    QCOMPARE(Form25->fatigue.recordCount(), 0);
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay), QString("null")); // the 7th keeps the row
}

// The average-piecework recompute with the list's reread.
void TimesheetRoundTripsTest::averagePiecework()
{
    // kDay plus 3 is 8 March, the day of Petrov's average-piecework entry in month().
    Form25->SetDate(kDay.addDays(3));
    Form25->Reread(false);
    const long n = turns([] { Form25->Button1Click(); });
    QVERIFY2(n >= 1 && n <= 3, qPrintable(QString::number(n)));
    QVERIFY(Msg::shown().isEmpty());
}

// The timesheet by shifts: "Обновить" at most 3, "Перестроить" at most 4.
void TimesheetRoundTripsTest::shiftsRefreshAndRebuild()
{
    Form19->SelectPeriod(3, 2024);
    Form19->ApplyPeriod();
    const long refresh = turns([] { Form19->Button5Click(); });
    QVERIFY2(refresh >= 1 && refresh <= 3, qPrintable(QString::number(refresh)));
    // Spoils day 5 of Ivanov's shift-1 row with 1. The rebuild must restore 8, the hours of his
    // journal entry of 5 March in shift 1.
    TestDb::exec("update accounts_dep.h_tabel set d5 = 1 where w_id = :w::integer and smena = 1", {{"w", Ivanov}});
    const long rebuild = turns([] { Form19->Button1Click(); });
    QVERIFY2(rebuild >= 1 && rebuild <= 4, qPrintable(QString::number(rebuild)));
    QCOMPARE(cell(Ivanov, 1, kDay), QString("8"));
    QCOMPARE(TForm19::ShiftDataset(1).recordCount(), 1);
    QCOMPARE(shiftMismatches(kMarch), 0);
}

void TimesheetRoundTripsTest::pieceworkRefreshAndRebuild_data()
{
    QTest::addColumn<int>("mode");
    // One data row per mode, named by its caption and carrying its code.
    for (const TimesheetMode &m : TForm27::Modes())
        QTest::newRow(m.caption) << m.code;
}

// Each mode of the piecework timesheet, with the month's closing button
// shown: "Обновить" (rows, footer, the month's state) at most 3,
// "Перестроить" at most 4.
void TimesheetRoundTripsTest::pieceworkRefreshAndRebuild()
{
    QFETCH(int, mode);
    // Allowed only while Open runs, and set back to false right after, because Form27 outlives
    // this test.
    Form27->MonthClosingAllowed = true;
    long refresh = -1, rebuild = -1;
    QString footer;
    m_act = [&](QDialog *d) {
        if (d != Form27)
            return;
        // Writes 9 into day 7 of every smena-0 row. 7 March holds Ivanov's 4-hour maintenance
        // entry, so the rebuild must bring that cell back to "4".
        TestDb::exec("update accounts_dep.h_tabel set d7 = 9 where smena = 0");
        refresh = turns([] { Form27->Button5Click(); });
        // The footer is read between refresh and rebuild, so it shows what "Обновить" produced.
        footer = Form27->L_all_price->text();
        rebuild = turns([] { Form27->Button3Click(); });
    };
    Form27->Open(mode);
    Form27->MonthClosingAllowed = false;
    QVERIFY(Msg::shown().isEmpty());
    QVERIFY2(refresh >= 1 && refresh <= 3, qPrintable(QString::number(refresh)));
    QVERIFY2(rebuild >= 1 && rebuild <= 4, qPrintable(QString::number(rebuild)));
    QVERIFY(!footer.isEmpty());
    QCOMPARE(hourlyCell(Ivanov, Maintenance, 0, kDay.addDays(2)), QString("4"));
    QCOMPARE(hourlyCell(Petrov, AveragePiece, 1, kDay.addDays(2)), QString("null"));
}

// The month check: opening at most 2, "Перестроить месяц" with the list
// read again at most 4.
void TimesheetRoundTripsTest::monthCheck()
{
    // The same spoiled day 5 as in shiftsRefreshAndRebuild, so the check has a difference to
    // report: 1 in the timesheet against 8 in the journal.
    TestDb::exec("update accounts_dep.h_tabel set d5 = 1 where w_id = :w::integer and smena = 1", {{"w", Ivanov}});
    long rebuild = -1;
    QStringList before, after;
    // The text of the "problem" field of each record in Differences, in dataset order.
    auto lines = [] {
        QStringList l;
        Dataset &ds = MonthCheckForm->Differences;
        for (int r = 0; r < ds.recordCount(); ++r)
            l << Dataset::textOf(ds.valueAt(r, "problem"));
        return l;
    };
    // Only records the list while the dialog is open. The count around OpenFor therefore covers
    // opening and the first read.
    m_act = [&](QDialog *d) {
        if (d == MonthCheckForm)
            before = lines();
    };
    const long open = turns([] { MonthCheckForm->OpenFor(kMarch); });
    QVERIFY2(open >= 1 && open <= 2, qPrintable(QString::number(open)));
    QVERIFY(before.contains("Часы в табеле не равны журналу"));
    m_act = [&](QDialog *d) {
        if (d != MonthCheckForm)
            return;
        rebuild = turns([] { MonthCheckForm->Button1Click(); });
        after = lines();
    };
    // A second opening, this time with the rebuild pressed inside the dialog. after is read within
    // the same dialog, once the list has been read again.
    MonthCheckForm->OpenFor(kMarch);
    QVERIFY(Msg::shown().isEmpty());
    QVERIFY2(rebuild >= 1 && rebuild <= 4, qPrintable(QString::number(rebuild)));
    QVERIFY(!after.contains("Часы в табеле не равны журналу"));
    QCOMPARE(cell(Ivanov, 1, kDay), QString("8"));
}

QTEST_MAIN(TimesheetRoundTripsTest)
#include "test_timesheet_round_trips.moc"
