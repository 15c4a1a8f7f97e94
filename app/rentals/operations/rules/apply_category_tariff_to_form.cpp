/*
 * Rewrites a form's tariff kind and end in place from the category tariff of its selected items.
 * Both functions leave the tariff lookup to resolveCategoryTariff and count the new end from the
 * form's start. The first applies whatever tariff it finds, while the second changes the form only
 * when none is found.
 */
#include "rentals/operations/rules/apply_category_tariff_to_form.h"

#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <chrono>
#include <exception>

namespace nurv {

void applyCategoryTariffToForm(CategoryTariffFormValues& form) {
    const std::vector<InventoryItemRecord>& items = form.selectedItems;
    if (spansSeveralCategories(items)) {
        form.tariffKind = normaliseCategoryTariffKind(form.tariffKind);
        return;
    }
    std::optional<TariffDefinition> tariff = resolveCategoryTariff(items, form.tariffKind);
    // The retry as hourly means the form may end up with a different kind, since the id of the
    // tariff found replaces it below.
    if (!tariff) tariff = resolveCategoryTariff(items, "hourly");
    bool partner = false;
    for (const InventoryItemRecord& item : items) partner = partner || isPartnerEquipment(item);
    if (!tariff) {
        if (!partner) return;
        form.tariffKind = "daily";
        form.end =
            form.start + std::chrono::minutes(tariffDaysToMinutes(formDurationMinutes(form.start, form.end, "daily")));
        return;
    }
    form.tariffKind = tariff->id;
    const std::int64_t base = tariff->base_duration_minutes;
    form.end = form.start + std::chrono::minutes(partner ? tariffDaysToMinutes(base) : base);
}

void applySupTariffFallback(CategoryTariffFormValues& form) {
    if (spansSeveralCategories(form.selectedItems) || !anySupItem(form.selectedItems)) return;
    std::optional<TariffDefinition> tariff;
    try {
        // A throw leaves the tariff empty, so a failed lookup continues exactly like a lookup
        // without a result.
        tariff = resolveCategoryTariff(form.selectedItems, form.tariffKind);
    } catch (const std::exception&) {
    }
    if (tariff) return;
    if (!isKnownTariffKind(form.tariffKind)) form.tariffKind = "sup_day";
    form.end = rentalEndForTariff(form.start, form.tariffKind);
}

}  // namespace nurv
