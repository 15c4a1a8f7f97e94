#pragma once
// A bike or other rentable item as the rental board, fleet lists, the rental
// form and the reports see it.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct InventoryItemRecord {
    std::int64_t id = 0;
    std::string name;
    std::string category;
    std::string category_name;
    std::optional<std::int64_t> point_id;
    std::string point_name;
    std::string status;
    Money price;
    std::string size;
    bool has_child_seat = false;
    std::string local_state;
    std::optional<std::string> reserved_until;
    std::optional<std::string> created_at;
    std::optional<std::string> local_ref;
    std::optional<std::int64_t> inventory_number;
    std::string qr_code;
    std::int64_t revision = 0;
    std::optional<std::string> photo_id;
    std::optional<std::string> photo_url;
    std::vector<std::string> photos;
    std::string description;
    std::optional<std::string> partner_id;
    std::string partner_name;
    std::optional<std::int64_t> partner_share_bps;
    std::optional<std::int64_t> partner_terms_version;
    std::int64_t minimum_duration_hours = 0;
    // The pricing snapshot of the rental item the record was taken from (a
    // JSON object); its category_id and category_name override the
    // category fields when it is attached.
    std::optional<Json> pricing_snapshot;
    // Set by the rental forms on a copy: the 1-based position of an extra
    // among the extras of one main item.
    std::optional<std::int64_t> equipment_ordinal;
    std::optional<std::string> selection_key;
    std::int64_t selection_index = 0;
};

// One inventory_cache row; a column of the wrong kind raises
// RowValueTypeError.
InventoryItemRecord inventoryItemRecordFromRow(const Json& row);

}  // namespace nurv
