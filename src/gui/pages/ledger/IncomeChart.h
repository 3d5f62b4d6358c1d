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

    // The marks over the bars, left to right: each month's exact sum, "0" for an empty month.
    QStringList marks() const;

private:
    // The value axis: round ticks from 0 to a little above top; 0 to 1 for an empty chart.
    void setValueAxis(double top);
    // Writes the marks of bars, one over each bar, and places them.
    void setMarks(const QList<MonthBar>& bars);
    // Places each mark centred just above its bar, above its left neighbour's where they would meet.
    void placeMarks();

    QList<QGraphicsSimpleTextItem*> m_marks;
    QList<double> m_markValues;

    QBarCategoryAxis* m_months;
    QValueAxis* m_values;
};
