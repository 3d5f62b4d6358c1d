#pragma once
// The income page's chart: one bar for each of the last twelve months.
#include <QChartView>

struct MonthBar;
class QBarCategoryAxis;
class QGraphicsSimpleTextItem;
class QBarSeries;
class QValueAxis;

class IncomeChart : public QChartView
{
    Q_OBJECT
public:
    explicit IncomeChart(QWidget* parent = nullptr);

    QBarSeries* Series1;

    // Fills the chart with the income of the last twelve months.
    void mysetpic();

    // The marks over the bars, left to right: each month's exact sum, "0" for an empty month. A
    // mark too wide for its bar's room is shown shortened (in 万 or 亿), and turned upright when
    // even that is too wide; the exact sum is then its tooltip, as it is the bar's.
    QStringList marks() const;
    // The marks as drawn.
    QStringList shownMarks() const;
    QList<QGraphicsSimpleTextItem*> markItems() const { return m_marks; }

private:
    // The value axis: round ticks from 0 to a little above top; 0 to 1 for an empty chart.
    void setValueAxis(double top);
    // Writes the marks of bars, one over each bar, and places them.
    void setMarks(const QList<MonthBar>& bars);
    // Places each mark centred just above its bar, within its bar's room.
    void placeMarks();

    QList<QGraphicsSimpleTextItem*> m_marks;
    QList<double> m_markValues;

    QBarCategoryAxis* m_months;
    QValueAxis* m_values;
};
