/*
 * Converts the inventory snapshot between JSON and its structs, strictly on the way in and without
 * checks on the way out. The snapshot parser settles the set of fields and the fixed markers
 * first, then the point id, because the item parser needs it to test the items' point, and then
 * the count, the time and the remaining ids. A broken rule throws FormatError through one helper,
 * so the order of the checks decides which text a document with several faults gets. The writers
 * produce the same keys and markers the parsers demand, so both sides must change together.
 */
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "rentals/operations/authority/snapshot_utc_time.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

// Being noreturn lets callers use a value right after its check, as the snapshot parser does when
// it dereferences the observed time.
[[noreturn]] void failInventory(const char* text) { throw FormatError(text); }

constexpr std::array<std::string_view, 12> kInventorySnapshotKeys = {
    "format",
    "snapshot_id",
    "organization_id",
    "point_id",
    "user_id",
    "device_id",
    "user_authorization_epoch",
    "items",
    "total_count",
    "complete",
    "observed_at",
    "selection_requires_revalidation",
};
constexpr std::array<std::string_view, 9> kInventoryItemKeys = {
    "id", "point_id", "revision", "name", "category", "status", "inventory_number", "size", "has_child_seat",
};

// Equal size plus the presence of the N distinct keys leaves no room for an extra one, since
// object keys are unique. An item with nine members, one of them unknown, passes the size test but
// fails on the key it displaced.
template <std::size_t N>
bool hasExactlyInventoryKeys(const Json& value, const std::array<std::string_view, N>& keys) {
    if (!value.is_object() || value.size() != N) return false;
    for (std::string_view key : keys) {
        if (!value.contains(std::string(key))) return false;
    }
    return true;
}

// Only the lowercase form passes, so plain string comparison is enough later for point equality
// and id order.
std::string inventoryUuid(const Json& value) {
    if (!value.is_string() || !isLowercaseUuidText(value.get_ref<const std::string&>())) {
        failInventory("Invalid inventory identity");
    }
    return value.get<std::string>();
}

std::int64_t inventoryInteger(const Json& value, std::int64_t least) {
    // A number written with a fraction, such as 3.0, is refused even though it is whole.
    if (!value.is_number_integer()) failInventory("Invalid inventory integer");
    // This must come before the signed conversion: 9223372036854775808 would turn into INT64_MIN
    // there and pass wherever the lower bound is INT64_MIN.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        failInventory("Invalid inventory integer");
    }
    const std::int64_t number = value.get<std::int64_t>();
    if (number < least) failInventory("Invalid inventory integer");
    return number;
}

// The limit counts code points, not bytes, so 180 two-byte letters fit a limit of 180. Empty text
// passes.
std::string inventoryText(const Json& value, std::size_t limit) {
    if (!value.is_string() || codePointCount(value.get_ref<const std::string&>()) > limit) {
        failInventory("Invalid inventory text");
    }
    return value.get<std::string>();
}

}  // namespace

RentalInventoryItem readRentalInventoryItem(const Json& value) {
    // Checked first because the reads below index a const object, which requires the key to be
    // present.
    if (!hasExactlyInventoryKeys(value, kInventoryItemKeys)) failInventory("Inventory response fields do not match");
    RentalInventoryItem item;
    item.id = inventoryUuid(value["id"]);
    item.point_id = inventoryUuid(value["point_id"]);
    item.revision = inventoryInteger(value["revision"], 0);
    item.name = inventoryText(value["name"], 180);
    item.category = inventoryText(value["category"], 40);
    item.status = inventoryText(value["status"], 40);
    // Null is how an absent number is written; the key itself must still be there. INT64_MIN as
    // the bound means negative numbers are accepted.
    if (!value["inventory_number"].is_null())
        item.inventory_number = inventoryInteger(value["inventory_number"], INT64_MIN);
    if (!value["size"].is_null()) item.size = inventoryText(value["size"], 80);
    if (!value["has_child_seat"].is_boolean()) failInventory("Invalid inventory boolean");
    item.has_child_seat = value["has_child_seat"].get<bool>();
    return item;
}

std::vector<RentalInventoryItem> parseRentalInventoryItems(const Json& value, const std::string& pointId) {
    // Bounded before any item is read.
    if (!value.is_array() || value.size() > kRentalInventoryMaxItems) failInventory("Invalid inventory item count");
    std::vector<RentalInventoryItem> items;
    items.reserve(value.size());
    for (const Json& entry : value) {
        RentalInventoryItem item = readRentalInventoryItem(entry);
        // Requiring the previous id to be strictly smaller refuses duplicates as well as disorder:
        // for ids a, c, c the third fails because c is not less than c. The first item has no
        // predecessor and is tested for its point only.
        if (item.point_id != pointId || (!items.empty() && !(items.back().id < item.id))) {
            failInventory("Inventory point or ordering mismatch");
        }
        items.push_back(std::move(item));
    }
    return items;
}

RentalInventorySnapshot parseRentalInventorySnapshot(const Json& value) {
    if (!hasExactlyInventoryKeys(value, kInventorySnapshotKeys))
        failInventory("Inventory response fields do not match");
    // A value of another JSON type compares unequal, so "complete" given as 1 or as the text
    // "true" is refused here without a type check of its own.
    if (value["format"] != kRentalInventorySnapshotFormat || value["complete"] != true ||
        value["selection_requires_revalidation"] != true) {
        failInventory("Incomplete inventory snapshot");
    }
    RentalInventorySnapshot snapshot;
    snapshot.point_id = inventoryUuid(value["point_id"]);
    snapshot.items = parseRentalInventoryItems(value["items"], snapshot.point_id);
    const std::int64_t total = inventoryInteger(value["total_count"], 0);
    // The total is already known not to be negative, so the cast keeps its value. A total of 3
    // with two items listed is refused.
    if (static_cast<std::uint64_t>(total) != snapshot.items.size()) failInventory("Inventory snapshot count mismatch");
    const std::optional<Instant> observed = readSnapshotUtcTime(value["observed_at"]);
    if (!observed) failInventory("Inventory observation must be UTC");
    snapshot.observed_at = *observed;
    snapshot.snapshot_id = inventoryUuid(value["snapshot_id"]);
    snapshot.organization_id = inventoryUuid(value["organization_id"]);
    snapshot.user_id = inventoryUuid(value["user_id"]);
    snapshot.device_id = inventoryUuid(value["device_id"]);
    snapshot.user_authorization_epoch = inventoryInteger(value["user_authorization_epoch"], 1);
    return snapshot;
}

// Absent number and size are written as null rather than left out, because the reader insists on
// all nine keys.
Json rentalInventoryItemToJson(const RentalInventoryItem& item) {
    Json out = Json::object();
    out["id"] = item.id;
    out["point_id"] = item.point_id;
    out["revision"] = item.revision;
    out["name"] = item.name;
    out["category"] = item.category;
    out["status"] = item.status;
    out["inventory_number"] = item.inventory_number ? Json(*item.inventory_number) : Json();
    out["size"] = item.size ? Json(*item.size) : Json();
    out["has_child_seat"] = item.has_child_seat;
    return out;
}

// Nothing is validated here: a snapshot with unsorted items is written without complaint and
// refused only when it is read back.
Json rentalInventorySnapshotToJson(const RentalInventorySnapshot& snapshot) {
    Json out = Json::object();
    out["format"] = kRentalInventorySnapshotFormat;
    out["snapshot_id"] = snapshot.snapshot_id;
    out["organization_id"] = snapshot.organization_id;
    out["point_id"] = snapshot.point_id;
    out["user_id"] = snapshot.user_id;
    out["device_id"] = snapshot.device_id;
    out["user_authorization_epoch"] = snapshot.user_authorization_epoch;
    Json items = Json::array();
    for (const RentalInventoryItem& item : snapshot.items) items.push_back(rentalInventoryItemToJson(item));
    out["items"] = std::move(items);
    // Counted from the snapshot, since the local array has just been moved from.
    out["total_count"] = snapshot.items.size();
    out["complete"] = true;
    out["observed_at"] = snapshot.observed_at.toUtc().toIso8601();
    out["selection_requires_revalidation"] = true;
    return out;
}

}  // namespace nurv
