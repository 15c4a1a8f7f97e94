/*
 * Reads a rental through its list of records: the first record stands for it, an unfinished one
 * supplies its status, and a keyed pass drops repeated items when no record carries a group id.
 * The functions that return a reference point into the caller's group, so that group must outlive
 * the result and its vector must not change meanwhile.
 */
#include "rentals/operations/rules/rental_group.h"

#include "cache/records/record_predicates.h"
#include "core/base/text.h"
#include "rentals/operations/rules/rule_words.h"

#include <set>
#include <string>

namespace nurv {

const RentalRecord& primaryRentalRecord(const RentalGroup& group) { return group.records.front(); }

const RentalRecord& rentalGroupStatusRecord(const RentalGroup& group) {
    for (const RentalRecord& record : group.records)
        if (!isRentalFinished(record)) return record;
    return primaryRentalRecord(group);
}

std::vector<RentalRecord> distinctGroupItems(const RentalGroup& group) {
    for (const RentalRecord& record : group.records) {
        if (record.group_id && !trimText(*record.group_id).empty()) return group.records;
    }
    std::vector<RentalRecord> distinct;
    std::set<std::string> seen;
    for (const RentalRecord& record : group.records) {
        std::string key;
        const std::string name = lowerTrim(record.inventory_name);
        const std::string category = lowerTrim(record.inventory_category);
        // An id of 0 or below counts as no id, so such records fall back to name and category:
        // "Bike" and " bike " with the same category then share one key.
        if (record.inventory_id && *record.inventory_id > 0) {
            key = "id:" + std::to_string(*record.inventory_id);
        } else if (!name.empty() || !category.empty()) {
            key = "name:" + name + "|category:" + category;
        } else {
            // Records with neither id nor words stay apart by row id instead of collapsing into
            // one.
            key = "row:" + std::to_string(record.id);
        }
        if (seen.insert(key).second) distinct.push_back(record);
    }
    return distinct;
}

}  // namespace nurv
