#pragma once
// The workspace's one inventory card form: the fields the add-inventory and
// bike edit dialogs edit, how a selected item fills it, how it is emptied,
// and the checks a save makes before anything is written.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "inventory/fleet/bike_records.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kInventoryNameNeededText = "Введите название инвентаря";
inline constexpr const char* kInventoryDescriptionTooLongText = "Описание для сайта — максимум 1500 символов";
inline constexpr int kInventoryDescriptionLimit = 1500;

struct InventoryCardForm {
    std::optional<InventoryItemRecord> editedItem;  // none while adding
    std::string name;
    std::string category = "adult";
    std::string price = "0";  // whole roubles
    std::string size;
    std::string description;
    bool hasChildSeat = false;
    std::optional<RentalPoint> point;
};

// What the quick rental form gives the fill: its selected client, hours
// text and club card flag.
struct QuickRentalPricing {
    const ClientRecord* client = nullptr;
    std::string hoursText;
    std::optional<bool> clubCard;
};

struct InventoryItemSelection {
    // The quick rental form's new price text; none when the item's price
    // cannot be computed (its category tariff is not loaded), which leaves
    // that field as it was.
    std::optional<std::string> rentalPrice;
    std::string notice;  // "Выбран инвентарь: <name>"
};

// Fills the form from the item; `point` is the item's point when it is in
// the user's scope, else the scoped point.
InventoryItemSelection selectInventoryItemForEdit(InventoryCardForm& form, const InventoryItemRecord& item,
                                                  const QuickRentalPricing& pricing,
                                                  const std::optional<RentalPoint>& point);

// Empties the form for a new item at the scoped point.
void resetInventoryForm(InventoryCardForm& form, const std::optional<RentalPoint>& scopedPoint);

// The notice that stops a save before anything is written, or none.
std::optional<std::string> inventoryFormRefusal(const InventoryCardForm& form);

// The form's fields as a new item.
NewBikeInput newInventoryItemFromForm(const InventoryCardForm& form);

}  // namespace nurv
