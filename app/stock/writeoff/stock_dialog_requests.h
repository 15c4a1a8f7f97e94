#pragma once
// The write-off and inventory move dialogs' state without their widgets:
// what each starts with, the choices that change it, and the submit checks
// that close it with its request.

#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kWriteOffReject = "Брак";
inline constexpr const char* kWriteOffOwnBike = "Наш велосипед";

struct PartWriteOffRequest {
    std::int64_t quantity = 0;                // 1 to the part's quantity
    std::string reasonKind;                   // "Брак" or "Наш велосипед"
    std::string description;                  // trimmed, not empty
    std::optional<InventoryItemRecord> bike;  // with "Наш велосипед"
};

struct PartWriteOffDialogState {
    PartStockRecord part;
    std::string quantityInput;  // "1", or "0" for a part without stock
    std::string descriptionInput;
    std::string reasonKind = kWriteOffReject;
    std::optional<InventoryItemRecord> bike;
    std::string errorText;
};

PartWriteOffDialogState openPartWriteOffDialogState(PartStockRecord part);
// Sets the kind, drops the bike unless it is "Наш велосипед", clears the
// error; true when the bike picker is to open now.
bool choosePartWriteOffReason(PartWriteOffDialogState& dialog, const std::string& reasonKind);
// The picker's answer: a chosen bike replaces the one before, none keeps it.
void pickPartWriteOffBike(PartWriteOffDialogState& dialog, std::optional<InventoryItemRecord> bike);
std::optional<PartWriteOffRequest> submitPartWriteOff(PartWriteOffDialogState& dialog);

struct InventoryMoveRequest {
    RentalPoint targetPoint;
    std::string reason;   // trimmed, at least 3 characters
    std::string comment;  // trimmed
};

struct InventoryMoveDialogState {
    std::string itemName;
    RentalPoint sourcePoint;
    std::vector<RentalPoint> otherPoints;
    std::string reasonInput;
    std::string commentInput;
    std::optional<RentalPoint> targetPoint;  // the first of otherPoints
    std::string errorText;
};

// otherPoints: the points with a server id other than the source
// (pointMatchesSelection), in list order.
InventoryMoveDialogState openInventoryMoveDialogState(std::string itemName, RentalPoint sourcePoint,
                                                      const std::vector<RentalPoint>& points);
// The first of otherPoints with that server id; the error cleared.
void chooseInventoryMoveTarget(InventoryMoveDialogState& dialog, const std::string& externalId);
std::optional<InventoryMoveRequest> submitInventoryMove(InventoryMoveDialogState& dialog);

}  // namespace nurv
