// "Показатели" against the real database: each page's figures on the demo
// shop against independent queries (the pay against the general timesheet's
// own query), the pages saved as PNG and PDF with their titles, the grid in a
// workbook, the period and the worker chosen, the window by keyboard alone,
// and who may open it.
#include "app/Startup.h"
#include "app/Unit23.h"
#include "data/Roles.h"
#include "data/Unit6.h"
#include "export/XlsExport.h"
#include "journal/Unit1.h"
#include "reference/Unit5.h"
#include "reports/Indicators.h"
#include "support/JournalWindow.h"
#include "support/PdfText.h"
#include "support/TestDb.h"
#include "support/XlsxRead.h"
#include "timesheets/Unit27.h"
#include "ui/DBGrid.h"
#include "export/SheetWriter.h"
#include "ui/Msg.h"
#include "ui/Text.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(Role)

class IndicatorsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void payMatchesTheGeneralTimesheet();
    void rejectsAgainstTheJournal();
    void loadAgainstTheJournalAndMaintenance();
    void oneWorkerPickedInTheWorkerList();
    void periodThatEndsBeforeItBegins();
    void pagesSavedAsPngAndPdf();
    void gridToExcel();
    void keyboardAlone();
    void whoMayOpenIt_data();
    void whoMayOpenIt();

private:
    // Runs body while the window, opened as from the menu on `today`, shows.
    void whileOpen(const std::function<void()> &body, const QDate &today = QDate::currentDate());
};

namespace {

double num(const QVariant &v)
{
    return v.isNull() ? 0.0 : Dataset::textOf(v).trimmed().toDouble();
}

// A figure of the page's dataset, row r (0-based, visible rows).
double cell(Dataset &ds, int r, const char *field)
{
    return num(ds.valueAt(r, QString::fromLatin1(field)));
}

bool isNullAt(Dataset &ds, int r, const char *field)
{
    return ds.valueAt(r, QString::fromLatin1(field)).isNull();
}

QList<QVariantList> rows(const QString &sql, const SqlParams &params = {})
{
    Dataset ds(DataModule6->ADO_DB, QStringLiteral("check"), sql);
    for (const auto &[name, value] : params)
        ds.setParam(name, value);
    ds.open();
    QList<QVariantList> out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < ds.fieldNames().size(); ++c)
            row << ds.valueAt(r, c);
        out << row;
    }
    return out;
}

// percentile_cont: linear between the two nearest ranks.
double percentile(QList<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double pos = q * (v.size() - 1);
    const int lo = int(std::floor(pos)), hi = int(std::ceil(pos));
    return v[lo] + (v[hi] - v[lo]) * (pos - lo);
}

// The general timesheet of a month, read with its own query: per worker
// (id, hours, pay).
struct SheetRow {
    int id;
    double hours, pay;
};
QList<SheetRow> generalTimesheet(const MonthPeriod &p)
{
    Dataset ds(DataModule6->ADO_DB, QStringLiteral("general"), TForm27::modeSql(17));
    for (int i = 1; i <= 8; ++i)
        ds.setParam(QStringLiteral("d_date%1").arg(i), i % 2 ? p.next() : p.first());
    ds.setParam(QStringLiteral("i_year"), p.year);
    ds.setParam(QStringLiteral("i_month"), p.month);
    ds.open();
    QList<SheetRow> out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << SheetRow{int(num(ds.valueAt(r, QStringLiteral("id")))), num(ds.valueAt(r, QStringLiteral("i_time"))),
                        num(ds.valueAt(r, QStringLiteral("f_price")))};
    return out;
}

MonthPeriod monthsBefore(const MonthPeriod &p, int n)
{
    MonthPeriod m = p;
    for (int i = 0; i < n; ++i)
        m = m.previous();
    return m;
}

// Pixels that differ from the image's corner colour, and distinct colours.
QPair<int, int> inked(const QImage &img, const QRect &area)
{
    const QRgb back = img.pixel(area.topLeft());
    int n = 0;
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            colours.insert(c);
            if (c != back)
                ++n;
        }
    return {n, int(colours.size())};
}

QString g_path; // what the path chooser hands back

} // namespace

void IndicatorsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TestDb::fresh();
    NewJournalWindow();
    CreateRemainingWindows();
    Msg::setRecording(true);
}

void IndicatorsTest::init()
{
    TestDb::fresh();
    TestDb::loadScript(TestDb::sourcePath("db/demo.sql"));
    Msg::clearShown();
    TIndicators::setPathChooser([](QWidget *, const QString &) { return g_path; });
}

void IndicatorsTest::cleanup()
{
    Modal::setHandler({});
    TIndicators::setPathChooser({});
    XlsExport::setFolder({});
    XlsExport::setOpener({});
    Indicators->hide();
}

void IndicatorsTest::whileOpen(const std::function<void()> &body, const QDate &today)
{
    bool ran = false;
    Modal::setHandler([&](QDialog *d) -> int {
        if (d != Indicators || ran)
            return 0;
        ran = true;
        d->show();
        QTest::qWaitForWindowExposed(d);
        body();
        d->hide();
        return 0;
    });
    Indicators->Open(today);
    QVERIFY2(ran, "the window was not shown");
    Modal::setHandler({});
}

// "Заработок в час" for the whole shop and for one worker, every month of the
// default period, against the general timesheet read with its own query:
// the hours and pay to the kopeck, pay per hour, the percentile band.
void IndicatorsTest::payMatchesTheGeneralTimesheet()
{
    whileOpen([] {
        TIndicators *w = Indicators;
        QCOMPARE(w->CurrentPage(), int(TIndicators::PayPage));
        const MonthPeriod now = MonthPeriod::of(QDate::currentDate());
        QCOMPARE(w->To().first(), now.first());
        QCOMPARE(w->From().first(), monthsBefore(now, 11).first());
        Dataset &ds = w->PageData(TIndicators::PayPage);
        QCOMPARE(ds.recordCount(), 12);
        int monthsWithWork = 0;
        int someWorker = 0;
        for (int r = 0; r < 12; ++r) {
            const MonthPeriod p = monthsBefore(now, 11 - r);
            QCOMPARE(ds.valueAt(r, QStringLiteral("month")).toDate(), p.first());
            const QList<SheetRow> sheet = generalTimesheet(p);
            double hours = 0, pay = 0;
            QList<double> rates;
            for (const SheetRow &s : sheet) {
                hours += s.hours;
                pay += s.pay;
                if (s.hours > 0)
                    rates << s.pay / s.hours;
                if (!someWorker && s.hours > 0)
                    someWorker = s.id;
            }
            QCOMPARE(cell(ds, r, "hours"), hours);
            QVERIFY2(qAbs(cell(ds, r, "pay") - pay) < 0.005, qPrintable(p.text()));
            if (hours == 0) {
                QVERIFY(isNullAt(ds, r, "rate"));
                continue;
            }
            ++monthsWithWork;
            QVERIFY(qAbs(cell(ds, r, "rate") - std::round(pay / hours * 100) / 100) < 0.0051);
            QVERIFY(qAbs(cell(ds, r, "rate_p10") - percentile(rates, 0.1)) < 0.0051);
            QVERIFY(qAbs(cell(ds, r, "rate_p90") - percentile(rates, 0.9)) < 0.0051);
            QVERIFY(cell(ds, r, "rate_p10") <= cell(ds, r, "rate") && cell(ds, r, "rate") <= cell(ds, r, "rate_p90"));
            QCOMPARE(int(cell(ds, r, "workers")), int(rates.size()));
            // Piecework per piecework hour straight from the journal.
            const auto piece = rows(
                "select sum(t.pay) / sum(t.h) from (select sum((kol_vo-brak)*cena)::numeric(10,2) pay, sum(time) h "
                "from accounts_dep.smena where data >= :a and data < :b group by w_id) t",
                {{"a", p.first()}, {"b", p.next()}});
            QVERIFY(qAbs(cell(ds, r, "piece_rate") - std::round(num(piece[0][0]) * 100) / 100) < 0.0051);
        }
        QVERIFY2(monthsWithWork >= 3, "the demo shop has months of work in the last year");
        // The chart: both lines over the months with work, the band for the shop.
        QChart *c = w->Chart(TIndicators::PayPage);
        QVERIFY(c->title().startsWith("Заработок в час: Все, "));
        int lines = 0, bands = 0;
        for (QAbstractSeries *s : c->series()) {
            if (auto *l = qobject_cast<QLineSeries *>(s)) {
                QCOMPARE(l->count(), monthsWithWork);
                ++lines;
            }
            if (qobject_cast<QAreaSeries *>(s))
                ++bands;
        }
        QCOMPARE(lines, 2);
        QCOMPARE(bands, 1);
        QCOMPARE(c->axes(Qt::Horizontal).first()->titleText(), QString("Месяц"));
        QCOMPARE(c->axes(Qt::Vertical).first()->titleText(), QString("Рублей в час"));

        // One worker: the same month of the general timesheet, to the kopeck.
        QVERIFY(someWorker);
        w->SelectWorker(someWorker, "Работник");
        QCOMPARE(ds.recordCount(), 12);
        for (int r = 0; r < 12; ++r) {
            const MonthPeriod p = monthsBefore(now, 11 - r);
            double hours = 0, pay = 0;
            for (const SheetRow &s : generalTimesheet(p))
                if (s.id == someWorker)
                    hours = s.hours, pay = s.pay;
            QCOMPARE(cell(ds, r, "hours"), hours);
            QVERIFY(qAbs(cell(ds, r, "pay") - pay) < 0.005);
            QVERIFY(isNullAt(ds, r, "rate_p10"));
            // The grid shows the same, as the user reads it.
            const int payColumn = w->DBGrid1->columnOf("pay");
            QCOMPARE(w->DBGrid1->cellText(r, payColumn), hours || pay ? Text::Fixed(pay, 2) : Text::Fixed(0, 2));
        }
        for (QAbstractSeries *s : w->Chart(TIndicators::PayPage)->series())
            QVERIFY2(!qobject_cast<QAreaSeries *>(s), "no band for one worker");
        QVERIFY(!w->DBGrid1->isColumnHidden(w->DBGrid1->columnOf("pay")));
    });
}

// "Брак": per month and product kind, and the five products with the most
// rejects, against the journal read with a query of its own.
void IndicatorsTest::rejectsAgainstTheJournal()
{
    whileOpen([] {
        TIndicators *w = Indicators;
        w->ShowPage(TIndicators::RejectsPage);
        Dataset &ds = w->PageData(TIndicators::RejectsPage);
        const MonthPeriod now = MonthPeriod::of(QDate::currentDate());
        QCOMPARE(ds.recordCount(), 24); // two kinds a month
        double maxPct = 0;
        for (int r = 0; r < ds.recordCount(); ++r) {
            const QDate m = ds.valueAt(r, QStringLiteral("month")).toDate();
            const QString kind = Dataset::textOf(ds.valueAt(r, QStringLiteral("kind")));
            QCOMPARE(m, monthsBefore(now, 11 - r / 2).first());
            QCOMPARE(kind, r % 2 ? QString("Заготовки") : QString("Готовая продукция"));
            const auto check = rows("select coalesce(sum(s.kol_vo),0), coalesce(sum(s.brak),0) from accounts_dep.smena s, "
                                    "accounts_dep.oper o where s.o_id = o.id and s.data >= :a and s.data < :b and "
                                    "(o.naimen = 0) = :fin::boolean",
                                    {{"a", m}, {"b", MonthPeriod::of(m).next()}, {"fin", r % 2 == 0}});
            const double kol = num(check[0][0]), brak = num(check[0][1]);
            QCOMPARE(cell(ds, r, "kol_vo"), kol);
            QCOMPARE(cell(ds, r, "brak"), brak);
            if (kol == 0)
                QVERIFY(isNullAt(ds, r, "pct"));
            else
                QVERIFY(qAbs(cell(ds, r, "pct") - std::round(brak / kol * 10000) / 100) < 0.0051);
            maxPct = qMax(maxPct, cell(ds, r, "pct"));
        }
        QVERIFY2(maxPct > 0, "the demo shop has rejects");
        // The top five beside the chart.
        const auto top = rows("select trim(i.marka), sum(s.brak) from accounts_dep.smena s join "
                              "accounts_dep.izdel i on i.id = s.i_id where s.data >= :a and s.data < :b group by s.i_id, i.marka "
                              "having sum(s.brak) > 0 order by 2 desc, 1 limit 5",
                              {{"a", monthsBefore(now, 11).first()}, {"b", now.next()}});
        QCOMPARE(w->GridTop->rowCount(), int(top.size()));
        for (int i = 0; i < top.size(); ++i) {
            QCOMPARE(w->GridTop->item(i, 0)->text(), top[i][0].toString());
            QCOMPARE(w->GridTop->item(i, 2)->text(), Text::Number(num(top[i][1])));
        }
        // Bars: one set per kind, a bar per month.
        QChart *c = w->Chart(TIndicators::RejectsPage);
        auto *bars = qobject_cast<QBarSeries *>(c->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets()[0]->label(), QString("Готовая продукция"));
        QCOMPARE(bars->barSets()[1]->count(), 12);
        // The exact value under the mouse.
        emit bars->barSets()[0]->hovered(true, 11);
        QVERIFY2(w->LabelValue2->text().startsWith("Готовая продукция, " + QString("%1.%2").arg(now.month, 2, 10, QChar('0')).arg(now.year)),
                 qPrintable(w->LabelValue2->text()));
    });
}

// "Загрузка": each day of the period's last month, hours by shift and the
// workers of the day, against the journal and the maintenance works.
void IndicatorsTest::loadAgainstTheJournalAndMaintenance()
{
    // A month the demo shop has whole: the one before the current.
    const QDate today = QDate::currentDate();
    const MonthPeriod last = MonthPeriod::of(today).previous();
    whileOpen(
        [&] {
            TIndicators *w = Indicators;
            w->SelectPeriod(monthsBefore(last, 11), last);
            w->ShowPage(TIndicators::LoadPage);
            Dataset &ds = w->PageData(TIndicators::LoadPage);
            QCOMPARE(ds.recordCount(), last.days());
            const auto check = rows(
                "select d, sum(h) filter (where sh = 1), sum(h) filter (where sh = 2), sum(h) filter (where sh = 3), "
                "sum(h) filter (where sh = 4), count(distinct w) from ("
                "select data d, smena sh, time h, w_id w from accounts_dep.smena where data >= :a and data < :b "
                "union all select d_date, coalesce(i_smena, 1), cnt, id_p::integer from accounts_dep.fatigue "
                "where d_date >= :c and d_date < :e) t group by d order by d",
                {{"a", last.first()}, {"b", last.next()}, {"c", last.first()}, {"e", last.next()}});
            QVERIFY(check.size() > 10);
            int k = 0;
            double monthHours = 0;
            for (int r = 0; r < ds.recordCount(); ++r) {
                const QDate d = ds.valueAt(r, QStringLiteral("day")).toDate();
                QCOMPARE(d, last.first().addDays(r));
                double h[4] = {0, 0, 0, 0};
                int workers = 0;
                if (k < check.size() && check[k][0].toDate() == d) {
                    for (int s = 0; s < 4; ++s)
                        h[s] = num(check[k][1 + s]);
                    workers = int(num(check[k][5]));
                    ++k;
                }
                for (int s = 0; s < 4; ++s)
                    QCOMPARE(cell(ds, r, qPrintable(QString("shift%1").arg(s + 1))), h[s]);
                QCOMPARE(cell(ds, r, "hours"), h[0] + h[1] + h[2] + h[3]);
                QCOMPARE(int(cell(ds, r, "workers")), workers);
                monthHours += h[0] + h[1] + h[2] + h[3];
            }
            QCOMPARE(k, int(check.size()));
            QVERIFY(monthHours > 0);
            QChart *c = w->Chart(TIndicators::LoadPage);
            QVERIFY(c->title().endsWith(last.text().toLower()));
            auto *stack = qobject_cast<QStackedBarSeries *>(c->series().value(0));
            QVERIFY(stack);
            QStringList labels;
            for (QBarSet *s : stack->barSets())
                labels << s->label();
            QCOMPARE(labels, (QStringList{"Смена №1", "Смена №2", "Смена №3", "Переработка"}));
            auto *line = qobject_cast<QLineSeries *>(c->series().value(1));
            QVERIFY(line);
            QCOMPARE(line->count(), last.days());
            emit line->hovered(QPointF(4.2, 0), true);
            QCOMPARE(w->LabelValue3->text(), QString("Работников, %1: %2")
                                                 .arg(Text::Date(last.first().addDays(4)),
                                                      Text::Number(cell(ds, 4, "workers"))));
        },
        today);
}

// The worker is picked in the worker list as the dialogs pick it; "Все"
// goes back to the whole shop; every page follows.
void IndicatorsTest::oneWorkerPickedInTheWorkerList()
{
    const auto some = rows("select w_id, (select fio from accounts_dep.person p where p.id = s.w_id) from "
                           "accounts_dep.smena s where data >= :a group by w_id order by sum(brak) desc limit 1",
                           {{"a", MonthPeriod::of(QDate::currentDate()).previous().first()}});
    const int id = int(num(some[0][0]));
    const QString fio = some[0][1].toString().trimmed();
    whileOpen([&] {
        TIndicators *w = Indicators;
        bool picked = false;
        Modal::setHandler([&](QDialog *d) -> int {
            if (d == Form5) {
                picked = DataModule6->Workers.locate("id", id);
                Form5->Button2->click(); // "Выбрать"
            }
            return 0;
        });
        w->Button1->click();
        QVERIFY(picked);
        QCOMPARE(w->WorkerId(), id);
        QCOMPARE(w->Edit1->text(), fio);
        QVERIFY(w->ChartTitle(TIndicators::PayPage).contains(fio));
        w->ShowPage(TIndicators::RejectsPage);
        const double brak = num(rows("select sum(brak) from accounts_dep.smena where w_id = :w and data >= :a",
                                     {{"w", id}, {"a", w->From().first()}})[0][0]);
        Dataset &ds = w->PageData(TIndicators::RejectsPage);
        double sum = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            sum += cell(ds, r, "brak");
        QCOMPARE(sum, brak);
        // Closed without a choice: the worker stays.
        Modal::setHandler([](QDialog *) { return 0; });
        w->Button1->click();
        QCOMPARE(w->WorkerId(), id);
        w->Button2->click(); // "Все"
        QCOMPARE(w->WorkerId(), 0);
        QCOMPARE(w->Edit1->text(), QString("Все"));
        QVERIFY(w->Chart(TIndicators::RejectsPage)->title().startsWith("Брак: Все, "));
    });
}

// A period that ends before it begins draws nothing and says so; saving
// and the workbook are refused with the same words.
void IndicatorsTest::periodThatEndsBeforeItBegins()
{
    whileOpen([] {
        TIndicators *w = Indicators;
        const MonthPeriod now = MonthPeriod::of(QDate::currentDate());
        w->SelectPeriod(now, now.previous());
        QVERIFY(w->LabelPeriod->isVisible());
        QCOMPARE(w->LabelPeriod->text(), QString("Начало периода позже его конца."));
        QVERIFY(w->Chart(TIndicators::PayPage)->series().isEmpty());
        QVERIFY(!w->PageData(TIndicators::PayPage).isOpen());
        g_path = QDir::temp().filePath("never.png");
        w->BtnSave->click();
        w->BtnExcel->click();
        QCOMPARE(Msg::shown().size(), 2);
        QCOMPARE(Msg::shown()[0].text, QString("Начало периода позже его конца."));
        QVERIFY(!QFile::exists(g_path));
        // The month boxes by keyboard put it right again.
        w->ComboBox2->setFocus();
        QTest::keyClick(w->ComboBox2, Qt::Key_Down);
        QVERIFY(!w->LabelPeriod->isVisible());
        QCOMPARE(w->PageData(TIndicators::PayPage).recordCount(), 1);
    });
}

// Each page written as PNG (its title in the file, the chart drawn, its title
// band inked) and as PDF (the title readable in the text). With
// TABEL_CHART_SHOTS set, the PNGs are also left there to be looked at.
void IndicatorsTest::pagesSavedAsPngAndPdf()
{
    QTemporaryDir dir;
    const QString shots = qEnvironmentVariable("TABEL_CHART_SHOTS");
    whileOpen([&] {
        TIndicators *w = Indicators;
        w->resize(1180, 740);
        for (int page = 0; page < 3; ++page) {
            const QString png = w->SavePage(page, dir.filePath(QString("page%1").arg(page)));
            QCOMPARE(png, dir.filePath(QString("page%1.png").arg(page)));
            QImage img(png);
            QVERIFY(!img.isNull());
            QCOMPARE(img.text("Title"), w->ChartTitle(page));
            QCOMPARE(w->Chart(page)->title(), w->ChartTitle(page));
            QVERIFY(img.width() > 600 && img.height() > 300);
            const auto [ink, colours] = inked(img, img.rect());
            QVERIFY2(ink > img.width() * img.height() / 20, "the page is blank");
            QVERIFY(colours > 20);
            // The title band of the chart (its top tenth) carries text.
            QChartView *view = w->findChild<QChartView *>(QString("ChartView%1").arg(page + 1));
            const QRect title(0, 0, view->width(), view->height() / 10);
            QVERIFY2(inked(img, title).first > 100, "no title drawn");
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                QFile::remove(QDir(shots).filePath(QFileInfo(png).fileName()));
                QFile::copy(png, QDir(shots).filePath(QFileInfo(png).fileName()));
                w->grab().save(QDir(shots).filePath(QString("window%1.png").arg(page)));
            }
            const QString pdf = w->SavePage(page, dir.filePath(QString("page%1.pdf").arg(page)));
            const QString text = PdfText::text(pdf).simplified();
            QVERIFY2(text.contains(w->ChartTitle(page).simplified()), qPrintable(text.left(300)));
        }
        // One worker, the grid shown, a value under the mouse: to be looked at.
        if (!shots.isEmpty()) {
            const auto top = rows("select w_id, (select fio from accounts_dep.person p where p.id = s.w_id) "
                                  "from accounts_dep.smena s group by w_id order by sum(time) desc limit 1");
            w->SelectWorker(int(num(top[0][0])), top[0][1].toString());
            w->ShowPage(TIndicators::PayPage);
            w->BtnTable->setChecked(true);
            for (QAbstractSeries *s : w->Chart(TIndicators::PayPage)->series())
                if (auto *l = qobject_cast<QLineSeries *>(s); l && l->count())
                    emit l->hovered(l->at(l->count() - 1), true);
            QTest::qWait(50);
            w->grab().save(QDir(shots).filePath("window_worker_table.png"));
            w->SavePage(TIndicators::PayPage, QDir(shots).filePath("page_worker.png"));
            w->BtnTable->setChecked(false);
            w->SelectWorker(0, {});
        }
        // Through the button, the file type as chosen.
        g_path = dir.filePath("chosen.pdf");
        w->ShowPage(TIndicators::RejectsPage);
        w->BtnSave->click();
        QVERIFY(PdfText::text(g_path).contains("Больше всего брака"));
        // A folder that is not there: the error, no crash.
        g_path = dir.filePath("no/such/folder/x.png");
        w->BtnSave->click();
        QCOMPARE(Msg::shown().size(), 1);
        QVERIFY(Msg::shown()[0].text.startsWith("Не удалось записать файл"));
    });
}

// "Excel" writes the shown page's grid through the shared sheet loop: the
// title, the headings, a row per grid row, numbers as numbers.
void IndicatorsTest::gridToExcel()
{
    QTemporaryDir dir;
    XlsExport::setFolder(dir.path());
    QString opened;
    XlsExport::setOpener([&](const QString &path) {
        opened = path;
        return true;
    });
    whileOpen([&] {
        TIndicators *w = Indicators;
        w->ShowPage(TIndicators::LoadPage);
        w->BtnExcel->click();
        QVERIFY(!opened.isEmpty());
        const XlsxRead::Book book = XlsxRead::read(opened);
        QVERIFY2(book.ok, qPrintable(book.error));
        const XlsxRead::Sheet &s = book.sheets[0];
        QCOMPARE(s.at(1, 1).value.toString(), w->ChartTitle(TIndicators::LoadPage));
        QCOMPARE(s.at(2, 1).value.toString(), QString("Дата"));
        QCOMPARE(s.at(2, 5).value.toString(), QString("Переработка"));
        Dataset &ds = w->PageData(TIndicators::LoadPage);
        QVERIFY(!s.has(3 + ds.recordCount(), 1));
        for (int r = 0; r < ds.recordCount(); ++r) {
            QCOMPARE(s.at(3 + r, 1).value.toString(), w->DBGrid3->cellText(r, 0));
            QVERIFY(s.at(3 + r, 6).number);
            QCOMPARE(s.at(3 + r, 6).value.toDouble(), cell(ds, r, "hours"));
        }
        QCOMPARE(w->BtnExcel->text(), ExcelProgressCaption(ds.recordCount(), ds.recordCount()));
        // The pay page of one month: the rate with its kopecks.
        opened.clear();
        w->ShowPage(TIndicators::PayPage);
        w->BtnExcel->click();
        const XlsxRead::Book pay = XlsxRead::read(opened);
        QVERIFY2(pay.ok, qPrintable(pay.error));
        Dataset &p = w->PageData(TIndicators::PayPage);
        const int last = p.recordCount() - 1;
        QCOMPARE(pay.sheets[0].at(3 + last, 5).value.toDouble(), cell(p, last, "pay"));
    });
}

// The window by keyboard alone: Tab goes round the controls in reading
// order, Enter and Space press the focused button, Ctrl+Tab and the arrows
// on the tabs switch pages, and the grid joins the round when shown.
void IndicatorsTest::keyboardAlone()
{
    whileOpen([] {
        TIndicators *w = Indicators;
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
        QStringList names;
        for (QWidget *x : w->tabStops())
            names << x->objectName();
        const QStringList round{"ComboBox1", "cb_year1", "ComboBox2", "cb_year2", "Button1", "Button2",
                                "PageControl1", "BtnTable", "BtnSave", "BtnExcel", "BtnExit"};
        // The tab bar stands for the pages.
        names.replaceInStrings("qt_tabwidget_tabbar", "PageControl1");
        QCOMPARE(names, round);
        // Tab presses from the first control visit them in that order.
        w->ComboBox1->setFocus();
        QStringList visited{"ComboBox1"};
        for (int i = 0; i < round.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            visited << (qobject_cast<QTabBar *>(f) ? QString("PageControl1") : f->objectName());
        }
        QCOMPARE(visited, round + QStringList{"ComboBox1"});

        // On the tabs, the right arrow opens the next page and reads it.
        QTabBar *bar = w->PageControl1->tabBar();
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(w->CurrentPage(), int(TIndicators::RejectsPage));
        QVERIFY(w->PageData(TIndicators::RejectsPage).isOpen());
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w->CurrentPage(), int(TIndicators::LoadPage));
        QVERIFY(w->PageData(TIndicators::LoadPage).isOpen());

        // Space on "Таблица" shows the grid, which Tab then reaches and
        // leaves again.
        w->BtnTable->setFocus();
        QTest::keyClick(w->BtnTable, Qt::Key_Space);
        QVERIFY(w->BtnTable->isChecked());
        QVERIFY(w->DBGrid3->isVisible());
        QStringList withGrid;
        for (QWidget *x : w->tabStops())
            withGrid << x->objectName();
        QVERIFY(withGrid.contains("DBGrid3"));
        w->DBGrid3->setFocus();
        QTest::keyClick(w->DBGrid3, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w->DBGrid3);
        QTest::keyClick(w->BtnTable, Qt::Key_Space);
        QVERIFY(!w->DBGrid3->isVisible());

        // Enter presses the focused button: "Все" after a worker was chosen.
        w->SelectWorker(1, "Кто-то");
        w->Button2->setFocus();
        QTest::keyClick(w->Button2, Qt::Key_Return);
        QCOMPARE(w->WorkerId(), 0);
        // Enter on "Выход" closes the window.
        w->BtnExit->setFocus();
        QTest::keyClick(w->BtnExit, Qt::Key_Return);
        QVERIFY(!w->isVisible());
    });
}

void IndicatorsTest::whoMayOpenIt_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("full rights") << Role::FullRights << true;
    QTest::newRow("planner") << Role::Planner << true;
    QTest::newRow("foreman") << Role::Foreman << false;
    QTest::newRow("storekeeper") << Role::Storekeeper << false;
}

// "Отчеты" → "Показатели" for full rights and the planner only; from the menu
// the window opens titled "Показатели".
void IndicatorsTest::whoMayOpenIt()
{
    QFETCH(Role, role);
    QFETCH(bool, allowed);
    Form1->N_Indicators->setEnabled(!allowed); // the role step decides, whatever came before
    TForm23::ApplyRole(role);
    QCOMPARE(Form1->N_Indicators->isEnabled(), allowed);
    QCOMPARE(Form1->N_Indicators->text(), QString("Показатели"));
    QVERIFY(Form1->N_Reports->actions().contains(Form1->N_Indicators));
    if (!allowed)
        return;
    bool shown = false;
    Modal::setHandler([&](QDialog *d) {
        shown = shown || (d == Indicators && d->windowTitle() == "Показатели");
        return 0;
    });
    Form1->N_Indicators->trigger();
    QVERIFY(shown);
}

QTEST_MAIN(IndicatorsTest)
#include "test_indicators.moc"
