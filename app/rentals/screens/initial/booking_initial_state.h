/*
 * Declares, for each of the two screens, a struct of inputs, a struct of opening state and the
 * function that turns one into the other. The structs hold their records by value. For issuing,
 * selectedIssueItems later combines the state with the same inputs to get the chosen records back.
 */
#pragma once
// What the new booking form and the booking issue dialog hold when they
// open.

#include "cache/records/booking_record.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct BookingIssueInputs {
    BookingRecord booking;
    std::vector<InventoryItemRecord> items;
    std::optional<ClientRecord> client;
    std::optional<std::int64_t> employeeId;
};

// bookingIssueInitialState selects every item of the inputs and leaves the promo code empty.
struct BookingIssueInitialState {
    std::vector<std::int64_t> selectedItemIds;
    std::int64_t durationMinutes = 0;
    std::optional<std::int64_t> responsibleEmployeeId;
    std::string promoCode;
};

BookingIssueInitialState bookingIssueInitialState(const BookingIssueInputs& inputs);
// The booking's items whose id is selected, in the booking's order.
std::vector<InventoryItemRecord> selectedIssueItems(const BookingIssueInputs& inputs,
                                                    const BookingIssueInitialState& state);

// Without minutes the form starts with a one-hour span, before any tariff rule changes it.
struct NewBookingFormInputs {
    std::vector<ClientRecord> clients;
    std::optional<ClientRecord> client;
    std::vector<InventoryItemRecord> bikes;
    Instant start;
    std::optional<std::int64_t> minutes;
    std::string paymentMethod;
    std::optional<std::int64_t> employeeId;
};

// selectedBikes holds only the available ones of the given bikes. The start, end and tariff kind
// belong together: they are taken from the same form values after the tariff rules have run.
struct NewBookingFormInitialState {
    std::vector<ClientRecord> clients;
    std::optional<ClientRecord> client;
    std::vector<InventoryItemRecord> selectedBikes;
    Instant start;
    Instant end;
    std::string tariffKind;
    std::string prepaymentMethod;
    std::optional<std::int64_t> responsibleEmployeeId;
    std::string prepaymentAmountText;
    std::string secondFieldText;
    std::string clientFieldText;
};

NewBookingFormInitialState newBookingFormInitialState(const NewBookingFormInputs& inputs);

}  // namespace nurv
