#pragma once
// One entry of the service catalogue.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct ServiceRecord {
    std::int64_t id = 0;
    std::string name;
    Money price;
    std::string description;
    std::string category;
    std::int64_t labor_minutes = 0;
    std::optional<std::string> created_at;
    std::optional<std::string> local_ref;
    std::string local_state;

    bool operator==(const ServiceRecord&) const = default;
};

// Reads one services_cache row. The id must be an integer and text columns
// must hold text (RowValueTypeError otherwise); numbers are read leniently.
ServiceRecord serviceRecordFromRow(const Json& row);

}  // namespace nurv
