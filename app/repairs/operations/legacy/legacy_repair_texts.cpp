#include "repairs/operations/legacy/legacy_repair_cache_row.h"

#include "core/base/text.h"

namespace nurv {

namespace {

Json optionalInt(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(); }
Json optionalText(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }

}  // namespace

Json repairCacheRowFromRecord(const RepairRecord& r, const std::string& cachedAt) {
    Json row = Json::object();
    row["id"] = r.id;
    row["client_id"] = optionalInt(r.client_id);
    row["client_name"] = r.client_name;
    row["client_phone"] = r.client_phone;
    row["point_id"] = optionalInt(r.point_id);
    row["point_name"] = r.point_name;
    row["employee_id"] = optionalInt(r.employee_id);
    row["service_ids"] = r.service_ids;
    row["service_names"] = r.service_names;
    row["bike_name"] = r.bike_name;
    row["description"] = r.description;
    row["price"] = r.price;
    row["labor_amount"] = r.labor_amount;
    row["parts_amount"] = r.parts_amount;
    row["amount_split_explicit"] = r.amount_split_explicit ? 1 : 0;
    row["payment_type"] = r.payment_type;
    row["payment_status"] = r.payment_status;
    row["status"] = r.status;
    row["created_at"] = optionalText(r.created_at);
    row["closed_at"] = optionalText(r.closed_at);
    row["updated_at"] = optionalText(r.updated_at);
    row["admin_name"] = r.admin_name;
    row["services_ids"] = r.services_ids;
    row["parts_ids"] = r.parts_ids;
    row["local_repair_id"] = optionalText(r.local_repair_id);
    row["local_state"] = r.local_state;
    row["cached_at"] = cachedAt;
    return row;
}

std::string expandIdsByQuantity(const std::vector<PartStockRecord>& records,
                                const std::map<std::int64_t, std::int64_t>& counts) {
    std::vector<std::string> ids;
    for (const PartStockRecord& record : records) {
        if (record.id <= 0) continue;
        const auto found = counts.find(record.id);
        const std::int64_t count = found == counts.end() ? 0 : found->second;
        for (std::int64_t i = 0; i < count; ++i) ids.push_back(std::to_string(record.id));
    }
    return joinTexts(ids, ",");
}

std::string employeeNameOrEmpty(const std::optional<EmployeeRecord>& employee) {
    return employee ? trimText(employee->name) : std::string();
}

}  // namespace nurv
