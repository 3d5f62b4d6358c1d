#pragma once
// The program's own look, carried in its resources as a style sheet.
#include <QString>

namespace StyleSheet {

// Where the program's style sheet lives in the resources.
inline constexpr const char* kResource = ":/style/quillet.qss";

// Applies the style sheet at path to the whole application. When it cannot be read, a warning
// is shown, the default look stays, and false is returned.
bool apply(const QString& path = QString::fromLatin1(kResource));

} // namespace StyleSheet
