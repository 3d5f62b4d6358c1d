/*
 * A line edit for amounts that keeps three things in step: the double m_value, the exact
 * ten-thousandths m_amount and the m_valid flag. Typed text reaches takeTyped, which reads it with
 * parse and again with Money::fromText. setValue and setAmount write all three and the text. Focus
 * decides the display: plain digits while editing, the grouped format with parentheses for
 * negatives otherwise.
 */
#include "gui/widgets/NumericEdit.h"

#include "core/util/Money.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <cmath>

namespace {
const QRegularExpression& amountPattern()
{
    // Optional sign, digits with optional thousands commas, optional fraction; or the same in parentheses.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\()?\s*([-+])?\s*((?:\d{1,3}(?:,\d{3})+|\d*)(?:\.\d*)?)\s*(\))?\s*$)"));
    return re;
}
} // namespace

NumericEdit::NumericEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This only limits which characters may be typed, so partial texts such as "(" or "-." pass;
    // parse decides whether the text is a number.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([-+(]?[0-9,]*\.?[0-9]*\)?)")), this));
    connect(this, &QLineEdit::textEdited, this, &NumericEdit::takeTyped);
    setValue(0);
}

QString NumericEdit::format(double v, bool groupPositive)
{
    QLocale c(QLocale::C);
    // The C locale leaves out thousands separators by default; clearing that option groups body.
    // For example, -1234.5 gives (1,234.50) either way, and 1234.5 with groupPositive false gives
    // 1234.50.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString body = c.toString(std::fabs(v), 'f', 2);
    // A value that rounds to zero shows as 0.00, not (0.00).
    if (v < 0 && body != QLatin1String("0.00"))
        return QLatin1Char('(') + body + QLatin1Char(')');
    if (!groupPositive)
        return QLocale::c().toString(std::fabs(v), 'f', 2);
    return body;
}

void NumericEdit::setPositiveGrouping(bool on)
{
    m_groupPositive = on;
    if (!hasFocus() && m_valid)
        setText(format(m_value, m_groupPositive));
}

double NumericEdit::parse(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    if (text.trimmed().isEmpty()) {
        if (ok)
            *ok = true;
        return 0;
    }
    const QRegularExpressionMatch m = amountPattern().match(text);
    if (!m.hasMatch())
        return 0;
    const bool open = !m.captured(1).isEmpty();
    const bool close = !m.captured(4).isEmpty();
    QString digits = m.captured(3);
    // Unbalanced parentheses or no digits fail: "(12" and "." both give ok false.
    if (open != close || digits.isEmpty() || digits == QLatin1String("."))
        return 0;
    digits.remove(QLatin1Char(','));
    bool good = false;
    double v = digits.toDouble(&good);
    if (!good)
        return 0;
    if (m.captured(2) == QLatin1String("-"))
        v = -v;
    // A sign inside parentheses cancels them: "(-5)" reads as 5, "(5)" as -5.
    if (open)
        v = -v;
    if (ok)
        *ok = true;
    return v;
}

void NumericEdit::takeTyped(const QString& text)
{
    bool ok = false;
    const double v = parse(text, &ok);
    m_valid = ok;
    m_value = ok ? v : 0;
    m_amount = std::nullopt;
    if (!ok)
        return;
    // The exact amount from the same text: its digits, its sign, a displayed negative's parentheses.
    const QRegularExpressionMatch m = amountPattern().match(text);
    if (!m.hasMatch()) {
        m_amount = 0; // empty
        return;
    }
    QString digits = m.captured(3);
    digits.remove(QLatin1Char(','));
    const std::optional<qint64> scaled = Money::fromText(digits);
    // The sign is the minus XORed with the parentheses, as in parse. When Money::fromText gives
    // nothing, amount() is empty while isValid() stays true.
    if (scaled)
        m_amount = (m.captured(2) == QLatin1String("-")) != !m.captured(1).isEmpty() ? -*scaled : *scaled;
}

std::optional<qint64> NumericEdit::amount() const
{
    return m_valid ? m_amount : std::nullopt;
}

void NumericEdit::setAmount(qint64 scaled)
{
    m_amount = scaled;
    m_value = Money::toDouble(scaled);
    m_valid = true;
    setText(hasFocus() ? Money::toText(scaled) : format(m_value, m_groupPositive));
}

double NumericEdit::value() const
{
    return m_value;
}

bool NumericEdit::isValid() const
{
    return m_valid;
}

void NumericEdit::setValue(double v)
{
    m_value = v;
    m_amount = Money::fromDouble(v);
    m_valid = true;
    // While focused, the text is unformatted so editing starts from plain digits; a double that
    // Money::fromDouble cannot hold shows with 15 significant digits.
    setText(hasFocus() ? (m_amount ? Money::toText(*m_amount) : QString::number(v, 'g', 15))
                       : format(v, m_groupPositive));
}

void NumericEdit::focusInEvent(QFocusEvent* e)
{
    if (m_valid)
        setText(m_amount ? Money::toText(*m_amount) : QString::number(m_value, 'g', 15));
    QLineEdit::focusInEvent(e);
}

void NumericEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Invalid text is left as typed, so the user can still correct it.
    if (m_valid)
        setText(format(m_value, m_groupPositive));
}
