/*
 * Edits a `BookingFormState` in place as its controls change and derives the texts, options and
 * total the form shows from that same state. The chosen items steer most branches: a category
 * tariff is looked up first, and SUP or partner items then narrow what a plain kind may become.
 * Tariff choices and most length changes meet in `applyBookingTariff`, which settles the kind and
 * the end together. The length has no field written here. It is read back from the state, so a
 * function that needs the old length takes it before changing the period.
 */
#include "bookings/screens/new_booking_form_rules.h"

#include "cache/records/inventory_availability.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"
#include "rentals/screens/selection/tariff_choices.h"
#include "shell/search/client_search_filter.h"

#include <algorithm>
#include <chrono>

namespace nurv {

namespace {

std::int64_t minutesOf(const BookingFormState& state) { return bookingFormDurationMinutes(state); }

Instant plus(const Instant& start, std::int64_t minutes) { return start + std::chrono::minutes(minutes); }

// Equipment is left out so that it does not count as a category of its own when the selection is
// tested for mixed categories.
std::vector<InventoryItemRecord> mainItems(const BookingFormState& state) {
    std::vector<InventoryItemRecord> main;
    for (const InventoryItemRecord& item : state.items) {
        if (!isEquipmentItem(item)) main.push_back(item);
    }
    return main;
}

bool isMixedCategorySelection(const BookingFormState& state) { return spansSeveralCategories(mainItems(state)); }

// Names a kind that a partner booking already holds although the picker would not otherwise offer
// it.
std::string currentConditionsLabel(const std::string& kind) {
    if (kind == "hourly") return "Почасовой · текущие условия";
    if (kind == "night") return "Ночь · текущие условия";
    return "Текущие условия";
}

}  // namespace

// With main items from several categories the SUP presets are not offered, even though a SUP item
// is chosen.
bool bookingSupMode(const BookingFormState& state) {
    return anySupItem(state.items) && !isMixedCategorySelection(state);
}

bool bookingHasPartnerItem(const BookingFormState& state) {
    return std::any_of(state.items.begin(), state.items.end(), isPartnerEquipment);
}

std::vector<ChoiceOption> bookingTariffOptions(const BookingFormState& state) {
    if (std::optional<std::vector<ChoiceOption>> category = categoryTariffChoices(state.items)) return *category;
    if (bookingHasPartnerItem(state)) {
        std::vector<ChoiceOption> options{{QStringLiteral("daily"), QStringLiteral("Посуточный")}};
        // Keeps the present kind among the options so that the picker can show it: a partner
        // booking held as "hourly" gets "daily" and "hourly", one held as "daily" gets a single
        // option.
        if (state.tariffKind != "daily")
            options.push_back({QString::fromStdString(state.tariffKind),
                               QString::fromStdString(currentConditionsLabel(state.tariffKind))});
        return options;
    }
    if (bookingSupMode(state)) return supPresetChoices();
    return {{QStringLiteral("hourly"), QStringLiteral("Почасовой")},
            {QStringLiteral("daily"), QStringLiteral("Посуточный")},
            {QStringLiteral("night"), QStringLiteral("Ночь")}};
}

// Settles the kind and the end for a wished length, and leaves the start alone. The kind is a wish
// too: a category tariff, a SUP item or a partner item can replace it.
void applyBookingTariff(BookingFormState& state, std::int64_t minutes, const std::string& kind) {
    // A kind without the "ct_" prefix does not end a category tariff by itself: the lookup then
    // uses the kind in the state, and if that resolves, the category tariff wins over the one
    // passed in.
    const std::string key = kind.rfind("ct_", 0) == 0 ? kind : state.tariffKind;
    const std::optional<TariffDefinition> tariff = resolveCategoryTariff(state.items, key);
    // SUP items without a category tariff take one of the presets. The minutes only help to choose
    // it; the end follows from the start and the preset, not from the minutes.
    if (!tariff && anySupItem(state.items)) {
        // A current kind that is unknown must not be handed on as the fallback, so "sup_day"
        // stands in for it.
        const std::string fallback = isKnownTariffKind(state.tariffKind) ? state.tariffKind : std::string("sup_day");
        state.tariffKind = chooseSupPreset(kind, minutes, fallback);
        state.end = rentalEndForTariff(state.start, state.tariffKind);
        return;
    }
    // The order matters: a resolved category tariff comes before the partner rule, so a partner
    // item is forced to "daily" only when no such tariff applies.
    const std::string newKind = tariff ? tariff->id : bookingHasPartnerItem(state) ? std::string("daily") : kind;
    // The rounding is chosen by the new kind, because the state still holds the old one here.
    const std::int64_t length =
        isWholeDayTariff(state.items, newKind) ? tariffDaysToMinutes(minutes) : halfHourSnap(minutes);
    state.tariffKind = newKind;
    state.end = plus(state.start, length);
}

void selectNightTariff(BookingFormState& state) {
    // Neither SUP nor partner items take the night tariff. They ask for one day instead, 24 × 60 =
    // 1440 minutes, and `applyBookingTariff` picks the kind that fits them.
    if (anySupItem(state.items) || bookingHasPartnerItem(state)) {
        applyBookingTariff(state, 1440, "daily");
        return;
    }
    // The start is moved first because the end is computed from the moved start.
    state.start = nightTariffStart(state.start);
    state.tariffKind = "night";
    state.end = nightTariffEnd(state.start);
}

void selectBookingTariff(BookingFormState& state, const std::string& value) {
    if (value.rfind("ct_", 0) == 0) {
        // A category tariff that does not resolve for the chosen items leaves the state as it was.
        if (const std::optional<TariffDefinition> tariff = resolveCategoryTariff(state.items, value))
            applyBookingTariff(state, tariff->base_duration_minutes, value);
        return;
    }
    if (bookingSupMode(state)) {
        // The days are widened before the multiplication, so the product is formed in 64 bits; a
        // preset of 3 days asks for 4320 minutes.
        applyBookingTariff(state, static_cast<std::int64_t>(supPresetDays(value)) * 1440, value);
    } else if (value == "daily") {
        applyBookingTariff(state, 1440, "daily");
    } else if (value == "night") {
        selectNightTariff(state);
    } else {
        // Any other value is taken as hourly and keeps the present length, subject to rounding.
        applyBookingTariff(state, minutesOf(state), "hourly");
    }
}

// Adds the signed step to the present length and applies it under the kind that may hold it. SUP
// kinds other than "sup_daily" have a fixed period, so without a category tariff the stepper does
// nothing for them.
void changeBookingDuration(BookingFormState& state, std::int64_t deltaMinutes) {
    const std::int64_t minutes = minutesOf(state) + deltaMinutes;
    if (const std::optional<TariffDefinition> tariff = resolveCategoryTariff(state.items, state.tariffKind)) {
        applyBookingTariff(state, minutes, tariff->id);
    } else if (!anySupItem(state.items)) {
        applyBookingTariff(state, minutes, state.tariffKind == "daily" ? std::string("daily") : std::string("hourly"));
    } else if (state.tariffKind == "sup_daily") {
        // This kind stays as it is and its end moves in half hours, so `applyBookingTariff`, which
        // could choose another preset, is not used.
        state.end = plus(state.start, halfHourSnap(minutes));
    }
}

void changeBookingStart(BookingFormState& state, const Instant& start) {
    // The length must be read before the start is overwritten. A booking of 120 minutes moved to
    // 11:00 then ends at 13:00.
    const std::int64_t minutes = minutesOf(state);
    state.start = start;
    if (anySupItem(state.items) && state.tariffKind != "sup_daily") {
        state.end = rentalEndForTariff(start, state.tariffKind);
    } else {
        state.end = plus(start, minutes);
    }
}

// Turns a picked finish into a length and refits the tariff to it, so the stored end can differ
// from the picked one through rounding or a fixed period.
void changeBookingFinish(BookingFormState& state, const Instant& finish) {
    const auto minutesTo = [&state](const Instant& end) {
        // Seconds are cut off and the length is at least 30 minutes, so a finish 10 minutes after
        // the start, or before it, counts as 30.
        return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::minutes>(end - state.start).count(), 30);
    };
    if (const std::optional<TariffDefinition> tariff = resolveCategoryTariff(state.items, state.tariffKind)) {
        applyBookingTariff(state, minutesTo(finish), tariff->id);
        return;
    }
    const bool sup = anySupItem(state.items);
    if (!sup || state.tariffKind == "sup_daily") {
        const bool partner = bookingHasPartnerItem(state);
        // A finish picked by hand replaces the plain kind: a night booking becomes hourly, while a
        // partner booking becomes daily and has its length rounded to days below.
        state.tariffKind = partner ? "daily" : sup ? "sup_daily" : "hourly";
        const std::int64_t minutes = minutesTo(finish);
        state.end = plus(state.start, partner ? tariffDaysToMinutes(minutes) : halfHourSnap(minutes));
        return;
    }
    // A fixed SUP period ignores the picked finish and puts the end back where the preset has it.
    state.end = rentalEndForTariff(state.start, state.tariffKind);
}

// Prices each item separately, so one that cannot be priced adds nothing while the others still
// count. Without a chosen client the price is computed with a null client.
Money bookingFormTotal(const BookingFormState& state) {
    const std::int64_t minutes = minutesOf(state);
    const ClientRecord* client = state.client ? &*state.client : nullptr;
    Money total;
    for (const InventoryItemRecord& item : state.items) {
        try {
            total += computeRentalItemPrice(client, minutes, item, state.tariffKind);
        } catch (const std::exception&) {
            // A category without a loaded tariff: the tariff check names it.
        }
    }
    return total;
}

// Tests the named kinds before falling back to the bare length: 45 gives "45 мин", 120 gives "2 ч"
// and 150 gives "2 ч 30 мин".
std::string bookingPeriodLabel(const BookingFormState& state) {
    const std::int64_t minutes = minutesOf(state);
    const std::string& kind = state.tariffKind;
    const std::int64_t days = tariffDayCount(kind, minutes);
    // Comes before the preset test so that this kind shows its count of days: 3 gives "3 начатых
    // суток".
    if (kind == "sup_daily") return days == 1 ? "24 часа" : std::to_string(days) + " начатых суток";
    if (supPreset(kind)) return supPresetLabel(kind);
    if (kind == "daily") return days == 1 ? "сутки" : std::to_string(days) + " сут.";
    if (kind == "night") return "ночь до 10:30";
    if (minutes < 60) return std::to_string(minutes) + " мин";
    if (minutes % 60 == 0) return std::to_string(minutes / 60) + " ч";
    return std::to_string(minutes / 60) + " ч " + std::to_string(minutes % 60) + " мин";
}

// Uses the same whole-day test as `applyBookingTariff`, so the step agrees with the rounding
// chosen there.
std::int64_t bookingDurationStep(const BookingFormState& state) {
    return isWholeDayTariff(state.items, state.tariffKind) ? 1440 : 30;
}

std::vector<ClientRecord> bookingClientList(const BookingFormState& state) {
    if (isBlank(state.clientSearchText)) return state.clients;
    std::vector<ClientRecord> shown;
    for (const ClientRecord& client : state.clients) {
        if (matchesSearchQuery(state.clientSearchText, clientSearchFields(client))) shown.push_back(client);
    }
    return shown;
}

void changeBookingClientSearch(BookingFormState& state, const std::string& text) {
    state.clientSearchText = text;
    // Blanks around the text do not count as a difference, so they do not drop the client.
    if (state.client && trimText(text) != trimText(clientFieldText(*state.client))) state.client.reset();
}

void chooseBookingClient(BookingFormState& state, const ClientRecord& client) {
    state.client = client;
    // The text is set to the client's own label, so a later search change carrying that same text
    // keeps the client chosen.
    state.clientSearchText = clientFieldText(client);
}

// The item must be a copy, not a reference into `state.items`: the removal moves later elements
// forward while the comparison still reads it.
void removeBookingItem(BookingFormState& state, const InventoryItemRecord& item) {
    std::erase_if(state.items, [&item](const InventoryItemRecord& chosen) { return isSameBike(chosen, item); });
}

// The empty value stands for no employee; the others carry the id as decimal text. An employee
// without a name is shown by id, such as "Сотрудник #7".
std::vector<ChoiceOption> bookingEmployeeOptions(const std::vector<EmployeeRecord>& employees) {
    std::vector<ChoiceOption> options{
        {QString(), employees.empty() ? QStringLiteral("admin") : QStringLiteral("Не выбран")}};
    for (const EmployeeRecord& employee : employees) {
        const QString label = employee.name.empty() ? QStringLiteral("Сотрудник #%1").arg(employee.id)
                                                    : QString::fromStdString(employee.name);
        options.push_back({QString::number(employee.id), label});
    }
    return options;
}

std::vector<ChoiceOption> bookingPrepaymentOptions() {
    std::vector<ChoiceOption> options{{QString(), QStringLiteral("Не выбрано")}};
    // The value is the word itself, while the shown label comes from the payment catalog.
    for (const char* word : {"Наличные", "Карта", "Перевод"})
        options.push_back({QString::fromUtf8(word), QString::fromStdString(paymentMethodName(word))});
    return options;
}

}  // namespace nurv
