#pragma once
// The decision of an administrative rental correction after the edit
// dialog: the new state of every stored item and of each newly chosen bike,
// the total spread over the items that take part, the paid amount and its
// difference, the counts of removed and added items, whether only the split
// of the paid amount changes, and the texts of the questions that follow.
// Nothing is read from or written to a database here.

#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/rules/rental_edit_dialog_result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalAdminCorrectionPlanInputs {
    Json rental;                            // the cached rental's payload
    std::vector<CachedEntityRecord> items;  // its item rows, in order
    RentalEditDialogResult result;
    std::optional<ClientRecord> client;  // the rental's client, for pricing
    bool superAdministrator = false;
    bool administrator = false;
    Instant now;
    std::function<std::string()> newItemId;
};

struct RentalAdminCorrectionPlan {
    std::vector<RentalItemState> items;
    Money newTotal;
    Money storedTotal;
    Money storedPaid;
    Money paid;
    Money delta;  // paid − storedPaid
    Money storedItemSum;
    int removed = 0;
    int added = 0;
    bool active = false;
    bool compositionOnly = false;
};

// The StateErrors of the correction route, in its order: a chosen item
// without a server UUID, one chosen twice, nothing chosen or no active item
// left for an active rental, a total that cannot be spread, a paid amount
// above the new total, a composition that does not add up, a broken cached
// amount ("<label> в кэше некорректна.").
RentalAdminCorrectionPlan planRentalAdminCorrection(const RentalAdminCorrectionPlanInputs& inputs);

// The paid hours of a length: minutes / 60 to two decimals; StateError
// "Длительность проката должна быть больше нуля." for 0 or less.
double paidHoursFromMinutes(std::int64_t minutes);

// "Наличные: 800 ₽ · Карта: 200 ₽", "Оплата отсутствует" for none.
std::string describePaymentComposition(const std::vector<PaymentMethodAmount>& composition);
// The question of a surcharge's method.
std::string surchargeMethodMessage(const RentalAdminCorrectionPlan& plan, const RentalEditDialogResult& result);
std::string refundMethodTitle(const RentalAdminCorrectionPlan& plan);
// With the hint of the method whose share fell most.
std::string refundMethodMessage(const RentalAdminCorrectionPlan& plan,
                                const std::vector<PaymentMethodAmount>& confirmed,
                                const std::vector<PaymentMethodAmount>& edited);
std::string correctionReasonMessage(const RentalAdminCorrectionPlan& plan);
// The reason of a refund, composed without a question.
std::string refundCorrectionReason(const RentalAdminCorrectionPlan& plan, const std::string& method);

}  // namespace nurv
