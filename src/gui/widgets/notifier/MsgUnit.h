#pragma once
// TFontSet: the notifier's pair of fonts, the caption line's and the message's, each with its colour.
#include <QColor>
#include <QFont>
#include <QObject>

class TFontSet : public QObject
{
    Q_OBJECT
public:
    explicit TFontSet(QObject* parent = nullptr);

    // "宋体", 12 pixels, no style, in the window text colour.
    QFont CaptionFont;
    QColor CaptionColor;
    QFont InfoFont;
    QColor InfoColor;

    // Copies both fonts and their colours from source.
    void Assign(const TFontSet& source);
    // Whether both fonts and colours are those of other.
    bool sameAs(const TFontSet& other) const;
};
