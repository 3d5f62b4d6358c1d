#pragma once
// The user's regional date settings, as far as the start-up date check needs them.
#include <QString>

class RegionalSettings
{
public:
    virtual ~RegionalSettings() = default;
    // The system's short date format, as the system writes it.
    virtual QString shortDateFormat() const = 0;
    // Sets the user's short date and time formats; false when that is not possible here.
    virtual bool setFormats(const QString& shortDate, const QString& time) = 0;
    // Tells running programs that the settings changed.
    virtual void broadcastChange() = 0;
};

// Linux: reads the system locale's short date format and changes nothing, since the
// program's own "yyyy-mm-dd" settings are what stored and queried dates depend on.
class SystemRegionalSettings : public RegionalSettings
{
public:
    QString shortDateFormat() const override;
    bool setFormats(const QString& shortDate, const QString& time) override;
    void broadcastChange() override;
};

namespace RegionalDates {

// How many characters of the system format the check can read; a longer format counts as different.
inline constexpr int kBufferChars = 12;

// True when the system's short date format must be replaced by year-month-day.
bool needsChange(const QString& systemFormat);

// The start-up check: replaces a short date format that is not year-month-day by
// "yyyy-MM-dd" with time "H:mm:ss" and broadcasts the change. Returns whether the settings were
// changed (a desktop without per-user regional settings changes nothing).
bool apply(RegionalSettings& settings);

} // namespace RegionalDates
