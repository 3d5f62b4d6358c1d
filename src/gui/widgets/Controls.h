#pragma once
// The program's buttons, date edits and pictures, made the same way on every screen.
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSpinBox>
#include <QString>

class QPixmap;
class QSize;
class QDateEdit;
class QToolButton;
class QWidget;

// A spin box that says its range when a number typed into it falls outside it (the keystroke is
// refused, as in any spin box, but never silently).
class RangeSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
};

namespace Controls {

// A text button named name; at least minWidth pixels wide (and fixed to it when fixedWidth).
QToolButton* button(QWidget* parent, const char* name, const QString& caption, int minWidth = 90,
                    bool fixedWidth = false);
// A date edit showing "yyyy-mm-dd", with a calendar to choose from, set to today.
QDateEdit* dateEdit(QWidget* parent, const char* name);
// The program's font: SimSun at 12 pixels, or what stands in for it in Chinese.
QFont programFont();
// A picture of ours (an SVG resource) drawn at size, or at its own size when size is empty.
QPixmap svgPixmap(const QString& resource, const QSize& size);
// One of the pictures drawn at build time (tools/rendericon), at ratio pixels a point. A ".pix"
// resource holds the pixels as they were painted, copied in with nothing to decode (what a start
// shows); a PNG is read as the PNG it is, without Qt loading every image plug-in to ask which of
// them reads it.
QPixmap renderedPixmap(const QString& resource, qreal ratio = 1);
// A toolbar or window icon from name.pix and, when a screen is sharp, name@2x.png.
QIcon renderedIcon(const QString& name);

} // namespace Controls
