/*
 * Settles an order's state from a status word and a closing time that may disagree, in a fixed
 * order of precedence; the record overload only passes its two fields on.
 */
#include "cache/records/repair_order_open.h"

#include "core/base/text.h"
#include "core/words/status_word_sets.h"

namespace nurv {

bool isRepairOrderOpen(std::string_view status, const std::optional<std::string>& closedAt) {
    const std::string s = normalizedKey(status);
    const bool openWord = isStatusWordIn(openRepairStatuses, s);
    if (openWord && s != "pending") return true;
    if (closedAt && !isBlank(*closedAt)) return false;
    // "pending" is the only open word that can get this far.
    if (openWord) return true;
    return !isStatusWordIn(closedRepairStatuses, s);
}

bool isRepairOrderOpen(const RepairRecord& repair) { return isRepairOrderOpen(repair.status, repair.closed_at); }

bool isClosingRepairStatus(std::string_view status) {
    return isStatusWordIn(closedRepairStatuses, normalizedKey(status));
}

}  // namespace nurv
