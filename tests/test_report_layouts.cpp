// The five printed layouts, each prepared from a small shop, painted to PDF
// and read back with pdftotext as a person reads the paper: headings, group
// breaks and sums with their masks, page numbers, an empty period, and the
// timesheet's heading on every page.
// REPORT_PDF_DIR=<folder> keeps the PDFs for a look at the pages.
#include "data/Unit6.h"
#include "report_shop.h"
#include "reports/Unit15.h"
#include "reports/Unit16.h"
#include "reports/Unit17.h"
#include "reports/Unit20.h"
#include "reports/Unit21.h"
#include "reports/engine/Engine.h"
#include "support/PdfText.h"
#include "support/TestDb.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The summary tests pass kFrom and kTo to each report's dataset as data1 and data2. render() also
// prints them into the title as dd.MM.yyyy, which gives the "01.02.2026 по 01.03.2026" that every
// expected heading ends with.
const QDate kFrom(2026, 2, 1);
const QDate kTo(2026, 3, 1);

} // namespace

class ReportLayoutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void summaries_data();
    void summaries();
    void emptyPeriodStillPrintsAPage_data();
    void emptyPeriodStillPrintsAPage();
    void pageNumbersOnALongReport();
    void timesheetHeadingOnEveryPage();
    void headingLabelsLeftAligned_data();
    void headingLabelsLeftAligned();

private:
    // Opens q with the period bound and puts the title on the report. It prepares the report,
    // paints it to a PDF in the temporary folder and returns that PDF's path.
    QString render(SummaryReport *report, Dataset &q, const QString &title, const QDate &from, const QDate &to,
                   const QString &file);
    // Every PDF is written here. The folder lives as long as the test object, so the files are
    // gone after the run unless REPORT_PDF_DIR asks for copies.
    QTemporaryDir m_dir;
};

void ReportLayoutsTest::initTestCase()
{
    // Every render writes into m_dir, so an unusable temporary folder would fail every test
    // further on. It is checked once here.
    QVERIFY(m_dir.isValid());
    TestDb::fresh();
    // The five report windows are made once for the whole run and never deleted. The tests reach
    // them afterwards as Form15, Form16, Form17, Form20 and Form21.
    new TForm15();
    new TForm16();
    new TForm17();
    new TForm20();
    new TForm21();
    // With the Russian locale as default, numbers print with a decimal comma. The expected lines
    // such as "30,020" and "171,02" depend on it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void ReportLayoutsTest::init()
{
    // Each test starts from a fresh database with the small shop loaded. Rows a test adds, like
    // the 150 marks or the extra timesheet rows, are gone before the next one.
    TestDb::fresh();
    reportShop();
}

QString ReportLayoutsTest::render(SummaryReport *report, Dataset &q, const QString &title, const QDate &from,
                                  const QDate &to, const QString &file)
{
    // The dataset is closed before its parameters change and opened after, so the query runs with
    // this period. Closing it after Prepare leaves it closed for the next caller, as it was found.
    q.close();
    q.setParam("data1", from);
    q.setParam("data2", to);
    q.open();
    // For the worker summary this gives "   Отчет по рабочим за период с 01.02.2026 по
    // 01.03.2026". The expected first lines carry no leading spaces.
    report->QuickRep1.setText("QRLabel1", title + from.toString("dd.MM.yyyy") + " по " + to.toString("dd.MM.yyyy"));
    // Prepare reads the open dataset, so it must run before the q.close() that follows.
    const Report::Prepared p = report->Prepare(q);
    q.close();
    QString path = m_dir.filePath(file);
    Report::RenderToPdf(p, path);
    const QString keep = qEnvironmentVariable("REPORT_PDF_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        // QFile::copy does not overwrite an existing file. The old copy is removed first so a
        // rerun keeps the newest PDF.
        QFile::remove(QDir(keep).filePath(file));
        QFile::copy(path, QDir(keep).filePath(file));
    }
    return path;
}

// Each expected line must appear, in this order, among the page's lines.
static void expectLines(const QStringList &lines, const QStringList &expected)
{
    // at only moves forward, so each expected line must be found after the previous match; any
    // lines in between are allowed. For example, {"Столы", "Стулья"} fails on a page where Стулья
    // comes first.
    int at = 0;
    for (const QString &e : expected) {
        while (at < lines.size() && lines[at] != e)
            ++at;
        // On a failure the whole page is printed after the missing line, to show what the report
        // printed instead.
        QVERIFY2(at < lines.size(),
                 qPrintable(QString("missing or out of order: '%1'\n--- page:\n%2").arg(e, lines.join('\n'))));
        // Stepping past the match means two equal expected lines need two equal page lines. One
        // page line cannot satisfy both.
        ++at;
    }
}

void ReportLayoutsTest::summaries_data()
{
    // form picks the window and dataset in summaries(); expected is checked in order with
    // expectLines.
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("expected");

    // The sums trace as follows. Стулья is 112,500+19,000+9,500=141,000, and 141,000*1,2=169,200.
    // Иванов is 30,020+141,000=171,02, and 171,02*1,2=205,224, printed 205,22. The total is
    // 171,02+62,50=233,52, and 233,52*1,2=280,224, printed 280,22.
    QTest::newRow("Отчет по рабочим") << 16 << QStringList{
        "Отчет по рабочим за период с 01.02.2026 по 01.03.2026",
        "Иванов И.И. Сумма с Р/К",
        "Столы",
        "Готовая продукция Сборка 3 30,020", // 3 x 10,005: the line rounded to cents once
        "3 30,020 36,024", // the nom group: SUM(summa)*1.2 with three decimals
        "Стулья",
        "Готовая продукция Сборка 9 112,500",
        "Заготовки Покраска (грунт) 4 19,000",
        "Заготовки Покраска (RAL: 1013) 2 9,500",
        "15 141,000 169,200",
        "171,02 205,22", // the worker: two decimals
        "Петров П.П. Сумма с Р/К",
        "Стулья",
        "Готовая продукция Сборка 5 62,500",
        "5 62,500 75,000",
        "62,50 75,00",
        "Итого: 233,52 280,22", // SUM(summa*1.2)
        "1"};
    // Стулья has 7+2+1=10 boxes and 14+4+2=20 pieces. The totals are 3,75+10=13,75 boxes, printed
    // 14, and 3+20=23 pieces.
    QTest::newRow("Отчет по продукции") << 17 << QStringList{
        "Отчет по продукции за период с 01.02.2026 по 01.03.2026",
        "Коробки Количество",
        "Столы",
        "Готовая продукция Сборка 3,75 3",
        "3,75 3",
        "Стулья",
        "Готовая продукция Сборка 7 14",
        "Заготовки Покраска (грунт) 2 4",
        "Заготовки Покраска (RAL: 1013) 1 2",
        "10 20",
        "Итого: 14 23", // boxes "#0": 13,75 -> 14
        "1"};
    // Иванов has 4+2+10+3=19 pieces and 19,00+9,50+112,50+30,02=171,02, with one reject. The total
    // adds Петров's 5 pieces and 62,50, giving 24 and 233,52.
    QTest::newRow("Детальный отчет по рабочим") << 20 << QStringList{
        "Детальный отчет по рабочим за период с 01.02.2026 по 01.03.2026",
        "Брак Количество Сумма",
        "Иванов И.И.",
        "СТ-101 Покраска 1 Заготовки 0 4 19,00",
        "СТ-101 Покраска 1013 Заготовки 0 2 9,50",
        "СТ-101 Сборка 0 Готовая продукция 1 10 112,50",
        "СТЛ-5 Сборка 0 Готовая продукция 0 3 30,02",
        "1 19 171,02",
        "Петров П.П.",
        "СТ-101 Сборка 0 Готовая продукция 0 5 62,50",
        "0 5 62,50",
        "Итого: 1 24 233,52",
        "1"};
    // The Сборка row of Стулья holds both workers' rows: 10+5=15 pieces and 112,50+62,50=175,000.
    // Стулья then has 2+1+7,5=10,50 boxes, 4+2+15=21 pieces and 203,50. The total boxes are
    // 3,75+10,50=14,25.
    QTest::newRow("Детальный отчет по продукции") << 21 << QStringList{
        "Детальный отчет по продукции за период с 01.02.2026 по 01.03.2026",
        "Брак Коробки Кол-во Сумма",
        "Столы",
        "СТЛ-5 Сборка 0 Готовая продукция 0 3,75 3 30,020",
        "0 3,75 3 30,02",
        "Стулья",
        "СТ-101 Покраска 1 Заготовки 0 2 4 19,000",
        "СТ-101 Покраска 1013 Заготовки 0 1 2 9,500",
        "СТ-101 Сборка 0 Готовая продукция 1 7,5 15 175,000",
        "1 10,50 21 203,50",
        "Итого: 1 14,25 24 233,52",
        "1"};
}

void ReportLayoutsTest::summaries()
{
    QFETCH(int, form);
    QFETCH(QStringList, expected);
    QString pdf;
    // The data tag doubles as the title text. So each row's first expected line is its tag, " за
    // период с " and the two dates.
    const QString title = "   " + QString(QTest::currentDataTag()) + " за период с ";
    // Forms 16 and 17 print from datasets named t_Report, form 20 from w_Report and form 21 from
    // i_Report. Each form writes its own file, so kept copies do not replace one another.
    switch (form) {
    case 16: pdf = render(Form16, Form16->t_Report, title, kFrom, kTo, "t16.pdf"); break;
    case 17: pdf = render(Form17, Form17->t_Report, title, kFrom, kTo, "t17.pdf"); break;
    case 20: pdf = render(Form20, Form20->w_Report, title, kFrom, kTo, "t20.pdf"); break;
    case 21: pdf = render(Form21, Form21->i_Report, title, kFrom, kTo, "t21.pdf"); break;
    }
    // Each summary fits on one page. The "1" that ends every expected list is that page's number.
    QCOMPARE(PdfText::pages(pdf), 1);
    const QStringList lines = PdfText::lines(PdfText::text(pdf));
    // The entries of 31 January and 1 March (100 and 200 pieces) are outside
    // the period: the totals show without them.
    expectLines(lines, expected);
}

void ReportLayoutsTest::emptyPeriodStillPrintsAPage_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("total");
    // On an empty period each summed column still prints a zero in its own mask. Form 16 shows
    // 0,00 in both sum columns, and form 17 shows plain integers.
    QTest::newRow("16") << 16 << "Итого: 0,00 0,00";
    QTest::newRow("17") << 17 << "Итого: 0 0";
    QTest::newRow("20") << 20 << "Итого: 0 0 0,00";
    QTest::newRow("21") << 21 << "Итого: 0 0 0 0,00";
}

void ReportLayoutsTest::emptyPeriodStillPrintsAPage()
{
    QFETCH(int, form);
    QFETCH(QString, total);
    const QDate day(2026, 2, 10); // start and end on the same day select nothing
    QString pdf;
    switch (form) {
    case 16: pdf = render(Form16, Form16->t_Report, "   Пусто с ", day, day, "e16.pdf"); break;
    case 17: pdf = render(Form17, Form17->t_Report, "   Пусто с ", day, day, "e17.pdf"); break;
    case 20: pdf = render(Form20, Form20->w_Report, "   Пусто с ", day, day, "e20.pdf"); break;
    case 21: pdf = render(Form21, Form21->i_Report, "   Пусто с ", day, day, "e21.pdf"); break;
    }
    QCOMPARE(PdfText::pages(pdf), 1);
    // The title, the zero total and the page number "1" must all print even though the dataset has
    // no rows.
    expectLines(PdfText::lines(PdfText::text(pdf)), {"Пусто с 10.02.2026 по 10.02.2026", total, "1"});
}

void ReportLayoutsTest::pageNumbersOnALongReport()
{
    // 150 product marks of one worker: the detailed worker report runs over
    // three pages; the heading prints on the first only.
    TestDb::exec(R"SQL(
insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item)
  select 3000 + i, 'М-' || lpad(i::text, 3, '0'), 6, 1, 500 from generate_series(1, 150) i;
insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new)
  select 4000 + i, 11, 0, 3000 + i, 0 from generate_series(1, 150) i;
delete from accounts_dep.smena;
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok, prize)
  select 101, 3000 + i, 4000 + i, 1, 0, '2026-02-05', 1, 1.01, 0, 1, 'ok', 0 from generate_series(1, 150) i;
)SQL");
    // There is one worker with 150 entries of one piece at 1.01 each on 5 February. That gives 150
    // pieces and 150*1,01=151,50.
    const QString pdf = render(Form20, Form20->w_Report, "   Детальный отчет по рабочим за период с ", kFrom, kTo,
                               "long20.pdf");
    // The report must spread over exactly three pages.
    QCOMPARE(PdfText::pages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const QStringList lines = PdfText::lines(PdfText::text(pdf, page));
        // Every page ends with its own number. Only page 1 starts with the title.
        QCOMPARE(lines.last(), QString::number(page));
        QCOMPARE(lines.first().startsWith("Детальный отчет по рабочим"), page == 1);
    }
    const QStringList last = PdfText::lines(PdfText::text(pdf, 3));
    // Only one worker has entries, so the worker's group sum and the grand total on the last page
    // both equal the 150 pieces and 151,50.
    expectLines(last, {"М-150 Сборка 0 Готовая продукция 0 1 1,01", "0 150 151,50", "Итого: 0 150 151,50", "3"});
}

void ReportLayoutsTest::timesheetHeadingOnEveryPage()
{
    // Иванов: shift 1 on days 1 and 3, shift 2 on day 1; 60 more workers
    // with 7 hours on day 5 fill a second landscape page.
    TestDb::exec(R"SQL(
insert into accounts_dep.h_tabel (w_id, month, year, smena, d1, d3) values (101, 3, 2021, 1, 8, 4);
insert into accounts_dep.h_tabel (w_id, month, year, smena, d1) values (101, 3, 2021, 2, 2);
insert into accounts_dep.h_tabel (w_id, month, year, smena, d31) values (101, 4, 2021, 1, 9);
insert into accounts_dep.person (id, fio, s_staffpos_hl)
  select 1000 + i, 'Работник ' || lpad(i::text, 2, '0'), 'Сборщик' from generate_series(1, 60) i;
insert into accounts_dep.h_tabel (w_id, month, year, smena, d5)
  select 1000 + i, 3, 2021, 1, 7 from generate_series(1, 60) i;
)SQL");
    // Month 3 of 2021, with the text printed before the day columns.
    const Report::Prepared p = Form15->Prepare(3, 2021, "Март 2021");
    QVERIFY(!Form15->H_Tabel.isOpen()); // closed again for the next caller
    const QString pdf = m_dir.filePath("tabel.pdf");
    Report::RenderToPdf(p, pdf);
    // As in render(), the PDF is kept in REPORT_PDF_DIR when that is set. The old copy is removed
    // because QFile::copy will not overwrite it.
    if (!qEnvironmentVariable("REPORT_PDF_DIR").isEmpty()) {
        const QString keep = QDir(qEnvironmentVariable("REPORT_PDF_DIR")).filePath("tabel.pdf");
        QFile::remove(keep);
        QFile::copy(pdf, keep);
    }
    // The 60 extra workers push the timesheet onto a second page.
    QCOMPARE(PdfText::pages(pdf), 2);
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    // The heading names all days 1 to 31 and then the total column, e.g. "Март 2021 г. 1 2 … 31
    // Итого". Both pages must start with exactly this line.
    const QString heading = "Март 2021 г. " + days.join(' ') + " Итого";
    for (int page = 1; page <= 2; ++page) {
        const QStringList lines = PdfText::lines(PdfText::text(pdf, page));
        QCOMPARE(lines.first(), heading);
        QCOMPARE(lines.last(), QString::number(page));
    }
    const QStringList first = PdfText::lines(PdfText::text(pdf, 1));
    // The day sums of all the worker's rows and their total; April is not in it.
    expectLines(first, {"Иванов И.И. 10 4 14", "Работник 01 7 7"});
    // The last of the 60 workers lands on the second page, under the repeated heading.
    expectLines(PdfText::lines(PdfText::text(pdf, 2)), {"Работник 60 7 7"});
}

// Texts that are no numbers stand at the left of their places, as the rest.
void ReportLayoutsTest::headingLabelsLeftAligned_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("label");
    QTest::newRow("summary by workers") << 16 << "Сумма с Р/К";
    QTest::newRow("timesheet print") << 15 << "Итого";
}

void ReportLayoutsTest::headingLabelsLeftAligned()
{
    QFETCH(int, form);
    QFETCH(QString, label);
    // One timesheet row in February 2026 gives form 15 a row to print under its heading. Form 16
    // uses the shop's journal entries.
    TestDb::exec("insert into accounts_dep.h_tabel (w_id, month, year, smena, d1) values (101, 2, 2026, 1, 8)");
    Report::Prepared p;
    // The alignment is read from the prepared marks, without painting a PDF.
    if (form == 15) {
        p = Form15->Prepare(2, 2026, "Февраль 2026");
    } else {
        Dataset &q = Form16->t_Report;
        q.close();
        q.setParam("data1", kFrom);
        q.setParam("data2", kTo);
        q.open();
        p = Form16->Prepare(q);
        q.close();
    }
    // Every text mark equal to the label must be left-aligned. The found > 0 check keeps the test
    // from passing when the label is not printed at all.
    int found = 0;
    for (const Report::Page &page : p.pages)
        for (const Report::Mark &m : page.marks)
            if (m.kind == Report::Mark::Text && m.text == label) {
                ++found;
                QVERIFY(m.align == Report::Align::Left);
            }
    QVERIFY(found > 0);
}

QTEST_MAIN(ReportLayoutsTest)
#include "test_report_layouts.moc"
