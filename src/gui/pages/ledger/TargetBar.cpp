#include "gui/pages/ledger/TargetBar.h"

TargetBar::TargetBar(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(true);
    setState(BarState{});
}

void TargetBar::setState(const BarState& state)
{
    m_state = state;
    // An empty range would make Qt draw a busy indicator: show an empty bar of one unit instead.
    if (state.maximum > state.minimum) {
        setRange(state.minimum, state.maximum);
        setValue(state.position);
    } else {
        setRange(0, 1);
        setValue(0);
    }
    const int p = percent();
    const char* colour = p >= 90 ? "#2e9e44" : (p >= 70 ? "#e0a800" : "#3d7cc9");
    setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(QLatin1String(colour)));
}

QString TargetBar::text() const
{
    return QStringLiteral("%1%").arg(percent());
}
