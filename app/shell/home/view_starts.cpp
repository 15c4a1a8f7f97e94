#include "shell/home/view_starts.h"

#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"

#include <algorithm>
#include <set>

namespace nurv {

const std::vector<std::string>& defaultReferralSourceOptions() {
    static const std::vector<std::string> options = {"2ГИС",    "Яндекс",         "Интернет",        "ВК",
                                                     "Сарафан", "Проходили мимо", kOwnReferralOption};
    return options;
}

std::vector<std::string> referralSourceOptions(const std::vector<std::string>& texts) {
    std::vector<std::string> options;
    std::set<std::string> seen;
    for (const std::string& text : texts) {
        std::string t = trimText(text);
        if (!t.empty() && seen.insert(t).second) options.push_back(std::move(t));
    }
    if (options.empty()) options = defaultReferralSourceOptions();
    if (std::find(options.begin(), options.end(), kOwnReferralOption) == options.end()) {
        options.emplace_back(kOwnReferralOption);
    }
    return options;
}

std::vector<std::string> referralSourceOptionsFromText(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(current);
    return referralSourceOptions(lines);
}

Instant firstDayOfMonth(const Instant& date) {
    CalendarFields f = date.toLocal().fields();
    f.day = 1;
    f.hour = f.minute = f.second = f.microsecond = 0;
    return Instant::fromLocalFields(f).value_or(date.toLocal());
}

std::optional<std::string> appearanceScaleLabelToShow(const std::optional<std::string>& stored,
                                                      const std::string& shown, double currentFactor) {
    const auto isLabel = [](const std::string& text) {
        return std::find(kUiScaleLabels.begin(), kUiScaleLabels.end(), text) != kUiScaleLabels.end();
    };
    if (stored && isLabel(*stored)) return *stored;
    const std::string nearest = nearestUiScaleLabel(currentFactor);
    if (isLabel(nearest) && nearest != shown) return nearest;
    return std::nullopt;
}

PayrollOpening payrollOpening(const Instant& now, bool hasServerSource) {
    const Instant month = firstDayOfMonth(now);
    return {month, formatDateDayMonthYear(month), hasServerSource};
}

}  // namespace nurv
