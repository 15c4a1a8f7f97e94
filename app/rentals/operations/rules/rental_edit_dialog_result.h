#pragma once
// What the rental edit dialog hands over on "Сохранить": the edited items,
// terms, money and people of one rental. The edit flow checks it again
// before anything is written; the start and length give the finish, unless
// the person left the stored finish as it was.

#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalEditDialogResult {
    std::vector<InventoryItemRecord> items;
    bool clubCard = false;
    bool priceChanged = false;
    std::optional<Money> totalOverride;
    Money paid;
    std::vector<PaymentMethodAmount> composition;
    std::optional<std::string> additionalPaymentMethod;
    Money additionalPaymentAmount;
    Instant start;
    std::string tariffKind;
    std::int64_t hours = 0;
    std::int64_t halfHour = 0;
    std::int64_t days = 1;
    // The finish the dialog opened with, when the person left start and
    // finish as they were; none when the length above gives the finish.
    std::optional<Instant> plannedEnd;
    std::string paymentMethodLabel;
    std::string paymentStatus;
    std::optional<std::int64_t> employeeId;
    std::optional<RentalPoint> point;
    std::optional<std::string> clientEntityId;
    std::string comment;
    std::optional<RentalDepositState> deposit;
};

// The result's length: its days, half hour and hours under its tariff kind.
std::int64_t rentalEditResultMinutes(const RentalEditDialogResult& result);
// The planned finish the result gives: the kept one, else its start plus its
// length.
Instant rentalEditResultPlannedEnd(const RentalEditDialogResult& result);

}  // namespace nurv
