#pragma once
// The booking issue dialog's model: what the employee chose (items, length,
// responsible employee, payment method of the amount due, promo code), the
// sums it shows (rental sum, the prepayment counted for the chosen items,
// the amount due now) and the checks of "Выдать".

#include "core/text/money.h"
#include "rentals/screens/initial/booking_initial_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct BookingIssueState {
    BookingIssueInitialState choice;
    std::string paymentMethod = "Карта";
    std::optional<std::string> error;
};

struct BookingIssueChoice {
    std::vector<InventoryItemRecord> items;
    std::int64_t durationMinutes = 0;
    std::string tariffKind;
    Money rentalSum;
    Money amountDue;
    std::string paymentMethod;
    std::optional<std::int64_t> employeeId;
    std::string promoCode;  // trimmed, upper case
};

BookingIssueState openingBookingIssueState(const BookingIssueInputs& inputs);
std::vector<InventoryItemRecord> issueSelectedItems(const BookingIssueInputs& inputs, const BookingIssueState& state);
// The booking's kind; "daily" for a chosen partner item unless the kind is
// a category tariff code.
std::string issueTariffKind(const BookingIssueInputs& inputs, const BookingIssueState& state);
bool issueIsWholeDay(const BookingIssueInputs& inputs, const BookingIssueState& state);
Money issueRentalSum(const BookingIssueInputs& inputs, const BookingIssueState& state);
// The prepayment times the chosen share of the booked items, in kopecks
// rounded half away from zero; 0 without booked items.
Money issuePrepaymentCredit(const BookingIssueInputs& inputs, const BookingIssueState& state);
Money issueSurcharge(const BookingIssueInputs& inputs, const BookingIssueState& state);
// "N сут." for whole days, else "N ч" or "N ч 30 мин".
std::string issueDurationText(const BookingIssueInputs& inputs, const BookingIssueState& state);

// Ticks or clears an item; a chosen partner item turns the length into whole
// days; the error goes.
void toggleIssueItem(const BookingIssueInputs& inputs, BookingIssueState& state, std::int64_t itemId, bool chosen);
// The step down (only while above one step) or up.
void stepIssueDuration(const BookingIssueInputs& inputs, BookingIssueState& state, bool longer);

// The refusal of "Выдать" (set into the state's error) or the choice.
std::optional<BookingIssueChoice> confirmBookingIssue(const BookingIssueInputs& inputs, BookingIssueState& state,
                                                      bool nextMode);

}  // namespace nurv
