// Round trips of the reference lists and editors, counted by bench/relay.py
// between the program and the test cluster: a list opens or refreshes in at
// most two, a save or deletion goes to the server once for its writes.
#include "app/Startup.h"
#include "data/Unit6.h"
#include "reference/Unit22.h"
#include "reference/Unit26.h"
#include "reference/Unit3.h"
#include "reference/Unit4.h"
#include "reference/Unit5.h"
#include "reference/Unit8.h"
#include "reference/Unit9.h"
#include "support/JournalWindow.h"
#include "support/TestDb.h"
#include "ui/Msg.h"

#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class ReferenceRoundTripsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listsOpen_data();
    void listsOpen();
    void actions_data();
    void actions();

private:
    long turns() const;
    QProcess m_relay;
    QTemporaryDir m_dir;
    QString m_relayAddress;
};

// Starts the relay on a free loopback address of its own (it listens on
// port 5432 as the program expects) in front of the test cluster.
void ReferenceRoundTripsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TestDb::fresh();
    NewJournalWindow();
    CreateRemainingWindows();
    QVERIFY(m_dir.isValid());
    const QString relay = TestDb::sourcePath(QStringLiteral("bench/relay.py"));
    const int start = int(QRandomGenerator::global()->bounded(200));
    for (int i = 0; i < 50 && m_relayAddress.isEmpty(); ++i) {
        const QString addr = QStringLiteral("127.0.27.%1").arg(10 + (start + i) % 240);
        m_relay.setProgram(QStringLiteral("python3"));
        m_relay.setArguments({relay, addr, TestDb::server(), QStringLiteral("--count-file"),
                              m_dir.filePath(QStringLiteral("count"))});
        m_relay.start();
        // "relay ready" once it listens; an address in use ends it at once.
        while (m_relay.state() != QProcess::NotRunning && !m_relay.canReadLine())
            m_relay.waitForReadyRead(200);
        if (m_relay.canReadLine() && m_relay.readLine().startsWith("relay ready"))
            m_relayAddress = addr;
        else
            m_relay.waitForFinished(2000);
    }
    QVERIFY2(!m_relayAddress.isEmpty(), "the relay could not start");
}

void ReferenceRoundTripsTest::cleanupTestCase()
{
    if (m_relay.state() != QProcess::NotRunning) {
        m_relay.terminate();
        if (!m_relay.waitForFinished(3000))
            m_relay.kill();
        m_relay.waitForFinished(3000);
    }
}

// Products 2001 "СТ-12" (an operation, entries), 2002 "Стол" (nothing);
// kinds 11 "Сборка", 12 "Покраска"; operations 301 (two norms), 302; two
// workers. Then the program talks to the server through the relay.
void ReferenceRoundTripsTest::init()
{
    TestDb::fresh();
    Msg::clearShown();
    TestDb::exec("insert into cmn_classifier.item (id, id_level, s_caption) values (500, 2, 'Стулья')");
    TestDb::exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item) values "
                 "(2001, 'СТ-12', 6, 1, 500), (2002, 'Стол', 6, 1, 500)");
    TestDb::exec("insert into accounts_dep.vid_oper (id, vid) values (11, 'Сборка'), (12, 'Покраска')");
    TestDb::exec("insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values "
                 "(301, 11, 0, 2001, 0), (302, 12, 1, 2002, 0)");
    TestDb::exec("insert into accounts_dep.norm (o_id, norma, price, prize) values "
                 "(301, 10, 12, 0), (301, 20, 10, 0), (302, 1, 7.5, 0)");
    TestDb::exec("insert into accounts_dep.person (id, fio, s_staffpos_hl) values (801, 'Абрамов А.А.', 'Цех 1'), "
                 "(802, 'Борисов Б.Б.', 'Цех 2')");
    TestDb::exec("insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok) "
                 "values (801, 2001, 301, 5, 0, current_date, 1, 10, 0, 8, 'no')");
    Connection &db = DataModule6->ADO_DB;
    db.close();
    db.setConnectionString(ConnectionString(TestDb::databaseName(), m_relayAddress));
    db.open();
    // The driver looks up the columns of each table a result shows once per
    // connection (Qt asks every column whether it is an auto value), one
    // round trip per table: a session that has shown the lists once pays
    // only for the statements themselves, which is what is counted here.
    for (Dataset *ds : {&DataModule6->Izdel, &DataModule6->Workers, &DataModule6->Vid_oper, &DataModule6->Oper}) {
        ds->open();
        ds->close();
    }
    Modal::setHandler([](QDialog *) { return 0; });
}

void ReferenceRoundTripsTest::cleanup()
{
    Modal::setHandler({});
    for (Dataset *ds : {&DataModule6->Izdel, &DataModule6->Workers, &DataModule6->Vid_oper, &DataModule6->Oper}) {
        ds->clearFilter();
        ds->close();
    }
}

long ReferenceRoundTripsTest::turns() const
{
    QFile f(m_dir.filePath(QStringLiteral("count")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toLong();
}

void ReferenceRoundTripsTest::listsOpen_data()
{
    QTest::addColumn<QString>("list");
    for (const char *l : {"workers", "products", "kinds", "operations", "norms", "nomenclature", "pick workers",
                          "pick products", "pick kinds", "refresh operations"})
        QTest::newRow(l) << QString::fromLatin1(l);
}

// Each list opens (for maintenance or for a pick) or refreshes in at most
// two round trips, and shows its rows.
void ReferenceRoundTripsTest::listsOpen()
{
    QFETCH(QString, list);
    int rows = -1;
    std::function<void()> open;
    if (list == "workers")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Workers.recordCount(); return 0; });
            Form5->OpenForMaintenance();
        };
    else if (list == "products")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Izdel.recordCount(); return 0; });
            Form3->OpenForMaintenance();
        };
    else if (list == "kinds")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Vid_oper.recordCount(); return 0; });
            Form8->OpenForMaintenance();
        };
    else if (list == "operations")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Oper.recordCount(); return 0; });
            Form4->OpenForMaintenance();
        };
    else if (list == "norms")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = Form22->DBGrid1->model()->rowCount(); return 0; });
            Form22->ShowNorms(301);
        };
    else if (list == "nomenclature")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = Form26->DBGrid1->model()->rowCount(); return 0; });
            Form26->Pick(1);
        };
    else if (list == "pick workers")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Workers.recordCount(); return 0; });
            Form5->Pick(1);
        };
    else if (list == "pick products")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Izdel.recordCount(); return 0; });
            Form3->Pick(1);
        };
    else if (list == "pick kinds")
        open = [&] {
            Modal::setHandler([&](QDialog *) { rows = DataModule6->Vid_oper.recordCount(); return 0; });
            Form8->Pick(1);
        };
    else if (list == "refresh operations") {
        DataModule6->Oper.open();
        open = [&] {
            DataModule6->Oper.close();
            DataModule6->Oper.open();
            rows = DataModule6->Oper.recordCount();
        };
    }
    QVERIFY(open);
    open(); // once for the driver's look at the tables (see init)
    rows = -1;
    const long before = turns();
    open();
    const long n = turns() - before;
    qInfo("%s: %ld round trips", qPrintable(list), n);
    QVERIFY2(rows > 0, qPrintable(QStringLiteral("%1 showed no rows").arg(list)));
    QVERIFY2(n >= 1 && n <= 2, qPrintable(QStringLiteral("%1: %2 round trips").arg(list).arg(n)));
}

void ReferenceRoundTripsTest::actions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("questions"); // each answered "Да"
    // The window's own reads (the closed-month refusal asked first, the
    // product's links counted for its questions, the list reloaded) and one
    // call for the writes.
    QTest::newRow("save a kind and reload") << "kind save" << 2 << 0;
    QTest::newRow("delete a kind") << "kind delete" << 3 << 1;
    QTest::newRow("delete a worker") << "worker delete" << 3 << 1;
    QTest::newRow("delete an operation") << "operation delete" << 3 << 1;
    QTest::newRow("delete a product with its operation and entries") << "product delete" << 4 << 2;
}

void ReferenceRoundTripsTest::actions()
{
    QFETCH(QString, action);
    QFETCH(int, most);
    QFETCH(int, questions);
    std::function<void()> act;
    std::function<bool()> done;
    auto openAt = [](Dataset &ds, int id) {
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("id"), id));
    };
    if (action == "kind save") {
        act = [] {
            Form9->Tag = 1;
            Form9->Edit1->setText(QStringLiteral("Шлифовка"));
            Form9->Button1Click();
        };
        done = [] { return TestDb::scalar("select count(*) from accounts_dep.vid_oper where vid = 'Шлифовка'").toInt() == 1; };
    } else if (action == "kind delete") {
        openAt(DataModule6->Vid_oper, 12);
        act = [] { Form8->Button3Click(); };
        done = [] { return TestDb::scalar("select count(*) from accounts_dep.vid_oper where id = 12").toInt() == 0; };
    } else if (action == "worker delete") {
        openAt(DataModule6->Workers, 802);
        act = [] { Form5->Button3Click(); };
        done = [] { return TestDb::scalar("select count(*) from accounts_dep.person where id = 802").toInt() == 0; };
    } else if (action == "operation delete") {
        openAt(DataModule6->Oper, 302);
        act = [] { Form4->Button3Click(); };
        done = [] { return TestDb::scalar("select count(*) from accounts_dep.oper where id = 302").toInt() == 0; };
    } else if (action == "product delete") {
        openAt(DataModule6->Izdel, 2001);
        act = [] { Form3->Button3Click(); };
        done = [] {
            return TestDb::scalar("select (select count(*) from accounts_dep.izdel where id = 2001) + "
                                  "(select count(*) from accounts_dep.oper where i_id = 2001) + "
                                  "(select count(*) from accounts_dep.smena where i_id = 2001)")
                       .toInt()
                == 0;
        };
    }
    QVERIFY(act);
    for (int i = 0; i < questions; ++i)
        Msg::answer(true);
    const long before = turns();
    act();
    const long n = turns() - before;
    qInfo("%s: %ld round trips", qPrintable(action), n);
    QVERIFY2(done(), qPrintable(action + QStringLiteral(" did not happen")));
    int asked = 0;
    for (const Msg::Shown &m : Msg::shown())
        asked += m.icon == Msg::Icon::Question ? 1 : 0;
    QCOMPARE(asked, questions);
    QVERIFY2(n <= most, qPrintable(QStringLiteral("%1: %2 round trips, at most %3").arg(action).arg(n).arg(most)));
}

QTEST_MAIN(ReferenceRoundTripsTest)
#include "test_reference_round_trips.moc"
