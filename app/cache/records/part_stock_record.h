#pragma once
// A spare part with its stock at one point.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct PartStockRecord {
    std::int64_t id = 0;
    std::string name;
    std::string sku;
    std::string category;
    std::optional<std::int64_t> point_id;
    std::string point_name;
    std::int64_t quantity = 0;
    double purchase_price = 0;
    double selling_price = 0;
    std::string description;
    std::optional<std::string> created_at;
    std::optional<std::string> local_ref;
    std::string local_state;
    std::int64_t stock_revision = 0;

    bool operator==(const PartStockRecord&) const = default;
};

// Reads one parts_cache row. The id must be an integer and text columns must
// hold text (RowValueTypeError otherwise); numbers are read leniently.
PartStockRecord partStockRecordFromRow(const Json& row);

}  // namespace nurv
