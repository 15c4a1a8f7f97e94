#pragma once
// booking_activate: some or all bikes of a booking become an active rental
// in one transaction; the booking's money is split over all of its items in
// whole kopecks so a partly activated booking keeps an exact remainder.

#include "cache/records/booking_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct BookingActivationResult {
    std::string operationId;
};

struct BookingActivateInputs {
    std::string operationId;
    std::string tariffWord;
    const LoginRecord* login = nullptr;
    BookingRecord booking;
    std::vector<CashEntryDraft> cashEntries;
    Money total;
    EmployeeRecord employee;
    Instant occurredAt;
    std::optional<Json> odometerReadings;
    Instant plannedEnd;
    RentalPoint point;
    std::optional<Json> promotion;  // reservation_id and items {item_id, bike_id, price}
    std::vector<std::string> selectedBikeIds;
    std::map<std::string, std::int64_t> expectedRevisions;
    std::optional<EmployeeShiftRecord> shift;
    std::optional<RentalContractIntent> signedIntent;
    const ContractRuleLookup* contractRules = nullptr;
};

QCoro::Task<BookingActivationResult> buildBookingActivateOperation(BusinessOperationStore* store,
                                                                   BookingActivateInputs inputs);

// "mixed" and custom codes unchanged; day words "daily", night words
// "night", anything else "hourly".
std::string normalizeBookingTariffType(const std::string& word);
bool toBoolLoose(const Json& value);
std::string normalizeBookingPaymentMethod(const Json& value);
void requireVerifiedBookingPrepayment(const Json& bookingPayload, Money prepayment);
// The amount in kopecks over n items, the first items one kopeck more.
std::vector<std::int64_t> splitKopecks(Money amount, std::size_t count);

}  // namespace nurv
