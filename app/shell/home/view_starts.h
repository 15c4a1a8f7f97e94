#pragma once
// The first steps of a few screens: the scale label and referral sources of
// the appearance settings, the payroll month, and the editable rows' start
// texts.

#include "core/base/instant.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kOwnReferralOption = "Свой вариант ответа";
const std::vector<std::string>& defaultReferralSourceOptions();
// Trimmed, blanks and repeats dropped (first kept); the defaults when
// nothing is left; the own-answer option appended when missing.
std::vector<std::string> referralSourceOptions(const std::vector<std::string>& texts);
// The settings text split at runs of line breaks, then the same rule.
std::vector<std::string> referralSourceOptionsFromText(const std::string& text);

// Local midnight of the first day of the date's month.
Instant firstDayOfMonth(const Instant& date);

// The scale label to show once "app.scale" is loaded: the stored label when
// it is one of the five, else the label nearest to the current factor when
// that differs from the one shown; none to keep the shown one.
std::optional<std::string> appearanceScaleLabelToShow(const std::optional<std::string>& stored,
                                                      const std::string& shown, double currentFactor);

struct PayrollOpening {
    Instant month;
    std::string monthText;     // DD.MM.YYYY
    bool loadAfterFirstFrame;  // only with a server payroll source
};
PayrollOpening payrollOpening(const Instant& now, bool hasServerSource);

}  // namespace nurv
