/*
 * Writes the chosen parts and employee as the plain texts a legacy repair stores.
 */
#include "repairs/operations/legacy/legacy_repair_texts.h"

#include "core/base/text.h"

namespace nurv {

std::string expandIdsByQuantity(const std::vector<PartStockRecord>& records,
                                const std::map<std::int64_t, std::int64_t>& counts) {
    std::vector<std::string> ids;
    for (const PartStockRecord& record : records) {
        if (record.id <= 0) continue;
        const auto found = counts.find(record.id);
        // A part missing from the map counts as 0 and adds nothing. The ids follow the order of
        // the records, not of the map.
        const std::int64_t count = found == counts.end() ? 0 : found->second;
        for (std::int64_t i = 0; i < count; ++i) ids.push_back(std::to_string(record.id));
    }
    return joinTexts(ids, ",");
}

std::string employeeNameOrEmpty(const std::optional<EmployeeRecord>& employee) {
    return employee ? trimText(employee->name) : std::string();
}

}  // namespace nurv
