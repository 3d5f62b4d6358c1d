// The twelve-month income chart.
#include "gui/modules/chart/IncomeChart.h"

#include "core/ledger/Ledger.h"
#include "core/util/Money.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLocale>
#include <QHelpEvent>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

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
    m_months->setLabelsAngle(-45);
    m_months->setTruncateLabels(false);
    chart()->addAxis(m_months, Qt::AlignBottom);
    chart()->addAxis(m_values, Qt::AlignLeft);
    Series1->attachAxis(m_months);
    Series1->attachAxis(m_values);
    connect(chart(), &QChart::plotAreaChanged, this, &IncomeChart::placeMarks);
    // Pointing at a bar tells its month's exact sum.
    connect(Series1, &QBarSeries::hovered, this, [this](bool over, int index, QBarSet*) {
        m_hovered = over && index >= 0 && index < m_marks.size() ? index : -1;
        if (m_hovered >= 0)
            QToolTip::showText(QCursor::pos(), barTip(m_hovered), this);
        else
            QToolTip::hideText();
    });
    // The view's own tooltip, asked for once the pointer rests, knows no bar and would take the bar's
    // away: over a bar, it is the bar's.
    viewport()->installEventFilter(this);
}

QString IncomeChart::barTip(int index) const
{
    return m_months->at(index) + QStringLiteral("：") + m_marks[index]->toolTip();
}

bool IncomeChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::ToolTip && m_hovered >= 0 && m_hovered < m_marks.size()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), barTip(m_hovered), this);
        return true;
    }
    return QChartView::eventFilter(watched, event);
}

namespace {
// Shorter forms of a sum, longest first: in 亿 or 万 with two, one and no decimals.
QStringList shortForms(double value)
{
    const double size = std::abs(value);
    const double unit = size >= 1e8 ? 1e8 : (size >= 1e4 ? 1e4 : 1);
    const QString name = unit == 1e8 ? QStringLiteral("亿") : (unit == 1e4 ? QStringLiteral("万") : QString());
    QStringList forms;
    for (int decimals : {2, 1, 0}) {
        QString text = QLocale::c().toString(value / unit, 'f', decimals);
        if (decimals > 0)
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        if (!forms.contains(text + name))
            forms << text + name;
    }
    return forms;
}
} // namespace

void IncomeChart::setBars(const QList<MonthBar>& bars)
{
    Series1->clear();
    auto* set = new QBarSet(QStringLiteral("你好吗"));
    set->setLabelColor(Qt::black);
    // The bars' values are marked by marks of our own (setMarks): the series' labels would show
    // 1e+08 for large sums and nothing at all for an empty month.
    Series1->setLabelsVisible(false);
    chart()->legend()->setVisible(true);
    chart()->setTitle(QStringLiteral("近期收益统计图"));
    QStringList labels;
    double top = 0;
    for (const MonthBar& bar : bars) {
        set->append(bar.value);
        labels << bar.label;
        top = std::max(top, bar.value);
    }
    Series1->append(set);
    m_months->clear();
    m_months->append(labels);
    setValueAxis(top);
    setMarks(bars);
}

QStringList IncomeChart::marks() const
{
    // Each mark keeps the exact sum as its tooltip, whatever it shows.
    QStringList texts;
    for (const QGraphicsSimpleTextItem* mark : m_marks)
        texts << mark->toolTip();
    return texts;
}

QStringList IncomeChart::shownMarks() const
{
    QStringList texts;
    for (const QGraphicsSimpleTextItem* mark : m_marks)
        texts << mark->text();
    return texts;
}

void IncomeChart::setMarks(const QList<MonthBar>& bars)
{
    qDeleteAll(m_marks);
    m_marks.clear();
    m_markValues.clear();
    for (const MonthBar& bar : bars) {
        const QString full = Money::toText(bar.sum);
        auto* mark = new QGraphicsSimpleTextItem(full, chart());
        mark->setBrush(Qt::black);
        mark->setZValue(10);
        mark->setToolTip(full);
        m_marks << mark;
        m_markValues << bar.value;
    }
    placeMarks();
}

void IncomeChart::placeMarks()
{
    if (m_marks.isEmpty())
        return;
    // Each bar's room: the width of its category, less a small gap on each side.
    const qreal slot =
        chart()->mapToPosition(QPointF(1, 0), Series1).x() - chart()->mapToPosition(QPointF(0, 0), Series1).x();
    const qreal room = std::max<qreal>(slot - 4, 1);
    // The month labels slant while a slanted label has room in its month; where it would not, the
    // chart leaves the first and last months unlabelled: they stand upright then.
    const QFontMetricsF labelMetrics(m_months->labelsFont());
    qreal widest = 0;
    for (const QString& month : m_months->categories())
        widest = std::max(widest, labelMetrics.horizontalAdvance(month));
    const qreal slanted = (widest + labelMetrics.height()) * M_SQRT1_2;
    const int angle = slot >= 1.2 * slanted ? -45 : -90;
    if (m_months->labelsAngle() != angle)
        m_months->setLabelsAngle(angle);
    for (int i = 0; i < m_marks.size(); ++i) {
        QGraphicsSimpleTextItem* mark = m_marks[i];
        const QFontMetricsF metrics(mark->font());
        QStringList forms{mark->toolTip()};
        for (const QString& shorter : shortForms(m_markValues[i]))
            if (!forms.contains(shorter))
                forms << shorter;
        QString text = forms.constLast();
        bool upright = true;
        for (const QString& form : std::as_const(forms))
            if (metrics.horizontalAdvance(form) + 2 <= room) {
                text = form;
                upright = false;
                break;
            }
        mark->setText(text);
        const QPointF top = chart()->mapToPosition(QPointF(i, m_markValues[i]), Series1);
        const QRectF box = mark->boundingRect();
        if (upright) {
            // Turned to read upwards: its height is now its width.
            mark->setRotation(-90);
            mark->setPos(top.x() - box.height() / 2, top.y() - 2);
        } else {
            mark->setRotation(0);
            mark->setPos(top.x() - box.width() / 2, top.y() - box.height() - 2);
        }
    }
}

void IncomeChart::setValueAxis(double top)
{
    if (top <= 0) {
        m_values->setRange(0, 1);
        m_values->setTickCount(2);
        m_values->setLabelFormat(QStringLiteral("%.0f"));
        return;
    }
    // Round ticks: a step of 1, 2 or 5 times a power of ten, about four steps to a little above the
    // highest bar, so its mark fits.
    const double rough = top * 1.15 / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 5 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    const int steps = int(std::ceil(top * 1.15 / step - 1e-9));
    m_values->setRange(0, steps * step);
    m_values->setTickCount(steps + 1);
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    m_values->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

extern "C" Q_DECL_EXPORT ChartPane* quillet_create_chart(QWidget* parent)
{
    return new IncomeChart(parent);
}
