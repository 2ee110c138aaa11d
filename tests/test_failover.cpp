// Switch-over to a standby: the program is given a primary and its
// synchronous standby (tests/pg_pair.sh), the standby listed first. Clients
// save, change and delete journal and maintenance entries through the
// program's own steps while the primary is stopped fast and the standby
// promoted. Afterwards nothing a client saw saved is missing, nothing is
// doubled, the timesheet equals the journal, the clients go on saving on the
// new primary, and the program's own session comes back there set up as at
// start-up (date style, identity for the history, version check).
#include "app/AppControl.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "data/DbError.h"
#include "data/Unit6.h"
#include "entry_shop.h"
#include "journal/JournalOps.h"
#include "journal/Unit1.h"
#include "maintenance/MaintenanceOps.h"
#include "support/TestDb.h"
#include "ui/DBGrid.h"
#include "ui/Msg.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>

using namespace Shop;

namespace {

const QString kDb = QStringLiteral("t_failover");
const QDate kMonth(2024, 3, 1);
const QString kVersion = QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин.");
const int kBuildDate = 20240305;
const int kBuildTime = 50829;

struct Pair {
    QString dir, primary, standby;
    // The standby first: the program must pass it over while it is read-only.
    QString servers() const { return standby + QLatin1Char(',') + primary; }
};
Pair g_pair;

void pairScript(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{TestDb::sourcePath("tests/pg_pair.sh")} + args);
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("pg_pair.sh %s failed: %s", qPrintable(args.join(' ')), p.readAll().constData());
}

QString readLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromLatin1(f.readAll()).trimmed();
}

std::unique_ptr<Connection> newClient(const QString &name)
{
    auto c = std::make_unique<Connection>(name);
    c->setConnectionString(ConnectionString(kDb, g_pair.servers()));
    c->open();
    return c;
}

// The clock of the switch: milliseconds since the test began, -1 until set.
QElapsedTimer g_clock;
std::atomic<qint64> g_stoppedAt{-1};
std::atomic<qint64> g_firstSaveAfterStop{-1};

// What one client knows of one of its entries. A step that ended with the
// outage message may or may not have been committed: either state of it is
// allowed, nothing else.
struct Known {
    int id = 0;            // 0 while not known
    bool mayExist = false; // an add or a delete whose outcome is unknown
    bool mustExist = false;
    QList<int> values;     // values the entry may hold (quantity or hours)
};

// One client: a thread with a connection of its own that takes a step after
// step until told to stop: adds an entry, and now and then changes or deletes
// one of its earlier entries. Journal clients key their entries by colour,
// the maintenance client by the entry id the step returns.
class Client {
public:
    Client(int number, bool maintenance) : m_number(number), m_maintenance(maintenance)
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    ~Client()
    {
        m_stop = true;
        m_thread->wait(60000);
    }
    void stop()
    {
        m_stop = true;
        QVERIFY(m_thread->wait(60000));
    }
    int saves() const { return m_saves; }
    int savesAfterSwitch() const { return m_savesAfterSwitch; }
    int lost() const { return m_lost; }
    QStringList faults() const
    {
        QMutexLocker l(&m_mutex);
        return m_faults;
    }
    const std::map<int, Known> &known() const { return m_known; }
    bool maintenance() const { return m_maintenance; }
    int shift() const { return m_number + 1; }
    int worker() const { return m_number % 2 ? Petrov : Ivanov; }
    // The entry's day: spread over the month so that no day gets more hours
    // than a cell may hold.
    QDate day(int n) const { return kMonth.addDays(n % 28); }

private:
    void fault(const QString &text)
    {
        QMutexLocker l(&m_mutex);
        m_faults << text;
    }
    // The outcome of one step; true when it succeeded.
    template <typename F> bool attempt(F &&f, bool &lost)
    {
        lost = false;
        try {
            f();
            return true;
        } catch (const DbError &e) {
            if (e.isConnectionLost() || e.text() == DbError::lostConnectionText()) {
                lost = true;
                ++m_lost;
            } else {
                fault(e.text());
            }
        } catch (const std::exception &e) {
            fault(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

    void run()
    {
        std::unique_ptr<Connection> c;
        try {
            c = newClient(QStringLiteral("failover_client_%1").arg(m_number));
        } catch (const std::exception &e) {
            fault(QString::fromLocal8Bit(e.what()));
            return;
        }
        // Paced a little, as people key entries; a step that met the outage
        // waits a moment more before the next.
        for (int n = 1; !m_stop && n < 300; ++n) {
            QThread::msleep(m_lost > m_lostSeen ? 50 : 10);
            m_lostSeen = m_lost.load();
            const qint64 started = g_clock.elapsed();
            const bool afterStop = g_stoppedAt >= 0 && started >= g_stoppedAt;
            bool lost = false;
            // Add.
            Known k;
            bool ok;
            if (m_maintenance) {
                MaintenanceOps::Entry e;
                e.worker = worker();
                e.nomenclature = 500;
                e.kind = MaintenanceOps::Maintenance;
                e.date = day(n);
                e.shift = 1;
                e.hours = 1;
                e.price = 150;
                int id = 0;
                ok = attempt([&] { id = MaintenanceOps::StoreEntry(*c, e, true); }, lost);
                k.id = id;
                k.values = {1};
            } else {
                JournalOps::Entry e;
                e.worker = worker();
                e.product = Chair;
                e.operation = Assembly;
                e.shift = shift();
                e.color = n;
                e.date = day(n);
                e.price = 12.5;
                e.quantity = 10;
                e.hours = 1;
                JournalOps::StoreResult r = JournalOps::StoreResult::Stored;
                ok = attempt([&] { r = JournalOps::StoreEntry(*c, e, true); }, lost);
                if (ok && r == JournalOps::StoreResult::Duplicate) {
                    fault(QStringLiteral("entry %1 of client %2 taken for a duplicate").arg(n).arg(m_number));
                    ok = false;
                }
                k.values = {10};
            }
            if (ok) {
                k.mustExist = true;
                ++m_saves;
                if (afterStop) {
                    ++m_savesAfterSwitch;
                    qint64 expected = -1;
                    g_firstSaveAfterStop.compare_exchange_strong(expected, g_clock.elapsed());
                }
            } else if (lost) {
                k.mayExist = true;
            }
            if (ok || lost)
                m_known[n] = k;

            // Every third step changes, every fifth deletes the entry of two
            // steps before, when it is known to exist.
            const int target = n - 2;
            auto it = m_known.find(target);
            if (it == m_known.end() || !it->second.mustExist)
                continue;
            Known &t = it->second;
            if (n % 5 == 0) {
                if (!m_maintenance && !attempt([&] { t.id = entryId(*c, target); }, lost))
                    continue;
                bool removed = false;
                if (attempt([&] {
                        removed = m_maintenance ? MaintenanceOps::RemoveEntry(*c, t.id)
                                                : JournalOps::RemoveEntry(*c, t.id);
                    },
                            lost)) {
                    if (!removed)
                        fault(QStringLiteral("entry %1 of client %2 was not there to delete").arg(target).arg(m_number));
                    t.mustExist = false;
                    t.mayExist = false;
                } else if (lost) {
                    t.mustExist = false;
                    t.mayExist = true;
                }
            } else if (n % 3 == 0) {
                if (!m_maintenance && !attempt([&] { t.id = entryId(*c, target); }, lost))
                    continue;
                const int value = 2 + n % 3;
                bool changed;
                if (m_maintenance) {
                    MaintenanceOps::Entry e;
                    e.id = t.id;
                    e.worker = worker();
                    e.nomenclature = 500;
                    e.kind = MaintenanceOps::Maintenance;
                    e.hours = value;
                    e.price = 150;
                    changed = attempt([&] { MaintenanceOps::StoreEntry(*c, e, false); }, lost);
                } else {
                    JournalOps::Entry e;
                    e.id = t.id;
                    e.worker = worker();
                    e.product = Chair;
                    e.operation = Assembly;
                    e.shift = shift();
                    e.color = target;
                    e.date = day(target);
                    e.price = 12.5;
                    e.quantity = 10 * value;
                    e.hours = 1;
                    changed = attempt([&] { JournalOps::StoreEntry(*c, e, false); }, lost);
                }
                const int stored = m_maintenance ? value : 10 * value;
                if (changed)
                    t.values = {stored};
                else if (lost)
                    t.values << stored;
            }
        }
    }
    int entryId(Connection &c, int colour)
    {
        return c.scalar(QStringLiteral("select id from accounts_dep.smena where w_id=:w::integer and "
                                       "smena=:s::integer and color=:c::integer"),
                        {{"w", worker()}, {"s", shift()}, {"c", colour}})
            .toInt();
    }

    int m_number;
    bool m_maintenance;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saves{0}, m_savesAfterSwitch{0}, m_lost{0};
    int m_lostSeen = 0;
    mutable QMutex m_mutex;
    QStringList m_faults;
    std::map<int, Known> m_known; // read after the thread has ended
};

QStringList shownTexts()
{
    QStringList out;
    for (const auto &m : Msg::shown())
        out << m.text;
    return out;
}

} // namespace

class FailoverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void listPassesOverTheStandby();
    void clientsRideTheSwitch();

private:
    QTemporaryDir m_settingsDir;
};

void FailoverTest::initTestCase()
{
    const QString shared = QString::fromLocal8Bit(qgetenv("TABEL_PGTEST"));
    QVERIFY2(!shared.isEmpty(), "run through ctest");
    g_pair.dir = QDir::cleanPath(shared + QStringLiteral("_pair"));
    pairScript({"start", g_pair.dir, TestDb::sourcePath("db/schema.sql"), kDb});
    g_pair.primary = readLine(g_pair.dir + "/primary.addr");
    g_pair.standby = readLine(g_pair.dir + "/standby.addr");

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Msg::setRecording(true);
    new TDataModule6();
    auto *f1 = new TForm1();
    f1->BuildDate = kBuildDate;
    f1->BuildTime = kBuildTime;
    f1->Timer1->stop(); // the version check after the switch comes from the reconnect
    WatchSessionRenewals(DataModule6->ADO_DB);
    // Both servers in the settings file, as the administrator lists them.
    QVERIFY(m_settingsDir.isValid());
    const QString settingsFile = m_settingsDir.filePath(QStringLiteral("tabel.conf"));
    {
        QFile f(settingsFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[database]\nname=%1\nserver=%2, %3\n")
                    .arg(kDb, g_pair.standby, g_pair.primary)
                    .toUtf8());
    }
    const ConnectionSettings settings = ChooseConnection({"tabel"}, {settingsFile});
    QCOMPARE(settings.problems, QStringList());
    QCOMPARE(settings.server, g_pair.servers());
    Connection &db = DataModule6->ADO_DB;
    db.setConnectionString(ConnectionString(settings.database, settings.server));
    db.open();
    db.setSessionRole(QStringLiteral("полные права"), QStringLiteral("full"));
    DataModule6->DecimalDelimiter = QStringLiteral(".");
    load();
    Form1->CheckVersion(); // this build claims the database
    QCOMPARE(shownTexts(), QStringList());
    g_clock.start();
}

void FailoverTest::cleanupTestCase()
{
    if (DataModule6)
        DataModule6->ADO_DB.close();
    if (!g_pair.dir.isEmpty())
        pairScript({"stop", g_pair.dir});
}

void FailoverTest::listPassesOverTheStandby()
{
    // Listed first, the standby answers but takes no writes: the session is
    // on the primary.
    QCOMPARE(DataModule6->ADO_DB.scalar("select host(inet_server_addr())").toString(), g_pair.primary);
    QCOMPARE(DataModule6->ADO_DB.scalar("select pg_is_in_recovery()::text").toString(), QString("false"));
    // A server that takes the connection and never answers (a hung machine)
    // is given up after the connect timeout, and the next one is used.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(silent >= 0);
    QString silentAddr;
    for (int i = 250; i > 5 && silentAddr.isEmpty(); --i) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(5432);
        a.sin_addr.s_addr = htonl((127u << 24) | unsigned(i));
        if (bind(silent, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(silent, 8) == 0)
            silentAddr = QStringLiteral("127.0.0.%1").arg(i);
    }
    QVERIFY(!silentAddr.isEmpty());
    {
        Connection c(QStringLiteral("past_a_silent_server"));
        c.setConnectionString(ConnectionString(kDb, silentAddr + QLatin1Char(',') + g_pair.servers()));
        QElapsedTimer t;
        t.start();
        c.open();
        qInfo("connected past a silent server in %lld ms", t.elapsed());
        QCOMPARE(c.scalar("select host(inet_server_addr())").toString(), g_pair.primary);
    }
    ::close(silent);
    // The primary waits for its standby at every commit (pg_pair.sh has seen
    // the standby synchronous before it returned).
    QCOMPARE(DataModule6->ADO_DB.scalar("select current_setting('synchronous_standby_names')").toString(),
             QString("standby"));
}

void FailoverTest::clientsRideTheSwitch()
{
    Connection &db = DataModule6->ADO_DB;
    const QDate day = kMonth.addDays(4);
    // A user's entry, saved before the switch, and the journal showing it.
    JournalOps::Entry mine;
    mine.worker = Ivanov;
    mine.product = Chair;
    mine.operation = Painting;
    mine.shift = 1;
    mine.date = day;
    mine.price = 3;
    mine.quantity = 5;
    mine.hours = 2;
    QVERIFY(JournalOps::StoreEntry(db, mine, true) == JournalOps::StoreResult::Stored);
    openJournals(day);
    Form1->DateT->setDate(day);
    Form1->DBGrid2->setDataset(&DataModule6->journal(1));
    const int shownBefore = Form1->DBGrid2->model()->rowCount();
    QVERIFY(shownBefore >= 1);

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(std::make_unique<Client>(i, false));
    clients.push_back(std::make_unique<Client>(3, true));
    const auto each = [&](auto pred) {
        for (const auto &c : clients)
            if (!pred(*c))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(each([](const Client &c) { return c.saves() >= 5 || !c.faults().isEmpty(); }), 20000);

    // A save counts as after the stop when it started once the primary was
    // down; the time is counted from the stop command.
    const qint64 stopIssued = g_clock.elapsed();
    pairScript({"stop-primary", g_pair.dir});
    g_stoppedAt = g_clock.elapsed();
    pairScript({"promote", g_pair.dir});
    const qint64 promoted = g_clock.elapsed();

    QTRY_VERIFY_WITH_TIMEOUT(
        each([](const Client &c) { return c.savesAfterSwitch() >= 5 || !c.faults().isEmpty(); }), 30000);
    int saves = 0, lost = 0;
    for (const auto &c : clients) {
        c->stop();
        saves += c->saves();
        lost += c->lost();
        QCOMPARE(c->faults(), QStringList());
    }
    const qint64 first = g_firstSaveAfterStop.load();
    qInfo("switch-over: primary down %lld ms after the fast stop began, standby promoted at %lld ms, first "
          "successful save after the stop at %lld ms; %d saves, %d steps met the outage message",
          g_stoppedAt - stopIssued, promoted - stopIssued, first - stopIssued, saves, lost);

    // Everything below reads the new primary.
    QCOMPARE(TestDb::scalar("select host(inet_server_addr())").toString(), g_pair.standby);
    QCOMPARE(TestDb::scalar("select pg_is_in_recovery()::text").toString(), QString("false"));

    // What every client saw saved, changed or deleted is so; what met the
    // outage message is there at most once, in one of its possible states.
    for (const auto &c : clients) {
        for (const auto &[n, k] : c->known()) {
            QSqlQuery q = c->maintenance()
                ? TestDb::owner().select("select cnt from accounts_dep.fatigue where id=:id::integer",
                                         {{"id", k.id}})
                : TestDb::owner().select("select kol_vo from accounts_dep.smena where w_id=:w::integer and "
                                         "smena=:s::integer and color=:c::integer",
                                         {{"w", c->worker()}, {"s", c->shift()}, {"c", n}});
            QList<int> found;
            while (q.next())
                found << q.value(0).toInt();
            const QString where = QStringLiteral("client %1, entry %2: found %3")
                                      .arg(c->shift())
                                      .arg(n)
                                      .arg(found.size());
            if (c->maintenance() && k.id == 0) {
                // An add that met the outage: its id never came back.
                continue;
            }
            QVERIFY2(found.size() <= 1, qPrintable(where));
            if (k.mustExist)
                QVERIFY2(found.size() == 1, qPrintable(where));
            else if (!k.mayExist)
                QVERIFY2(found.isEmpty(), qPrintable(where));
            if (found.size() == 1)
                QVERIFY2(k.values.contains(found[0]), qPrintable(where + " value " + QString::number(found[0])));
        }
    }
    // Nothing doubled: no two entries with one key, one insert in the history
    // for every entry, the timesheet equal to the journal and the hours.
    QCOMPARE(TestDb::scalar("select count(*) from (select 1 from accounts_dep.smena group by w_id, o_id, i_id, "
                            "data, smena, color having count(*) > 1) d")
                 .toInt(),
             0);
    QCOMPARE(TestDb::scalar("select count(*) from (select row_id from accounts_dep.change_log where action = "
                            "'insert' and table_name in ('smena', 'fatigue') group by table_name, row_id "
                            "having count(*) > 1) d")
                 .toInt(),
             0);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.smena s where not exists (select 1 from "
                            "accounts_dep.change_log l where l.table_name = 'smena' and l.row_id = s.id and "
                            "l.action = 'insert')")
                 .toInt(),
             0);
    QCOMPARE(TestDb::scalar("select string_agg(problem || ' ' || coalesce(fio, ''), '; ') from "
                            "accounts_dep.month_check(3, 2024) where problem = 'Часы в табеле не равны журналу'")
                 .toString(),
             QString());

    qInfo("after the switch: every save a client saw succeed is on the new primary (%d), none doubled", saves);

    // Another client, started on the new primary, claims the database for a
    // newer build; the program's own session, idle through the switch, has
    // not heard of the switch yet.
    {
        std::unique_ptr<Connection> other = newClient(QStringLiteral("newer_build"));
        other->exec("update accounts_dep.ver set d=:d::integer, t=:t::integer",
                    {{"d", kBuildDate}, {"t", kBuildTime + 1}});
    }
    // "Обновить": the journal from the new primary, the user's entry in it,
    // and no message.
    Msg::clearShown();
    QTest::mouseClick(Form1->Button8, Qt::LeftButton);
    QCOMPARE(Form1->DBGrid2->model()->rowCount(), entries("data=:d::date and smena=1 and ok!='ta'",
                                                         {{"d", day.toString(Qt::ISODate)}}));
    QCOMPARE(entries("o_id=:o::integer", {{"o", int(Painting)}}), 1);
    QCOMPARE(db.scalar("select host(inet_server_addr())").toString(), g_pair.standby);
    // The session is set up as at start-up: day-first dates, its identity.
    QCOMPARE(db.scalar("select '05.03.2024'::date::text").toString(), QString("2024-03-05"));
    QCOMPARE(db.scalar("select current_setting('tabel.role')").toString(), QString("полные права"));
    QVERIFY(db.scalar("select current_setting('application_name')").toString().startsWith("Tabel full "));
    // ... and the version check has run there.
    QTRY_VERIFY_WITH_TIMEOUT(EndRequested(), 5000);
    QCOMPARE(shownTexts(), QStringList{kVersion});
    // The next save lands on the new primary, with the user's role in its
    // history.
    mine.operation = Assembly;
    mine.price = 12.5;
    mine.color = 1000;
    QVERIFY(JournalOps::StoreEntry(db, mine, true) == JournalOps::StoreResult::Stored);
    QCOMPARE(TestDb::scalar("select string_agg(coalesce(l.app_role, '-'), ',') from accounts_dep.change_log l "
                            "join accounts_dep.smena s on l.row_id = s.id and l.table_name = 'smena' where "
                            "s.color = 1000 and l.action = 'insert'")
                 .toString(),
             QString("полные права"));
}

QTEST_MAIN(FailoverTest)
#include "test_failover.moc"
