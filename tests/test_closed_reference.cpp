// A closed month's figures do not move through the reference data: deleting a
// worker, product, operation, operation kind or nomenclature group with
// entries in a closed month, or moving such an operation or product, is
// refused before anything changes, through the program's steps, its windows
// and other programs alike. Names still change, and objects with entries
// only in open months go as before. A product deletion is one transaction
// that keeps the timesheet on the journal.
#include "app/Startup.h"
#include "data/DbError.h"
#include "data/Unit6.h"
#include "entry_shop.h"
#include "reference/ListDeletes.h"
#include "reference/ReferenceOps.h"
#include "reference/Unit3.h"
#include "reference/Unit4.h"
#include "reference/Unit5.h"
#include "reference/Unit8.h"
#include "support/TestDb.h"
#include "timesheets/ClosedMonth.h"
#include "timesheets/MonthRebuild.h"
#include "ui/Msg.h"

#include <QtTest>

using namespace Shop;

namespace {

const QDate kClosed(2024, 3, 5); // in the closed month
const QDate kOpen(2024, 4, 10);  // in an open month
const MonthPeriod kMarch(3, 2024);
const QString kDeleteRefusal = QStringLiteral("Удаление невозможно: есть записи за закрытый месяц март 2024.");

Connection &db() { return DataModule6->ADO_DB; }

// The reference data and everything the month's figures are made of.
QString snapshot()
{
    QStringList parts;
    for (const char *t : {"accounts_dep.smena", "accounts_dep.fatigue", "accounts_dep.h_tabel", "accounts_dep.oper",
                          "accounts_dep.vid_oper", "accounts_dep.person", "accounts_dep.norm",
                          "cmn_contractor.person", "cmn_gds_and_srv.gds_and_srv", "cmn_classifier.item"})
        parts << TestDb::scalar(QString("select coalesce(md5(string_agg(t::text, '|' order by t::text)), '') from "
                                        "%1 t")
                                    .arg(t))
                     .toString();
    return parts.join(',');
}

int timesheetLines(int month)
{
    return TestDb::scalar("select count(*) from accounts_dep.month_check(:m::integer, 2024) where problem = "
                          "'Часы в табеле не равны журналу'",
                          {{"m", month}})
        .toInt();
}

} // namespace

class ClosedReferenceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void refused_data();
    void refused();
    void windowsRefuseBeforeAnyQuestion_data();
    void windowsRefuseBeforeAnyQuestion();
    void namesStillChange();
    void productOfOpenMonthsDeletedWithTimesheetUpkeep();
};

void ClosedReferenceTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TestDb::fresh();
    NewJournalWindow();
    CreateRemainingWindows();
    Modal::setHandler([](QDialog *) { return 0; });
}

void ClosedReferenceTest::init()
{
    TestDb::fresh();
    load();
    // March (closed): Ivanov's assembly of the chair (group 500); Petrov only
    // a maintenance entry on group 501. April (open): Petrov cuts the cabinet.
    entry(Ivanov, Assembly, kClosed, 1, 6);
    entry(Petrov, Cutting, kOpen, 1, 5, "no", 0, 10, 0, 10);
    TestDb::exec("insert into cmn_classifier.item (id, id_level, s_caption) values (501, 2, 'Уборка')");
    TestDb::exec("insert into accounts_dep.fatigue (id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, "
                 "price, i_holiday, i_night) values (501, 7777, 102, '2024-03-06', 3, 2024, 1, 3, 150, 0, 0)");
    MonthRebuild::RebuildShifts(db(), kMarch);
    MonthRebuild::RebuildHourly(db(), kMarch);
    MonthRebuild::RebuildShifts(db(), MonthPeriod::of(kOpen));
    ClosedMonth::Close(db(), kMarch, "тест");
    Msg::clearShown();
}

// Each way into the closed month's figures: refused with the month named,
// nothing changed; the same goes through once the month is reopened.
void ClosedReferenceTest::refused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    const QString moveOperation = "Перенос операции невозможен: есть записи за закрытый месяц март 2024.";
    const QString moveProduct = "Перенос изделия невозможен: есть записи за закрытый месяц март 2024.";
    QTest::newRow("worker with journal entries") << "worker journal" << kDeleteRefusal;
    QTest::newRow("worker with maintenance entries only") << "worker maintenance" << kDeleteRefusal;
    QTest::newRow("worker deleted by another program") << "person raw" << kDeleteRefusal;
    QTest::newRow("product with its prices and entries") << "product" << kDeleteRefusal;
    QTest::newRow("product deleted by another program") << "goods raw" << kDeleteRefusal;
    QTest::newRow("operation") << "operation" << kDeleteRefusal;
    QTest::newRow("operation kind") << "kind" << kDeleteRefusal;
    QTest::newRow("nomenclature group of a product") << "group of product" << kDeleteRefusal;
    QTest::newRow("nomenclature group of maintenance") << "group of maintenance" << kDeleteRefusal;
    QTest::newRow("operation to another kind") << "move kind" << moveOperation;
    QTest::newRow("operation to another product") << "move product" << moveOperation;
    QTest::newRow("operation to another product kind") << "move naimen" << moveOperation;
    QTest::newRow("product to another group") << "move group" << moveProduct;
}

void ClosedReferenceTest::refused()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    const auto run = [&] {
        if (what == "worker journal")
            ListDeletes::DeleteWorker(db(), Ivanov);
        else if (what == "worker maintenance")
            ListDeletes::DeleteWorker(db(), Petrov);
        else if (what == "person raw")
            TestDb::exec("delete from cmn_contractor.person where id = 101");
        else if (what == "product")
            ListDeletes::DeleteProduct(db(), Chair, true, true);
        else if (what == "goods raw")
            TestDb::exec("delete from cmn_gds_and_srv.gds_and_srv where id = 2001");
        else if (what == "operation")
            ReferenceOps::DeleteOperation(db(), Assembly);
        else if (what == "kind")
            ListDeletes::DeleteOperationKind(db(), 11);
        else if (what == "group of product")
            TestDb::exec("delete from cmn_classifier.item where id = 500");
        else if (what == "group of maintenance")
            TestDb::exec("delete from cmn_classifier.item where id = 501");
        else if (what == "move kind")
            ReferenceOps::SaveOperation(db(), {Assembly, 13, 0, Chair}, false);
        else if (what == "move product")
            ReferenceOps::SaveOperation(db(), {Assembly, 11, 0, Cabinet}, false);
        else if (what == "move naimen")
            ReferenceOps::SaveOperation(db(), {Assembly, 11, 1, Chair}, false);
        else if (what == "move group")
            ReferenceOps::SaveProduct(db(), {Chair, "СТ-1 ", "0.5", 501}, false);
    };
    const QString before = snapshot();
    try {
        run();
        QFAIL("the closed month's figures moved");
    } catch (const DbError &e) {
        QVERIFY2(e.isMonthClosed(), qPrintable(e.sqlState() + ": " + e.text()));
        QCOMPARE(e.text(), text);
    }
    QCOMPARE(snapshot(), before);
    QVERIFY(!db().inTransaction());

    ClosedMonth::Reopen(db(), kMarch);
    try {
        run();
    } catch (const DbError &e) {
        QFAIL(qPrintable("refused in an open month: " + e.text()));
    }
    QVERIFY(snapshot() != before);
}

// The list windows say why before any question and delete nothing.
void ClosedReferenceTest::windowsRefuseBeforeAnyQuestion_data()
{
    QTest::addColumn<QString>("list");
    for (const char *l : {"Список рабочих", "Изделия", "Операции", "Виды операций"})
        QTest::newRow(l) << QString::fromUtf8(l);
}

void ClosedReferenceTest::windowsRefuseBeforeAnyQuestion()
{
    QFETCH(QString, list);
    TDataModule6 &dm = *DataModule6;
    const QString before = snapshot();
    // No answers queued: a question would read "Нет" and be seen below.
    if (list == "Список рабочих") {
        dm.Workers.open();
        QVERIFY(dm.Workers.locate("id", Ivanov));
        Form5->Button3Click();
    } else if (list == "Изделия") {
        dm.Izdel.open();
        QVERIFY(dm.Izdel.locate("id", Chair));
        Form3->Button3Click();
    } else if (list == "Операции") {
        dm.Oper.open();
        QVERIFY(dm.Oper.locate("id", Assembly));
        Form4->Button3Click();
    } else {
        dm.Vid_oper.open();
        QVERIFY(dm.Vid_oper.locate("id", 11));
        Form8->Button3Click();
    }
    QCOMPARE(Msg::shown().size(), 1);
    QCOMPARE(Msg::shown().first().text, kDeleteRefusal);
    QCOMPARE(Msg::shown().first().icon, Msg::Icon::Error);
    QCOMPARE(snapshot(), before);
}

void ClosedReferenceTest::namesStillChange()
{
    try {
        ReferenceOps::SaveWorker(db(), {Ivanov, "Иванова И.И.", "Сборщик"}, false);
        QVERIFY(ReferenceOps::SaveOperationKind(db(), "Сборка узлов", false, 11) == ReferenceOps::SaveResult::Saved);
        QVERIFY(ReferenceOps::SaveProduct(db(), {Chair, "СТ-1М", "0.75", 500}, false)
                == ReferenceOps::SaveResult::Saved);
        TestDb::exec("update cmn_classifier.item set s_caption = 'Стулья и табуреты' where id = 500");
        // Its prices change too: the entries keep their own.
        QVERIFY(ReferenceOps::SaveOperation(db(), {Assembly, 11, 0, Chair}, false) == ReferenceOps::SaveResult::Saved);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(TestDb::scalar("select fio from accounts_dep.person where id = 101").toString(), QString("Иванова И.И."));
    QCOMPARE(TestDb::scalar("select marka from accounts_dep.izdel where id = 2001").toString(), QString("СТ-1М"));
}

// A product with entries in two open months, deleted with both questions
// answered "Да": its prices, its entries and the product go, and the
// timesheet of both months agrees with the journal, the other product's
// hours on the same day kept.
void ClosedReferenceTest::productOfOpenMonthsDeletedWithTimesheetUpkeep()
{
    ClosedMonth::Reopen(db(), kMarch);
    const QDate may(2024, 5, 7);
    entry(Ivanov, Assembly, kOpen, 1, 4);
    entry(Ivanov, Cutting, kOpen, 1, 2, "no", 0, 10, 0, 10);  // the cabinet, same day and shift
    entry(Petrov, Painting, may, 2, 3);
    entry(Ivanov, Assembly, may.addDays(1), 3, 7);
    for (const MonthPeriod &m : {kMarch, MonthPeriod::of(kOpen), MonthPeriod::of(may)})
        MonthRebuild::RebuildShifts(db(), m);
    QCOMPARE(cell(Ivanov, 1, kOpen), QString("6"));
    QCOMPARE(timesheetLines(4) + timesheetLines(5), 0);

    TDataModule6 &dm = *DataModule6;
    dm.Izdel.open();
    QVERIFY(dm.Izdel.locate("id", Chair));
    Msg::answer(true);
    Msg::answer(true);
    Form3->Button3Click();
    QCOMPARE(Msg::shown().size(), 2);
    QCOMPARE(entries("i_id = 2001"), 0);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.oper where i_id = 2001").toInt(), 0);
    QCOMPARE(TestDb::scalar("select count(*) from accounts_dep.izdel where id = 2001").toInt(), 0);
    for (int m : {3, 4, 5})
        QVERIFY2(timesheetLines(m) == 0, qPrintable(QString::number(m)));
    QCOMPARE(cell(Ivanov, 1, kOpen), QString("2"));
    QCOMPARE(cell(Petrov, 1, kOpen), QString("5"));
    QCOMPARE(tabelRows(Petrov, 2, may), 0);
    QCOMPARE(tabelRows(Ivanov, 3, may), 0);
    QCOMPARE(tabelRows(Ivanov, 1, kClosed), 0);
}

QTEST_MAIN(ClosedReferenceTest)
#include "test_closed_reference.moc"
