#pragma once
// The program's own look, carried in its resources as a style sheet.
#include <QString>

namespace StyleSheet {

// Where the program's style sheet lives in the resources.
inline constexpr const char* kResource = ":/style/quillet.qss";

// Applies the style sheet at path to the whole application. When it cannot be read, a warning
// is shown, the default look stays, and false is returned.
bool apply(const QString& path = QString::fromLatin1(kResource));

// Gives the application the desktop's own style, which the style sheet then dresses, with one
// change: the arrows of a toolbar too narrow for its buttons are read as the PNGs they are. Qt's
// own way reads them through the image-format plug-ins, loading every one of them while the main
// window is being made.
void useDesktopStyle();

} // namespace StyleSheet
