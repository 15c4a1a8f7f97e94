/*
 * Fills, empties and checks the card form that the inventory dialogs share, and turns it into the
 * input for a new item. Selecting an item overwrites the form and also hands back a price for the
 * quick rental form. Before a save, inventoryFormRefusal gives the notice to show, and none means
 * the save may go on.
 */
#include "inventory/fleet/inventory_card_form.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "rentals/operations/pricing/rental_price_for_client.h"
#include "rentals/operations/rules/rental_money.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace nurv {

InventoryItemSelection selectInventoryItemForEdit(InventoryCardForm& form, const InventoryItemRecord& item,
                                                  const QuickRentalPricing& pricing,
                                                  const std::optional<RentalPoint>& point) {
    InventoryItemSelection selection;
    form.editedItem = item;
    form.name = item.name;
    form.category = inventoryCategoryForForm(item.category);
    form.price = formatEditAmount(item.price);  // to the kopeck: an unchanged save keeps it
    // Only the quick rental price depends on a tariff. On a StateError rentalPrice stays none and
    // the rest of the form is still filled.
    try {
        const Money price =
            rentalPriceForClient(item, pricing.client, quickRentalHours(pricing.hoursText), pricing.clubCard);
        selection.rentalPrice = wholeRoublesText(price);
    } catch (const StateError&) {
        // No usable tariff of the item's category yet: the card still opens.
    }
    form.size = item.size;
    form.description = item.description;
    form.hasChildSeat = item.has_child_seat;
    form.point = point;
    selection.notice = "Выбран инвентарь: " + item.name;
    return selection;
}

void resetInventoryForm(InventoryCardForm& form, const std::optional<RentalPoint>& scopedPoint) {
    form = InventoryCardForm{};
    form.point = scopedPoint;
}

std::optional<std::string> inventoryFormRefusal(const InventoryCardForm& form) {
    if (trimText(form.name).empty()) return std::string(kInventoryNameNeededText);
    // QString counts UTF-16 units, not bytes: 1500 Cyrillic letters take 3000 bytes in the
    // std::string and still pass.
    if (QString::fromStdString(trimText(form.description)).size() > kInventoryDescriptionLimit)
        return std::string(kInventoryDescriptionTooLongText);
    return std::nullopt;
}

// The price is not carried over, as createBikeLegacy and saveBikeLegacy take its text separately.
// Texts go untrimmed; those writers trim them.
NewBikeInput newInventoryItemFromForm(const InventoryCardForm& form) {
    NewBikeInput item;
    item.name = form.name;
    item.category = form.category;
    item.point = form.point;
    item.size = form.size;
    item.has_child_seat = form.hasChildSeat;
    item.description = form.description;
    return item;
}

}  // namespace nurv
