#pragma once
// The rental inventory snapshot: the rentable items of one rental point
// (revision, category, status, inventory number, size, child seat) as
// observed at one UTC time for one organization, user, device and user
// authorization epoch. The inventory cache keeps it as JSON text; its strict
// reader refuses a document with the first failing rule's English text.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalInventorySnapshotFormat = "nurv.rental_inventory_snapshot.v1";
inline constexpr std::size_t kRentalInventoryMaxItems = 5000;

struct RentalInventoryItem {
    std::string id;
    std::string point_id;
    std::int64_t revision = 0;
    std::string name;      // at most 180 code points
    std::string category;  // at most 40
    std::string status;    // at most 40
    std::optional<std::int64_t> inventory_number;
    std::optional<std::string> size;  // at most 80
    bool has_child_seat = false;

    bool operator==(const RentalInventoryItem&) const = default;
};

struct RentalInventorySnapshot {
    std::string snapshot_id;
    std::string organization_id;
    std::string point_id;
    std::string user_id;
    std::string device_id;
    std::int64_t user_authorization_epoch = 1;
    std::vector<RentalInventoryItem> items;  // ids strictly ascending, all of point_id
    Instant observed_at;

    bool operator==(const RentalInventorySnapshot&) const = default;
};

// FormatError with the snapshot's texts.
RentalInventorySnapshot parseRentalInventorySnapshot(const Json& value);
std::vector<RentalInventoryItem> parseRentalInventoryItems(const Json& value, const std::string& pointId);
RentalInventoryItem readRentalInventoryItem(const Json& value);
Json rentalInventorySnapshotToJson(const RentalInventorySnapshot& snapshot);
Json rentalInventoryItemToJson(const RentalInventoryItem& item);

}  // namespace nurv
