/*
 * Decides what the bike editor and the bike card show and allow, working on cached records passed
 * in and keeping no state. The editor side builds select options and maps a chosen value back to
 * its point. The card side composes label and value rows, the last rental line and the quick
 * action flags. The category registry is optional throughout, so the texts have a fallback for
 * when it is not loaded.
 */
#include "inventory/card/bike_card_rules.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/projections/bike_height_range.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/inventory_number.h"
#include "core/text/money.h"
#include "rentals/operations/rules/bike_availability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

// The tolerance treats a floating-point near-integer as whole, so 3.0 gives "3" and 2.5 gives
// "2,5".
std::string bikeCardHalfHoursText(double hours) {
    if (std::fabs(hours - std::round(hours)) < 1e-9) return std::to_string(std::llround(hours));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", hours);
    std::string text(buffer);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// A stored number below 1 counts as not assigned yet, so the card shows the after-sync text
// instead of it.
bool bikeCardHasNumber(const InventoryItemRecord& item) {
    return item.inventory_number.has_value() && *item.inventory_number >= 1;
}

}  // namespace

std::vector<BikeCardOption> bikeCardPointOptions(const std::vector<RentalPoint>& points) {
    // The empty value of this first row is what bikeCardPointOfValue maps back to no point.
    std::vector<BikeCardOption> options{{std::string(), kChoosePointOption}};
    for (const RentalPoint& point : points) options.push_back({std::to_string(point.id), point.name});
    return options;
}

std::optional<RentalPoint> bikeCardPointOfValue(const std::vector<RentalPoint>& points, const std::string& value) {
    if (trimText(value).empty()) return std::nullopt;
    for (const RentalPoint& point : points)
        if (std::to_string(point.id) == trimText(value)) return point;
    return std::nullopt;
}

// With no points there is nothing to choose, so the missing choice must not block saving.
bool bikeCardCanSave(const std::vector<RentalPoint>& points, const std::optional<RentalPoint>& chosen) {
    return points.empty() || chosen.has_value();
}

std::vector<BikeCardOption> bikeCardCategoryOptions(const std::optional<InventoryCategoryCatalog>& registry,
                                                    const std::string& currentValue,
                                                    const InventoryItemRecord* editedItem) {
    std::vector<BikeCardOption> options;
    const bool empty = !registry || registry->categories.empty();
    if (empty) {
        options = {{"adult", "Прокат взрослый"}, {"child", "Прокат детский"}, {"sup", "Сапборды"}};
    } else {
        for (const InventoryCategory& category : registry->categories) {
            // A disabled category stays listed while it is the current value; otherwise the select
            // could not show what the item already has.
            if (!category.enabled && category.id != currentValue) continue;
            std::string label = category.name;
            if (category.parent_category_id) {
                // The parent is searched among all categories, disabled ones included. If it is
                // not found, the label stays the bare name.
                for (const InventoryCategory& parent : registry->categories)
                    if (parent.id == *category.parent_category_id) label = parent.name + " → " + category.name;
            }
            options.push_back({category.id, label});
        }
    }
    // Only a value in category id form gets an extra row; any other unlisted value is left without
    // one. The row keeps the select able to hold the current id when the registry is missing or
    // lacks it.
    if (isInventoryCategoryId(currentValue)) {
        const bool held = std::any_of(options.begin(), options.end(),
                                      [&](const BikeCardOption& option) { return option.value == currentValue; });
        if (!held) {
            std::string label = kCategoryNotLoadedText;
            // A null item means the form is adding, when there is no category name to borrow.
            if (editedItem != nullptr)
                label = trimText(editedItem->category_name).empty() ? currentValue : editedItem->category_name;
            options.push_back({currentValue, label});
        }
    }
    return options;
}

std::string bikeCardHeightText(const std::string& category, const std::string& name, const std::string& size) {
    const std::string range = bikeHeightRange(category, name, size);
    // The range helper's result may be empty or "-", and both mean that no height is known.
    return range.empty() || range == "-" ? std::string(kHeightUnknownText) : range;
}

std::string bikeCardActionHint(bool editing, bool canSave) {
    return editing && canSave ? kRememberToSaveText : kChoosePointOption;
}

std::string bikeCardPanelSaveText(bool editing) { return editing ? kSaveChangesText : kAddInventoryTitle; }

// Gives one of four results: none for a category that is not a reference, a not-loaded text when
// the registry has no entry, the category price, or a special price named after its variant. The
// last two end with the first enabled tariff, if there is one.
std::optional<std::string> bikePriceText(const InventoryItemRecord& item,
                                         const std::optional<InventoryCategoryCatalog>& registry) {
    const std::string category = trimText(item.category);
    if (!isInventoryCategoryReference(category)) return std::nullopt;
    std::optional<InventoryCategory> found;
    if (registry) found = findCategoryRegistryEntry(*registry, category);
    if (!found) return std::string("тарифы категории не загружены");
    const std::string localRef = trimText(item.local_ref.value_or(std::string()));
    const CategoryPriceVariant* special = nullptr;
    // Variants list bikes by local_ref, so an item without one can only have the category price.
    // If several variants name the bike, the first is used.
    if (!localRef.empty()) {
        for (const CategoryPriceVariant& variant : found->price_variants)
            if (std::find(variant.bike_ids.begin(), variant.bike_ids.end(), localRef) != variant.bike_ids.end()) {
                special = &variant;
                break;
            }
    }
    // A special variant replaces the category tariffs entirely. If none of its tariffs is enabled,
    // the line shows just the variant's name and does not fall back to the category's price.
    const std::vector<TariffDefinition>& tariffs = special != nullptr ? special->tariffs : found->tariffs;
    std::string tail;
    for (const TariffDefinition& tariff : tariffs) {
        if (!tariff.enabled) continue;
        tail = " · " + tariff.title + " " + formatRublesExact(Money::fromKopecks(tariff.regular_price_kopecks));
        break;
    }
    if (special == nullptr) return "по категории" + tail;
    return "особая «" + special->name + "»" + tail;
}

// The price row is left out when bikePriceText gives none, so there are nine or ten rows and the
// positions after the category shift. Find a row by its label, not by index.
std::vector<std::pair<std::string, std::string>> bikeCardRows(const InventoryItemRecord& item,
                                                              const std::optional<InventoryCategoryCatalog>& registry) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Инвентарный №",
                      bikeCardHasNumber(item) ? formatInventoryNumber(item.inventory_number) : kNumberAfterSyncText);
    rows.emplace_back("Категория", inventoryCategoryKeyOfItem(item));
    if (std::optional<std::string> price = bikePriceText(item, registry)) rows.emplace_back("Цена", *price);
    rows.emplace_back("Владелец", bikeOwnershipLabel(item));
    rows.emplace_back("Размер", item.size);
    rows.emplace_back("Точка", item.point_name);
    rows.emplace_back("Рост", bikeHeightRangeOfItem(item));
    rows.emplace_back("Кресло", item.has_child_seat ? "Да" : "Нет");
    rows.emplace_back("Создан", item.created_at ? formatShortLocalDateTime(*item.created_at) : std::string());
    // A non-blank local_state means a change is still queued, and its raw text is shown after the
    // prefix.
    rows.emplace_back("Синхронизация", trimText(item.local_state).empty() ? std::string("синхронизировано")
                                                                          : "очередь: " + item.local_state);
    return rows;
}

std::string bikeCardRentalDuration(const RentalRecord& rental) {
    // Above one day the hours are ignored. A single day falls through to the hours, so days 1 with
    // hours 24 reads "24 ч.", and days 1 with no hours gives an empty text.
    if (rental.days > 1) return std::to_string(rental.days) + " дн.";
    if (rental.hours == 0 && rental.half_hours == 0) return std::string();
    // Half hours count as 0.5 each: 2 hours and 1 half hour give "2,5 ч.", 1 hour and 2 half hours
    // give "2 ч."
    return bikeCardHalfHoursText(static_cast<double>(rental.hours) + 0.5 * static_cast<double>(rental.half_hours)) +
           " ч.";
}

std::string bikeCardLastRentalLine(const RentalRecord& rental) {
    std::vector<std::string> parts;
    const std::string duration = bikeCardRentalDuration(rental);
    if (!duration.empty()) parts.push_back(duration);
    if (!trimText(rental.point_name).empty()) parts.push_back(trimText(rental.point_name));
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
    return line;
}

// The status is compared exactly, without trimming or changing case, so an unfamiliar spelling
// refuses the transfer.
bool bikeCardTransferTarget(const InventoryItemRecord& item) {
    const std::string status = item.status;
    return trimText(item.local_state).empty() && !trimText(item.local_ref.value_or(std::string())).empty() &&
           item.revision > 0 && (status == "free" || status == "available");
}

// Shown flags depend on rights and on the item, while enabled flags also need inputs.busy to be
// false, so a running operation greys buttons out without making them disappear. The notice
// follows the item's availability alone, not inputs.busy.
BikeCardActions bikeCardActions(const InventoryItemRecord& item, const BikeCardActionInputs& inputs) {
    BikeCardActions actions;
    const bool free = isInventoryItemAvailable(item);
    actions.deleteEnabled = free && !inputs.busy;
    actions.photosEnabled = !inputs.busy;
    actions.transferShown = inputs.nextAdministrator && bikeCardTransferTarget(item);
    actions.transferEnabled = actions.transferShown && !inputs.busy;
    actions.refreshEnabled = !inputs.busy;
    actions.ownerChangeShown = inputs.ownerChangeOffered;
    actions.ownerChangeEnabled =
        inputs.ownerChangeOffered && !inputs.busy && !trimText(item.local_ref.value_or(std::string())).empty();
    actions.busyNotice = !free;
    return actions;
}

std::optional<InventoryItemRecord> findInventoryItemForFoundRecord(const std::vector<InventoryItemRecord>& items,
                                                                   const std::string& recordId, bool fromNextEngine) {
    const std::string id = trimText(recordId);
    // Without this return a blank id would match the first item whose local_ref is missing or
    // blank.
    if (id.empty()) return std::nullopt;
    for (const InventoryItemRecord& item : items) {
        // The flag picks which id is compared, because the same text could be one item's local_ref
        // and another item's integer id.
        if (fromNextEngine ? trimText(item.local_ref.value_or(std::string())) == id : std::to_string(item.id) == id)
            return item;
    }
    return std::nullopt;
}

}  // namespace nurv
