#pragma once
// The income page's chart: one bar for each of the last twelve months.
#include <QChartView>

class QBarCategoryAxis;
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

private:
    QBarCategoryAxis* m_months;
    QValueAxis* m_values;
};
