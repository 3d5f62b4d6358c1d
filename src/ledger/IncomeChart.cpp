// The twelve-month income chart.
#include "ledger/IncomeChart.h"

#include "ledger/Ledger.h"
#include "store/mydm.h"
#include "util/Clock.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QValueAxis>

// The series and both axes are built once here and only refilled by mysetpic; the series is
// attached to each axis after the chart has taken that axis in.
IncomeChart::IncomeChart(QWidget* parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("Chart1"));
    setRenderHint(QPainter::Antialiasing);
    Series1 = new QBarSeries(chart());
    Series1->setObjectName(QStringLiteral("Series1"));
    chart()->addSeries(Series1);
    m_months = new QBarCategoryAxis(chart());
    m_values = new QValueAxis(chart());
    m_values->setLabelFormat(QStringLiteral("%.0f"));
    QFont axisFont = m_months->labelsFont();
    axisFont.setPixelSize(10);
    m_months->setLabelsFont(axisFont);
    // Twelve month labels at 10 pixels, slanted and never cut short, so each stays whole under its
    // bar.
    m_months->setLabelsAngle(-45);
    m_months->setTruncateLabels(false);
    chart()->addAxis(m_months, Qt::AlignBottom);
    chart()->addAxis(m_values, Qt::AlignLeft);
    Series1->attachAxis(m_months);
    Series1->attachAxis(m_values);
}

void IncomeChart::mysetpic()
{
    // clear deletes the previous bar set, so repeated calls replace the bars instead of stacking a
    // new set beside the old.
    Series1->clear();
    auto* set = new QBarSet(QStringLiteral("你好吗"));
    set->setLabelColor(Qt::black);
    Series1->setLabelsVisible(true);
    Series1->setLabelsFormat(QStringLiteral("@value"));
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart()->legend()->setVisible(true);
    chart()->setTitle(QStringLiteral("近期收益统计图"));
    QStringList labels;
    double top = 0;
    for (const MonthBar& bar : Ledger::lastTwelveMonths(*dm, Clock::today())) {
        set->append(bar.value);
        labels << bar.label;
        top = std::max(top, bar.value);
    }
    Series1->append(set);
    // Categories are rebuilt in the same order the values were appended, one label per bar.
    m_months->clear();
    m_months->append(labels);
    // Headroom for the labels drawn above the bars: a top of 2000 gives an axis to 2300; with no
    // positive month the range falls back to 0–1.
    m_values->setRange(0, top > 0 ? top * 1.15 : 1);
}
