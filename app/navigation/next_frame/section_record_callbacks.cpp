/*
 * Decides whether a repair or a rental may be deleted and finds the point that a record names.
 * Both deletion paths reduce their records to RecordLifecycle values, judge from these whether the
 * record is plainly open, and hand that answer with the login to decideSectionActionAccess.
 * Statuses and names are normalised before they are compared, so case and spacing do not matter.
 */
#include "navigation/next_frame/section_record_callbacks.h"

#include "core/base/text.h"
#include "rentals/operations/rules/untouched_rental_rule.h"
#include "session/records/login_record.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

namespace nurv {

namespace {

// Compared with normalised statuses, so new words must be lower-case, with `_` for blanks or
// hyphens. A status missing here counts as not plainly open.
constexpr std::array<std::string_view, 15> kRepairOpenStatuses = {
    "active", "accepted", "created", "in_progress",  "in_work", "new",   "open",  "pending",
    "ready",  "received", "repair",  "repair_ready", "work",    "готов", "готово"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The letter is replaced after lower-casing, so one replacement covers its capital as well.
QString foldedLower(const std::string& text) {
    return toQString(trimText(text)).toLower().replace(QChar(0x0451), QChar(0x0435));
}

bool setText(const std::optional<std::string>& value) { return value && !trimText(*value).empty(); }

}  // namespace

std::string normalizedPointNameText(const std::string& name) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return toStdString(foldedLower(name).replace(spaces, QStringLiteral(" ")));
}

std::string normalizedRecordStatus(const std::string& status) {
    // A mixed run gives a single underscore: `In - Progress` becomes `in_progress`.
    static const QRegularExpression runs(QStringLiteral("[\\s-]+"));
    return toStdString(foldedLower(status).replace(runs, QStringLiteral("_")));
}

// Either trace is enough: a count without a date, or a date with a count of zero.
bool RecordLifecycle::reopened() const { return reopenCount >= 1 || setText(reopenedAt); }

bool RecordLifecycle::closingMarkSet() const {
    return std::any_of(closingMarks.begin(), closingMarks.end(), [](const auto& mark) { return setText(mark); });
}

// The values are given by position and must follow the field order of RecordLifecycle.
RecordLifecycle repairLifecycle(const RepairRecord& repair) {
    return {normalizedRecordStatus(repair.status), {repair.closed_at}, repair.reopened_at, repair.reopen_count};
}

RecordLifecycle rentalItemLifecycle(const RentalRecord& item) {
    return {normalizedRecordStatus(item.status), {item.closed_at}, item.reopened_at, item.reopen_count};
}

bool isPlainlyOpenRepair(const RecordLifecycle& repair) {
    return isOneOf(kRepairOpenStatuses, repair.status) && !repair.closingMarkSet() && !repair.reopened();
}

bool isPlainlyOpenRental(const std::vector<RecordLifecycle>& items) {
    std::vector<UntouchedRuleItem> rule;
    rule.reserve(items.size());
    for (const RecordLifecycle& item : items) rule.push_back({item.status, item.closingMarkSet(), item.reopened()});
    return isUntouchedOpenRentalItems(rule);
}

AccessDecision repairDeleteAccess(const LoginRecord* login, const RepairRecord& repair) {
    return decideSectionActionAccess(login, isPlainlyOpenRepair(repairLifecycle(repair)), "repair");
}

// A rental is judged over all its item rows together, so one reopened item is enough to make the
// whole rental not plainly open.
AccessDecision decideRentalDeletionAccess(const LoginRecord* login, const std::vector<RentalRecord>& items) {
    std::vector<RecordLifecycle> lifecycles;
    for (const RentalRecord& item : items) lifecycles.push_back(rentalItemLifecycle(item));
    return decideSectionActionAccess(login, isPlainlyOpenRental(lifecycles), "rental");
}

std::optional<RentalPoint> observedRecordPoint(const std::vector<RentalPoint>& scope,
                                               const std::optional<std::int64_t>& pointId,
                                               const std::string& pointName) {
    // A scope above the limit is refused before any name is normalised.
    if (scope.size() > kObservedPointLookupLimit) return std::nullopt;
    const std::string name = normalizedPointNameText(pointName);
    // With neither an id nor a name, each point would match.
    if (!pointId && name.empty()) return std::nullopt;
    std::optional<RentalPoint> found;
    int matches = 0;
    for (const RentalPoint& point : scope) {
        if (pointId && point.id != *pointId) continue;
        // An empty name sets no condition; the id alone then decides.
        if (!name.empty() && normalizedPointNameText(point.name) != name) continue;
        found = point;
        ++matches;
    }
    // `found` holds the last match, so it is returned only when it was the single one. Two points
    // with the same normalised name and no id give none.
    return matches == 1 ? found : std::nullopt;
}

}  // namespace nurv
