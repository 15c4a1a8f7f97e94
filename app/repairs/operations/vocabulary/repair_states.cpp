/*
 * Classifies repairs by trimmed status words and by their marks. Open and finished are not
 * opposites: "paid" and "cancelled" are neither, so one test cannot stand in for the negation of
 * the other.
 */
#include "repairs/operations/vocabulary/repair_states.h"

#include "core/base/text.h"
#include "rentals/operations/rules/rule_words.h"

namespace nurv {

bool isWarrantyRepair(const RepairRecord& repair) {
    return !trimText(repair.warranty_source_repair_id.value_or(std::string())).empty();
}

bool isReopenedRepair(const RepairRecord& repair) {
    // The count alone is enough; with a count of 0 a filled reopened_at still marks the repair as
    // reopened.
    if (repair.reopen_count >= 1) return true;
    return !trimText(repair.reopened_at.value_or(std::string())).empty();
}

bool isCancelledRepair(const RepairRecord& repair) {
    return isWordOf(lowerTrim(repair.status), {"cancelled", "canceled"});
}

bool isFinishedRepairStatus(std::string_view status) {
    return isWordOf(lowerTrim(status),
                    {"issued", "closed", "completed", "done", "выдан", "закрыт", "закрыта", "завершен", "завершена"});
}

bool isOpenRepairStatus(std::string_view status) {
    const std::string t = lowerTrim(status);
    // A repair without a status counts as open, not as unknown.
    if (t.empty()) return true;
    return !isWordOf(t, {"closed", "completed", "cancelled", "canceled", "issued", "done", "paid", "выдан", "закрыт",
                         "закрыта", "завершен", "завершена"});
}

}  // namespace nurv
