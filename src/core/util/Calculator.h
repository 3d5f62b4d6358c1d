#pragma once
// Starts the desktop's calculator.
#include <QString>
#include <QStringList>

namespace Calculator {

// The calculators looked for, in order of preference.
const QStringList& candidates();
// The first calculator found on PATH, or an empty text.
QString find();
// Starts the first calculator found, detached; nothing happens when there is none.
// Returns whether one was started.
bool start();

} // namespace Calculator
