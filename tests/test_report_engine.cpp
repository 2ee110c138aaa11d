// The report engine: expressions and number masks, the sums and their
// resets, and how bands fall on pages, on rows read from the real database.
#include "data/Dataset.h"
#include "data/Unit6.h"
#include "reports/engine/Decimal.h"
#include "reports/engine/Engine.h"
#include "reports/engine/Expression.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Preview.h"
#include "reports/engine/ReportError.h"
#include "support/TestDb.h"
#include "ui/Msg.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Report;

// Registers the row list type with Qt's meta-type system so it can be a QFETCH column in the
// expression rows.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// Turns one text cell of a row into a Value: "NULL" gives an empty Value, text that
// Decimal::fromText accepts becomes a number, and anything else becomes text. A leading apostrophe
// forces text and is dropped, so "'x" is the text x, while "10.005" is a number.
Value cell(const QString &text)
{
    if (text == u"NULL")
        return {};
    // The apostrophe check keeps quoted digits such as "'12" as text even if the decimal parse
    // would accept them.
    if (const auto d = Decimal::fromText(text); d && !text.startsWith(u'\''))
        return Value::number(*d);
    return Value::fromText(text.startsWith(u'\'') ? text.mid(1) : text);
}

} // namespace

// Each private slot is run by QtTest in declaration order; a slot ending in _data feeds rows to
// the slot of the same name.
class ReportEngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void expressions_data();
    void expressions();
    void sumsResetPerGroup();
    void masks_data();
    void masks();
    void malformedExpressions_data();
    void malformedExpressions();
    void unknownFieldIsNamed();

    void groupHeaderNeverAloneAtPageFoot_data();
    void groupHeaderNeverAloneAtPageFoot();
    void emptyQueryStillGivesAPage();
    void grandTotalEqualsSumOfGroupTotals();

    void previewPaintsPagesAsTheyAreShown();
    void previewZoomModes_data();
    void previewZoomModes();
    void previewActionErrorsAreShown();
};

// The Russian default locale makes every expected number below use a comma as the decimal
// separator, for example "36,018".
void ReportEngineTest::initTestCase()
{
    TestDb::fresh();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// masks switches the default locale per row, so it is set back to Russian after each test
// function.
void ReportEngineTest::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// An expression over rows of (summa, naimen, color, kolvo): each row is
// added to the sums, the result is read with the last row current.
void ReportEngineTest::expressions_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // Three rows of 10.005 sum to 30.015, and times 1.2 that is 36.018. Multiplying inside the sum
    // gives 3 × 12.006, the same value. With "#0.00" it rounds to 36,02.
    const QList<QStringList> money{{"10.005", "0", "0", "3"}, {"10.005", "0", "0", "3"}, {"10.005", "0", "0", "3"}};
    QTest::newRow("SUM(summa)*1.2") << "SUM(summa)*1.2" << money << "#0.000" << "36,018";
    QTest::newRow("SUM(summa*1.2)") << "SUM(summa*1.2)" << money << "#0.000" << "36,018";
    QTest::newRow("SUM(summa)*1.2 two decimals") << "SUM(summa)*1.2" << money << "#0.00" << "36,02";
    // Ten times 0.1 is exactly 1 (binary floating point gives 0.9999999999999999).
    QList<QStringList> tenths;
    for (int i = 0; i < 10; ++i)
        tenths << QStringList{"0.1", "0", "0", "1"};
    QTest::newRow("exact sum of tenths") << "SUM(summa)" << tenths << "#0.000" << "1,000";
    QTest::newRow("exact sum, general form") << "SUM(summa)" << tenths << "" << "1";
    QTest::newRow("sum of pieces") << "SUM(kolvo)" << money << "" << "9";
    QTest::newRow("finished products") << "IF(naimen=0,'Готовая продукция','Заготовки')"
                                       << QList<QStringList>{{"1", "0", "0", "1"}} << "" << "Готовая продукция";
    QTest::newRow("blanks") << "IF(naimen=0,'Готовая продукция','Заготовки')"
                            << QList<QStringList>{{"1", "1", "0", "1"}} << "" << "Заготовки";
    // color 0 and NULL take the outer else and give a single space. 1 gives " (грунт)". Any other
    // positive value is written out, as in " (RAL: 1013)".
    const QString colour = "if(color>0,if(color=1,' (грунт)',' (RAL: '+STR(color)+')'),' ')";
    QTest::newRow("colour 0") << colour << QList<QStringList>{{"1", "0", "0", "1"}} << "" << " ";
    QTest::newRow("colour 1") << colour << QList<QStringList>{{"1", "0", "1", "1"}} << "" << " (грунт)";
    QTest::newRow("colour 1013") << colour << QList<QStringList>{{"1", "0", "1013", "1"}} << "" << " (RAL: 1013)";
    QTest::newRow("colour NULL") << colour << QList<QStringList>{{"1", "0", "NULL", "1"}} << "" << " ";
    QTest::newRow("text joining") << "'№'+STR(kolvo)+' шт.'" << QList<QStringList>{{"1", "0", "0", "12"}} << ""
                                  << "№12 шт.";
    QTest::newRow("number sum, not joining") << "kolvo+color" << QList<QStringList>{{"1", "0", "2", "12"}} << ""
                                             << "14";
    QTest::newRow("NULL counts as 0 in a sum") << "0+kolvo+color" << QList<QStringList>{{"1", "0", "NULL", "5"}}
                                               << "" << "5";
    QTest::newRow("precedence") << "2+kolvo*3" << QList<QStringList>{{"1", "0", "0", "4"}} << "" << "14";
    QTest::newRow("parentheses and division") << "(2+kolvo)/4" << QList<QStringList>{{"1", "0", "0", "4"}} << ""
                                              << "1,5";
    QTest::newRow("comparison >") << "IF(kolvo>10,'много','мало')" << QList<QStringList>{{"1", "0", "0", "11"}}
                                  << "" << "много";
    // The apostrophe makes the naimen cell the text x rather than a number, so the text comparison
    // is exercised.
    QTest::newRow("text comparison") << "IF(naimen='x','да','нет')" << QList<QStringList>{{"1", "'x", "0", "1"}}
                                     << "" << "да";
    QTest::newRow("quote inside text") << "'it''s'" << QList<QStringList>{{"1", "0", "0", "1"}} << "" << "it's";
    QTest::newRow("dataset prefix") << "t_Report.kolvo" << QList<QStringList>{{"1", "0", "0", "7"}} << "" << "7";
    QTest::newRow("page number") << "PAGENUMBER" << QList<QStringList>{{"1", "0", "0", "7"}} << "" << "3";
    QTest::newRow("letter case of names") << "Sum(KOLVO)" << money << "#0" << "9";
}

void ReportEngineTest::expressions()
{
    QFETCH(QString, source);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    // bind maps the listed names to row positions in that order: summa 0, naimen 1, color 2, kolvo
    // 3.
    Expression e = Expression::parse(source);
    e.bind({"summa", "naimen", "color", "kolvo"});
    QVector<Value> row(4);
    // Every row is fed to accumulate, so the SUM terms see all of them. evaluate then reads plain
    // fields from the last row left in the buffer.
    for (const QStringList &r : rows) {
        for (int i = 0; i < 4; ++i)
            row[i] = cell(r[i]);
        e.accumulate({row.data(), 3});
    }
    QCOMPARE(FormatValue(e.evaluate({row.data(), 3}), mask), expected);
}

// Two equal SUM expressions share the same rows, but only group is reset after each group. Group
// totals are 1.10+2.20=3.30, then 5.00, then 0.01+0.02+0.03=0.06. grand never resets, so it
// reaches 8.36.
void ReportEngineTest::sumsResetPerGroup()
{
    Expression group = Expression::parse("SUM(summa)");
    Expression grand = Expression::parse("SUM(summa)");
    group.bind({"summa"});
    grand.bind({"summa"});
    const QList<QList<QString>> groups{{"1.10", "2.20"}, {"5"}, {"0.01", "0.02", "0.03"}};
    const QStringList expected{"3,30", "5,00", "0,06"};
    for (int g = 0; g < groups.size(); ++g) {
        for (const QString &v : groups[g]) {
            Value row = Value::number(*Decimal::fromText(v));
            group.accumulate({&row, 1});
            grand.accumulate({&row, 1});
        }
        QCOMPARE(FormatValue(group.evaluate({}), "#0.00"), expected[g]);
        // Without this reset the second group would print 8,30 instead of 5,00.
        group.reset();
    }
    QCOMPARE(FormatValue(grand.evaluate({}), "#0.00"), QString("8,36"));
}

void ReportEngineTest::masks_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    // Rounding is half away from zero on the exact decimal. 1.0005 gives 1,001 and -1.0005 gives
    // -1,001, while 1.00049 gives 1,000.
    QTest::newRow("#0.000 rounds half up") << "ru" << "1.0005" << "#0.000" << "1,001";
    QTest::newRow("#0.000 rounds down") << "ru" << "1.00049" << "#0.000" << "1,000";
    QTest::newRow("#0.000 negative half away from zero") << "ru" << "-1.0005" << "#0.000" << "-1,001";
    QTest::newRow("#0.000 pads") << "ru" << "7" << "#0.000" << "7,000";
    // 2.675 is exactly halfway in decimal and rounds up to 2,68.
    QTest::newRow("#0.00 exact half cent") << "ru" << "2.675" << "#0.00" << "2,68";
    QTest::newRow("#0.00 leading zero") << "ru" << "0.5" << "#0.00" << "0,50";
    QTest::newRow("#0.00 no thousands separator") << "ru" << "1234567.891" << "#0.00" << "1234567,89";
    QTest::newRow("#0 rounds") << "ru" << "2.5" << "#0" << "3";
    QTest::newRow("#0 zero") << "ru" << "0.4" << "#0" << "0";
    // -0.4 rounds to zero and prints as "0" with no minus sign.
    QTest::newRow("#0 small negative is 0") << "ru" << "-0.4" << "#0" << "0";
    // An empty mask drops trailing zeros and prints whole values without a separator.
    QTest::newRow("general drops zeros") << "ru" << "12.500000" << "" << "12,5";
    QTest::newRow("general whole") << "ru" << "120" << "" << "120";
    QTest::newRow("C locale point") << "C" << "1.0005" << "#0.000" << "1.001";
    QTest::newRow("C locale general") << "C" << "12.50" << "" << "12.5";
    QTest::newRow("mask on NULL prints nothing") << "ru" << "NULL" << "#0.00" << "";
}

void ReportEngineTest::masks()
{
    QFETCH(QString, locale);
    QFETCH(QString, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    // Only "ru" selects Russian; every other value in the locale column selects the C locale with
    // its decimal point.
    QLocale::setDefault(locale == "ru" ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c());
    QCOMPARE(FormatValue(cell(value), mask), expected);
}

void ReportEngineTest::malformedExpressions_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("unclosed call") << "IF(naimen=0,'a','b'" << "выражение оборвано";
    QTest::newRow("missing argument") << "IF(naimen=0,'a')" << "ожидался знак «,»";
    QTest::newRow("two operators") << "summa +* 2" << "неожиданный знак «*»";
    QTest::newRow("unclosed text") << "'abc" << "текст не закрыт";
    QTest::newRow("unknown function") << "ROUND(summa)" << "неизвестная функция «ROUND»";
    QTest::newRow("sum of a sum") << "SUM(SUM(summa))" << "SUM внутри SUM";
    QTest::newRow("trailing text") << "summa summa" << "лишний знак";
    QTest::newRow("empty") << "  " << "Пустое выражение";
}

// A malformed expression must throw ReportError from Layout::compile. The text has to contain the
// expected message, and also the source unless the source is blank.
void ReportEngineTest::malformedExpressions()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    // The fault shows when the layout is built, before any row is read.
    Layout l;
    // The expression is only attached to the detail band here; nothing is evaluated until compile.
    l.detail.add(expr(0, 50, source));
    try {
        l.compile();
        QFAIL("no error");
    } catch (const ReportError &e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        // For the all-blank source only the "Пустое выражение" message is checked, since there is
        // no expression text to look for.
        if (!source.trimmed().isEmpty())
            QVERIFY2(e.text().contains(source), qPrintable(e.text())); // names the expression
    }
}

// compile accepts a field it does not know. The misspelled sumaa only fails in Prepare, once it is
// matched against the query's columns, and the error names it.
void ReportEngineTest::unknownFieldIsNamed()
{
    Layout l;
    l.detail.add(expr(0, 50, "SUM(sumaa)*1.2"));
    l.compile();
    Dataset q(DataModule6->ADO_DB, "q", "select 1::numeric as summa");
    q.open();
    try {
        Prepare(l, q);
        QFAIL("no error");
    } catch (const ReportError &e) {
        QVERIFY2(e.text().contains("sumaa"), qPrintable(e.text()));
    }
}

// Groups of n rows each over many pages: every page's last band before the
// footer is a detail line or a group footer, never a group header.
void ReportEngineTest::groupHeaderNeverAloneAtPageFoot_data()
{
    QTest::addColumn<int>("perGroup");
    for (int n : {1, 2, 3, 5, 7})
        QTest::newRow(qPrintable(QString("%1 rows a group").arg(n))) << n;
}

// Groups break on grp, and the footer's SUM(v) resets each group. Band heights are 7, 5, 4.5 and
// 6, and the page footer prints "P:" with the page number.
void ReportEngineTest::groupHeaderNeverAloneAtPageFoot()
{
    QFETCH(int, perGroup);
    Layout l;
    Group g;
    g.breakExpr = "grp";
    g.header = Band("header", 7);
    g.header.add(expr(0, 100, "'G:'+STR(grp)"));
    Band footer("footer", 5);
    footer.add(expr(0, 100, "'F:'+STR(SUM(v))").resets());
    g.footer = footer;
    l.groups.append(g);
    l.detail = Band("detail", 4.5);
    l.detail.add(expr(0, 100, "'D:'+STR(v)"));
    Band pf("pageFooter", 6);
    pf.add(expr(0, 50, "'P:'+STR(PAGENUMBER)"));
    l.pageFooter = pf;
    l.compile();

    // Integer division i / n puts n consecutive rows of the 300 in each group. For n = 3, rows
    // 0..2 form group 0.
    Dataset q(DataModule6->ADO_DB, "q",
              "select (i / :n::integer) as grp, i as v from generate_series(0, 299) i order by i");
    q.setParam("n", perGroup);
    q.open();
    const Prepared p = Prepare(l, q);
    // More than three pages makes sure page breaks actually fall between groups.
    QVERIFY(p.pages.size() > 3);
    int details = 0, headers = 0;
    for (int i = 0; i < p.pages.size(); ++i) {
        QStringList t = p.texts(i);
        // The page footer is always the last text on page i+1. It is removed so the band just
        // above the footer can be checked.
        QCOMPARE(t.last(), QString("P:%1").arg(i + 1));
        t.removeLast();
        QVERIFY2(!t.last().startsWith("G:"), qPrintable(QString("page %1 ends with %2").arg(i + 1).arg(t.last())));
        for (const QString &s : t) {
            details += s.startsWith("D:");
            headers += s.startsWith("G:");
        }
    }
    QCOMPARE(details, 300);
    // Each group prints its header once, so the count is the number of groups, rounded up. For n =
    // 7 that is (300+6)/7 = 43, namely 42 full groups plus one of 6 rows.
    QCOMPARE(headers, (300 + perGroup - 1) / perGroup);
}

// The outer group has no break expression, so it wraps the whole report as one heading and one
// total. The inner group's header and the detail band print nothing when there are no rows.
void ReportEngineTest::emptyQueryStillGivesAPage()
{
    Layout l;
    Group heading;
    heading.header = Band("heading", 6);
    heading.header.add(label(0, 100, "Заголовок"));
    Band total("total", 6);
    total.add(label(0, 30, "Итого:"));
    total.add(expr(30, 30, "SUM(v)").masked("#0.00"));
    heading.footer = total;
    l.groups.append(heading);
    Group g;
    g.breakExpr = "v";
    g.header = Band("header", 6);
    g.header.add(field(0, 30, "v"));
    l.groups.append(g);
    l.detail.add(field(0, 30, "v"));
    l.pageFooter = Band("pf", 6);
    l.pageFooter->add(pageNumber(176, 14));
    l.compile();
    Dataset q(DataModule6->ADO_DB, "q", "select 1 as v where false");
    q.open();
    const Prepared p = Prepare(l, q);
    QCOMPARE(p.pages.size(), 1);
    // Even with no rows there is one page: the heading, the total label, SUM over nothing masked
    // as "0,00", and page number 1.
    QCOMPARE(p.texts(0), (QStringList{"Заголовок", "Итого:", "0,00", "1"}));
}

// Sums of numeric text: the grand total is the exact sum of the rows, equal
// to the sum of the printed group totals.
void ReportEngineTest::grandTotalEqualsSumOfGroupTotals()
{
    // The outer group without a break prints one grand total. The inner group prints a per-group
    // total that resets. The detail band has height 0 and no items, so only totals appear.
    Layout l;
    Group all;
    all.header = Band("h", 5);
    Band total("total", 5);
    total.add(expr(0, 50, "SUM(summa)").masked("#0.00"));
    all.footer = total;
    l.groups.append(all);
    Group g;
    g.breakExpr = "grp";
    g.header = Band("gh", 5);
    Band gf("gf", 5);
    gf.add(expr(0, 50, "SUM(summa)").masked("#0.00").resets());
    g.footer = gf;
    l.groups.append(g);
    l.detail = Band("d", 0);
    l.compile();
    // 3000 rows of 0.01 .. in 30 groups: each group total is a whole number
    // of cents, so the printed totals add up exactly.
    Dataset q(DataModule6->ADO_DB, "q",
              "select i / 100 as grp, (0.01 + (i % 7) * 0.1)::numeric(10,2) as summa "
              "from generate_series(0, 2999) i order by i");
    q.open();
    const Prepared p = Prepare(l, q);
    QStringList texts;
    for (int i = 0; i < p.pages.size(); ++i)
        texts << p.texts(i);
    // 30 group totals plus one grand total; the header bands have no items and add no text.
    QCOMPARE(texts.size(), 31);
    // The 30 printed group totals are added with Decimal. The grand total must match both that sum
    // and the sum the database itself computes over the same rows.
    Decimal sum;
    for (int i = 0; i < 30; ++i)
        sum += *Decimal::fromText(texts[i]);
    QCOMPARE(texts.last(), sum.fixed(2, u','));
    const QString exact = TestDb::scalar("select sum((0.01 + (i % 7) * 0.1)::numeric(10,2)) "
                                         "from generate_series(0, 2999) i").toString();
    QCOMPARE(texts.last(), Decimal::fromText(exact)->fixed(2, u','));
}

// 600 numbered lines with a page number under each page.
static Prepared numberedLines(QPageLayout::Orientation orientation)
{
    Layout l;
    l.orientation = orientation;
    l.detail = Band("detail", 5);
    l.detail.add(expr(0, 100, "'D:'+STR(v)"));
    l.pageFooter = Band("pf", 6);
    l.pageFooter->add(pageNumber(150, 14));
    l.compile();
    // 600 detail bands of height 5 fill many pages, so the preview has far more pages than it
    // paints at once.
    Dataset q(DataModule6->ADO_DB, "q", "select i as v from generate_series(1, 600) i order by i");
    q.open();
    return Prepare(l, q);
}

// A long report opens on its first page having painted only what is in
// view; going to a page paints that page, and its number is shown.
void ReportEngineTest::previewPaintsPagesAsTheyAreShown()
{
    const Prepared p = numberedLines(QPageLayout::Portrait);
    QVERIFY(p.pages.size() > 10);
    // The third option selects whole-page zoom at open, as previewZoomModes shows by expecting
    // FitInView when it is true.
    PreviewDialog dlg(p, {"Проба", "Проба", false});
    // pagePainted carries the page number, so the spy records which pages were drawn and in what
    // order.
    QSignalSpy painted(&dlg, &PreviewDialog::pagePainted);
    dlg.resize(900, 700);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // grab forces the pending paint to happen now, so the page counts and spy contents are
    // current.
    dlg.grab();
    QCOMPARE(dlg.pageCount(), int(p.pages.size()));
    QCOMPARE(dlg.currentPage(), 1);
    QVERIFY(!painted.isEmpty());
    QCOMPARE(painted.first().first().toInt(), 1);
    // Opening paints page 1 first and at most two pages in all, not the whole report.
    QVERIFY2(dlg.paintedPages() <= 2, qPrintable(QString::number(dlg.paintedPages())));
    auto *field = dlg.findChild<QLineEdit *>("PageNumber");
    QVERIFY(field);
    QCOMPARE(field->text(), QString("1"));

    const int last = dlg.pageCount();
    // Each action moves to a known page: last, then the one before it, then first, then second.
    // The field must follow each move.
    for (const auto &[action, page] : {std::pair{"lastPageAction", last}, std::pair{"prevPageAction", last - 1},
                                       std::pair{"firstPageAction", 1}, std::pair{"nextPageAction", 2}}) {
        painted.clear();
        dlg.findChild<QAction *>(action)->trigger();
        dlg.grab();
        QCOMPARE(dlg.currentPage(), page);
        QCOMPARE(field->text(), QString::number(page));
        QList<int> pages;
        for (const QList<QVariant> &args : painted)
            pages << args.first().toInt();
        // The target page must have been painted in this step unless few enough pages have been
        // painted overall. At most six is allowed after these four moves.
        QVERIFY2(pages.contains(page) || dlg.paintedPages() <= 6, qPrintable(action));
    }
    // The page typed into the field.
    field->setText(QString::number(last / 2));
    emit field->editingFinished();
    dlg.grab();
    QCOMPARE(dlg.currentPage(), last / 2);
    // The jump paints the middle page without painting everything between, keeping the total at
    // eight pages or fewer.
    QVERIFY2(dlg.paintedPages() <= 8, qPrintable(QString::number(dlg.paintedPages())));
}

void ReportEngineTest::previewZoomModes_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("wholePage");
    QTest::newRow("portrait, page width") << false << false;
    QTest::newRow("portrait, whole page") << false << true;
    QTest::newRow("landscape, page width") << true << false;
    QTest::newRow("landscape, whole page") << true << true;
}

// Page width: the paper fills the view's width; whole page: all of the page
// is in view. Through the toolbar as through the options.
void ReportEngineTest::previewZoomModes()
{
    QFETCH(bool, landscape);
    QFETCH(bool, wholePage);
    const Prepared p = numberedLines(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    PreviewDialog dlg(p, {"Проба", "Проба", wholePage});
    dlg.resize(1000, 700);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The viewport size is read after the dialog is shown, since the zoom is fitted to it.
    const QSize view = dlg.findChild<QScrollArea *>("PreviewArea")->viewport()->size();
    // A4 in millimetres, swapped for landscape. Paper size times zoom is compared with the
    // viewport in pixels.
    const double paperW = landscape ? 297 : 210, paperH = landscape ? 210 : 297;
    auto check = [&](bool whole) {
        QCOMPARE(dlg.zoomMode(), whole ? PreviewDialog::FitInView : PreviewDialog::FitToWidth);
        const double w = paperW * dlg.zoom(), h = paperH * dlg.zoom();
        const QString why = QString("%1x%2 in %3x%4").arg(w).arg(h).arg(view.width()).arg(view.height());
        QVERIFY2(w <= view.width(), qPrintable(why));
        if (whole)
            QVERIFY2(h <= view.height() && (h > view.height() - 40 || w > view.width() - 40), qPrintable(why));
        else
            QVERIFY2(w > view.width() - 40, qPrintable(why));
    };
    check(wholePage);
    // The toolbar action switches to the other fit mode, and that mode must then hold.
    dlg.findChild<QAction *>(wholePage ? "fitWidthAction" : "fitPageAction")->trigger();
    check(!wholePage);
    const double before = dlg.zoom();
    // Zooming in by hand leaves both fit modes and reports CustomZoom.
    dlg.findChild<QAction *>("zoomInAction")->trigger();
    QVERIFY(dlg.zoom() > before);
    QCOMPARE(dlg.zoomMode(), PreviewDialog::CustomZoom);
}

// An error inside one of the preview's actions (here: choosing where to
// save) is shown with its own text and goes no further; the preview stays
// usable and the next save writes the file.
void ReportEngineTest::previewActionErrorsAreShown()
{
    const Prepared p = numberedLines(QPageLayout::Portrait);
    PreviewDialog dlg(p, {"Проба", "Проба", false});
    dlg.resize(900, 700);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Recording keeps every message shown, so the error can be counted and read back.
    Msg::setRecording(true);
    Msg::clearShown();
    QTemporaryDir dir;
    bool fail = true;
    // The chooser throws on the first save and returns a path in the temporary folder on the
    // second.
    setSaveChooser([&](QWidget *, const QString &) -> QString {
        if (fail)
            throw std::runtime_error("Нет доступа к папке");
        return dir.filePath("proba.pdf");
    });
    auto *save = dlg.findChild<QAction *>("SavePdf");
    QVERIFY(save);
    save->trigger();
    // The thrown text is shown once as an error, and the dialog stays open.
    QCOMPARE(Msg::shown().size(), 1);
    QCOMPARE(Msg::shown()[0].icon, Msg::Icon::Error);
    QCOMPARE(Msg::shown()[0].text, QString("Нет доступа к папке"));
    QVERIFY(dlg.isVisible());

    fail = false;
    save->trigger();
    // The successful save adds no message and writes a non-empty PDF; the page actions still work
    // after the failure.
    QCOMPARE(Msg::shown().size(), 1);
    QVERIFY(QFileInfo(dir.filePath("proba.pdf")).size() > 0);
    dlg.findChild<QAction *>("lastPageAction")->trigger();
    QCOMPARE(dlg.currentPage(), dlg.pageCount());
    // The chooser and recording are restored so later tests use the normal save dialog and message
    // boxes.
    setSaveChooser({});
    Msg::setRecording(false);
}

// QTEST_MAIN creates the application object and runs every private slot of ReportEngineTest.
QTEST_MAIN(ReportEngineTest)
#include "test_report_engine.moc"
