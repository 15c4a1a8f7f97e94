#pragma once
// The values of the new-rental form that the bike rules read and set, and
// the rules over them: bikes at the form's point, free for its period, fit
// for the automatic pick, and the automatic bike of a returning client.

#include "cache/records/client_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct NewRentalFormValues : CategoryTariffFormValues {
    std::optional<RentalPoint> point;
    bool bikesChosenByHand = false;
    std::optional<InventoryItemRecord> autoPickedBike;
    std::optional<std::string> autoPickNote;
    bool autoPickApplied = true;
    // The form's inputs.
    std::vector<InventoryItemRecord> bikes;
    std::vector<RentalRecord> rentals;
    std::vector<RentalPoint> points;
};

bool bikeAtFormPoint(const NewRentalFormValues& form, const InventoryItemRecord& bike);
std::vector<InventoryItemRecord> bikesAtFormPoint(const NewRentalFormValues& form);
bool bikeAvailableInForm(const NewRentalFormValues& form, const InventoryItemRecord& bike);
// Not an extra, free for the period, and no unfinished rental of the form's
// list refers to it.
bool bikeSelectableForAutoPick(const NewRentalFormValues& form, const InventoryItemRecord& bike);
void applyAutoBikeFromLastRental(NewRentalFormValues& form, const ClientRecord& client);
// Without a category tariff, within one category and with a SUP board the
// form turns "sup_day" (unless already a SUP preset) and ends by it.
void applySupPresetWithoutCategoryTariff(NewRentalFormValues& form);

}  // namespace nurv
