/*
 * Computes what a booking's issue costs and whether it may go ahead, from the fixed inputs and the
 * changing state. Tariff kind and sums are derived from the ticked items at each call, so a
 * changed tick needs no recalculation step. The length is stored instead, so ticking items may
 * rewrite it. Confirmation uses the same functions as the display and copies their results into a
 * self-contained choice.
 */
#include "bookings/screens/booking_issue_rules.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

bool anyPartner(const std::vector<InventoryItemRecord>& items) {
    return std::any_of(items.begin(), items.end(), isPartnerEquipment);
}

// Acts only while a partner item is ticked; clearing that item later does not bring the former
// length back.
void keepPartnerDays(const BookingIssueInputs& inputs, BookingIssueState& state) {
    if (anyPartner(issueSelectedItems(inputs, state)))
        state.choice.durationMinutes = tariffDaysToMinutes(state.choice.durationMinutes);
}

}  // namespace

BookingIssueState openingBookingIssueState(const BookingIssueInputs& inputs) {
    BookingIssueState state;
    state.choice = bookingIssueInitialState(inputs);
    return state;
}

std::vector<InventoryItemRecord> issueSelectedItems(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    return selectedIssueItems(inputs, state.choice);
}

// `rfind` from position 0 is a prefix test: a kind starting with "ct_" stays even with a partner
// item, another kind becomes "daily".
std::string issueTariffKind(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    const std::string& kind = inputs.booking.tariff_type;
    if (kind.rfind("ct_", 0) != 0 && anyPartner(issueSelectedItems(inputs, state))) return "daily";
    return kind;
}

bool issueIsWholeDay(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    return isWholeDayTariff(issueSelectedItems(inputs, state), issueTariffKind(inputs, state));
}

Money issueRentalSum(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    const ClientRecord* client = inputs.client ? &*inputs.client : nullptr;
    const std::string kind = issueTariffKind(inputs, state);
    Money sum;
    for (const InventoryItemRecord& item : issueSelectedItems(inputs, state))
        sum += computeRentalItemPrice(client, state.choice.durationMinutes, item, kind, inputs.booking.has_card);
    return sum;
}

// The guard also keeps the share from dividing by zero. Example: 1000.00 prepaid for 3 items with
// 2 taken gives 100000 * 2 / 3, so 66667 kopecks.
Money issuePrepaymentCredit(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    if (inputs.items.empty()) return Money();
    // The prepayment's share of the bikes taken, to the kopeck.
    return Money::fromKopecks(shareOfKopecks(inputs.booking.prepayment_amount.kopecks(),
                                             static_cast<std::int64_t>(issueSelectedItems(inputs, state).size()),
                                             static_cast<std::int64_t>(inputs.items.size())));
}

// Never negative: a credit above the rental sum shows as nothing due, and confirmation refuses
// that case separately.
Money issueSurcharge(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    return std::max(Money(), issueRentalSum(inputs, state) - issuePrepaymentCredit(inputs, state));
}

std::string issueDurationText(const BookingIssueInputs& inputs, const BookingIssueState& state) {
    const std::int64_t minutes = state.choice.durationMinutes;
    // Rounds up to started days: 1440 gives 1, 1441 gives 2.
    if (issueIsWholeDay(inputs, state)) return std::to_string((minutes + 1439) / 1440) + " сут.";
    // A remainder is worded as half an hour, which fits lengths kept in 30-minute steps: 90 gives
    // "1 ч 30 мин".
    return std::to_string(minutes / 60) + (minutes % 60 == 0 ? " ч" : " ч 30 мин");
}

void toggleIssueItem(const BookingIssueInputs& inputs, BookingIssueState& state, std::int64_t itemId, bool chosen) {
    std::vector<std::int64_t>& ids = state.choice.selectedItemIds;
    // Erasing first keeps the id single when an item is ticked twice. The partner check must
    // follow the list change, since it reads the new selection.
    std::erase(ids, itemId);
    if (chosen) ids.push_back(itemId);
    keepPartnerDays(inputs, state);
    state.error.reset();
}

void stepIssueDuration(const BookingIssueInputs& inputs, BookingIssueState& state, bool longer) {
    const std::int64_t step = issueIsWholeDay(inputs, state) ? 1440 : 30;
    // The strict comparison keeps the length above zero: 2880 steps down to 1440 in whole days,
    // and 1440 then stays.
    if (longer) {
        state.choice.durationMinutes += step;
    } else if (state.choice.durationMinutes > step) {
        state.choice.durationMinutes -= step;
    }
}

std::optional<BookingIssueChoice> confirmBookingIssue(const BookingIssueInputs& inputs, BookingIssueState& state,
                                                      bool nextMode) {
    const std::vector<InventoryItemRecord> items = issueSelectedItems(inputs, state);
    if (items.empty()) {
        state.error = "Выберите хотя бы одну позицию для выдачи.";
        return std::nullopt;
    }
    if (nextMode && !state.choice.responsibleEmployeeId) {
        state.error = "Выберите ответственного сотрудника для создаваемого проката.";
        return std::nullopt;
    }
    const Money sum = issueRentalSum(inputs, state);
    // Compared before the clamped surcharge is used, which would hide the excess. With 3000
    // prepaid for two items and one taken, the credit is 1500: a sum of 1200 is refused, a sum of
    // 1500 passes with nothing due.
    if (issuePrepaymentCredit(inputs, state) > sum) {
        state.error =
            "Предоплата больше новой суммы. Нужен отдельный возврат, поэтому такую выдачу нельзя провести "
            "молча.";
        return std::nullopt;
    }
    BookingIssueChoice choice;
    choice.items = items;
    choice.durationMinutes = state.choice.durationMinutes;
    choice.tariffKind = issueTariffKind(inputs, state);
    choice.rentalSum = sum;
    choice.amountDue = issueSurcharge(inputs, state);
    choice.paymentMethod = state.paymentMethod;
    choice.employeeId = state.choice.responsibleEmployeeId;
    choice.promoCode = toUpperText(trimText(state.choice.promoCode));
    return choice;
}

}  // namespace nurv
