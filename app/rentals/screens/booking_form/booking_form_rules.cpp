/*
 * Turns the form's chosen and typed values into yes/no decisions and into the record it closes
 * with, working only on the structs passed in and keeping nothing between calls. The state holds
 * the current choices, and the context holds the opening ones they are later compared with. Length
 * is always derived anew from start, end and tariff kind, so the minimum check, the change check,
 * the picker and the price agree on it. missingBookingFields has to come back empty before
 * buildBookingFormResult is called, because the latter fills a missing client or employee with a
 * default instead of refusing.
 */
#include "rentals/screens/booking_form/booking_form_rules.h"

#include "cache/records/inventory_availability.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace nurv {
namespace {

// True for an empty list as well, so both callers test for emptiness separately.
bool allItemsAvailable(const std::vector<InventoryItemRecord>& items) {
    return std::all_of(items.begin(), items.end(), isInventoryItemAvailable);
}

// Sorting makes the comparison in bookingFormChanged ignore the order of picking: units 7, 3 equal
// 3, 7. Repeated ids are kept, so 3, 3 differs from 3.
std::vector<std::int64_t> sortedIds(const std::vector<InventoryItemRecord>& items) {
    std::vector<std::int64_t> ids;
    for (const InventoryItemRecord& item : items) ids.push_back(item.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The method an untouched form is expected to hold; a missing or meaningless choice counts as
// cash, the same default that initNewBookingForm puts in for an empty one.
std::string openingPrepaymentMethod(const BookingFormContext& context) {
    const std::string given = context.initialPrepaymentMethod.value_or(std::string());
    return isMeaningfulChoice(given) ? trimText(given) : std::string("Наличные");
}

}  // namespace

BookingFormState initNewBookingForm(const NewBookingFormInitialState& initial) {
    BookingFormState state;
    state.client = initial.client;
    state.clients = initial.clients;
    state.items = initial.selectedBikes;
    state.start = initial.start;
    state.end = initial.end;
    state.tariffKind = initial.tariffKind;
    state.prepaymentText = initial.prepaymentAmountText;
    state.clientSearchText = initial.clientFieldText;
    state.prepaymentMethod = initial.prepaymentMethod.empty() ? std::string("Наличные") : initial.prepaymentMethod;
    state.employeeId = initial.responsibleEmployeeId;
    return state;
}

BookingFormContext bookingFormContextOf(const NewBookingFormInputs& inputs) {
    BookingFormContext context;
    context.initialClient = inputs.client;
    context.initialItems = inputs.bikes;
    context.initialDurationMinutes = inputs.minutes;
    context.initialEmployeeId = inputs.employeeId;
    // An empty method stays nullopt, so openingPrepaymentMethod falls back to its default.
    if (!inputs.paymentMethod.empty()) context.initialPrepaymentMethod = inputs.paymentMethod;
    return context;
}

std::int64_t bookingFormDurationMinutes(const BookingFormState& state) {
    return formDurationMinutes(state.start, state.end, state.tariffKind);
}

// Unreadable, zero and negative text all give zero here, so the result alone cannot tell a typing
// error from no prepayment; bookingPrepaymentRefusal makes that distinction.
Money bookingPrepaymentAmount(const std::string& text) {
    const std::optional<Money> amount = readTypedAmount(text);
    return amount && amount->isPositive() ? *amount : Money();
}

// The prepayment is optional: an empty field means none.
std::optional<std::string> bookingPrepaymentRefusal(const std::string& text) {
    // Has to come before typedMoneyRefusal, so that a blank or whitespace-only field passes as no
    // prepayment.
    if (trimText(text).empty()) return std::nullopt;
    if (std::optional<std::string> refusal = typedMoneyRefusal(text)) return refusal;
    // The optional is dereferenced unchecked, which relies on the refusal above having already
    // returned for text that does not read as money.
    if (*readTypedKopecks(text) < 0) return std::string("Сумма не может быть отрицательной.");
    return std::nullopt;
}

std::vector<std::string> missingBookingFields(const BookingFormState& state) {
    std::vector<std::string> missing;
    if (!state.client) missing.emplace_back("клиент");
    if (state.items.empty()) {
        missing.emplace_back("велосипеды");
    } else if (!allItemsAvailable(state.items)) {
        // An empty selection and an unavailable unit share one slot, so at most one of the two
        // phrases about bikes is listed.
        missing.emplace_back("только доступные велосипеды");
    }
    // Exactly 30 minutes passes, 29 does not.
    if (bookingFormDurationMinutes(state) < kBookingFormMinimumMinutes) missing.emplace_back("срок брони");
    if (!state.employeeId) missing.emplace_back("ответственный сотрудник");
    // The method matters only for a positive amount; with "0" in the field a missing method is not
    // reported.
    if (bookingPrepaymentAmount(state.prepaymentText).isPositive() && !isMeaningfulChoice(state.prepaymentMethod)) {
        missing.emplace_back("способ оплаты предоплаты");
    }
    return missing;
}

std::string bookingMissingFieldsText(const std::vector<std::string>& words) {
    return "Для создания брони заполните: " + joinTexts(words, ", ") + ".";
}

bool bookingFormChanged(const BookingFormState& state, const BookingFormContext& context) {
    // Clients are compared by id only, so edited details of the same client are no change; two
    // absent clients compare equal.
    const std::optional<std::int64_t> clientId =
        state.client ? std::optional<std::int64_t>(state.client->id) : std::nullopt;
    const std::optional<std::int64_t> initialClientId =
        context.initialClient ? std::optional<std::int64_t>(context.initialClient->id) : std::nullopt;
    if (clientId != initialClientId) return true;
    if (sortedIds(state.items) != sortedIds(context.initialItems)) return true;
    if (trimText(state.clientSearchText) != clientFieldText(context.initialClient)) return true;
    // The opening length is snapped before comparing because the form works in half-hour steps;
    // without a given length the baseline is 60 minutes.
    if (bookingFormDurationMinutes(state) != halfHourSnap(context.initialDurationMinutes.value_or(60))) return true;
    if (state.tariffKind != "hourly") return true;
    // The prepayment is compared as text, not as an amount: "0.00" or an emptied field counts as a
    // change although it is worth nothing too.
    if (state.prepaymentText != "0" || !state.commentText.empty()) return true;
    if (state.employeeId != context.initialEmployeeId) return true;
    return state.prepaymentMethod != openingPrepaymentMethod(context);
}

// An untouched form still asks when it has no client or no bikes, or when one of its bikes is
// unavailable.
bool bookingFormClosesWithoutQuestion(const BookingFormState& state, const BookingFormContext& context) {
    return !context.busy && state.client && !state.items.empty() && allItemsAvailable(state.items) &&
           !bookingFormChanged(state, context);
}

BookingFormResult buildBookingFormResult(const BookingFormState& state) {
    BookingFormResult result;
    if (state.client) result.client = *state.client;
    result.items = state.items;
    const std::int64_t minutes = bookingFormDurationMinutes(state);
    // Minutes beyond the last full half hour are dropped from these two fields: 105 gives 1 hour
    // with halfHour set, 80 gives 1 hour without it. The price below is still computed from the
    // full minutes.
    result.hours = minutes / 60;
    result.halfHour = minutes % 60 >= 30;
    result.tariffKind = state.tariffKind;
    result.days = tariffDayCount(state.tariffKind, minutes);
    result.start = state.start;
    // Null when no client is chosen; otherwise it points into state, which outlives the loop.
    const ClientRecord* client = state.client ? &*state.client : nullptr;
    for (const InventoryItemRecord& item : state.items) {
        result.price += computeRentalItemPrice(client, minutes, item, state.tariffKind);
    }
    // Checked before the amount is read, since bookingPrepaymentAmount would silently turn
    // unreadable text into zero and the booking would lose its prepayment. The throw leaves the
    // caller without a partial result.
    if (const std::optional<std::string> refusal = bookingPrepaymentRefusal(state.prepaymentText))
        throw StateError(*refusal);
    result.prepayment = bookingPrepaymentAmount(state.prepaymentText);
    result.prepaymentMethod = state.prepaymentMethod;
    result.comment = trimText(state.commentText);
    result.employeeId = state.employeeId.value_or(0);
    return result;
}

InventoryMultiPickerInput bookingItemPickerInput(const BookingFormState& state, const BookingFormContext& context) {
    InventoryMultiPickerInput input;
    for (const InventoryItemRecord& unit : context.inventory) {
        // Only the offered units are filtered; the current items go in as the initial selection
        // unchanged.
        if (!isEquipmentItem(unit)) input.units.push_back(unit);
    }
    input.rentals = context.rentals;
    input.initialSelection = state.items;
    input.start = state.start;
    input.end = state.end;
    input.durationMinutes = bookingFormDurationMinutes(state);
    input.tariffKind = state.tariffKind;
    input.client = state.client;
    input.busy = context.busy;
    return input;
}

// Runs the tariff rules on a temporary form, then copies back only items, kind and end; the start
// stays as the user set it. If no picked unit is available, the items become empty.
void applyPickedBookingItems(BookingFormState& state, const std::vector<InventoryItemRecord>& picked) {
    CategoryTariffFormValues form;
    for (const InventoryItemRecord& unit : picked) {
        if (isInventoryItemAvailable(unit)) form.selectedItems.push_back(unit);
    }
    form.tariffKind = state.tariffKind;
    form.start = state.start;
    form.end = state.end;
    applyCategoryTariffToForm(form);
    // Works on the kind and end that the category tariff has just left in the form, so the two
    // calls are not interchangeable.
    applySupTariffFallback(form);
    state.items = std::move(form.selectedItems);
    state.tariffKind = std::move(form.tariffKind);
    state.end = form.end;
}

// `client` must not refer to an entry of state.clients: the erase moves or destroys entries while
// the reference is still in use.
void putCreatedBookingClientFirst(BookingFormState& state, const ClientRecord& client) {
    // Erasing goes first; after the insert it would remove the new entry too.
    std::erase_if(state.clients, [&client](const ClientRecord& entry) { return entry.id == client.id; });
    state.clients.insert(state.clients.begin(), client);
    state.client = client;
    state.clientSearchText = clientFieldText(client);
}

}  // namespace nurv
