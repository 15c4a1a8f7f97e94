/*
 * Computes the opening values of the booking issue dialog and the new booking form from what the
 * caller already has. Each function fills a fresh state and leaves its inputs unchanged. The rules
 * for durations, tariffs and availability come from the shared rental operations, and here they
 * are applied in a fixed order.
 */
#include "rentals/screens/initial/booking_initial_state.h"

#include "cache/records/inventory_availability.h"
#include "core/base/text.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"

#include <algorithm>
#include <chrono>

namespace nurv {

BookingIssueInitialState bookingIssueInitialState(const BookingIssueInputs& inputs) {
    BookingIssueInitialState state;
    for (const InventoryItemRecord& item : inputs.items) state.selectedItemIds.push_back(item.id);
    const std::int64_t booked =
        std::chrono::duration_cast<std::chrono::minutes>(bookingDuration(inputs.booking)).count();
    // A booking shorter than half an hour, or with no length, opens at 30 minutes.
    state.durationMinutes = std::max<std::int64_t>(booked, 30);
    // One partner item is enough to put the whole booking's duration through the day conversion.
    if (std::any_of(inputs.items.begin(), inputs.items.end(), isPartnerEquipment)) {
        state.durationMinutes = tariffDaysToMinutes(state.durationMinutes);
    }
    state.responsibleEmployeeId = inputs.employeeId;
    return state;
}

// Ids that match no item in the inputs are passed over without an error.
std::vector<InventoryItemRecord> selectedIssueItems(const BookingIssueInputs& inputs,
                                                    const BookingIssueInitialState& state) {
    std::vector<InventoryItemRecord> selected;
    for (const InventoryItemRecord& item : inputs.items) {
        const auto& ids = state.selectedItemIds;
        if (std::find(ids.begin(), ids.end(), item.id) != ids.end()) selected.push_back(item);
    }
    return selected;
}

NewBookingFormInitialState newBookingFormInitialState(const NewBookingFormInputs& inputs) {
    NewBookingFormInitialState state;
    state.clients = inputs.clients;
    state.client = inputs.client;
    for (const InventoryItemRecord& bike : inputs.bikes) {
        // Unavailable bikes are dropped silently, so the form can open with an empty selection.
        if (isInventoryItemAvailable(bike)) state.selectedBikes.push_back(bike);
    }
    // Starts as hourly; without a requested length the end is 60 minutes after the start.
    CategoryTariffFormValues form{
        state.selectedBikes, "hourly", inputs.start,
        inputs.start + std::chrono::minutes(inputs.minutes ? halfHourSnap(*inputs.minutes) : 60)};
    // Must come before the category tariff is applied, which works on the form in place. The state
    // is therefore read from the form only after both.
    if (anySupItem(form.selectedItems)) {
        form.tariffKind = "sup_day";
        form.end = rentalEndForTariff(form.start, "sup_day");
    }
    applyCategoryTariffToForm(form);
    state.start = form.start;
    state.end = form.end;
    state.tariffKind = form.tariffKind;
    // Otherwise the prepayment method stays empty.
    if (isMeaningfulChoice(inputs.paymentMethod)) state.prepaymentMethod = trimText(inputs.paymentMethod);
    state.responsibleEmployeeId = inputs.employeeId;
    state.prepaymentAmountText = "0";
    state.clientFieldText = clientFieldText(inputs.client);
    return state;
}

}  // namespace nurv
