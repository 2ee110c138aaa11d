#pragma once
#include "data/Dataset.h"
#include "data/MonthPeriod.h"
#include "ui/Form.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>

class DBGrid;
class MonthYearBoxes;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// "Показатели": the shop's figures as charts over a period of months (from
// and to, by default the last twelve up to the current one), for all
// workers ("Все") or one worker picked in the worker list. Three pages:
//  0 "Заработок в час": per month, piecework pay per piecework hour and pay
//    per hour of all work as lines; for all workers the band between the
//    10th and 90th percentiles of the workers' pay per hour;
//  1 "Брак": per month, the rejects as a percentage of the quantity for
//    each product kind as bars, beside it the five products with the most
//    rejects in the period;
//  2 "Загрузка": per day of the period's last month, the hours by shift as
//    stacked bars and the number of workers that day as a line.
// Each page's figures come from one database function (the pay as the
// general timesheet counts it). "Таблица" shows the same figures in a grid
// under each chart, "Сохранить" writes the page as PNG or PDF, "Excel" the
// grid of the page.
class TIndicators : public Form {
    Q_OBJECT
public:
    enum Page { PayPage = 0, RejectsPage = 1, LoadPage = 2 };

    explicit TIndicators(QWidget *parent = nullptr);

    // From the journal window's menu: the twelve months up to today's, all
    // workers, the first page; then modal.
    void Open(const QDate &today = QDate::currentDate());

    // The period (months from and to, both included), then the shown page
    // anew.
    void SelectPeriod(const MonthPeriod &from, const MonthPeriod &to);
    MonthPeriod From() const;
    MonthPeriod To() const;
    // The worker shown (0 = "Все"), then the shown page anew.
    void SelectWorker(int id, const QString &name);
    int WorkerId() const { return m_worker; }

    // Shows a page (its figures read when they are not up to date).
    void ShowPage(int page);
    int CurrentPage() const;
    // Reads the shown page's figures anew and draws them.
    void Refresh();

    // The chart of a page and its title as drawn.
    QChart *Chart(int page) const;
    QString ChartTitle(int page) const;
    // The page's grid, dataset and the label that shows the value under the
    // mouse.
    DBGrid *Grid(int page) const;
    Dataset &PageData(int page);
    QLabel *ValueLabel(int page) const;
    // The page as it shows, written as PDF when the path ends in ".pdf" and
    // as PNG otherwise (".png" added when the name has no such ending).
    // Throws std::runtime_error when the file cannot be written.
    QString SavePage(int page, const QString &path);

    void Button1Click();        // "Выбрать": the worker from the worker list
    void Button2Click();        // "Все"
    void BtnTableClick(bool on); // "Таблица"
    void BtnSaveClick();        // "Сохранить"
    void BtnExcelClick();       // "Excel"
    void BtnExitClick();        // "Выход"

    // Asks where to save the page, proposing a path; empty when the user
    // cancels. Tests replace it.
    using PathChooser = std::function<QString(QWidget *parent, const QString &proposedPath)>;
    static void setPathChooser(PathChooser chooser);

    Dataset PayRate; // accounts_dep.chart_pay_rate
    Dataset Rejects; // accounts_dep.chart_rejects
    Dataset Load;    // accounts_dep.chart_load

    QComboBox *ComboBox1 = nullptr, *cb_year1 = nullptr; // from
    QComboBox *ComboBox2 = nullptr, *cb_year2 = nullptr; // to
    QLineEdit *Edit1 = nullptr;                          // the worker
    QPushButton *Button1 = nullptr, *Button2 = nullptr;  // "Выбрать", "Все"
    QTabWidget *PageControl1 = nullptr;
    QChartView *ChartView1 = nullptr, *ChartView2 = nullptr, *ChartView3 = nullptr;
    QLabel *LabelValue1 = nullptr, *LabelValue2 = nullptr, *LabelValue3 = nullptr;
    DBGrid *DBGrid1 = nullptr, *DBGrid2 = nullptr, *DBGrid3 = nullptr;
    QTableWidget *GridTop = nullptr; // the products with the most rejects
    QLabel *LabelPeriod = nullptr;   // says what is wrong with the period
    QPushButton *BtnTable = nullptr, *BtnSave = nullptr, *BtnExcel = nullptr, *BtnExit = nullptr;

private:
    void BuildLayout();
    void ConnectHandlers();
    void PeriodChanged();
    void Invalidate();
    void Load0(); // reads and draws "Заработок в час"
    void Load1(); // "Брак"
    void Load2(); // "Загрузка"
    void DrawPay();
    void DrawRejects();
    void DrawLoad();
    void ShowValue(int page, const QString &text);
    QWidget *Canvas(int page) const;
    QChartView *View(int page) const;
    QString WorkerText() const;
    bool PeriodValid() const;

    MonthYearBoxes *m_from = nullptr;
    MonthYearBoxes *m_to = nullptr;
    QWidget *m_canvas[3] = {nullptr, nullptr, nullptr};
    bool m_stale[3] = {true, true, true};
    int m_worker = 0;
    QString m_workerName;
};

extern TIndicators *Indicators;
