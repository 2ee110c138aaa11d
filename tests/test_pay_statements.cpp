// "Расчетные листки" against the real database: the worker list of a month,
// the ticks, the statements' rows and totals as printed into a PDF, entries
// without a known base price, and on the demo shop the totals against the
// piecework and general timesheets, to the cent.
#include "app/AppControl.h"
#include "data/MonthPeriod.h"
#include "data/Unit6.h"
#include "reports/PayStatementReport.h"
#include "reports/PayStatementWindow.h"
#include "reports/engine/Decimal.h"
#include "support/PdfText.h"
#include "support/TestDb.h"
#include "timesheets/MonthRebuild.h"
#include "timesheets/Unit27.h"
#include "ui/Msg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class PayStatementsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void workerListAndTicks();
    void statementsInPdf();
    void nothingTickedOrCancelledWritesNothing();
    void openingTakesTheCurrentMonth();
    void totalsMatchTheTimesheetsOnTheDemoShop();
    void fractionsAndTiesAddUpToTheCent();
    void timesheetFootersAreTheSumsOfTheirRows();
    void longNameStaysInItsPlace();
};

namespace {

// February 2026. Иванов: a plain entry, a day-off entry in shift 3, an
// overtime entry written by another program (no base), and night
// maintenance works; Петров: one entry with a four-place price; Сидоров:
// only average piecework on a day off; Кузнецов: work in March only.
void statementShop()
{
    TestDb::exec(R"SQL(
insert into accounts_dep.person (id, fio, s_staffpos_hl) values
  (101, 'Иванов И.И.', 'Сборщик'), (102, 'Петров П.П.', 'Маляр'), (103, 'Сидоров С.С.', 'Сборщик'),
  (104, 'Кузнецов К.К.', 'Сборщик');
insert into cmn_classifier.item (id, id_level, s_caption) values (500, 2, 'Стулья');
insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item) values
  (2001, 'СТ-101', 6, 0.5, 500);
insert into accounts_dep.vid_oper (id, vid) values (11, 'Сборка');
insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values (301, 11, 0, 2001, 0);
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok, prize,
                                base_cena, i_holiday) values
  (101, 2001, 301, 10, 1, '2026-02-02', 1, 12.5, 0, 8, 'ok', 0, 12.5, 0),
  (101, 2001, 301, 5, 0, '2026-02-07', 3, 30, 0, 6, 'ok', 0, 12.5, 1),
  (101, 2001, 301, 3, 0, '2026-02-10', 4, 18.75, 0, 2, 'ok', 0, null, null),
  (102, 2001, 301, 4, 0, '2026-02-28', 2, 10.005, 0, 8, 'ok', 0, 10.005, 0),
  (104, 2001, 301, 4, 0, '2026-03-01', 1, 10, 0, 8, 'ok', 0, 10, 0);
insert into accounts_dep.fatigue (id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday,
                                  i_night) values
  (500, 7777, 101, '2026-02-12', 2, 2026, 1, 4, 180, 0, 1),
  (500, 7778, 103, '2026-02-14', 2, 2026, 1, 8, 200.5, 1, 0);
)SQL");
}

QString g_pdf;

QStringList listed()
{
    QStringList names;
    for (int i = 0; i < PayStatements->CheckListBox1->count(); ++i)
        names << PayStatements->CheckListBox1->item(i)->text();
    return names;
}

// The value printed right of a totals label: the totals close the statement
// (the kinds of work in the tables above have the same names).
QString totalOn(const Report::Prepared &p, const QString &label)
{
    for (int page = int(p.pages.size()) - 1; page >= 0; --page) {
        const QStringList t = p.texts(page);
        const int i = t.lastIndexOf(label);
        if (i >= 0 && i + 1 < t.size())
            return t[i + 1];
    }
    return QStringLiteral("(none)");
}

Decimal money(const QString &text)
{
    const auto d = Decimal::fromText(text.isEmpty() ? QStringLiteral("0") : text);
    return d ? *d : Decimal::fromInt(-999999);
}

// February 2026, prices of three and four decimals and amounts ending in
// half a cent. Each line is rounded once (half away from zero); rounding the
// sums instead would give other totals.
//  111 (a long name): journal 3 x 13,335 = 40,005; 5 x 4,001 = 20,005; a
//      day-off shift-3 entry 1 x 10,005 on a base of 4,16875 (premium
//      5,83625); (7 - 1) x 2,5015 = 15,009; maintenance works 1 x 150,125 and
//      3 x 150,125 = 450,375; night works 5 x 180,1506 = 900,753 (premium
//      150,1255).
//  112: average piecework on a day off 3 x 300,375 = 901,125 (premium
//      450,5625); journal 9 x 1,1115 = 10,0035.
//  113: only maintenance works on a day off, 8 x 225 (premium 900).
const char *const kLongName =
    "Александров-Ковалевский-Заднепровский-Рождественский Константин-Владимир Вячеславович Оглы "
    "Бей-Мухаммед Абдурахманов-Старший";

void fractionShop()
{
    TestDb::exec(QString(R"SQL(
insert into accounts_dep.person (id, fio, s_staffpos_hl) values
  (111, '%1', 'Сборщик'), (112, 'Петров П.П.', 'Маляр'), (113, 'Сидоров С.С.', 'Сборщик');
insert into cmn_classifier.item (id, id_level, s_caption) values (500, 2, 'Стулья');
insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item) values
  (2001, 'СТ-101', 6, 0.5, 500);
insert into accounts_dep.vid_oper (id, vid) values (11, 'Сборка');
insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values (301, 11, 0, 2001, 0);
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok, prize,
                                base_cena, i_holiday) values
  (111, 2001, 301, 3, 0, '2026-02-02', 1, 13.335, 0, 8, 'ok', 0, 13.335, 0),
  (111, 2001, 301, 5, 0, '2026-02-03', 1, 4.001, 0, 8, 'ok', 0, 4.001, 0),
  (111, 2001, 301, 1, 0, '2026-02-07', 3, 10.005, 0, 4, 'ok', 0, 4.16875, 1),
  (111, 2001, 301, 7, 1, '2026-02-09', 2, 2.5015, 0, 8, 'ok', 0, 2.5015, 0),
  (112, 2001, 301, 9, 0, '2026-02-16', 1, 1.1115, 0, 8, 'ok', 0, 1.1115, 0);
insert into accounts_dep.fatigue (id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday,
                                  i_night) values
  (500, 7777, 111, '2026-02-12', 2, 2026, 1, 1, 150.125, 0, 0),
  (500, 7777, 111, '2026-02-13', 2, 2026, 1, 3, 150.125, 0, 0),
  (500, 7777, 111, '2026-02-14', 2, 2026, 1, 5, 180.1506, 0, 1),
  (500, 7778, 112, '2026-02-14', 2, 2026, 1, 3, 300.375, 1, 0),
  (500, 7777, 113, '2026-02-15', 2, 2026, 1, 8, 225, 1, 0);
)SQL").arg(kLongName));
    MonthRebuild::RebuildMonth(DataModule6->ADO_DB, MonthPeriod(2, 2026));
}

// A printed statement row: date first, its sum and premium last.
bool isRow(const QString &line)
{
    static const QRegularExpression date("^\\d\\d\\.\\d\\d\\.\\d{4} ");
    return date.match(line).hasMatch();
}

// Each timesheet row's pay in a mode, as its grid shows it, by worker; and
// the footer's labels as they read when the window is up.
struct Shown {
    QHash<int, Decimal> pay;
    QHash<QString, QString> footer;
};

Shown timesheetShown(int mode, const QDate &day)
{
    Shown out;
    Form27->FixedToday = day;
    Modal::setHandler([&](QDialog *) {
        Dataset &ds = *Form27->Current;
        for (int r = 0; r < ds.recordCount(); ++r)
            out.pay[Dataset::textOf(ds.valueAt(r, "id")).toInt()] += money(Dataset::textOf(ds.valueAt(r, "f_price")));
        for (QLabel *l : {Form27->L_price, Form27->L_price7, Form27->L_price8, Form27->L_all_price})
            out.footer[l->objectName()] = l->text().replace(',', '.');
        return 0;
    });
    Form27->Open(mode);
    Modal::setHandler({});
    return out;
}

} // namespace

void PayStatementsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TestDb::fresh();
    new TForm27();
    new TPayStatements();
    Msg::setRecording(true);
}

void PayStatementsTest::init()
{
    TestDb::fresh();
    Msg::clearShown();
    PayStatements->CBoxAll->setChecked(true);
}

void PayStatementsTest::cleanup()
{
    Modal::setHandler({});
    TPayStatements::setPathChooser({});
}

void PayStatementsTest::workerListAndTicks()
{
    statementShop();
    PayStatements->SelectPeriod(2, 2026);
    // Workers with journal or hourly entries of the month, by name.
    QCOMPARE(listed(), (QStringList{"Иванов И.И.", "Петров П.П.", "Сидоров С.С."}));
    QCOMPARE(PayStatements->CheckedWorkers(), (QList<int>{101, 102, 103}));

    // One worker unticked: "Все" goes off; ticked again: on.
    PayStatements->SetWorkerChecked(102, false);
    QVERIFY(!PayStatements->CBoxAll->isChecked());
    QCOMPARE(PayStatements->CheckedWorkers(), (QList<int>{101, 103}));
    PayStatements->SetWorkerChecked(102, true);
    QVERIFY(PayStatements->CBoxAll->isChecked());

    // "Все" by keyboard: Space unticks and ticks every worker.
    PayStatements->CBoxAll->setFocus();
    QTest::keyClick(PayStatements->CBoxAll, Qt::Key_Space);
    QVERIFY(PayStatements->CheckedWorkers().isEmpty());
    QTest::keyClick(PayStatements->CBoxAll, Qt::Key_Space);
    QCOMPARE(PayStatements->CheckedWorkers().size(), 3);

    // Another month lists its own workers.
    PayStatements->ComboBox1->setCurrentIndex(2); // March
    QCOMPARE(listed(), QStringList{"Кузнецов К.К."});
    PayStatements->ComboBox1->setCurrentIndex(0); // January: nobody
    QCOMPARE(listed(), QStringList{});
}

void PayStatementsTest::statementsInPdf()
{
    statementShop();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("листки.pdf");
    QString proposed;
    TPayStatements::setPathChooser([&](QWidget *, const QString &p) {
        proposed = p;
        return pdf;
    });
    PayStatements->SelectPeriod(2, 2026);
    PayStatements->Button2->click();
    QVERIFY2(Msg::shown().isEmpty(), qPrintable(Msg::shown().value(0).text));
    QVERIFY(proposed.endsWith("Расчетные листки за февраль 2026.pdf"));
    // One statement per worker, each on its own page, in the list's order.
    QCOMPARE(PdfText::pages(pdf), 3);

    const QStringList ivanov = PdfText::lines(PdfText::text(pdf, 1));
    for (const QString line : {
             "Расчетный листок за февраль 2026",
             "Иванов И.И.",
             "Период: 01.02.2026 – 28.02.2026",
             "Работы по журналу",
             "Дата Смена Изделие Операция Кол-во Брак Цена Сумма Надбавка",
             "02.02.2026 1 СТ-101 Сборка 10 1 12,50 112,50 0,00",
             "07.02.2026 3 СТ-101 Сборка 5 0 30,00 150,00 87,50",
             // written without a base price: no premium known
             "10.02.2026 перер. СТ-101 Сборка 3 0 18,75 56,25 —",
             "Хоз. работы и средняя сдельная",
             "Дата Вид работ Отметки Часы Цена/час Сумма Надбавка",
             "12.02.2026 Хоз. работы ноч. 4 180,00 720,00 120,00",
             "Сдельно (по нормативу) 231,25",
             // every premium of the rows, the night works' included; the
             // works then at their base
             "Надбавки за выходные и смены 207,50",
             "Хоз. работы 600,00",
             "Ср. сдельная 0,00",
             "Итого к начислению 1038,75",
             "Отработано часов: 1 смена: 8; 2 смена: 0; 3 смена: 6; переработка: 2",
             "хоз. работы: 4; ср. сдельная: 0; всего: 20",
         })
        QVERIFY2(ivanov.contains(line), qPrintable(line + "\n--- page:\n" + ivanov.join('\n')));
    QVERIFY(ivanov.join('\n').contains("Позиций без базовой цены (—): 1"));

    const QStringList petrov = PdfText::lines(PdfText::text(pdf, 2));
    QVERIFY2(petrov.contains("28.02.2026 2 СТ-101 Сборка 4 0 10,005 40,02 0,00"), qPrintable(petrov.join('\n')));
    QVERIFY(petrov.contains("Итого к начислению 40,02"));
    QVERIFY(!petrov.contains("Хоз. работы и средняя сдельная"));
    QVERIFY(!petrov.join('\n').contains("без базовой цены"));

    const QStringList sidorov = PdfText::lines(PdfText::text(pdf, 3));
    QVERIFY(sidorov.contains("Сидоров С.С."));
    QVERIFY(!sidorov.contains("Работы по журналу"));
    QVERIFY2(sidorov.contains("14.02.2026 Ср. сдельная вых. 8 200,50 1604,00 802,00"), qPrintable(sidorov.join('\n')));
    QVERIFY(sidorov.contains("Надбавки за выходные и смены 802,00"));
    QVERIFY(sidorov.contains("Ср. сдельная 802,00"));
    QVERIFY(sidorov.contains("Итого к начислению 1604,00"));

    // Only the ticked workers.
    PayStatements->SetWorkerChecked(101, false);
    PayStatements->Button2->click();
    QCOMPARE(PdfText::pages(pdf), 2);
    QVERIFY(PdfText::lines(PdfText::text(pdf, 1)).contains("Петров П.П."));
    QVERIFY(!PdfText::text(pdf).contains("Иванов"));
}

void PayStatementsTest::nothingTickedOrCancelledWritesNothing()
{
    statementShop();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("x.pdf");
    int asked = 0;
    TPayStatements::setPathChooser([&](QWidget *, const QString &) {
        ++asked;
        return QString(); // cancelled
    });
    PayStatements->SelectPeriod(2, 2026);
    PayStatements->Button2->click();
    QCOMPARE(asked, 1);
    QVERIFY(Msg::shown().isEmpty());
    QVERIFY(!QFile::exists(pdf));

    TPayStatements::setPathChooser([&](QWidget *, const QString &) { ++asked; return pdf; });
    PayStatements->CBoxAll->setChecked(false);
    bool previewed = false;
    Modal::setHandler([&](QDialog *) { previewed = true; return 0; });
    PayStatements->Button1->click();
    PayStatements->Button2->click();
    QCOMPARE(asked, 1);
    QVERIFY(!previewed);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(Msg::shown().size(), 2);
    QCOMPARE(Msg::shown()[0].text, QString("Не отмечен ни один работник."));
    QCOMPARE(Msg::shown()[0].caption, QString("Ошибка"));

    // A file that cannot be written is reported, not taken for saved.
    PayStatements->CBoxAll->setChecked(true);
    Msg::clearShown();
    TPayStatements::setPathChooser([&](QWidget *, const QString &) { return dir.filePath("нет/такой/папки.pdf"); });
    PayStatements->Button2->click();
    QCOMPARE(Msg::shown().size(), 1);
    QVERIFY(Msg::shown()[0].text.contains("Не удалось сохранить файл"));
}

void PayStatementsTest::openingTakesTheCurrentMonth()
{
    const QDate today = QDate::currentDate();
    TestDb::exec("insert into accounts_dep.person (id, fio, s_staffpos_hl) values (101, 'Иванов И.И.', 'Сборщик');"
                 "insert into accounts_dep.fatigue (id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, "
                 "price, i_holiday, i_night) values (0, 7777, 101, current_date, 1, 2000, 1, 2, 150, 0, 0)");
    QString title;
    int month = 0, year = 0;
    QStringList names;
    bool preview = false;
    Modal::setHandler([&](QDialog *d) {
        if (d == PayStatements) {
            title = d->windowTitle();
            month = PayStatements->SelectedMonth();
            year = PayStatements->SelectedYear();
            names = listed();
            PayStatements->Button1->click(); // "Просмотр"
        } else if (d->objectName() == "ReportPreview") {
            preview = d->windowTitle() == PayStatements->windowTitle() + " за " + PayStatements->ComboBox1->currentText().toLower()
                                              + " " + QString::number(today.year());
        }
        return 0;
    });
    PayStatements->Open();
    QCOMPARE(title, QString("Расчетные листки"));
    QCOMPARE(month, today.month());
    QCOMPARE(year, today.year());
    QCOMPARE(names, QStringList{"Иванов И.И."});
    QVERIFY(preview);
    QVERIFY(!PayStatements->Workers.isOpen());
}

void PayStatementsTest::totalsMatchTheTimesheetsOnTheDemoShop()
{
    TestDb::loadScript(TestDb::sourcePath("db/demo.sql"));
    // The last whole month of the demo journal.
    const MonthPeriod month = MonthPeriod::of(QDate::currentDate()).previous();

    // Each timesheet mode's pay per worker, as its window shows it.
    const auto timesheet = [&](int mode) {
        QHash<int, Decimal> pay;
        Form27->FixedToday = month.first();
        Modal::setHandler([&](QDialog *) {
            Dataset &ds = *Form27->Current;
            for (int r = 0; r < ds.recordCount(); ++r)
                pay[Dataset::textOf(ds.valueAt(r, "id")).toInt()] +=
                    money(Dataset::textOf(ds.valueAt(r, "f_price")));
            return 0;
        });
        Form27->Open(mode);
        return pay;
    };
    const QHash<int, Decimal> piece = timesheet(9), maint = timesheet(14), avg = timesheet(15),
                              general = timesheet(17);
    QVERIFY(general.size() > 10);

    PayStatements->SelectPeriod(month.month, month.year);
    const QList<int> workers = PayStatements->CheckedWorkers();
    QVERIFY(workers.size() > 10);
    Dataset &data = PayStatements->Statements;
    data.close();
    data.setParam("date1", month.first());
    data.setParam("date2", month.next());
    Report::Layout layout = PayStatementReport::BuildLayout("", "");
    int premiums = 0;
    for (int id : workers) {
        const Report::Prepared p = PayStatementReport::Prepare(layout, data, {id});
        const QString who = QString::number(id);
        const Decimal base = money(totalOn(p, "Сдельно (по нормативу)")),
                      prem = money(totalOn(p, "Надбавки за выходные и смены")),
                      m = money(totalOn(p, "Хоз. работы")), a = money(totalOn(p, "Ср. сдельная")),
                      all = money(totalOn(p, "Итого к начислению"));
        QVERIFY2(general.contains(id), qPrintable(who));
        QVERIFY2(all == general.value(id), qPrintable(who + ": " + totalOn(p, "Итого к начислению")));
        // The timesheets split the same pay by kind; the statement by base
        // and premium.
        QVERIFY2(piece.value(id) + maint.value(id) + avg.value(id) == all, qPrintable(who));
        QVERIFY2(base + prem + m + a == all, qPrintable(who));
        if (!prem.isZero())
            ++premiums;
    }
    // Every worker with pay in the general timesheet has a statement, and the
    // demo shows premiums.
    for (auto it = general.begin(); it != general.end(); ++it)
        QVERIFY2(it.value().isZero() || workers.contains(it.key()), qPrintable(QString::number(it.key())));
    QVERIFY(premiums > 0);
}

void PayStatementsTest::fractionsAndTiesAddUpToTheCent()
{
    fractionShop();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("листки.pdf");
    TPayStatements::setPathChooser([&](QWidget *, const QString &) { return pdf; });
    PayStatements->SelectPeriod(2, 2026);
    PayStatements->Button2->click();
    QVERIFY(Msg::shown().isEmpty());
    const QList<int> workers = PayStatements->CheckedWorkers();
    QCOMPARE(PdfText::pages(pdf), workers.size());
    const Shown general = timesheetShown(17, QDate(2026, 2, 1));

    struct Expected {
        QStringList lines; // printed as they stand
        QString total;
    };
    const QHash<int, Expected> expected{
        {111,
         {{"02.02.2026 1 СТ-101 Сборка 3 0 13,335 40,01 0,00", "03.02.2026 1 СТ-101 Сборка 5 0 4,001 20,01 0,00",
           "07.02.2026 3 СТ-101 Сборка 1 0 10,005 10,01 5,84", "09.02.2026 2 СТ-101 Сборка 7 1 2,5015 15,01 0,00",
           "12.02.2026 Хоз. работы 1 150,125 150,13 0,00", "13.02.2026 Хоз. работы 3 150,125 450,38 0,00",
           "14.02.2026 Хоз. работы ноч. 5 180,1506 900,75 150,13", "Сдельно (по нормативу) 79,20",
           "Надбавки за выходные и смены 155,97", "Хоз. работы 1351,13", "Ср. сдельная 0,00"},
          "1586,30"}},
        {112,
         {{"16.02.2026 1 СТ-101 Сборка 9 0 1,1115 10,00 0,00", "14.02.2026 Ср. сдельная вых. 3 300,375 901,13 450,56",
           "Сдельно (по нормативу) 10,00", "Надбавки за выходные и смены 450,56", "Ср. сдельная 450,57"},
          "911,13"}},
        // Only maintenance works, on a day off: the premium on the row is in
        // the premiums' total.
        {113,
         {{"15.02.2026 Хоз. работы вых. 8 225,00 1800,00 900,00", "Сдельно (по нормативу) 0,00",
           "Надбавки за выходные и смены 900,00", "Хоз. работы 900,00"},
          "1800,00"}},
    };
    QCOMPARE(workers.size(), expected.size());
    for (int page = 1; page <= workers.size(); ++page) {
        const QStringList lines = PdfText::lines(PdfText::text(pdf, page));
        const int id = workers[page - 1];
        const QString who = QString::number(id) + "\n--- page:\n" + lines.join('\n');
        Decimal sum, premiums;
        for (const QString &line : lines) {
            if (!isRow(line))
                continue;
            const QStringList t = line.split(' ');
            sum += money(t[t.size() - 2]);
            premiums += money(t.last() == "—" ? QString() : t.last());
        }
        Decimal parts;
        for (const QString label : {"Сдельно (по нормативу)", "Надбавки за выходные и смены", "Хоз. работы",
                                    "Ср. сдельная"}) {
            const QString prefix = label + QString(" ");
            QString value;
            for (const QString &line : lines)
                if (line.startsWith(prefix) && !isRow(line))
                    value = line.mid(prefix.size());
            QVERIFY2(!value.isEmpty(), qPrintable(label + QString(": ") + who));
            parts += money(value);
            if (QString(label) == "Надбавки за выходные и смены")
                QVERIFY2(money(value) == premiums, qPrintable(who));
        }
        const Expected &e = expected[id];
        for (const QString &line : e.lines)
            QVERIFY2(lines.contains(line), qPrintable(line + "\n" + who));
        QVERIFY2(lines.contains("Итого к начислению " + e.total), qPrintable(who));
        const Decimal total = money(e.total);
        QVERIFY2(sum == total, qPrintable("rows " + sum.general(',') + ": " + who));
        QVERIFY2(parts == total, qPrintable("totals " + parts.general(',') + ": " + who));
        QVERIFY2(general.pay.value(id) == total, qPrintable("Общий табель " + general.pay.value(id).general(',')));
    }
}

void PayStatementsTest::timesheetFootersAreTheSumsOfTheirRows()
{
    fractionShop();
    // Each mode's rows against the footer's total of that kind of pay; the
    // general timesheet's against "Итого:".
    const struct {
        int mode;
        const char *label;
        const char *sum;
    } cases[] = {{9, "L_price", "95.04"}, {14, "L_price7", "3301.26"}, {15, "L_price8", "901.13"},
                 {17, "L_all_price", "4297.43"}};
    for (const auto &c : cases) {
        const Shown shown = timesheetShown(c.mode, QDate(2026, 2, 1));
        Decimal rows;
        for (const Decimal &d : shown.pay)
            rows += d;
        QCOMPARE(rows.fixed(2, '.'), QString(c.sum));
        QCOMPARE(shown.footer.value(c.label), QString(c.sum));
    }
}

// The page footer names the statement's worker; a name longer than its place
// is narrowed or cut, never drawn over the footer's title or past the
// margin.
void PayStatementsTest::longNameStaysInItsPlace()
{
    fractionShop();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("листки.pdf");
    TPayStatements::setPathChooser([&](QWidget *, const QString &) { return pdf; });
    PayStatements->SelectPeriod(2, 2026);
    PayStatements->SetWorkerChecked(112, false);
    PayStatements->SetWorkerChecked(113, false);
    PayStatements->Button2->click();
    QVERIFY(Msg::shown().isEmpty());
    QCOMPARE(PdfText::pages(pdf), 1);

    // Word boxes of the page, in points; the footer is the last line.
    const QString xhtml = PdfText::run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    static const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    struct Box {
        double x0, y0, x1;
        QString text;
    };
    QList<Box> words;
    double bottom = 0;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(5)});
        bottom = qMax(bottom, m.captured(2).toDouble());
    }
    QList<Box> footer;
    for (const Box &b : words)
        if (b.y0 > bottom - 2)
            footer.append(b);
    std::sort(footer.begin(), footer.end(), [](const Box &a, const Box &b) { return a.x0 < b.x0; });
    QStringList texts;
    for (const Box &b : footer)
        texts << b.text;
    QVERIFY2(texts.join(' ').startsWith("Расчетный листок за февраль 2026"), qPrintable(texts.join(' ')));
    QVERIFY2(texts.join(' ').endsWith("лист 1"), qPrintable(texts.join(' ')));
    const double margin = 10 / 25.4 * 72;
    QVERIFY2(footer.first().x0 >= margin - 0.5, qPrintable(texts.join(' ')));
    QVERIFY2(footer.last().x1 <= 210 / 25.4 * 72 - margin + 0.5, qPrintable(texts.join(' ')));
    // The name keeps to its own place, right of the title's (0 to 100 mm).
    const double mm = 72 / 25.4;
    for (const Box &b : footer)
        if (b.text.startsWith("Александров"))
            QVERIFY2(b.x0 >= (10 + 100) * mm, qPrintable(QString::number(b.x0 / mm - 10) + " mm: " + texts.join(' ')));
    for (int i = 1; i < footer.size(); ++i)
        QVERIFY2(footer[i - 1].x1 <= footer[i].x0 + 0.2,
                 qPrintable(footer[i - 1].text + " over " + footer[i].text + ": " + texts.join(' ')));
    // The heading's line shows the name too, within the page.
    QVERIFY(PdfText::text(pdf, 1).contains("Александров-Ковалевский"));
}

QTEST_MAIN(PayStatementsTest)
#include "test_pay_statements.moc"
