#pragma once
// The income page's twelve-month chart as the chart module (this folder) gives it. Qt Charts brings
// the OpenGL libraries with it, so the program loads that module only when the income page's chart
// tab first comes up; this header is all the two share.
#include <QList>
#include <QStringList>

struct MonthBar;
class QBarSeries;
class QChart;
class QGraphicsSimpleTextItem;
class QWidget;

class ChartPane
{
public:
    virtual ~ChartPane() = default;
    // The chart's widget, owned by the parent it was made in.
    virtual QWidget* widget() = 0;
    // Shows one bar for each month of bars, with its title, legend and marks.
    virtual void setBars(const QList<MonthBar>& bars) = 0;

    // The marks over the bars, left to right: each month's exact sum, "0" for an empty month. A
    // mark too wide for its bar's room is shown shortened (in 万 or 亿), and turned upright when
    // even that is too wide; the exact sum is then its tooltip, as it is the bar's.
    virtual QStringList marks() const = 0;
    // The marks as drawn.
    virtual QStringList shownMarks() const = 0;
    virtual QList<QGraphicsSimpleTextItem*> markItems() const = 0;
    // The chart and its one series (Series1).
    virtual QChart* chart() const = 0;
    virtual QBarSeries* series() const = 0;
};

// The module's one entry: a new chart inside parent.
extern "C" using CreateChartPane = ChartPane * (*)(QWidget * parent);
#define QUILLET_CHART_ENTRY "quillet_create_chart"
