#pragma once
// The amount edit: holds a double, shows it as ",0.00;(,0.00)" when it is not being edited,
// and takes typed decimals as they are.
#include <QLineEdit>
#include <optional>

class NumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumericEdit(QWidget* parent = nullptr);

    // The amount typed or set; a text that is not a number counts as 0.
    double value() const;
    void setValue(double v);
    // The amount typed or set in ten-thousandths, exactly as typed (never through a double); empty
    // when the text is not a number or lies beyond the largest amount the program takes.
    std::optional<qint64> amount() const;
    void setAmount(qint64 scaled);
    // Whether the text is a number (or empty, which counts as 0).
    bool isValid() const;

    // Whether a positive amount shows thousands separators (",0.00") or not ("0.00"); a negative
    // one always does, in parentheses. On by default.
    void setPositiveGrouping(bool on);

    // ",0.00;(,0.00)": thousands grouped, two decimals, a negative amount in parentheses.
    static QString format(double v, bool groupPositive = true);
    // Reads a typed or displayed amount: digits with an optional sign, point and thousands
    // commas, or a displayed negative in parentheses. ok is false for anything else.
    static double parse(const QString& text, bool* ok);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void takeTyped(const QString& text);

    double m_value = 0; // kept whole while the display shows two decimals
    std::optional<qint64> m_amount = 0;
    bool m_valid = true;
    bool m_groupPositive = true;
};
