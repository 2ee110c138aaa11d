/*
 * Shows three indicator pages for a period of months and an optional worker: pay per hour by
 * month, rejects percentage by month and kind of product, and hours per shift for each day of one
 * month. Each page has its own query, chart, hover label and hidden grid. m_stale marks pages that
 * need reloading, and Refresh loads only the current page, so other pages are queried when they
 * are next shown. Open sets the last twelve months and runs the form modally; changes to the
 * period and the worker go through Invalidate. A page can be saved as PNG or PDF, and its grid can
 * be exported to Excel.
 */
#include "reports/Indicators.h"
#include "data/Unit6.h"
#include "export/SheetWriter.h"
#include "export/XlsExport.h"
#include "reference/Unit5.h"
#include "ui/DBGrid.h"
#include "ui/MonthYearBoxes.h"
#include "ui/Msg.h"
#include "ui/ReadOnlyBox.h"
#include "ui/Text.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

TIndicators *Indicators = nullptr;

namespace {

// Indexed by page, in the order the tabs are added; pageName clamps the index.
const char *const kPageNames[3] = {"Заработок в час", "Брак", "Загрузка"};
// These names are also the bar set labels and the grid titles for the fields shift1 to shift4.
const char *const kShiftNames[4] = {"Смена №1", "Смена №2", "Смена №3", "Переработка"};

// A single chooser is shared by the process; when it is set, BtnSaveClick asks it for the path
// instead of showing the file dialog.
TIndicators::PathChooser &chooser()
{
    static TIndicators::PathChooser c;
    return c;
}

QString pageName(int page)
{
    // Out-of-range pages are clamped, so -1 reads as the first title and 5 as the last.
    return QString::fromUtf8(kPageNames[qBound(0, page, 2)]);
}

QString documentsFolder()
{
    // Falls back to the home folder when the platform reports no documents folder, or when that
    // folder does not exist.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir(docs).exists())
        return docs;
    return QDir::homePath();
}

// A figure of a row; nothing for NULL.
std::optional<double> figure(const Dataset &ds, int row, int column)
{
    // A value that does not read as a number, such as "abc", also gives nothing. Callers either
    // skip such a value or count it as 0.
    const QVariant v = ds.valueAt(row, column);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = Dataset::textOf(v).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QDate dateOf(const QVariant &v)
{
    // Text values use their first ten characters as an ISO date, so a timestamp string keeps only
    // its date part. Anything else gives an invalid QDate.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(Dataset::textOf(v).left(10), Qt::ISODate);
}

QString number(const QVariant &v, int decimals)
{
    // NULL gives an empty cell, and text that is not a number is shown as it stands. With decimals
    // 0, formatting is left to Text::Number.
    if (v.isNull() || !v.isValid())
        return {};
    bool ok = false;
    const double d = Dataset::textOf(v).trimmed().toDouble(&ok);
    if (!ok)
        return Dataset::textOf(v);
    return decimals > 0 ? Text::Fixed(d, decimals) : Text::Number(d);
}

GridColumn numberColumn(const QString &field, const QString &title, int width, int decimals)
{
    GridColumn c = gridColumn(field, title, width, Qt::AlignRight | Qt::AlignVCenter);
    c.format = [decimals](const QVariant &v) { return number(v, decimals); };
    return c;
}

GridColumn monthColumn(const QString &field)
{
    GridColumn c = gridColumn(field, QStringLiteral("Месяц"), 120);
    c.format = [](const QVariant &v) {
        const QDate d = dateOf(v);
        // A date that cannot be read shows as an empty cell.
        return d.isValid() ? MonthPeriod::of(d).text() : QString();
    };
    return c;
}

// "09.2026": a month in the value under the mouse.
QString axisMonth(const QDate &d)
{
    return QStringLiteral("%1.%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year());
}

// The months on a chart's axis: "09.2026", or "09.26" when there are so many
// that the longer labels would be cut.
QStringList axisLabels(const QStringList &months)
{
    // Example: eight months keep their full labels; nine or more are cut to the first three and
    // last two characters.
    if (months.size() <= 8)
        return months;
    QStringList out;
    for (const QString &m : months)
        out << m.left(3) + m.right(2);
    return out;
}

// Removes a chart's series and axes.
void clearChart(QChart *c)
{
    c->removeAllSeries();
    for (QAbstractAxis *a : c->axes()) {
        // removeAxis hands the axis back to the caller, hence the delete; removeAllSeries already
        // deletes the series.
        c->removeAxis(a);
        delete a;
    }
}

// A value axis from 0 to a little over the largest value (to 1 when there is
// nothing to show).
QValueAxis *valueAxis(const QString &title, double max, bool whole)
{
    auto *a = new QValueAxis;
    a->setTitleText(title);
    // Example: a max of 50 gives 0 to 55 before applyNiceNumbers rounds the ends.
    a->setRange(0, max > 0 ? max * 1.1 : 1);
    a->setLabelFormat(whole ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    a->applyNiceNumbers();
    return a;
}

QBarCategoryAxis *categoryAxis(const QString &title, const QStringList &categories)
{
    auto *a = new QBarCategoryAxis;
    a->setTitleText(title);
    a->append(categories);
    return a;
}

// The point of a series nearest to x; nothing for an empty series.
std::optional<QPointF> nearest(const QXYSeries *s, double x)
{
    std::optional<QPointF> best;
    // On a tie the earlier point is kept, because only a strictly nearer point replaces it.
    for (const QPointF &p : s->points())
        if (!best || qAbs(p.x() - x) < qAbs(best->x() - x))
            best = p;
    return best;
}

} // namespace

void TIndicators::setPathChooser(PathChooser c)
{
    // Replaces the chooser for every TIndicators; an empty function brings the file dialog back.
    chooser() = std::move(c);
}

TIndicators::TIndicators(QWidget *parent)
    : Form(parent),
      PayRate(DataModule6->ADO_DB, QStringLiteral("PayRate"),
              QStringLiteral("select * from accounts_dep.chart_pay_rate(:d1::date, :d2::date, :w::integer)"), this),
      Rejects(DataModule6->ADO_DB, QStringLiteral("Rejects"),
              QStringLiteral("select * from accounts_dep.chart_rejects(:d1::date, :d2::date, :w::integer)"), this),
      Load(DataModule6->ADO_DB, QStringLiteral("Load"),
           QStringLiteral("select * from accounts_dep.chart_load(:d1::date, :w::integer)"), this)
{
    Indicators = this;
    setObjectName(QStringLiteral("Indicators"));
    setWindowTitle(QStringLiteral("Показатели"));
    BuildLayout();
    ConnectHandlers();
    setCentreOnMainWindow(); // over the journal that opens it
}

void TIndicators::BuildLayout()
{
    auto *lay = new QVBoxLayout(this);

    // The period and the worker.
    auto *top = new QHBoxLayout;
    m_from = new MonthYearBoxes(this, QStringLiteral("ComboBox1"), QStringLiteral("cb_year1"), true);
    m_to = new MonthYearBoxes(this, QStringLiteral("ComboBox2"), QStringLiteral("cb_year2"), true);
    // The combo boxes of the two month/year pairs are exposed as members for the labels and
    // accessible names.
    ComboBox1 = m_from->monthBox();
    cb_year1 = m_from->yearBox();
    ComboBox2 = m_to->monthBox();
    cb_year2 = m_to->yearBox();
    ComboBox1->setAccessibleName(QStringLiteral("С: месяц"));
    cb_year1->setAccessibleName(QStringLiteral("С: год"));
    ComboBox2->setAccessibleName(QStringLiteral("По: месяц"));
    cb_year2->setAccessibleName(QStringLiteral("По: год"));
    for (QComboBox *y : {cb_year1, cb_year2})
        y->setMinimumContentsLength(4);
    top->addWidget(buddyLabel(QStringLiteral("&С"), QStringLiteral("Label1"), ComboBox1, this));
    top->addWidget(ComboBox1);
    top->addWidget(cb_year1);
    top->addSpacing(8);
    top->addWidget(buddyLabel(QStringLiteral("&По"), QStringLiteral("Label2"), ComboBox2, this));
    top->addWidget(ComboBox2);
    top->addWidget(cb_year2);
    top->addSpacing(16);
    Edit1 = ReadOnlyBox(named(new QLineEdit(this), QStringLiteral("Edit1"), QStringLiteral("Работник")));
    Edit1->setText(QStringLiteral("Все"));
    Edit1->setMinimumWidth(200);
    top->addWidget(buddyLabel(QStringLiteral("Работник"), QStringLiteral("Label3"), Edit1, this));
    top->addWidget(Edit1, 1);
    Button1 = named(new QPushButton(QStringLiteral("&Выбрать..."), this), QStringLiteral("Button1"),
                    QStringLiteral("Выбрать работника"));
    Button2 = named(new QPushButton(QStringLiteral("Все"), this), QStringLiteral("Button2"),
                    QStringLiteral("Все работники"));
    top->addWidget(Button1);
    top->addWidget(Button2);
    lay->addLayout(top);

    LabelPeriod = named(new QLabel(this), QStringLiteral("LabelPeriod"));
    LabelPeriod->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    LabelPeriod->hide();
    lay->addWidget(LabelPeriod);

    // The pages: a chart (and beside the rejects the products with most of
    // them), the value under the mouse, the grid.
    PageControl1 = named(new QTabWidget(this), QStringLiteral("PageControl1"), QStringLiteral("Показатели"));
    // Pointers to the members let one loop build all three pages in tab order.
    QChartView **views[3] = {&ChartView1, &ChartView2, &ChartView3};
    QLabel **values[3] = {&LabelValue1, &LabelValue2, &LabelValue3};
    DBGrid **grids[3] = {&DBGrid1, &DBGrid2, &DBGrid3};
    for (int page = 0; page < 3; ++page) {
        auto *sheet = new QWidget(PageControl1);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(page + 1));
        auto *v = new QVBoxLayout(sheet);
        auto *chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->legend()->setAlignment(Qt::AlignBottom);
        chart->setMargins(QMargins(6, 6, 6, 6));
        QFont titleFont = chart->titleFont();
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
        titleFont.setBold(true);
        chart->setTitleFont(titleFont);
        auto *view = named(new QChartView(chart, sheet), QStringLiteral("ChartView%1").arg(page + 1),
                           QStringLiteral("Диаграмма: %1").arg(pageName(page)));
        view->setRenderHint(QPainter::Antialiasing);
        view->setFocusPolicy(Qt::NoFocus); // the grid holds the same figures for the keyboard
        view->setMinimumSize(640, 360);
        *views[page] = view;
        // Only the rejects page wraps its chart together with GridTop. m_canvas keeps the widget
        // that SavePage renders for each page: the wrapper here, or the bare view elsewhere.
        if (page == RejectsPage) {
            auto *canvas = new QWidget(sheet);
            canvas->setObjectName(QStringLiteral("Canvas2"));
            auto *h = new QHBoxLayout(canvas);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(view, 3);
            auto *side = new QVBoxLayout;
            GridTop = named(new QTableWidget(0, 4, canvas), QStringLiteral("GridTop"),
                            QStringLiteral("Больше всего брака"));
            GridTop->setHorizontalHeaderLabels({QStringLiteral("Изделие"), QStringLiteral("Кол-во"),
                                                QStringLiteral("Брак"), QStringLiteral("Брак, %")});
            GridTop->setEditTriggers(QAbstractItemView::NoEditTriggers);
            GridTop->setSelectionBehavior(QAbstractItemView::SelectRows);
            GridTop->setSelectionMode(QAbstractItemView::SingleSelection);
            GridTop->setTabKeyNavigation(false);
            GridTop->verticalHeader()->hide();
            GridTop->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int c = 1; c < 4; ++c)
                GridTop->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
            GridTop->setMinimumWidth(330);
            side->addWidget(buddyLabel(QStringLiteral("Больше всего брака за период"), QStringLiteral("Label4"),
                                       GridTop, canvas));
            side->addWidget(GridTop, 1);
            h->addLayout(side, 1);
            m_canvas[page] = canvas;
            v->addWidget(canvas, 3);
        } else {
            m_canvas[page] = view;
            v->addWidget(view, 3);
        }
        *values[page] = named(new QLabel(sheet), QStringLiteral("LabelValue%1").arg(page + 1),
                              QStringLiteral("Значение под указателем"));
        (*values[page])->setTextInteractionFlags(Qt::TextSelectableByMouse);
        (*values[page])->setText(QStringLiteral("Наведите указатель на точку или столбец, чтобы увидеть значение."));
        v->addWidget(*values[page]);
        auto *grid = named(new DBGrid(sheet), QStringLiteral("DBGrid%1").arg(page + 1),
                           QStringLiteral("Таблица: %1").arg(pageName(page)));
        // BtnTableClick shows or hides all three grids together.
        grid->hide(); // "Таблица" shows it
        *grids[page] = grid;
        v->addWidget(grid, 2);
        PageControl1->addTab(sheet, pageName(page));
    }
    lay->addWidget(PageControl1, 1);

    DBGrid1->setDataset(&PayRate);
    DBGrid1->setColumns({monthColumn(QStringLiteral("month")),
                         numberColumn(QStringLiteral("piece_hours"), QStringLiteral("Сдельные часы"), 120, 0),
                         numberColumn(QStringLiteral("piece_pay"), QStringLiteral("Сделка (р.)"), 110, 2),
                         numberColumn(QStringLiteral("hours"), QStringLiteral("Все часы"), 90, 0),
                         numberColumn(QStringLiteral("pay"), QStringLiteral("Итого (р.)"), 110, 2),
                         numberColumn(QStringLiteral("piece_rate"), QStringLiteral("Сделка в час (р.)"), 145, 2),
                         numberColumn(QStringLiteral("rate"), QStringLiteral("Всего в час (р.)"), 140, 2),
                         numberColumn(QStringLiteral("rate_p10"), QStringLiteral("10-й процентиль (р.)"), 165, 2),
                         numberColumn(QStringLiteral("rate_p90"), QStringLiteral("90-й процентиль (р.)"), 165, 2),
                         numberColumn(QStringLiteral("workers"), QStringLiteral("Работников"), 100, 0)});
    DBGrid2->setDataset(&Rejects);
    DBGrid2->setColumns({monthColumn(QStringLiteral("month")),
                         gridColumn(QStringLiteral("kind"), QStringLiteral("Вид продукции"), 160),
                         numberColumn(QStringLiteral("kol_vo"), QStringLiteral("Кол-во"), 90, 0),
                         numberColumn(QStringLiteral("brak"), QStringLiteral("Брак"), 80, 0),
                         numberColumn(QStringLiteral("pct"), QStringLiteral("Брак, %"), 80, 2)});
    GridColumn day = gridColumn(QStringLiteral("day"), QStringLiteral("Дата"), 90);
    // The day column formats the date through Text::Date; the four shift columns follow, then the
    // total hours and the workers.
    day.format = [](const QVariant &v) { return Text::Date(dateOf(v)); };
    QList<GridColumn> load{day};
    for (int s = 0; s < 4; ++s)
        load << numberColumn(QStringLiteral("shift%1").arg(s + 1), QString::fromUtf8(kShiftNames[s]), 110, 0);
    load << numberColumn(QStringLiteral("hours"), QStringLiteral("Всего часов"), 110, 0)
         << numberColumn(QStringLiteral("workers"), QStringLiteral("Работников"), 100, 0);
    DBGrid3->setColumns(load);
    DBGrid3->setDataset(&Load);

    // The buttons.
    auto *buttons = new QHBoxLayout;
    BtnTable = named(new QPushButton(QStringLiteral("Таблица"), this), QStringLiteral("BtnTable"));
    BtnTable->setCheckable(true);
    BtnSave = named(new QPushButton(QStringLiteral("Сохранить"), this), QStringLiteral("BtnSave"));
    BtnExcel = named(new QPushButton(QStringLiteral("Excel"), this), QStringLiteral("BtnExcel"));
    BtnExit = named(new QPushButton(QStringLiteral("Выход"), this), QStringLiteral("BtnExit"));
    // No default button: Enter presses the button that has the focus.
    for (QPushButton *b : {Button1, Button2, BtnTable, BtnSave, BtnExcel, BtnExit})
        b->setAutoDefault(true);
    buttons->addWidget(BtnTable);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnExcel);
    buttons->addStretch();
    buttons->addWidget(BtnExit);
    lay->addLayout(buttons);
    resize(1180, 740);
}

void TIndicators::ConnectHandlers()
{
    connectGuarded(Button1, &QPushButton::clicked, &TIndicators::Button1Click);
    connectGuarded(Button2, &QPushButton::clicked, &TIndicators::Button2Click);
    // toggled passes the checked state on to BtnTableClick.
    connectGuarded(BtnTable, &QPushButton::toggled, &TIndicators::BtnTableClick);
    connectGuarded(BtnSave, &QPushButton::clicked, &TIndicators::BtnSaveClick);
    connectGuarded(BtnExcel, &QPushButton::clicked, &TIndicators::BtnExcelClick);
    connectGuarded(BtnExit, &QPushButton::clicked, &TIndicators::BtnExitClick);
    connectGuarded(m_from, &MonthYearBoxes::changed, [this] { PeriodChanged(); });
    connectGuarded(m_to, &MonthYearBoxes::changed, [this] { PeriodChanged(); });
    connectGuarded(PageControl1, &QTabWidget::currentChanged, [this](int page) {
        // Switching tabs reloads a page only when its flag says it is out of date. Indexes outside
        // 0 to 2, such as -1, are ignored.
        if (page >= 0 && page < 3 && m_stale[page])
            Refresh();
    });
}

void TIndicators::Open(const QDate &today)
{
    const MonthPeriod to = MonthPeriod::of(today);
    MonthPeriod from = to;
    // Eleven steps back give twelve months ending with today's month.
    for (int i = 0; i < 11; ++i)
        from = from.previous();
    // The years offered are the current one and the ten before it.
    m_from->setYearRange(today.year() - 10, today.year());
    m_to->setYearRange(today.year() - 10, today.year());
    m_worker = 0;
    m_workerName.clear();
    Edit1->setText(QStringLiteral("Все"));
    BtnExcel->setText(QStringLiteral("Excel"));
    {
        // Blocking the tab signal keeps the tab switch from loading the pay page with the old
        // period; SelectPeriod then refreshes it once.
        const QSignalBlocker b(PageControl1);
        PageControl1->setCurrentIndex(PayPage);
    }
    SelectPeriod(from, to);
    Modal::exec(this);
    // After the dialog closes, the queries are closed and every page is marked stale, so the next
    // Open reloads everything.
    for (Dataset *ds : {&PayRate, &Rejects, &Load})
        ds->close();
    for (bool &s : m_stale)
        s = true;
}

void TIndicators::SelectPeriod(const MonthPeriod &from, const MonthPeriod &to)
{
    m_from->select(from.month, from.year);
    m_to->select(to.month, to.year);
    PeriodChanged();
}

MonthPeriod TIndicators::From() const
{
    return m_from->period();
}

MonthPeriod TIndicators::To() const
{
    return m_to->period();
}

bool TIndicators::PeriodValid() const
{
    const MonthPeriod f = From(), t = To();
    // Both ends must be valid and the start must not come after the end; a start and end in the
    // same month are allowed.
    return f.isValid() && t.isValid() && f.first() <= t.first();
}

void TIndicators::SelectWorker(int id, const QString &name)
{
    // An id of 0 or below means all workers, and the name is dropped.
    m_worker = id > 0 ? id : 0;
    m_workerName = m_worker ? name.trimmed() : QString();
    Edit1->setText(m_worker ? m_workerName : QStringLiteral("Все"));
    Invalidate();
}

QString TIndicators::WorkerText() const
{
    return m_worker ? m_workerName : QStringLiteral("Все");
}

void TIndicators::PeriodChanged()
{
    const bool ok = PeriodValid();
    // The red label shows only while the period is reversed. Invalidate still runs, and Refresh
    // then clears the charts.
    LabelPeriod->setText(ok ? QString() : QStringLiteral("Начало периода позже его конца."));
    LabelPeriod->setVisible(!ok);
    Invalidate();
}

void TIndicators::Invalidate()
{
    // Every page becomes stale, but only the visible one reloads now; the others load when their
    // tab is shown.
    for (bool &s : m_stale)
        s = true;
    Refresh();
}

int TIndicators::CurrentPage() const
{
    return PageControl1->currentIndex();
}

void TIndicators::ShowPage(int page)
{
    // Changing the tab fires currentChanged, which refreshes a stale page. Only the case where the
    // page is already current calls Refresh directly.
    if (page == CurrentPage()) {
        if (m_stale[page])
            Refresh();
        return;
    }
    PageControl1->setCurrentIndex(page); // its handler reads a stale page
}

void TIndicators::Refresh()
{
    const int page = CurrentPage();
    if (!PeriodValid()) {
        // Nothing is drawn for a period that ends before it begins.
        for (int p = 0; p < 3; ++p) {
            PageData(p).close();
            clearChart(Chart(p));
            Chart(p)->setTitle(ChartTitle(p));
        }
        GridTop->setRowCount(0);
        return;
    }
    WaitCursor wait;
    switch (page) {
    case PayPage:
        Load0();
        break;
    case RejectsPage:
        Load1();
        break;
    default:
        Load2();
        break;
    }
    // Only the page just loaded is marked fresh.
    m_stale[page] = false;
}

QChart *TIndicators::Chart(int page) const
{
    return View(page)->chart();
}

QChartView *TIndicators::View(int page) const
{
    // Any page other than PayPage and RejectsPage maps to the third page's widgets, as in Grid,
    // PageData and ValueLabel.
    return page == PayPage ? ChartView1 : page == RejectsPage ? ChartView2 : ChartView3;
}

QWidget *TIndicators::Canvas(int page) const
{
    return m_canvas[qBound(0, page, 2)];
}

DBGrid *TIndicators::Grid(int page) const
{
    return page == PayPage ? DBGrid1 : page == RejectsPage ? DBGrid2 : DBGrid3;
}

Dataset &TIndicators::PageData(int page)
{
    return page == PayPage ? PayRate : page == RejectsPage ? Rejects : Load;
}

QLabel *TIndicators::ValueLabel(int page) const
{
    return page == PayPage ? LabelValue1 : page == RejectsPage ? LabelValue2 : LabelValue3;
}

QString TIndicators::ChartTitle(int page) const
{
    const MonthPeriod f = From(), t = To();
    QString period;
    // The load page names only the end month, which is the month it shows; a period of a single
    // month is named once.
    if (page == LoadPage)
        period = t.text().toLower();
    else if (f.first() == t.first())
        period = f.text().toLower();
    else
        period = f.text().toLower() + QStringLiteral(" – ") + t.text().toLower();
    return QStringLiteral("%1: %2, %3").arg(pageName(page), WorkerText(), period);
}

void TIndicators::ShowValue(int page, const QString &text)
{
    ValueLabel(page)->setText(text);
    // The tooltip appears only while the mouse is over the chart; an empty text just clears the
    // label.
    if (!text.isEmpty() && View(page)->underMouse())
        QToolTip::showText(QCursor::pos(), text, View(page));
}

void TIndicators::Load0()
{
    PayRate.close();
    // The bounds are From().first() and To().next().
    PayRate.setParam(QStringLiteral("d1"), From().first());
    PayRate.setParam(QStringLiteral("d2"), To().next());
    PayRate.setParam(QStringLiteral("w"), m_worker);
    PayRate.open();
    // The band and the shop's head count say nothing of one worker.
    QList<GridColumn> cols = DBGrid1->datasetModel()->columns();
    for (GridColumn &c : cols)
        if (c.field == QLatin1String("rate_p10") || c.field == QLatin1String("rate_p90")
            || c.field == QLatin1String("workers"))
            c.visible = m_worker == 0;
    DBGrid1->setColumns(cols);
    DrawPay();
}

void TIndicators::Load1()
{
    Rejects.close();
    Rejects.clearFilter();
    Rejects.setParam(QStringLiteral("d1"), From().first());
    Rejects.setParam(QStringLiteral("d2"), To().next());
    Rejects.setParam(QStringLiteral("w"), m_worker);
    Rejects.open();
    // The products with the most rejects go beside the chart; the grid keeps
    // the months.
    GridTop->setRowCount(0);
    const int part = Rejects.fieldIndex(QStringLiteral("part"));
    const int marka = Rejects.fieldIndex(QStringLiteral("marka"));
    const int kol = Rejects.fieldIndex(QStringLiteral("kol_vo"));
    const int brak = Rejects.fieldIndex(QStringLiteral("brak"));
    const int pct = Rejects.fieldIndex(QStringLiteral("pct"));
    for (int r = 0; r < Rejects.recordCount(); ++r) {
        // Rows whose part is "t" are the products listed in GridTop, in query order; all other
        // rows are skipped here.
        if (Dataset::textOf(Rejects.valueAt(r, part)).trimmed() != QLatin1String("t"))
            continue;
        const int row = GridTop->rowCount();
        GridTop->insertRow(row);
        const QString cells[4] = {Dataset::textOf(Rejects.valueAt(r, marka)).trimmed(),
                                  number(Rejects.valueAt(r, kol), 0), number(Rejects.valueAt(r, brak), 0),
                                  number(Rejects.valueAt(r, pct), 2)};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridTop->setItem(row, c, item);
        }
    }
    // After this, the dataset is filtered to "m" rows, so the grid and DrawRejects see only the
    // monthly rows.
    Rejects.setFilter(QStringLiteral("part"), QStringLiteral("m"), false);
    Rejects.first();
    DrawRejects();
}

void TIndicators::Load2()
{
    Load.close();
    // This page covers a single month, the end month of the period; From is not used.
    Load.setParam(QStringLiteral("d1"), To().first());
    Load.setParam(QStringLiteral("w"), m_worker);
    Load.open();
    DrawLoad();
}

void TIndicators::DrawPay()
{
    QChart *c = ChartView1->chart();
    clearChart(c);
    c->setTitle(ChartTitle(PayPage));
    QStringList months;
    const int month = PayRate.fieldIndex(QStringLiteral("month"));
    for (int r = 0; r < PayRate.recordCount(); ++r)
        months << axisMonth(dateOf(PayRate.valueAt(r, month)));
    auto *axisX = categoryAxis(QStringLiteral("Месяц"), axisLabels(months));

    // A min of -1 means no value yet. Both bounds are gathered over every line built by the
    // lambda, including the two band lines.
    double max = 0, min = -1;
    auto line = [&](const QString &field, const QString &name) {
        auto *s = new QLineSeries;
        s->setName(name);
        s->setPointsVisible(true);
        const int f = PayRate.fieldIndex(field);
        for (int r = 0; r < PayRate.recordCount(); ++r)
            if (const auto v = figure(PayRate, r, f)) {
                // x is the row index, which matches the category axis built from the same rows.
                s->append(r, *v);
                max = qMax(max, *v);
                min = min < 0 ? *v : qMin(min, *v);
            }
        return s;
    };
    QAreaSeries *band = nullptr;
    if (m_worker == 0) {
        QLineSeries *upper = line(QStringLiteral("rate_p90"), QString());
        QLineSeries *lower = line(QStringLiteral("rate_p10"), QString());
        // The band is made from the p90 and p10 lines and is added before the two rate lines.
        band = new QAreaSeries(upper, lower);
        band->setName(QStringLiteral("10–90-й процентили по работникам"));
        band->setColor(QColor(120, 170, 230, 90));
        band->setBorderColor(QColor(120, 170, 230));
        c->addSeries(band);
    }
    QLineSeries *piece = line(QStringLiteral("piece_rate"), QStringLiteral("Сдельный заработок в час"));
    QLineSeries *all = line(QStringLiteral("rate"), QStringLiteral("Весь заработок в час"));
    piece->setPen(QPen(QColor(46, 125, 50), 3));
    piece->setColor(QColor(46, 125, 50));
    all->setPen(QPen(QColor(21, 67, 150), 3));
    all->setColor(QColor(21, 67, 150));
    c->addSeries(piece);
    c->addSeries(all);
    auto *axisY = valueAxis(QStringLiteral("Рублей в час"), max, true);
    // Pay per hour moves within a narrow range: the axis starts near it.
    if (min > 0) {
        // Example: a min of 200 and a max of 300 give 170 to 315 before nice numbers. With no
        // values, min stays -1 and the axis keeps its range from 0.
        axisY->setRange(min * 0.85, max * 1.05);
        axisY->applyNiceNumbers();
    }
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    // Every series in the chart, including the band, is attached to both axes.
    for (QAbstractSeries *s : c->series()) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }

    for (QLineSeries *s : {piece, all})
        connectGuarded(s, &QLineSeries::hovered, [this, s, months](const QPointF &p, bool state) {
            const auto at = state ? nearest(s, p.x()) : std::nullopt;
            if (!at)
                return;
            const int i = qRound(at->x());
            ShowValue(PayPage, QStringLiteral("%1, %2: %3 р. в час")
                                   .arg(s->name(), months.value(i), Text::Fixed(at->y(), 2)));
        });
    if (band)
        connectGuarded(band, &QAreaSeries::hovered, [this, band, months](const QPointF &p, bool state) {
            // The band's hover shows the lower and upper percentiles at the month nearest the
            // mouse.
            if (!state)
                return;
            const auto hi = nearest(band->upperSeries(), p.x());
            const auto lo = nearest(band->lowerSeries(), p.x());
            if (!hi || !lo)
                return;
            ShowValue(PayPage, QStringLiteral("%1, %2: от %3 до %4 р. в час")
                                   .arg(band->name(), months.value(qRound(hi->x())), Text::Fixed(lo->y(), 2),
                                        Text::Fixed(hi->y(), 2)));
        });
    // Clears the hover text left over from the previous draw.
    ShowValue(PayPage, QString());
}

void TIndicators::DrawRejects()
{
    QChart *c = ChartView2->chart();
    clearChart(c);
    c->setTitle(ChartTitle(RejectsPage));
    // Two rows a month, one per product kind, in the order of the months.
    const int month = Rejects.fieldIndex(QStringLiteral("month"));
    const int kind = Rejects.fieldIndex(QStringLiteral("kind"));
    const int kol = Rejects.fieldIndex(QStringLiteral("kol_vo"));
    const int brak = Rejects.fieldIndex(QStringLiteral("brak"));
    const int pct = Rejects.fieldIndex(QStringLiteral("pct"));
    QStringList months;
    const QString kinds[2] = {QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")};
    QBarSet *sets[2] = {new QBarSet(kinds[0]), new QBarSet(kinds[1])};
    QStringList details[2];
    double max = 0;
    for (int r = 0; r < Rejects.recordCount(); ++r) {
        const QString m = axisMonth(dateOf(Rejects.valueAt(r, month)));
        // A month is added only when it differs from the last one, which relies on the rows
        // arriving in month order.
        if (months.isEmpty() || months.last() != m)
            months << m;
        // Any kind text other than "Готовая продукция" is counted as blanks.
        const int k = Dataset::textOf(Rejects.valueAt(r, kind)).trimmed() == kinds[0] ? 0 : 1;
        const double v = figure(Rejects, r, pct).value_or(0);
        // A set that lacks earlier months is padded with zero bars and empty hover texts up to
        // this row's month index. Example: if month A has only a blanks row, the finished set gets
        // a 0 for A when its row for month B arrives.
        while (sets[k]->count() < months.size() - 1) {
            sets[k]->append(0);
            details[k] << QString();
        }
        sets[k]->append(v);
        max = qMax(max, v);
        // A NULL pct draws as a zero bar, but its hover text reads "нет выпуска".
        const auto p = figure(Rejects, r, pct);
        details[k] << QStringLiteral("%1, %2: %3 (брак %4 из %5)")
                          .arg(kinds[k], m,
                               p ? Text::Fixed(*p, 2) + QStringLiteral(" %") : QStringLiteral("нет выпуска"),
                               number(Rejects.valueAt(r, brak), 0), number(Rejects.valueAt(r, kol), 0));
    }
    auto *series = new QBarSeries;
    sets[0]->setColor(QColor(46, 125, 50));
    sets[1]->setColor(QColor(239, 108, 0));
    for (int k = 0; k < 2; ++k) {
        series->append(sets[k]);
        // The lambda copies its kind's texts; the bar index equals the month's position.
        connectGuarded(sets[k], &QBarSet::hovered, [this, text = details[k]](bool status, int index) {
            if (status)
                ShowValue(RejectsPage, text.value(index));
        });
    }
    c->addSeries(series);
    auto *axisX = categoryAxis(QStringLiteral("Месяц"), axisLabels(months));
    auto *axisY = valueAxis(QStringLiteral("Брак, % от количества"), max, false);
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    ShowValue(RejectsPage, QString());
}

void TIndicators::DrawLoad()
{
    QChart *c = ChartView3->chart();
    clearChart(c);
    c->setTitle(ChartTitle(LoadPage));
    const int day = Load.fieldIndex(QStringLiteral("day"));
    const int hoursField = Load.fieldIndex(QStringLiteral("hours"));
    const int workersField = Load.fieldIndex(QStringLiteral("workers"));
    QStringList days, dates;
    for (int r = 0; r < Load.recordCount(); ++r) {
        const QDate d = dateOf(Load.valueAt(r, day));
        // The axis labels are day numbers; the full dates go to the hover texts.
        days << QString::number(d.day());
        dates << Text::Date(d);
    }
    auto *stack = new QStackedBarSeries;
    const QColor colors[4] = {QColor(66, 133, 244), QColor(52, 168, 83), QColor(251, 188, 5), QColor(234, 67, 53)};
    for (int s = 0; s < 4; ++s) {
        auto *set = new QBarSet(QString::fromUtf8(kShiftNames[s]));
        set->setColor(colors[s]);
        const int f = Load.fieldIndex(QStringLiteral("shift%1").arg(s + 1));
        // NULL shift hours draw as 0, and the bar index is the row index.
        for (int r = 0; r < Load.recordCount(); ++r)
            set->append(figure(Load, r, f).value_or(0));
        stack->append(set);
        connectGuarded(set, &QBarSet::hovered, [this, set, dates](bool status, int index) {
            if (status)
                ShowValue(LoadPage, QStringLiteral("%1, %2: %3 ч")
                                        .arg(set->label(), dates.value(index), Text::Number(set->at(index))));
        });
    }
    double maxHours = 0, maxWorkers = 0;
    auto *workers = new QLineSeries;
    workers->setName(QStringLiteral("Работников"));
    workers->setPointsVisible(true);
    QPen pen(QColor(40, 40, 40));
    pen.setWidth(2);
    workers->setPen(pen);
    // Days still to come have no workers yet: the line stops at today.
    const QDate today = QDate::currentDate();
    for (int r = 0; r < Load.recordCount(); ++r) {
        maxHours = qMax(maxHours, figure(Load, r, hoursField).value_or(0));
        const double w = figure(Load, r, workersField).value_or(0);
        maxWorkers = qMax(maxWorkers, w);
        // Rows after today get no point, but their hours and workers still count toward the axis
        // maxima.
        if (dateOf(Load.valueAt(r, day)) <= today)
            workers->append(r, w);
    }
    c->addSeries(stack);
    c->addSeries(workers);
    auto *axisX = categoryAxis(QStringLiteral("День месяца"), days);
    auto *axisHours = valueAxis(QStringLiteral("Часы"), maxHours, true);
    auto *axisWorkers = valueAxis(QStringLiteral("Работников"), maxWorkers, true);
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisHours, Qt::AlignLeft);
    // Workers get their own axis on the right, so head counts and hours are scaled separately.
    c->addAxis(axisWorkers, Qt::AlignRight);
    stack->attachAxis(axisX);
    stack->attachAxis(axisHours);
    workers->attachAxis(axisX);
    workers->attachAxis(axisWorkers);
    connectGuarded(workers, &QLineSeries::hovered, [this, workers, dates](const QPointF &p, bool state) {
        const auto at = state ? nearest(workers, p.x()) : std::nullopt;
        if (at)
            ShowValue(LoadPage, QStringLiteral("Работников, %1: %2")
                                    .arg(dates.value(qRound(at->x())), Text::Number(at->y())));
    });
    ShowValue(LoadPage, QString());
}

void TIndicators::Button1Click()
{
    // The worker list in selection mode, as the entry editor picks.
    if (const auto row = Form5->Pick(1))
        SelectWorker(row->id, row->text);
}

void TIndicators::Button2Click()
{
    SelectWorker(0, QString());
}

void TIndicators::BtnTableClick(bool on)
{
    // The button's checked state applies to the grids of all three pages.
    for (int page = 0; page < 3; ++page)
        Grid(page)->setVisible(on);
}

QString TIndicators::SavePage(int page, const QString &path)
{
    // Showing the page first makes it current and reloads it if stale, so the file holds fresh
    // figures.
    ShowPage(page);
    if (!PeriodValid())
        throw std::runtime_error("Начало периода позже его конца.");
    QString target = path;
    // Any suffix other than pdf or png gets .png added: "chart" becomes "chart.png" and
    // "chart.jpg" becomes "chart.jpg.png". "PDF" matches regardless of case.
    const QString suffix = QFileInfo(target).suffix().toLower();
    const bool pdf = suffix == QLatin1String("pdf");
    if (!pdf && suffix != QLatin1String("png"))
        target += QStringLiteral(".png");
    QWidget *canvas = Canvas(page);
    const QString title = ChartTitle(page);
    // The chart lays out its title and axes on a posted request: done now,
    // the file shows what was last drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QGraphicsLayout *l = Chart(page)->layout())
        l->activate();
    const auto failed = [&target] {
        return std::runtime_error(
            QStringLiteral("Не удалось записать файл %1.").arg(QDir::toNativeSeparators(target)).toStdString());
    };
    if (pdf) {
        QPdfWriter writer(target);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Табель"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(96);
        QPainter painter;
        if (!painter.begin(&writer))
            throw failed();
        const QRect area = painter.viewport();
        // Scales the canvas to fit the page while keeping its proportions, and qMax guards against
        // a zero size. Example: a 1000×500 canvas on a 1000×700 area gives a scale of 1.0.
        const double scale = qMin(double(area.width()) / qMax(1, canvas->width()),
                                  double(area.height()) / qMax(1, canvas->height()));
        painter.scale(scale, scale);
        canvas->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        if (!painter.end())
            throw failed();
        // A missing or empty file after painting also counts as a failure.
        if (!QFileInfo(target).isFile() || QFileInfo(target).size() == 0)
            throw failed();
        return target;
    }
    // The PNG is a grab of the canvas at its size on screen, with the title and the program name
    // stored as text.
    QImage image = canvas->grab().toImage();
    image.setText(QStringLiteral("Title"), title);
    image.setText(QStringLiteral("Software"), QStringLiteral("Табель"));
    if (!image.save(target, "PNG"))
        throw failed();
    return target;
}

void TIndicators::BtnSaveClick()
{
    if (Msg::refused(PeriodValid() ? QString() : QStringLiteral("Начало периода позже его конца.")))
        return;
    const int page = CurrentPage();
    // The proposed name is the page title, a space, the period and .png, inside the documents
    // folder; the load page names only its month.
    const QString period = page == LoadPage ? To().text() : From().text() + QStringLiteral(" - ") + To().text();
    const QString proposed = QDir(documentsFolder()).filePath(pageName(page) + QStringLiteral(" ") + period
                                                              + QStringLiteral(".png"));
    QString path;
    if (chooser()) {
        // A chooser that is set bypasses the dialog, and an empty result cancels the save.
        path = chooser()(this, proposed);
    } else {
        QString filter;
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить"), proposed,
                                            QStringLiteral("PNG (*.png);;PDF (*.pdf)"), &filter);
        // When no suffix was typed, choosing the PDF filter adds .pdf; otherwise SavePage adds
        // .png.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty() && filter.startsWith(QLatin1String("PDF")))
            path += QStringLiteral(".pdf");
    }
    if (path.isEmpty())
        return;
    Busy busy(this);
    WaitCursor wait;
    // SavePage throws on failure, and nothing in this method catches the exception.
    SavePage(page, path);
}

void TIndicators::BtnExcelClick()
{
    if (Msg::refused(PeriodValid() ? QString() : QStringLiteral("Начало периода позже его конца.")))
        return;
    const int page = CurrentPage();
    // A stale page is reloaded first so the sheet matches its title.
    if (m_stale[page])
        Refresh();
    Busy busy(this);
    Dataset &ds = PageData(page);
    DBGrid *grid = Grid(page);
    // The current row is saved here and restored after the export.
    const int recNo = ds.recNo();
    WaitCursor wait;
    XlsExport xls;
    if (!xls.start(pageName(page)))
        return;
    // The workbook stays hidden while it is filled and is shown at the end.
    xls.hide();
    // The chart title goes in row 1; the headings go in row 2 through headingRow.
    xls.writeCell(1, 1, 1, ChartTitle(page), true, false, true);
    QList<SheetColumn> cols;
    const QList<GridColumn> &defs = grid->datasetModel()->columns();
    for (int i = 0; i < defs.size(); ++i) {
        // Hidden columns are left out, such as the percentile and worker-count columns when one
        // worker is chosen.
        if (!defs[i].visible)
            continue;
        // Columns that are not right-aligned are flagged as text.
        const bool text = !(defs[i].align & Qt::AlignRight);
        // Cells come from grid->cellText, so they carry the grid's formatting.
        cols << SheetColumn{defs[i].title, [grid, i](int r) { return grid->cellText(r, i); }, text, true};
    }
    SheetLoop loop;
    loop.headingRow = 2;
    // Progress is shown on BtnExcel's caption; Open sets it back to "Excel".
    loop.progress = [this](int k, int n) { BtnExcel->setText(ExcelProgressCaption(k, n)); };
    WriteSheet(xls, cols, ds.recordCount(), loop);
    xls.show();
    ds.setRecNo(recNo);
}

void TIndicators::BtnExitClick()
{
    close();
}
