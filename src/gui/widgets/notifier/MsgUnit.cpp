// The notifier's font pair.
#include "gui/widgets/notifier/MsgUnit.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
QFont songti()
{
    // Qt tries these families in order, so the later names stand in wherever the first is not
    // installed; the size is set in pixels, so it does not follow the screen's point scaling.
    QFont f(QStringLiteral("宋体"));
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPixelSize(12);
    return f;
}
} // namespace

// Both colours are read from the application palette once, here, so a palette changed later does
// not reach a set that already exists.
TFontSet::TFontSet(QObject* parent)
    : QObject(parent)
    , CaptionFont(songti())
    , CaptionColor(QGuiApplication::palette().color(QPalette::WindowText))
    , InfoFont(songti())
    , InfoColor(CaptionColor)
{}

// Only the four values are copied; the QObject parent and name stay as they are, and sameAs
// compares exactly these four.
void TFontSet::Assign(const TFontSet& source)
{
    CaptionFont = source.CaptionFont;
    CaptionColor = source.CaptionColor;
    InfoFont = source.InfoFont;
    InfoColor = source.InfoColor;
}

bool TFontSet::sameAs(const TFontSet& other) const
{
    return CaptionFont == other.CaptionFont && CaptionColor == other.CaptionColor && InfoFont == other.InfoFont &&
           InfoColor == other.InfoColor;
}
