#pragma once
// Modules: parts of the program in libraries of their own in the plugins folder beside the
// executable, loaded the first time they are needed, so that a start that does not use them never
// maps them or what they bring (the browser engine, the .xlsx writer with its compression and
// cryptography libraries, the chart and help libraries).
#include <QString>

namespace Module {

// The entry symbol of module name (a file in the plugins folder, without its suffix), loading the
// module the first time; null when it cannot be loaded, with why in *why (when given).
void* entry(const QString& name, const char* symbol, QString* why = nullptr);

} // namespace Module
