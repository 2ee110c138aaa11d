// Lists with ticks work the same by mouse, keyboard and screen reader: the
// worker list of "Расчетные листки" is ticked by Space and by its items'
// accessibility action, and "Все" follows either way.
#include "data/Unit6.h"
#include "entry_shop.h"
#include "reports/PayStatementWindow.h"
#include "support/TestDb.h"
#include "ui/Msg.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QListWidget>
#include <QtTest>

namespace {

// The list's item interface for a row, as a screen reader reaches it.
QAccessibleInterface *itemOf(QListWidget *list, int row)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
    return a ? a->child(row) : nullptr;
}

} // namespace

class TickListsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void workersTickedByAccessibilityAction_data();
    void workersTickedByAccessibilityAction();
    void workersTickedBySpace();
};

void TickListsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TestDb::fresh();
    new TPayStatements();
    Msg::setRecording(true);
}

// Two workers with entries in March 2024.
void TickListsTest::init()
{
    TestDb::fresh();
    Shop::load();
    Shop::entry(Shop::Ivanov, Shop::Assembly, QDate(2024, 3, 4), 1, 6);
    Shop::entry(Shop::Petrov, Shop::Cutting, QDate(2024, 3, 5), 1, 6);
    Msg::clearShown();
    PayStatements->CBoxAll->setChecked(true);
    PayStatements->SelectPeriod(3, 2024);
    PayStatements->show();
    QCOMPARE(PayStatements->CheckListBox1->count(), 2);
}

void TickListsTest::cleanup()
{
    PayStatements->hide();
}

void TickListsTest::workersTickedByAccessibilityAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
}

// The item says it can be ticked and whether it is; its action ticks and
// unticks it as a click on its box does.
void TickListsTest::workersTickedByAccessibilityAction()
{
    QFETCH(QString, action);
    QListWidget *list = PayStatements->CheckListBox1;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::List);
    QCOMPARE(a->childCount(), 2);
    QAccessibleInterface *second = itemOf(list, 1);
    QVERIFY(second);
    QCOMPARE(second->text(QAccessible::Name), QString("Петров П.П."));
    QCOMPARE(a->indexOfChild(second), 1);
    QVERIFY(second->state().checkable);
    QVERIFY(second->state().checked);
    QVERIFY(second->actionInterface());
    QVERIFY(second->actionInterface()->actionNames().contains(action));

    second->actionInterface()->doAction(action);
    QVERIFY(!second->state().checked);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(PayStatements->CheckedWorkers(), QList<int>({Shop::Ivanov}));
    QVERIFY(!PayStatements->CBoxAll->isChecked()); // "Все" follows

    second->actionInterface()->doAction(action);
    QCOMPARE(PayStatements->CheckedWorkers(), QList<int>({Shop::Ivanov, Shop::Petrov}));
    QVERIFY(PayStatements->CBoxAll->isChecked());

    // A new month's list: the items a reader reaches are the new ones.
    Shop::entry(Shop::Petrov, Shop::Cutting, QDate(2024, 4, 5), 1, 6);
    PayStatements->SelectPeriod(4, 2024);
    QCOMPARE(a->childCount(), 1);
    QAccessibleInterface *only = itemOf(list, 0);
    QVERIFY(only && only->isValid());
    QCOMPARE(only->text(QAccessible::Name), QString("Петров П.П."));
    QVERIFY(!itemOf(list, 1));
    QVERIFY(Msg::shown().isEmpty());
}

// Space on the current worker ticks and unticks it.
void TickListsTest::workersTickedBySpace()
{
    QListWidget *list = PayStatements->CheckListBox1;
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(PayStatements->CheckedWorkers(), QList<int>({Shop::Petrov}));
    QVERIFY(!PayStatements->CBoxAll->isChecked());
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QVERIFY(PayStatements->CBoxAll->isChecked());
}

QTEST_MAIN(TickListsTest)
#include "test_tick_lists.moc"
