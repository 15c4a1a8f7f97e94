#include "cache/records/projections/inventory_item_projection.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace nurv {

namespace {

constexpr std::string_view kZirconModel = "comiron zircon 2";

// A number, a real cut toward zero; a text that reads as a whole number
// counts too. Anything else reads as absent: one stray value must not fail
// every list that maps the bikes.
std::optional<std::int64_t> optionalWholeNumber(const CachedEntityRecord& row, std::string_view key) {
    const Json& value = payloadValue(row, key);
    if (value.is_null() || value.is_boolean()) return std::nullopt;
    if (value.is_number_integer()) return toIntLenient(value, 0);
    if (value.is_number()) {
        // Held inside the whole number range so the conversion stays defined.
        const double number = std::clamp(std::trunc(value.get<double>()), -9.2e18, 9.2e18);
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_string()) return std::nullopt;
    constexpr std::int64_t unreadable = INT64_MIN;
    const std::int64_t number = toIntLenient(value, unreadable);
    if (number == unreadable) return std::nullopt;
    return number;
}

// The one model whose size belongs to its name in the fleet lists.
std::string completedModelName(std::string name, const std::string& size) {
    const std::string lowerName = toLowerText(name);
    if (lowerName != kZirconModel || size.empty()) return name;
    // Appended in place: " " + text trips GCC 12's -Wstringop-overflow false alarm.
    std::string sizeSuffix(1, ' ');
    sizeSuffix += toLowerText(size);
    if (lowerName.ends_with(sizeSuffix)) return name;
    name += ' ';
    name += size;
    return name;
}

}  // namespace

std::string normaliseInventoryStatus(std::string_view status) {
    std::string key = toLowerText(trimText(status));
    if (key == "available") return "free";
    if (key == "maintenance") return "repair";
    return key;
}

InventoryItemRecord projectInventoryItemRecord(const CachedEntityRecord& row, const RentalPointsByExternalId& points) {
    InventoryItemRecord item;
    item.id = entityNumber(row.entity_id);
    item.local_ref = row.entity_id;
    item.revision = row.revision;

    if (const RentalPoint* point = findReferencedPoint(points, payloadValue(row, "point_id"))) {
        item.point_id = point->id;
        item.point_name = point->name;
    }

    item.size = trimmedPayloadText(row, "size");
    item.name = completedModelName(trimmedPayloadText(row, "name"), item.size);
    item.category = payloadText(row, "category");
    item.category_name = inventoryCategoryDisplayName(item.category, payloadText(row, "price_group"));
    item.status = normaliseInventoryStatus(payloadText(row, "status"));
    item.price = lenientMoneyOf(payloadValue(row, "price"));
    item.has_child_seat = readPayloadFlag(payloadValue(row, "has_child_seat"));

    item.reserved_until = payloadOptionalText(row, "reserved_until");
    item.created_at = payloadOptionalText(row, "created_at");
    item.photo_url = payloadOptionalText(row, "photo_url");
    item.partner_id = payloadOptionalText(row, "partner_id");
    item.inventory_number = readPositiveWholeNumber(payloadValue(row, "inventory_number"));
    item.qr_code = payloadText(row, "qr_code");
    item.description = payloadText(row, "description");
    item.partner_name = payloadText(row, "partner_name");
    item.photos = collectInventoryPhotoUrls(row.payload);

    item.partner_share_bps = optionalWholeNumber(row, "partner_share_bps");
    item.partner_terms_version = optionalWholeNumber(row, "partner_terms_version");
    item.minimum_duration_hours = optionalWholeNumber(row, "minimum_duration_hours").value_or(0);
    item.local_state.clear();
    return item;
}

}  // namespace nurv
