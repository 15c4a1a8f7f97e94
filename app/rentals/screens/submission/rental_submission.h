#pragma once
// What the new-rental form hands over on submit, and the small pure rules of
// turning it into a rental: the item ids a retry reproduces, the payment
// plan and its cash entry, the paid hours, the signature test of the chosen
// categories, and the attempt log lines of one submission.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_payment_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct NewRentalSubmission {
    ClientRecord client;
    std::vector<InventoryItemRecord> items;  // in form order
    // The main bike's server id of an equipment unit, by the item's position;
    // shorter than items (or empty) where no item is an equipment unit.
    std::vector<std::optional<std::string>> equipment_parents;
    std::int64_t hours = 0;
    std::int64_t half_hours = 0;
    std::int64_t days = 0;
    std::string tariff_kind;
    Instant start;
    std::string payment_method;
    std::string payment_status;
    std::optional<std::int64_t> responsible_employee_id;
    std::optional<RentalPoint> point;
    bool club_card = false;
    Money deposit_amount;  // 0 when the form says no deposit
    std::string deposit_method;
    std::string promo_code;  // trimmed, upper case
    std::optional<std::string> rental_id;
    std::optional<std::string> reservation_id;
};

// The equipment parent of the item at the position, none when not one.
std::optional<std::string> equipmentParentOf(const NewRentalSubmission& submission, std::size_t index);

// The item id of a bike of a rental: SHA-256 of "rental-promo-item:" +
// rental id + ":" + bike id, shaped as a version-5 UUID.
std::string deriveRentalItemId(const std::string& rentalId, const std::string& bikeServerId);

// The status counts as unpaid, or the method is cash, card or transfer.
bool isRentalPaymentChoiceValid(const std::string& status, const std::string& method);

// One "Прокат" entry of the plan; none when nothing is taken.
std::vector<CashEntryDraft> rentalPaymentCashEntries(const RentalPaymentPlan& plan, const std::string& comment);
// Minutes as hours; 0 or fewer minutes are refused.
double rentalDurationHours(std::int64_t minutes);
// True when the contract rules ask a signature for some category of the
// items: the given lookup, else the application's current rules; false
// while none are loaded.
bool requiresSignatureForItems(const ContractRuleLookup* rules, const std::vector<InventoryItemRecord>& items);

// The legacy group id: "vantle_", the milliseconds, "_", the item count,
// "_" and a non-negative hash of the device id.
std::string legacyRentalGroupId(const Instant& now, std::size_t itemCount, const std::string& deviceId);

// The duration field after a rental: "2", "2.5", "0.5".
std::string rentalDurationFieldText(std::int64_t hours, bool halfHour);

// The debug log lines of one submission attempt.
std::string rentalSubmitAttemptLine(const std::string& attemptId, const NewRentalSubmission& submission,
                                    std::int64_t minutes);
std::string rentalSubmitBlockedLine(const std::string& attemptId, const std::vector<InventoryItemRecord>& conflicts);
std::string rentalSubmitQueuedLine(const std::string& attemptId, const std::optional<std::string>& operationId);
std::string rentalSubmitFailedLine(const std::string& attemptId);

}  // namespace nurv
