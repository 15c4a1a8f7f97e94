/*
 * Applies the tariff, term and pick-up point chosen on the form to a NewRentalFormState, and
 * builds the option lists for those choices. The tariff and term changes mostly end in
 * applyRentalDuration, which settles the tariff kind and the end together, so that one is not set
 * without the other. A tariff resolved from the selected items' category comes first, then the SUP
 * presets, then the partner and plain kinds. Each change to the times ends by picking the
 * automatic item again, which a selection made by hand prevents. Nothing here draws or saves.
 */
#include "rentals/screens/form/new_rental_form_parameters.h"

#include "core/base/text.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/screens/selection/tariff_choices.h"

#include <algorithm>
#include <chrono>

namespace nurv {

namespace {

// Whole minutes, cut toward zero (29 min 59 s gives 29); negative when `to` lies before `from`.
std::int64_t minutesBetween(const Instant& from, const Instant& to) {
    return std::chrono::duration_cast<std::chrono::minutes>(to - from).count();
}

// A failed lookup becomes an empty result, which callers take as the sign to go on with the
// built-in kinds instead of passing the exception up to the form.
std::optional<TariffDefinition> tariffFor(const NewRentalFormState& state, const std::string& kind) {
    try {
        return resolveCategoryTariff(state.form.selectedItems, kind);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The result points into `employees`, so it holds only while that list is unchanged; null for no
// id or an unknown one.
const EmployeeRecord* employeeById(const std::vector<EmployeeRecord>& employees, std::optional<std::int64_t> id) {
    if (!id) return nullptr;
    for (const EmployeeRecord& employee : employees)
        if (employee.id == *id) return &employee;
    return nullptr;
}

}  // namespace

bool selectionHasPartnerItem(const NewRentalFormState& state) {
    return std::any_of(state.form.selectedItems.begin(), state.form.selectedItems.end(),
                       [](const InventoryItemRecord& item) { return isPartnerEquipment(item); });
}

// A SUP item mixed with another category does not count here, though anySupItem alone still
// decides how the end is computed in the functions below.
bool isFixedSupSelection(const NewRentalFormState& state) {
    return anySupItem(state.form.selectedItems) && !spansSeveralCategories(state.form.selectedItems);
}

bool isOnlyAutoPickedItem(const NewRentalFormState& state) {
    const std::optional<InventoryItemRecord>& picked = state.form.autoPickedBike;
    return picked && state.form.selectedItems.size() == 1 && isSameBike(state.form.selectedItems.front(), *picked);
}

// Call it after the start, end and tariff are set, because the new pick is made from the form as
// it then stands. The old item is cleared first; a hand-made or larger selection is left alone.
void refreshAutoPickedItem(NewRentalFormState& state) {
    if (!state.client || state.form.bikesChosenByHand || !isOnlyAutoPickedItem(state)) return;
    state.form.selectedItems.clear();
    applyAutoBikeFromLastRental(state.form, *state.client);
}

// A plain code does not replace a category tariff: the lookup then uses the form's current kind,
// and if that resolves, its id is kept and `code` is ignored. Without one, any SUP item turns the
// request into a preset whose own rule gives the end, so `minutes` only helps to choose the
// preset. Otherwise a partner item forces "daily".
void applyRentalDuration(NewRentalFormState& state, std::int64_t minutes, const std::string& code) {
    NewRentalFormValues& form = state.form;
    const std::string lookup = code.starts_with("ct_") ? code : form.tariffKind;
    const std::optional<TariffDefinition> tariff = tariffFor(state, lookup);
    if (!tariff && anySupItem(form.selectedItems)) {
        const std::string fallback = isKnownTariffKind(form.tariffKind) ? form.tariffKind : std::string("sup_day");
        form.tariffKind = chooseSupPreset(code, minutes, fallback);
        form.end = rentalEndForTariff(form.start, form.tariffKind);
    } else {
        std::string kind = tariff ? tariff->id : (selectionHasPartnerItem(state) ? std::string("daily") : code);
        // Measured before `kind` is moved into the form, since the whole-day test still reads it.
        const std::int64_t length =
            isWholeDayTariff(form.selectedItems, kind) ? tariffDaysToMinutes(minutes) : halfHourSnap(minutes);
        form.tariffKind = std::move(kind);
        form.end = form.start + std::chrono::minutes(length);
    }
    refreshAutoPickedItem(state);
}

// A "ct_" key that does not resolve leaves the form as it was. Any key not named here is treated
// as hourly and keeps the current length.
void chooseRentalTariff(NewRentalFormState& state, const std::string& key, const Instant& now) {
    if (key.starts_with("ct_")) {
        if (const std::optional<TariffDefinition> tariff = tariffFor(state, key))
            applyRentalDuration(state, tariff->base_duration_minutes, key);
        return;
    }
    if (isFixedSupSelection(state)) {
        // The SUP test comes before "daily" and "night", so each key is read as a preset's number
        // of days: 3 days give 4320 minutes.
        applyRentalDuration(state, std::int64_t{supPresetDays(key)} * 1440, key);
    } else if (key == "daily") {
        applyRentalDuration(state, 1440, "daily");
    } else if (key == "night") {
        switchToNightTariff(state, now);
    } else {
        applyRentalDuration(state, newRentalDurationMinutes(state), "hourly");
    }
}

// SUP and partner items get one day from the present start instead. For the others the start is
// taken from `now`, replacing the one on the form, and the end is derived from that new start.
void switchToNightTariff(NewRentalFormState& state, const Instant& now) {
    if (anySupItem(state.form.selectedItems) || selectionHasPartnerItem(state)) {
        applyRentalDuration(state, 1440, "daily");
        return;
    }
    state.form.tariffKind = "night";
    state.form.start = nightTariffStart(now);
    state.form.end = nightTariffEnd(state.form.start);
    refreshAutoPickedItem(state);
}

// An end less than 30 minutes after the start, or before it, becomes start + 30: with a 10:00
// start, 10:10 gives 10:30. Without a category tariff, moving the end also turns "night" or
// "daily" into "hourly" unless a partner item is selected.
void changeRentalEnd(NewRentalFormState& state, const Instant& time) {
    NewRentalFormValues& form = state.form;
    if (const std::optional<TariffDefinition> tariff = tariffFor(state, form.tariffKind)) {
        applyRentalDuration(state, std::max<std::int64_t>(minutesBetween(form.start, time), 30), tariff->id);
        return;
    }
    const bool sup = anySupItem(form.selectedItems);
    if (!sup || form.tariffKind == "sup_daily") {
        const Instant end = minutesBetween(form.start, time) < 30 ? form.start + std::chrono::minutes(30) : time;
        const bool partner = selectionHasPartnerItem(state);
        form.tariffKind = partner ? "daily" : (sup ? "sup_daily" : "hourly");
        const std::int64_t raw = minutesBetween(form.start, end);
        const std::int64_t length = partner ? tariffDaysToMinutes(raw) : halfHourSnap(raw);
        form.end = form.start + std::chrono::minutes(length);
    } else {
        // The other SUP presets fix their own length, so the requested time is ignored and the end
        // is worked out from the start again.
        form.end = rentalEndForTariff(form.start, form.tariffKind);
    }
    refreshAutoPickedItem(state);
}

void changeRentalStart(NewRentalFormState& state, const Instant& time) {
    NewRentalFormValues& form = state.form;
    // Read before the start moves, so that the rental keeps its length: 120 minutes moved to 15:00
    // end at 17:00.
    const std::int64_t length = newRentalDurationMinutes(state);
    form.start = time;
    if (anySupItem(form.selectedItems) && form.tariffKind != "sup_daily") {
        form.end = rentalEndForTariff(time, form.tariffKind);
    } else {
        form.end = time + std::chrono::minutes(length);
    }
    refreshAutoPickedItem(state);
}

// `delta` may be negative. A SUP preset other than "sup_daily" has no adjustable length, so the
// step does nothing; a "night" rental becomes "hourly".
void stepRentalDuration(NewRentalFormState& state, std::int64_t delta) {
    NewRentalFormValues& form = state.form;
    const std::int64_t length = newRentalDurationMinutes(state);
    if (const std::optional<TariffDefinition> tariff = tariffFor(state, form.tariffKind)) {
        applyRentalDuration(state, length + delta, tariff->id);
    } else if (!anySupItem(form.selectedItems)) {
        applyRentalDuration(state, length + delta, form.tariffKind == "daily" ? "daily" : "hourly");
    } else if (form.tariffKind == "sup_daily") {
        // Written directly because applyRentalDuration would choose a preset for SUP items; the
        // refresh it would have done is therefore made here.
        form.end = form.start + std::chrono::minutes(halfHourSnap(length + delta));
        refreshAutoPickedItem(state);
    }
}

// An empty or unknown key clears the point. Items not at the new point are dropped, even those
// chosen by hand.
void chooseRentalPoint(NewRentalFormState& state, const std::string& key,
                       const std::vector<EmployeeRecord>& employees) {
    NewRentalFormValues& form = state.form;
    std::optional<RentalPoint> point;
    for (const RentalPoint& candidate : form.points)
        if (!key.empty() && std::to_string(candidate.id) == trimText(key)) point = candidate;
    // Decided before items are removed: a selection that only becomes empty, or shrinks to the
    // automatic item, through the change of point must not count as one to pick again.
    const bool pickAgain = !form.bikesChosenByHand && (form.selectedItems.empty() || isOnlyAutoPickedItem(state));
    form.point = point;
    const RentalPoint* at = point ? &*point : nullptr;
    if (!employeeWorksAtPoint(employeeById(employees, state.employeeId), at)) {
        std::vector<std::int64_t> working;
        for (const EmployeeRecord& employee : employees)
            if (employeeWorksAtPoint(&employee, at)) working.push_back(employee.id);
        // A sole employee of the point is chosen at once; with none or several the field is
        // emptied for the user to decide.
        state.employeeId = working.size() == 1 ? std::optional(working.front()) : std::nullopt;
    }
    std::erase_if(form.selectedItems,
                  [&form](const InventoryItemRecord& item) { return !bikeAtFormPoint(form, item); });
    if (pickAgain && state.client) {
        form.selectedItems.clear();
        applyAutoBikeFromLastRental(form, *state.client);
    }
}

std::vector<ChoiceOption> rentalTariffOptions(const NewRentalFormState& state) {
    if (std::optional<std::vector<ChoiceOption>> category = categoryTariffChoices(state.form.selectedItems))
        return *category;
    const std::string& kind = state.form.tariffKind;
    if (selectionHasPartnerItem(state)) {
        std::vector<ChoiceOption> options{{QStringLiteral("daily"), QStringLiteral("Посуточный")}};
        // The current kind stays listed while it differs from "daily", so the form's present value
        // has an entry: "hourly" gives two options.
        if (kind != "daily") {
            const std::string label = kind == "hourly"  ? "Почасовой · текущие условия"
                                      : kind == "night" ? "Ночь · текущие условия"
                                                        : "Текущие условия";
            options.push_back({toQString(kind), toQString(label)});
        }
        return options;
    }
    if (isFixedSupSelection(state)) {
        return supPresetChoices();
    }
    return {{QStringLiteral("hourly"), QStringLiteral("Почасовой")},
            {QStringLiteral("daily"), QStringLiteral("Посуточный")},
            {QStringLiteral("night"), QStringLiteral("Ночь")}};
}

// The employees are gathered first because the label of the leading empty option depends on
// whether there are any. A blank name is shown by id, such as "Сотрудник #7".
std::vector<ChoiceOption> responsibleEmployeeOptions(const NewRentalFormState& state,
                                                     const std::vector<EmployeeRecord>& employees) {
    const RentalPoint* point = state.form.point ? &*state.form.point : nullptr;
    std::vector<ChoiceOption> working;
    for (const EmployeeRecord& employee : employees) {
        if (!employeeWorksAtPoint(&employee, point)) continue;
        const std::string name = trimText(employee.name);
        working.push_back({QString::number(employee.id),
                           toQString(name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name)});
    }
    std::vector<ChoiceOption> options{
        {QString(), working.empty() ? QStringLiteral("Нет сотрудников точки") : QStringLiteral("Не выбран")}};
    options.insert(options.end(), working.begin(), working.end());
    return options;
}

// The leading option has an empty key, which chooseRentalPoint takes as no point.
std::vector<ChoiceOption> rentalPointOptions(const NewRentalFormState& state) {
    std::vector<ChoiceOption> options{{QString(), QStringLiteral("Выберите точку")}};
    for (const RentalPoint& point : state.form.points)
        options.push_back({QString::number(point.id), toQString(point.name)});
    return options;
}

}  // namespace nurv
