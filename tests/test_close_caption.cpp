// "Закрыть месяц" / "Открыть месяц" in "Общий табель" acts on the month as
// the server has it: the caption is read again on activation and on
// "Обновить", a press on a caption another user has made stale says so and
// asks nothing, and both questions default to "Нет".
#include "app/Startup.h"
#include "app/Unit23.h"
#include "data/Unit6.h"
#include "entry_shop.h"
#include "journal/Unit1.h"
#include "support/JournalWindow.h"
#include "support/TestDb.h"
#include "timesheets/ClosedMonth.h"
#include "timesheets/Unit27.h"
#include "ui/Msg.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const MonthPeriod kSeptember(9, 2024);
const QString kClose = QStringLiteral("Закрыть месяц");
const QString kOpen = QStringLiteral("Открыть месяц");

Connection &db() { return DataModule6->ADO_DB; }

bool closed() { return ClosedMonth::IsClosed(db(), kSeptember); }

} // namespace

class CloseCaptionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void staleCaptionAsksNothing_data();
    void staleCaptionAsksNothing();
    void captionFollowsTheServer();
    void questionsDefaultToNo_data();
    void questionsDefaultToNo();

private:
    // Opens "Общий табель" on September 2024; act runs while it is shown.
    void showGeneral(const std::function<void()> &act);
    std::unique_ptr<Connection> m_other; // another user's program
};

void CloseCaptionTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TestDb::fresh();
    NewJournalWindow();
    CreateRemainingWindows();
}

void CloseCaptionTest::init()
{
    TestDb::fresh();
    Shop::load();
    Shop::entry(Shop::Ivanov, Shop::Assembly, QDate(2024, 9, 4), 1, 6);
    Form1->LoginCode = "61730482";
    TForm23::ApplyRole(Role::FullRights);
    Form27->FixedToday = QDate(2024, 9, 20);
    m_other.reset(TestDb::otherClient("other"));
    Msg::clearShown();
    db().setSessionRole("полные права", "full");
}

void CloseCaptionTest::cleanup()
{
    Modal::setHandler({});
    m_other.reset();
}

void CloseCaptionTest::showGeneral(const std::function<void()> &act)
{
    Modal::setHandler([&](QDialog *d) {
        if (d == Form27)
            act();
        return 0;
    });
    Form27->Open(17);
    Modal::setHandler({});
}

// The window shows one state, another user has meanwhile changed it: the
// press tells so, shows the month's state, and neither asks nor changes
// anything, whatever answer would have been given.
void CloseCaptionTest::staleCaptionAsksNothing_data()
{
    QTest::addColumn<bool>("closedAtOpening");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::newRow("reopened elsewhere") << true << "Месяц сентябрь 2024 уже открыт другим пользователем."
                                        << "Открытие месяца";
    QTest::newRow("closed elsewhere") << false << "Месяц сентябрь 2024 уже закрыт другим пользователем."
                                      << "Закрытие месяца";
}

void CloseCaptionTest::staleCaptionAsksNothing()
{
    QFETCH(bool, closedAtOpening);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    if (closedAtOpening)
        ClosedMonth::Close(db(), kSeptember, "тест");
    QString before, after;
    showGeneral([&] {
        before = Form27->Button9->text();
        if (closedAtOpening)
            ClosedMonth::Reopen(*m_other, kSeptember);
        else
            ClosedMonth::Close(*m_other, kSeptember, "другой");
        Msg::answer(true); // would be "Да" if anything were asked
        Form27->Button9->click();
        after = Form27->Button9->text();
    });
    QCOMPARE(before, closedAtOpening ? kOpen : kClose);
    QCOMPARE(after, closedAtOpening ? kClose : kOpen);
    QCOMPARE(closed(), !closedAtOpening);
    QCOMPARE(Msg::shown().size(), 1);
    QCOMPARE(Msg::shown()[0].icon, Msg::Icon::Information);
    QCOMPARE(Msg::shown()[0].text, message);
    QCOMPARE(Msg::shown()[0].caption, caption);

    // The fresh caption then acts as usual.
    Msg::clearShown();
    showGeneral([&] {
        Msg::answer(true);
        Form27->Button9->click();
    });
    QCOMPARE(closed(), closedAtOpening);
    QCOMPARE(Msg::shown().size(), 1);
    QCOMPARE(Msg::shown()[0].icon, Msg::Icon::Question);
}

// "Обновить" and the window's activation read the month's state again.
void CloseCaptionTest::captionFollowsTheServer()
{
    QStringList seen;
    showGeneral([&] {
        seen << Form27->Button9->text();
        ClosedMonth::Close(*m_other, kSeptember, "другой");
        seen << Form27->Button9->text(); // nothing read yet
        Form27->Button5->click();        // "Обновить"
        seen << Form27->Button9->text();
        ClosedMonth::Reopen(*m_other, kSeptember);
        Form27->FormActivate(); // back from another window of the program
        seen << Form27->Button9->text();
    });
    QCOMPARE(seen, QStringList({kClose, kClose, kOpen, kClose}));
    QVERIFY(Msg::shown().isEmpty());
}

// Both questions name the month in lower case and default to "Нет"; "Нет"
// changes nothing.
void CloseCaptionTest::questionsDefaultToNo_data()
{
    QTest::addColumn<bool>("closedAtOpening");
    QTest::addColumn<QString>("question");
    QTest::newRow("close") << false << "Закрыть сентябрь 2024? Записи за этот месяц нельзя будет изменить.";
    QTest::newRow("reopen") << true << "Открыть сентябрь 2024? Записи за этот месяц снова можно будет изменить.";
}

void CloseCaptionTest::questionsDefaultToNo()
{
    QFETCH(bool, closedAtOpening);
    QFETCH(QString, question);
    if (closedAtOpening)
        ClosedMonth::Close(db(), kSeptember, "тест");
    showGeneral([&] {
        Msg::answer(false);
        Form27->Button9->click();
    });
    QCOMPARE(closed(), closedAtOpening);
    QCOMPARE(Msg::shown().size(), 1);
    QCOMPARE(Msg::shown()[0].icon, Msg::Icon::Question);
    QCOMPARE(Msg::shown()[0].text, question);
    QVERIFY(!Msg::shown()[0].defaultYes);
}

QTEST_MAIN(CloseCaptionTest)
#include "test_close_caption.moc"
