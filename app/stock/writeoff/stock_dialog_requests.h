#pragma once
// The write-off dialog's state without its widgets: what it starts with,
// the choices that change it, and the submit checks that close it with its
// request; the inventory move dialog's lives with the inventory.

#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "inventory/transfer/inventory_move_dialog_state.h"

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
    bool quantityRefused = false;  // errorText is the quantity's: it stands under its field
};

PartWriteOffDialogState openPartWriteOffDialogState(PartStockRecord part);
// Sets the kind, drops the bike unless it is "Наш велосипед", clears the
// error; true when the bike picker is to open now.
bool choosePartWriteOffReason(PartWriteOffDialogState& dialog, const std::string& reasonKind);
// The picker's answer: a chosen bike replaces the one before, none keeps it.
void pickPartWriteOffBike(PartWriteOffDialogState& dialog, std::optional<InventoryItemRecord> bike);
// The quantity's refusal: no whole number above 0, or more than the stock.
std::optional<std::string> partWriteOffQuantityRefusal(const PartWriteOffDialogState& dialog);
std::optional<PartWriteOffRequest> submitPartWriteOff(PartWriteOffDialogState& dialog);

}  // namespace nurv
