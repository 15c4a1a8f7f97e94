/*
 * Turns a cached rental, item or repair payload into a snapshot of status, closing marks and
 * reopening marks, and judges from it whether the record is still in its first, open life. The row
 * tests go through recordLifecycleSnapshot, so the status is normalised before it meets a list of
 * words. Rentals are then handed to the shared untouched-rental rule by way of untouchedRuleItem,
 * while repairs are judged here against their own list. No state is kept between calls.
 */
#include "rentals/changes/actions/rental_lifecycle_snapshot.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/rules/untouched_rental_rule.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nurv {
namespace {

// Entries are compared with an already normalised status, so a new one must be lower case, with
// "е" for "ё" and "_" between words, or it can't match.
constexpr std::array<std::string_view, 15> kOpenRepairStatuses = {
    "active", "accepted", "created", "in_progress",  "in_work", "new",   "open",  "pending",
    "ready",  "received", "repair",  "repair_ready", "work",    "готов", "готово"};

template <std::size_t N>
bool isLifecycleWord(const std::array<std::string_view, N>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::optional<std::string> lifecycleText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    // A value that is not a string, null included, reads as absent, so a numeric closed_at would
    // not count as a closing mark.
    if (found == payload.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool marked(const std::optional<std::string>& text) { return text && !trimText(*text).empty(); }

// Either sign is enough: a reopened_at text counts even when reopen_count is missing or 0.
bool reopened(const RecordLifecycleSnapshot& item) { return item.reopenCount >= 1 || marked(item.reopenedAt); }

bool terminalMarked(const RecordLifecycleSnapshot& item) {
    return marked(item.closedAt) || marked(item.completedAt) || marked(item.issuedAt) || marked(item.actualEndTime) ||
           marked(item.cancelledAt);
}

UntouchedRuleItem untouchedRuleItem(const RecordLifecycleSnapshot& item) {
    return {item.status, terminalMarked(item), reopened(item)};
}

}  // namespace

std::string normalizedLifecycleStatus(const std::string& status) {
    // Trimming comes first so that outer blanks don't turn into a leading or trailing "_". For
    // example, " In - Work " becomes "in - work" here, and the loop folds the run " - " into one
    // "_", giving "in_work".
    const std::string folded = foldYo(toLowerText(trimText(status)));
    std::string out;
    bool inRun = false;
    for (const char c : folded) {
        const bool separator = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '-';
        if (separator) {
            if (!inRun) out += '_';
            inRun = true;
            continue;
        }
        inRun = false;
        out += c;
    }
    return out;
}

RecordLifecycleSnapshot recordLifecycleSnapshot(const Json& payload) {
    RecordLifecycleSnapshot snapshot;
    // A payload that is no object gives the default snapshot; its empty status is in no list of
    // open repair words, so such a repair does not pass as open.
    if (!payload.is_object()) return snapshot;
    snapshot.status = normalizedLifecycleStatus(lifecycleText(payload, "status").value_or(std::string()));
    snapshot.closedAt = lifecycleText(payload, "closed_at");
    snapshot.completedAt = lifecycleText(payload, "completed_at");
    snapshot.issuedAt = lifecycleText(payload, "issued_at");
    snapshot.actualEndTime = lifecycleText(payload, "actual_end_time");
    // canceled_at only stands in for a missing or null cancelled_at: an
    // empty cancelled_at is the record's own word that it was not cancelled.
    const auto cancelled = payload.find("cancelled_at");
    if (cancelled != payload.end() && !cancelled->is_null())
        snapshot.cancelledAt = lifecycleText(payload, "cancelled_at");
    else
        snapshot.cancelledAt = lifecycleText(payload, "canceled_at");
    snapshot.reopenedAt = lifecycleText(payload, "reopened_at");
    const auto count = payload.find("reopen_count");
    if (count != payload.end()) snapshot.reopenCount = toIntLenient(*count, 0);
    return snapshot;
}

bool isUntouchedOpenRentalRow(const Json& rentalPayload) {
    return isUntouchedOpenItem(untouchedRuleItem(recordLifecycleSnapshot(rentalPayload)));
}

bool isOpenFirstLifeRepair(const RecordLifecycleSnapshot& repair) {
    return isLifecycleWord(kOpenRepairStatuses, repair.status) && !terminalMarked(repair) && !reopened(repair);
}

bool isOpenFirstLifeRepairRow(const Json& repairPayload) {
    return isOpenFirstLifeRepair(recordLifecycleSnapshot(repairPayload));
}

bool isUntouchedOpenRental(const std::vector<RecordLifecycleSnapshot>& items) {
    std::vector<UntouchedRuleItem> rule;
    rule.reserve(items.size());
    for (const RecordLifecycleSnapshot& item : items) rule.push_back(untouchedRuleItem(item));
    return isUntouchedOpenRentalItems(rule);
}

}  // namespace nurv
