// Start-up pieces, the version check and the shared data module against the
// real database.
#include "app/AppControl.h"
#include "app/Unit23.h"
#include "data/DbError.h"
#include "data/Notice.h"
#include "data/Unit6.h"
#include "journal/Unit1.h"
#include "support/JournalWindow.h"
#include "support/TestDb.h"
#include "ui/Msg.h"

#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

// Qt Test suite run against a real database: each private slot is one test, and each `_data` slot
// supplies the rows that QTest replays through the test of the same name. `initTestCase` runs
// once. `init` runs before every test, so each test starts from what `TestDb::fresh` leaves, with
// the end flag cleared and the login window's timer idle.
class FoundationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void connectionString_data();
    void connectionString();
    void connectionStringList_data();
    void connectionStringList();

    void checkVersion_data();
    void checkVersion();
    void checkVersionEmptyTable();
    void checkVersionRefreshesDelimiter();

    void checkDuplicate();
    void checkedWrite_data();
    void checkedWrite();
    void applyDecimalDelimiter_data();
    void applyDecimalDelimiter();

    void journalHidesTaAndNullMarks();
    void journalFindsWorkerMadeThroughPersonView();
    void hTabelLeavesOutWorkerWithoutEntries();
    void schemaLoadsTwice();
    void fixedRowsAndDefaults();

    void datasetNavigationFilterLocate();
    void numericValuesAreExact();
    void boundTextWithQuotes();
    void transactionRollsBackWhole();
    void lostConnectionReconnects();
    void likeMatch_data();
    void likeMatch();
};

void FoundationTest::initTestCase()
{
    // The tests below use `Form1`, `Form23` and `DataModule6` without creating them, so they
    // depend on this run-once setup having built the journal window.
    TestDb::fresh();
    NewJournalWindow(true);
}

void FoundationTest::init()
{
    // Runs again before every test, so rows one test inserts are not counted by the next;
    // `schemaLoadsTwice`, for one, expects exactly the single person that `smallShop` adds.
    TestDb::fresh();
    // `checkVersion` compares `EndRequested` with each row's mismatch flag. An earlier mismatch
    // row would otherwise leave the flag set for every later row.
    ResetEndRequested();
    // `checkVersion` also compares `Timer1`'s activity with the mismatch flag, so a timer started
    // by an earlier row must be stopped first.
    Form23->Timer1->stop();
}

void FoundationTest::connectionString_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("server");
    QTest::newRow("no arguments") << QStringList{"tabel"} << "mill_erp" << QString(kDefaultServer);
    // A database argument on its own is dropped: both defaults stay.
    QTest::newRow("only database: ignored") << QStringList{"tabel", "other"} << "mill_erp" << QString(kDefaultServer);
    QTest::newRow("database and server") << QStringList{"tabel", "shop", "10.1.2.3"} << "shop" << "10.1.2.3";
    // Once a non-empty server is given, the database is taken as given, even when it is empty.
    QTest::newRow("empty database, server") << QStringList{"tabel", "", "10.1.2.3"} << "" << "10.1.2.3";
    // An empty server counts as no server, so the given database is dropped with it and both
    // defaults apply.
    QTest::newRow("empty server") << QStringList{"tabel", "shop", ""} << "mill_erp" << QString(kDefaultServer);
}

void FoundationTest::connectionString()
{
    QFETCH(QStringList, args);
    QFETCH(QString, database);
    QFETCH(QString, server);
    // `ConnectionStringFromArgs` takes the whole argument list, program name first, so the
    // database is the second item and the server the third.
    const QString s = ConnectionStringFromArgs(args);
    const QString expected =
        "DRIVER={PostgreSQL UNICODE};DATABASE=" + database + ";SERVER=" + server
        + ";PORT=5432;UID=sys;PWD=wompvlk;SSLmode=allow;"
          "ReadOnly=0;Protocol=7.4;FakeOidIndex=0;ShowOidColumn=0;RowVersioning=0;ShowSystemTables=0;Fetch=100;"
          "UnknownSizes=0;MaxVarcharSize=255;MaxLongVarcharSize=8190;"
          "Debug=0;CommLog=0;UseDeclareFetch=0;TextAsLongVarchar=1;UnknownsAsLongVarchar=0;BoolsAsChar=1;Parse=0;"
          "ExtraSysTablePrefixes=;LFConversion=1;UpdatableCursors=1;"
          "TrueIsMinus1=0;BI=0;ByteaAsLongVarBinary=1;UseServerSidePrepare=0;LowerCaseIdentifier=0;D6=-101;"
          "OptionalErrors=0;XaOpt=1";
    // The string is compared whole, so any change to a single driver option fails every row.
    QCOMPARE(s, expected);
    // Only the text up to `SERVER=` is pinned here; the default server and the options after it
    // are not checked.
    QVERIFY(DefaultConnectionString().startsWith("DRIVER={PostgreSQL UNICODE};DATABASE=mill_erp;SERVER="));
}

// A list of servers: the same string with the list (blanks and empty items
// dropped) and the driver told to keep the first writable server, waiting
// at most 2 seconds for each.
void FoundationTest::connectionStringList_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("listed"); // "" for one server: today's string
    QTest::newRow("one server") << "10.0.0.5" << "";
    QTest::newRow("two servers") << "10.0.0.5,10.0.0.6" << "10.0.0.5,10.0.0.6";
    QTest::newRow("blanks around the commas") << " 10.0.0.5 , db2.shop.local " << "10.0.0.5,db2.shop.local";
    // Empty items between or after commas are dropped, so `a,,b,c,` yields three servers.
    QTest::newRow("three, one empty") << "a,,b,c," << "a,b,c";
    // Dropping the trailing empty item leaves a single server, and a single server gets the plain
    // string with no list option.
    QTest::newRow("a trailing comma: one server") << "10.0.0.5," << "";
}

void FoundationTest::connectionStringList()
{
    QFETCH(QString, server);
    QFETCH(QString, listed);
    const QString s = ConnectionString("shop", server);
    const QString one = ConnectionString("shop", "10.0.0.5");
    const QString option = ";pqopt={target_session_attrs=read-write connect_timeout=2}";
    // With one server there must be no driver option, and the string must differ from the plain
    // one only in its server text.
    if (listed.isEmpty()) {
        QVERIFY(!s.contains("pqopt"));
        QCOMPARE(QString(s).replace(";SERVER=" + server + ";", ";SERVER=10.0.0.5;"), one);
    } else {
        // With a list, the server text is the cleaned list and the option is appended at the very
        // end, after `XaOpt=1`.
        QCOMPARE(s, QString(one).replace(";SERVER=10.0.0.5;", ";SERVER=" + listed + ";") + option);
    }
}

// Stored stamp -> what is stored afterwards, and whether it is a mismatch.
void FoundationTest::checkVersion_data()
{
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("t");
    QTest::addColumn<int>("expectD");
    QTest::addColumn<int>("expectT");
    QTest::addColumn<bool>("mismatch");
    // The build stamp is 20240305.50829 (the login window shows it). A stored stamp equal to it is
    // left alone.
    QTest::newRow("equal stamps: nothing written") << 20240305 << 50829 << 20240305 << 50829 << false;
    // Date is compared before time: 20240304 is older even though 80000 > 50829, so the row is
    // brought up to the build's stamp.
    QTest::newRow("older date, larger time: overwritten") << 20240304 << 80000 << 20240305 << 50829 << false;
    QTest::newRow("same date, earlier time: overwritten") << 20240305 << 100 << 20240305 << 50829 << false;
    // A stored stamp newer than the build is kept as it is, and it counts as a mismatch: this
    // build must not run against that database.
    QTest::newRow("same date, later stored time: mismatch") << 20240305 << 50830 << 20240305 << 50830 << true;
    // Again the date decides: 20240306 beats the build's date, so a stored time of 1 still means a
    // newer stamp.
    QTest::newRow("newer stored date, smaller time: mismatch") << 20240306 << 1 << 20240306 << 1 << true;
}

void FoundationTest::checkVersion()
{
    QFETCH(int, d);
    QFETCH(int, t);
    QFETCH(int, expectD);
    QFETCH(int, expectT);
    QFETCH(bool, mismatch);
    // Each row first writes its stored stamp, so `CheckVersion` sees the row's values rather than
    // what an earlier row left.
    TestDb::exec("update accounts_dep.ver set d=:d::integer, t=:t::integer", {{"d", d}, {"t", t}});
    // A trigger-free way to see whether the row was rewritten: its xmin.
    const QString before = TestDb::scalar("select xmin::text from accounts_dep.ver").toString();
    // Reads and may rewrite `accounts_dep.ver` through the program's own connection; the checks
    // below read the result back through `TestDb`.
    Form1->CheckVersion();
    QCOMPARE(TestDb::scalar("select d from accounts_dep.ver").toInt(), expectD);
    QCOMPARE(TestDb::scalar("select t from accounts_dep.ver").toInt(), expectT);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.ver").toInt(), 1);
    // Only the equal-stamp row is checked for an untouched `xmin`. An update writing the same
    // values would still change it.
    if (d == 20240305 && t == 50829)
        QCOMPARE(TestDb::scalar("select xmin::text from accounts_dep.ver").toString(), before);
    // A mismatch asks the program to end and starts `Form23`'s `Timer1`; with no mismatch, neither
    // happens.
    QCOMPARE(EndRequested(), mismatch);
    QCOMPARE(Form23->Timer1->isActive(), mismatch);
    // The interval is 5000 ms whether or not the timer was started.
    QCOMPARE(Form23->Timer1->interval(), 5000);
    if (mismatch) {
        QCOMPARE(Msg::shown().size(), 1);
        QCOMPARE(Msg::shown()[0].text, QString("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
        QCOMPARE(Msg::shown()[0].caption, QString("Ошибка"));
        QVERIFY(Msg::shown()[0].icon == Msg::Icon::Error);
    } else {
        QVERIFY(Msg::shown().isEmpty());
    }
}

void FoundationTest::checkVersionEmptyTable()
{
    // With no row at all, the check inserts one carrying the build's stamp and treats this as no
    // mismatch.
    TestDb::exec("delete from accounts_dep.ver");
    Form1->CheckVersion();
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.ver").toInt(), 1);
    QCOMPARE(TestDb::scalar("select d from accounts_dep.ver").toInt(), 20240305);
    QCOMPARE(TestDb::scalar("select t from accounts_dep.ver").toInt(), 50829);
    QVERIFY(!EndRequested());
    QVERIFY(Msg::shown().isEmpty());
    // The next check reads the new row's separator.
    Form1->CheckVersion();
    // The row inserted by the first check carries the default separator, a point, which
    // `fixedRowsAndDefaults` also reads from the fresh table.
    QCOMPARE(DataModule6->DecimalDelimiter, QString("."));
}

void FoundationTest::checkVersionRefreshesDelimiter()
{
    // The separator is stored in the same row as the stamp, and `CheckVersion` copies it into the
    // data module.
    TestDb::exec("update accounts_dep.ver set delim=','");
    Form1->CheckVersion();
    QCOMPARE(DataModule6->DecimalDelimiter, QString(","));
    // The login window's activation runs the check and sets its caption.
    Form23->FormActivate();
    // The caption shows the build stamp as date and time joined by a point.
    QCOMPARE(Form23->windowTitle(), QString("Авторизация (build: 20240305.50829)"));
}

void FoundationTest::checkDuplicate()
{
    // Only the upper-case spelling is stored; the lookups below rely on `upper()` on both sides of
    // the query to match other spellings.
    TestDb::exec("insert into accounts_dep.vid_oper (vid) values ('РЕЗКА')");
    const QString sql = "select count(*) as cnt from accounts_dep.vid_oper where upper(vid)=upper(:v)";
    // No row matches, so the call returns false and shows nothing.
    QVERIFY(!DataModule6->CheckDuplicate(sql, "есть такая", {{"v", "сварка"}}));
    QVERIFY(Msg::shown().isEmpty());
    // The lower-case spelling matches the stored upper-case one, including Cyrillic letters. A
    // count above zero returns true and shows the given text once as an error.
    QVERIFY(DataModule6->CheckDuplicate(sql, "есть такая", {{"v", "резка"}}));
    QCOMPARE(Msg::shown().size(), 1);
    QCOMPARE(Msg::shown()[0].text, QString("есть такая"));
    QCOMPARE(Msg::shown()[0].caption, QString("Ошибка"));
    QVERIFY(Msg::shown()[0].icon == Msg::Icon::Error);
    // The check leaves the data module's `Control` dataset closed after running its query through
    // it.
    QVERIFY(!DataModule6->Control.isOpen());
    // Two or more rows count too, and the message shows once.
    TestDb::exec("insert into accounts_dep.vid_oper (vid) values ('Резка')");
    Msg::clearShown();
    // The count is now 2, and a count of 2 is also taken as a duplicate without a second message.
    QVERIFY(DataModule6->CheckDuplicate(sql, "есть такая", {{"v", "РЕЗКА"}}));
    QCOMPARE(Msg::shown().size(), 1);
}

namespace {
// Whether the data module's connection was inside a transaction when its
// message was shown.
QList<bool> g_messageInTransaction;
// Takes the place of the message facade during `checkedWrite`. For each message it records whether
// `ADO_DB` was inside a transaction at that moment.
void noteMessage(const QString &, const QString &)
{
    g_messageInTransaction.append(DataModule6->ADO_DB.inTransaction());
}
} // namespace

void FoundationTest::checkedWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("rows");    // rows named like it afterwards
    QTest::addColumn<int>("messages");
    // The name is new, so the write runs and one row with that name exists afterwards.
    QTest::newRow("new name: written, no message") << "сварка" << false << true << 1 << 0;
    // The name differs from the stored `РЕЗКА` only in case, so it is refused before writing. The
    // stored row is still the only one, and one message is shown.
    QTest::newRow("duplicate in other case: refused, one message") << "резка" << false << false << 1 << 1;
    // The write inserts, then fails on `1/0`. The insert is undone with it, the error reaches the
    // caller, and no duplicate message is raised.
    QTest::newRow("failing write: nothing kept, no message") << "сварка" << true << false << 0 << 0;
}

void FoundationTest::checkedWrite()
{
    QFETCH(QString, name);
    QFETCH(bool, writeFails);
    QFETCH(bool, written);
    QFETCH(int, rows);
    QFETCH(int, messages);
    // Every row starts with `РЕЗКА` stored, so only the `резка` row meets a duplicate.
    TestDb::exec("insert into accounts_dep.vid_oper (vid) values ('РЕЗКА')");
    const QString count = "select count(*) as cnt from accounts_dep.vid_oper where upper(vid)=upper(:v)";
    // The current sink is kept so it can be put back.
    const Notice::ErrorSink facade = Notice::errorSink();
    QVERIFY(facade != nullptr); // the message facade shows the data module's messages
    g_messageInTransaction.clear();
    Notice::setErrorSink(&noteMessage);
    // The guard puts the sink back when the function leaves, including when a failing `QVERIFY` or
    // `QCOMPARE` returns early.
    const auto restore = qScopeGuard([facade] { Notice::setErrorSink(facade); });
    // `CheckedWrite` calls this only after its duplicate count found nothing. In failing rows, the
    // division by zero raises an error after the insert has run.
    const auto write = [&] {
        DataModule6->ADO_DB.exec("insert into accounts_dep.vid_oper (vid) values (:v)", {{"v", name}});
        if (writeFails)
            DataModule6->ADO_DB.exec("select 1/0");
    };
    // Stays false when the call throws, which matches the failing row's expectation that nothing
    // was written.
    bool result = false;
    // The first argument is built from the table name and the upper-cased name, so spellings that
    // differ only in case give the same text.
    if (writeFails)
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 DataModule6->CheckedWrite("vid_oper:" + name.toUpper(), count, {{"v", name}}, "есть",
                                                           write));
    else
        result = DataModule6->CheckedWrite("vid_oper:" + name.toUpper(), count, {{"v", name}}, "есть", write);
    QCOMPARE(result, written);
    // Counted through `TestDb`, so the rows seen are those the data module's connection committed.
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.vid_oper where upper(vid)=upper(:v)", {{"v", name}})
                 .toInt(),
             rows);
    QCOMPARE(g_messageInTransaction.size(), messages);
    // The message waits until the transaction, and with it the lock, ended.
    for (bool inside : g_messageInTransaction)
        QVERIFY(!inside);
    // However the call ended, the connection is left outside any transaction.
    QVERIFY(!DataModule6->ADO_DB.inTransaction());
}

void FoundationTest::applyDecimalDelimiter_data()
{
    QTest::addColumn<QString>("delim");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only the first comma is replaced by the delimiter.
    QTest::newRow("comma to point") << "." << "12,5" << "12.5";
    QTest::newRow("no separator") << "." << "12" << "12";
    // A comma is looked for first: in `1.2,5` the comma becomes a point and the existing point
    // stays.
    QTest::newRow("comma found first") << "." << "1.2,5" << "1.2.5";
    QTest::newRow("point kept as point") << "." << "12.5" << "12.5";
    // With no comma present, the first point is replaced instead.
    QTest::newRow("point to comma") << "," << "12.5" << "12,5";
    // An empty delimiter removes the separator, turning 12,5 into 125.
    QTest::newRow("empty delimiter") << "" << "12,5" << "125";
    // The delimiter is inserted as given, however many characters it has.
    QTest::newRow("long delimiter") << "<>" << "3,25" << "3<>25";
    QTest::newRow("only first replaced") << "." << "1,2,3" << "1.2,3";
}

void FoundationTest::applyDecimalDelimiter()
{
    QFETCH(QString, delim);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The delimiter is set directly on the data module, as `CheckVersion` would set it from the
    // `ver` row.
    DataModule6->DecimalDelimiter = delim;
    QCOMPARE(DataModule6->ApplyDecimalDelimiter(text), expected);
}

// A small shop: one worker, one product with an operation, entries of one day.
static void smallShop()
{
    // Item 500 is the class of product 2001 below. Worker 101, operation 301 (kind 11, product
    // 2001) and its norm at 12.5 are what `entry` refers to.
    TestDb::exec("insert into cmn_classifier.item (id, id_level, s_caption) values (500, 2, 'Стулья')");
    TestDb::exec("insert into accounts_dep.person (id, fio, s_staffpos_hl) values (101, 'Иванов И.И.', 'Сборщик')");
    TestDb::exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item) "
                 "values (2001, 'СТ-1', 6, 0.5, 500)");
    TestDb::exec("insert into accounts_dep.vid_oper (id, vid) values (11, 'Сборка')");
    TestDb::exec("insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values (301, 11, 0, 2001, 0)");
    TestDb::exec("insert into accounts_dep.norm (o_id, norma, price, prize) values (301, 10, 12.5, 0)");
}

// Inserts a journal row for operation 301 on product 2001: 10 pieces with 1 rejected at 12.5, on a
// `DD.MM.YYYY` date. `ok` may be a null string.
static void entry(int shift, const QVariant &ok, const QString &date = "05.03.2024", int w = 101, int hours = 8)
{
    TestDb::exec("insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok, "
                 "vvod, prize) values (:w::integer, 2001, 301, 10, 1, to_date(:d, 'DD.MM.YYYY'), :s::integer, 12.5, 0, "
                 ":h::integer, :ok, now(), 0)",
                 {{"w", w}, {"d", date}, {"s", shift}, {"h", hours}, {"ok", ok}});
}

void FoundationTest::journalHidesTaAndNullMarks()
{
    smallShop();
    // Shift 1 on the 5th gets four marks: ok, no, ta and null.
    entry(1, "ok");
    entry(1, "no");
    entry(1, "ta");
    entry(1, QVariant(QMetaType(QMetaType::QString)));
    entry(2, "да");
    entry(2, "ta");
    entry(4, "no");
    entry(1, "ok", "06.03.2024");
    // Per shift: 1 keeps ok and no (ta and null are hidden), 2 keeps да, 3 has none, 4 keeps no.
    // The ok entry on the 6th is outside the date.
    const int expected[] = {2, 1, 0, 1};
    for (int s = 1; s <= 4; ++s) {
        Dataset &j = DataModule6->journal(s);
        j.close();
        // The date is passed as midnight of the 5th; `Smena3` in the next test takes a plain
        // `QDate`.
        j.setParam("data", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // The `ok` parameter names the mark to hide; rows with a null mark are hidden as well.
        j.setParam("ok", "ta");
        j.open();
        QCOMPARE(j.recordCount(), expected[s - 1]);
        for (int r = 0; r < j.recordCount(); ++r) {
            j.setRecNo(r + 1);
            QVERIFY(j.text("ok") != "ta");
            QCOMPARE(j.text("fio"), QString("Иванов И.И."));
            // The sum is the good pieces times the price: (10 - 1) × 12.5 = 112.50.
            QCOMPARE(j.text("summa"), QString("112.50"));
            QCOMPARE(j.asDouble("kol_vo"), 10.0);
            QCOMPARE(j.text("nmn"), QString("Готовая продукция"));
        }
        j.close();
    }
}

void FoundationTest::journalFindsWorkerMadeThroughPersonView()
{
    smallShop();
    // No id is given, so the id comes from the table itself and is read back by name.
    TestDb::exec("insert into accounts_dep.person (fio, s_staffpos_hl) values ('Петров П.П.', 'Маляр')");
    const int id = TestDb::scalar("select id from accounts_dep.person where fio='Петров П.П.'").toInt();
    // A row added to `accounts_dep.person` shows up in `cmn_contractor.person` under the same id,
    // with that id as its `s_code` text.
    QCOMPARE(TestDb::scalar("select s_code from cmn_contractor.person where id=:i::integer", {{"i", id}}).toString(),
             QString::number(id));
    // Worker `id` gets a shift-3 entry on the 5th, so `Smena3` with that date shows exactly one
    // row.
    entry(3, "no", "05.03.2024", id);
    Dataset &j = DataModule6->Smena3;
    j.close();
    j.setParam("data", QDate(2024, 3, 5));
    j.setParam("ok", "ta");
    j.open();
    QCOMPARE(j.recordCount(), 1);
    QCOMPARE(j.text("fio"), QString("Петров П.П."));
    j.close();
    // A renamed worker shows under the new name; a deleted one leaves the
    // enterprise list too.
    TestDb::exec("update accounts_dep.person set fio='Петров П.С.' where id=:i::integer", {{"i", id}});
    QCOMPARE(TestDb::scalar("select s_caption from cmn_contractor.person where id=:i::integer", {{"i", id}}).toString(),
             QString("Петров П.С."));
    // Deleting the worker removes the matching `cmn_contractor.person` row as well.
    TestDb::exec("delete from accounts_dep.person where id=:i::integer", {{"i", id}});
    QCOMPARE(TestDb::scalar("select count(*) from cmn_contractor.person where id=:i::integer", {{"i", id}}).toInt(), 0);
}

void FoundationTest::hTabelLeavesOutWorkerWithoutEntries()
{
    smallShop();
    TestDb::exec("insert into accounts_dep.person (id, fio) values (102, 'Сидоров С.С.')");
    // Worker 101 gets a shift-1 entry of 8 hours on the 5th and a shift-2 entry of 4 hours on the
    // 6th.
    entry(1, "ok", "05.03.2024", 101, 8);
    entry(2, "ok", "06.03.2024", 101, 4);
    // Worker 102 has a timesheet row but no entry in March. Worker 101's
    // row is the one the journal's upkeep keeps: 8 on the 5th, 4 on the 6th.
    entry(1, "ok", "05.02.2024", 102, 8);
    // A hand-made March row for 102, with 7 hours on the 5th. It is still left out, because 102's
    // only entry falls in February.
    TestDb::exec("insert into accounts_dep.h_tabel (w_id, month, year, smena, d5) values (102, 3, 2024, 1, 7)");
    Dataset &h = DataModule6->H_Tabel_1;
    h.close();
    h.setParam("mnth", 3);
    h.setParam("yea", 2024);
    h.setParam("date1", QDate(2024, 3, 1));
    h.setParam("date2", QDate(2024, 4, 1));
    h.open();
    // Only worker 101 is listed for March 2024.
    QCOMPARE(h.recordCount(), 1);
    QCOMPARE(h.text("fio"), QString("Иванов И.И."));
    // `summ` and `d5` reflect only the shift-1 entry of the 5th. The 6th's hours belong to shift
    // 2, so `d6` reads null here.
    QCOMPARE(h.asInt("summ"), qint64(8));
    // Amount of all the worker's entries in the period, whatever their shift:
    // 2 entries x 9 good pieces x 12.5.
    QCOMPARE(h.text("cena_all"), QString("225.00"));
    // 225 / 8 hours = 28.125, shown rounded to 28.13.
    QCOMPARE(h.text("average_price"), QString("28.13"));
    QCOMPARE(h.asInt("d5"), qint64(8));
    QVERIFY(h.isNull("d6"));
    h.close();
}

void FoundationTest::schemaLoadsTwice()
{
    smallShop();
    // The script is loaded twice over existing data to show it can run again.
    TestDb::loadScript(TestDb::sourcePath("db/schema.sql"));
    TestDb::loadScript(TestDb::sourcePath("db/schema.sql"));
    // Fixed rows 7777 and 7778 exist once each after two loads, the single `ver` row is kept, and
    // worker 101 from `smallShop` survives.
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.vid_oper where id in (7777, 7778)").toInt(), 2);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.norm where o_id in (7777, 7778)").toInt(), 2);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.ver").toInt(), 1);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.person").toInt(), 1);
}

void FoundationTest::fixedRowsAndDefaults()
{
    // Hourly kinds with their operations (vid and i_id of at least 7777) and norms.
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.oper o, accounts_dep.norm n where n.o_id=o.id and "
                            "o.vid>=7777 and o.i_id>=7777")
                 .toInt(),
             2);
    // The separator default is a point, which `checkVersionEmptyTable` also relies on.
    QCOMPARE(TestDb::scalar("select delim from accounts_dep.ver").toString(), QString("."));
    // Rows inserted without smena, i_type, i_night read back 0.
    TestDb::exec("insert into accounts_dep.h_tabel (w_id, month, year) values (1, 1, 2024)");
    QCOMPARE(TestDb::scalar("select smena::text || i_type::text || i_night::text from accounts_dep.h_tabel").toString(),
             QString("000"));
    // Day-first date text, whatever the session was told.
    QCOMPARE(TestDb::scalar("select '05.03.2024'::date::text").toString(), QString("2024-03-05"));
    // Products get ids from the catalogue's sequence, not clashing with the fixed ones.
    TestDb::exec("insert into cmn_gds_and_srv.gds_and_srv (s_caption, s_description, id_msm_bs, massa, id_class_item) "
                 "values ('Новое', '', 6, 1, null)");
    // The new product is visible through `accounts_dep.izdel` by its caption, with an id of at
    // least 10000.
    QVERIFY(TestDb::scalar("select id from accounts_dep.izdel where marka='Новое'").toLongLong() >= 10000);
}

void FoundationTest::datasetNavigationFilterLocate()
{
    // Inserted with no ids. The checks below expect four rows, with `Иванов И.И.` and `иванова
    // М.М.` sharing a prefix that differs only in case.
    TestDb::exec("insert into accounts_dep.person (fio) values ('Абрамов А.А.'), ('Иванов И.И.'), ('иванова М.М.'), "
                 "('Яковлев Я.Я.')");
    Dataset &w = DataModule6->Workers;
    w.open();
    QCOMPARE(w.recordCount(), 4);
    QCOMPARE(w.recNo(), 1);
    // At the first row, `prior` fails and sets `bof`; at the last, `next` fails and sets `eof`.
    QVERIFY(!w.prior());
    QVERIFY(w.bof());
    QVERIFY(w.next());
    QCOMPARE(w.recNo(), 2);
    w.last();
    QVERIFY(!w.next());
    QVERIFY(w.eof());
    // The field name is matched regardless of case (FIO finds `fio`).
    QVERIFY(w.locate("FIO", "Иванов И.И."));
    QCOMPARE(w.text("fio"), QString("Иванов И.И."));
    // A failed locate leaves the current row where it was.
    QVERIFY(!w.locate("fio", "Нет Такого"));
    QCOMPARE(w.text("fio"), QString("Иванов И.И."));
    // Prefix filter, regardless of letter case (Cyrillic included).
    w.setFilter("fio", "иван%");
    QCOMPARE(w.recordCount(), 2);
    w.setFilter("fio", "ЯК%");
    QCOMPARE(w.recordCount(), 1);
    QCOMPARE(w.text("fio"), QString("Яковлев Я.Я."));
    w.setFilter("fio", "Ж%");
    QCOMPARE(w.recordCount(), 0);
    // An empty filter result reports row number 0 and invalid field values.
    QCOMPARE(w.recNo(), 0);
    QVERIFY(!w.value("fio").isValid());
    w.clearFilter();
    QCOMPARE(w.recordCount(), 4);
    w.setRecNo(99);
    // A row number past the end is clamped to the last row: 99 gives 4.
    QCOMPARE(w.recNo(), 4);
    w.close();
    QVERIFY(!w.isOpen());
    // A closed dataset reports 0 rows.
    QCOMPARE(w.recordCount(), 0);
}

void FoundationTest::numericValuesAreExact()
{
    smallShop();
    TestDb::exec("update accounts_dep.norm set price=99999999.99 where o_id=301");
    Dataset &o = DataModule6->Oper;
    o.open();
    QVERIFY(o.locate("id", 301));
    // The price comes back as the exact decimal text written, all ten digits and two decimals.
    QCOMPARE(o.text("cena"), QString("99999999.99"));
    QCOMPARE(o.asInt("norma"), qint64(1));
    o.close();
    // Fixed-width text comes back without its padding.
    DataModule6->Vid_oper.open();
    QVERIFY(DataModule6->Vid_oper.locate("id", 11));
    QCOMPARE(DataModule6->Vid_oper.text("vid"), QString("Сборка"));
    DataModule6->Vid_oper.close();
}

void FoundationTest::boundTextWithQuotes()
{
    // The quotes and statement text in the name must be stored as plain data through the bound
    // parameter.
    const QString name = "О'Коннор Д.'; drop table accounts_dep.smena; --";
    TestDb::exec("insert into accounts_dep.person (fio) values (:f)", {{"f", name}});
    QCOMPARE(TestDb::scalar("select fio from accounts_dep.person where fio=:f", {{"f", name}}).toString(), name);
    // The `smena` table is still there and empty, showing the text was never run as a statement.
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.smena").toInt(), 0);
}

void FoundationTest::transactionRollsBackWhole()
{
    Connection &db = DataModule6->ADO_DB;
    {
        // The transaction is tied to this scope; without a successful `commit`, leaving the scope
        // undoes it.
        Transaction t(db);
        db.exec("insert into accounts_dep.vid_oper (vid) values ('А')");
        bool threw = false;
        try {
            // Id 7777 is one of the fixed rows, so this insert fails with SQLSTATE 23505, a unique
            // violation.
            db.exec("insert into accounts_dep.vid_oper (id, vid) values (7777, 'дубль')");
        } catch (const DbError &e) {
            threw = true;
            QCOMPARE(e.sqlState(), QString("23505"));
        }
        QVERIFY(threw);
        // A commit after a failed statement must not save the statements around it.
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    }
    // The insert made before the failure did not survive either.
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.vid_oper where vid='А'").toInt(), 0);
    {
        Transaction t(db);
        db.exec("insert into accounts_dep.vid_oper (vid) values ('Б')");
        t.commit();
    }
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.vid_oper where vid='Б'").toInt(), 1);
    {
        // Leaving the scope without commit undoes the work.
        Transaction t(db);
        db.exec("insert into accounts_dep.vid_oper (vid) values ('В')");
    }
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.vid_oper where vid='В'").toInt(), 0);
}

void FoundationTest::lostConnectionReconnects()
{
    Connection &db = DataModule6->ADO_DB;
    // The backend pid of the program's own session, which is ended from outside below.
    const int pid = db.scalar("select pg_backend_pid()").toInt();
    std::unique_ptr<Connection> other(TestDb::otherClient("killer"));
    // A second client ends the first session on the server, as a dropped connection would.
    other->exec("select pg_terminate_backend(:p::integer)", {{"p", pid}});
    // Gives the server time to end the session before the next statement.
    QTest::qWait(200);
    // The next statement outside a transaction reconnects and runs.
    QVERIFY(db.scalar("select pg_backend_pid()").toInt() != pid);
    // The new session also reads `05.03.2024` as the 5th of March.
    QCOMPARE(db.scalar("select '05.03.2024'::date::text").toString(), QString("2024-03-05"));
}

void FoundationTest::likeMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ci");
    QTest::addColumn<bool>("match");
    // `%` matches any run of characters, including none. `ci` selects case-insensitive matching,
    // Cyrillic included.
    QTest::newRow("prefix") << "Иванов" << "Ив%" << true << true;
    QTest::newRow("prefix other case") << "Иванов" << "иВ%" << true << true;
    QTest::newRow("case sensitive") << "Иванов" << "ив%" << false << false;
    QTest::newRow("contains") << "СТ-100 белый" << "%бел%" << true << true;
    // `_` matches exactly one character, so `a_` needs a two-character text.
    QTest::newRow("underscore") << "ab" << "a_" << true << true;
    QTest::newRow("underscore too short") << "a" << "a_" << true << false;
    // An empty pattern does not match the non-empty text `x`.
    QTest::newRow("empty pattern") << "x" << "" << true << false;
    // A lone `%` matches even the empty text.
    QTest::newRow("percent only") << "" << "%" << true << true;
    QTest::newRow("no match") << "Петров" << "Ив%" << true << false;
}

void FoundationTest::likeMatch()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, ci);
    QFETCH(bool, match);
    // `likeMatch` is static and is called with no dataset open.
    QCOMPARE(Dataset::likeMatch(text, pattern, ci), match);
}

QTEST_MAIN(FoundationTest)
#include "test_foundation.moc"
