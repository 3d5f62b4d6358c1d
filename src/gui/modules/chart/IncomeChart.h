#pragma once
// The chart module: the income page's chart, one bar for each of the last twelve months, on Qt
// Charts. The program loads it when the income page is first made (ChartPane).
#include "gui/modules/chart/ChartPane.h"

#include <QChartView>

struct MonthBar;
class QBarCategoryAxis;
class QGraphicsSimpleTextItem;
class QBarSeries;
class QValueAxis;

class IncomeChart : public QChartView, public ChartPane
{
    Q_OBJECT
public:
    explicit IncomeChart(QWidget* parent = nullptr);

    QBarSeries* Series1;

    QWidget* widget() override { return this; }
    void setBars(const QList<MonthBar>& bars) override;
    QStringList marks() const override;
    QStringList shownMarks() const override;
    QList<QGraphicsSimpleTextItem*> markItems() const override { return m_marks; }
    QChart* chart() const override { return QChartView::chart(); }
    QBarSeries* series() const override { return Series1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What pointing at bar index tells: its month and its exact sum.
    QString barTip(int index) const;
    // The value axis: round ticks from 0 to a little above top; 0 to 1 for an empty chart.
    void setValueAxis(double top);
    // Writes the marks of bars, one over each bar, and places them.
    void setMarks(const QList<MonthBar>& bars);
    // Places each mark centred just above its bar, within its bar's room.
    void placeMarks();

    QList<QGraphicsSimpleTextItem*> m_marks;
    QList<double> m_markValues;
    int m_hovered = -1; // the bar under the pointer

    QBarCategoryAxis* m_months;
    QValueAxis* m_values;
};
