/*
 * Picks a bike for the new rental form from the client's last rental and sets the tariff and
 * finish that follow from it. Candidates are narrowed to the form's point, then to bikes that are
 * free for its period and not in an unfinished rental. The outcome is written into the form as the
 * selected items, the picked bike and a note for the user.
 */
#include "rentals/operations/rules/rental_form_bikes.h"

#include "cache/lists/cached_rental_tests.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/last_rental_bike.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "session/scope/point_scope.h"

namespace nurv {

bool bikeAtFormPoint(const NewRentalFormValues& form, const InventoryItemRecord& bike) {
    if (form.point) return sameNormalisedName(bike.point_name, form.point->name);
    // With no point chosen, every bike counts if the form has no points at all, and none does if
    // there are points to choose from.
    return form.points.empty();
}

std::vector<InventoryItemRecord> bikesAtFormPoint(const NewRentalFormValues& form) {
    std::vector<InventoryItemRecord> here;
    for (const InventoryItemRecord& bike : form.bikes) {
        if (bikeAtFormPoint(form, bike)) here.push_back(bike);
    }
    return here;
}

bool bikeAvailableInForm(const NewRentalFormValues& form, const InventoryItemRecord& bike) {
    return bikeFreeForPeriod(bike, form.rentals, form.start, form.end);
}

bool bikeSelectableForAutoPick(const NewRentalFormValues& form, const InventoryItemRecord& bike) {
    if (isEquipmentItem(bike) || !bikeAvailableInForm(form, bike)) return false;
    for (const RentalRecord& rental : form.rentals) {
        // Stricter than the period check above: an unfinished rental of the bike rules it out even
        // if its times do not overlap the form's.
        if (!isRentalFinished(rental) && rentalIsForBike(rental, bike)) return false;
    }
    return true;
}

void applySupPresetWithoutCategoryTariff(NewRentalFormValues& form) {
    // A category tariff takes precedence; the form is left alone when one is found.
    if (resolveCategoryTariff(form.selectedItems, form.tariffKind)) return;
    // The preset needs a SUP item and a selection within one category.
    if (spansSeveralCategories(form.selectedItems) || !anySupItem(form.selectedItems)) return;
    // The kind is settled first because the finish is worked out from it: "sup_day" from 10:00
    // ends at 22:00.
    if (!isKnownTariffKind(form.tariffKind)) form.tariffKind = "sup_day";
    form.end = rentalEndForTariff(form.start, form.tariffKind);
}

void applyAutoBikeFromLastRental(NewRentalFormValues& form, const ClientRecord& client) {
    // A point must be chosen if the form has any, and a choice made by hand is not overridden: the
    // early return leaves selectedItems as they are.
    const bool applies = (form.points.empty() || form.point) && !form.bikesChosenByHand;
    if (!applies) {
        form.autoPickedBike.reset();
        form.autoPickNote.reset();
        return;
    }
    const auto selectable = [&form](const InventoryItemRecord& bike) { return bikeSelectableForAutoPick(form, bike); };
    const std::optional<LastRentalBikeChoice> choice =
        findBikeFromLastRental(form.bikes, bikesAtFormPoint(form), client, selectable, form.rentals);
    if (!choice) {
        // Nothing to go by in past rentals, so the selection is emptied without a note.
        form.selectedItems.clear();
        form.autoPickedBike.reset();
        form.autoPickNote.reset();
        return;
    }
    // A last bike was found but neither it nor a similar one can be taken; the note tells the user
    // why the selection is empty.
    if (!choice->chosenBike) {
        form.selectedItems.clear();
        form.autoPickedBike.reset();
        form.autoPickApplied = false;
        form.autoPickNote = "В последнем прокате был " + lastBikeLabel(*choice) +
                            ", но на выбранной точке и время свободного аналога той же категории нет.";
        return;
    }
    // Refers into the local choice, so the form is given copies.
    const InventoryItemRecord& chosen = *choice->chosenBike;
    // Set before the tariff steps, as the preset step below reads the selected items.
    form.selectedItems = {chosen};
    applyCategoryTariffToForm(form);
    form.autoPickedBike = chosen;
    form.autoPickApplied = true;
    form.autoPickNote = choice->sameBike
                            ? "Автоматически добавлен велосипед из последнего проката: " + chosen.name + "."
                            : "Прошлый велосипед " + lastBikeLabel(*choice) +
                                  " сейчас недоступен. Автоматически выбран похожий: " + chosen.name + ".";
    applySupPresetWithoutCategoryTariff(form);
}

}  // namespace nurv
