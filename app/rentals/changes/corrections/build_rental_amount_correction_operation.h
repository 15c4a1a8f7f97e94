#pragma once
// rental_club_card_correction: a super-administrator switches the club card
// of an existing rental on or off. The items get the prices the caller
// computed for the new state (their bikes stay), and the change of the
// total is settled in the same step: a refund expense when the client paid
// more than the new total, a surcharge income when a fully paid rental got
// dearer. One transaction re-reads the cached rental and refuses when it no
// longer matches; a refusal writes nothing.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalAmountCorrectionInputs {
    const LoginRecord* login = nullptr;
    std::string adjustmentPaymentMethod;  // cash, card or transfer (also as a Russian word)
    bool clubCardApplied = false;         // the requested state
    std::int64_t expectedRevision = 0;
    std::vector<RentalItemPriceLine> lines;  // every item of the rental
    EmployeeRecord employee;                 // the acting employee, with its server id
    RentalPoint point;
    std::string reason;
    std::string rentalId;
    std::optional<EmployeeShiftRecord> shift;
};

// The money rule: new total T, stored total S, stored paid P.
struct RentalAmountAdjustment {
    Money amount;  // 0: no cash row
    bool refund = false;
    std::optional<Money> paid;  // the new paid amount; none when nothing is paid
    std::string paymentStatus;
};
RentalAmountAdjustment rentalAmountAdjustment(Money newTotal, Money storedTotal, Money storedPaid);

// The operation id. StateErrors: a login that is not a super-administrator,
// ids that are no server UUIDs, a reason under 3 or over 500 characters, a
// method other than cash, card or transfer, a rental missing from the
// cache, another revision, another point, the state it already has, items
// that do not match the rental's, a bike that changed; the item checks of
// validateRentalItems.
QCoro::Task<std::string> buildRentalAmountCorrectionOperation(BusinessOperationStore* store,
                                                              RentalAmountCorrectionInputs inputs);

}  // namespace nurv
