#pragma once
// The completion bar of the month's target: whole units received against whole units of the
// target, shown as a percentage that changes colour at 70 and 90 percent.
#include "core/ledger/Targets.h"

#include <QProgressBar>

class TargetBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit TargetBar(QWidget* parent = nullptr);

    // Shows a bar state; an empty range shows 0 percent.
    void setState(const BarState& state);
    const BarState& state() const { return m_state; }
    // The percentage shown.
    int percent() const { return m_state.percent(); }

    QString text() const override;

private:
    BarState m_state;
};
