/*
 * Builds the form's opening values in one pass over the inputs. Lists, point and times go in
 * first, because the bike checks and the tariff steps after them work on the form filled so far.
 * Client, club card and employee are kept beside the form in the state.
 */
#include "rentals/screens/initial/new_rental_form_initial_state.h"

#include "core/base/text.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <algorithm>
#include <chrono>

namespace nurv {

std::string clientFieldText(const std::optional<ClientRecord>& client) {
    if (!client) return {};
    // A phone of blanks alone counts as missing and gives way to the name; any other is returned
    // untrimmed, as stored.
    if (!trimText(client->phone_normalized).empty()) return client->phone_normalized;
    return clientDisplayName(*client);
}

NewRentalFormInitialState newRentalFormInitialState(const NewRentalFormInputs& inputs, const Clock& clock) {
    NewRentalFormInitialState state;
    state.clients = inputs.clients;
    state.clientPhotos = inputs.clientPhotos;
    state.client = inputs.client;
    state.clubCardApplied = inputs.client && inputs.client->has_card;
    state.clientClubCard = state.clubCardApplied;

    NewRentalFormValues& form = state.form;
    form.bikes = inputs.bikes;
    form.rentals = inputs.rentals;
    form.points = inputs.points;
    form.point = initialFormPoint(inputs.preselectedBikes, inputs.point, inputs.points);
    if (inputs.employee) {
        const RentalPoint* point = form.point ? &*form.point : nullptr;
        // The id stays none when the employee doesn't work at the form's point; without a point
        // the rule is asked with null.
        if (employeeWorksAtPoint(&*inputs.employee, point)) state.responsibleEmployeeId = inputs.employee->id;
    }
    form.tariffKind = "hourly";
    form.start = inputs.start.value_or(clock.now().toLocal());
    state.startIsOpening = !inputs.start.has_value();
    // Given minutes win over hours, and only hours are raised to at least one: hours 0 without
    // minutes gives 60.
    const std::int64_t minutes = inputs.minutes.value_or(std::max<std::int64_t>(inputs.hours, 1) * 60);
    form.end = form.start + std::chrono::minutes(halfHourSnap(minutes));
    for (const InventoryItemRecord& bike : inputs.preselectedBikes) {
        if (bikeAtFormPoint(form, bike) && bikeAvailableInForm(form, bike)) form.selectedItems.push_back(bike);
    }
    form.bikesChosenByHand = !form.selectedItems.empty();
    form.autoPickApplied = true;

    applyCategoryTariffToForm(form);
    // Preselected bikes that were all dropped above leave the flag false, so a given client may
    // still get the automatic bike.
    if (!form.bikesChosenByHand && inputs.client) applyAutoBikeFromLastRental(form, *inputs.client);
    applySupPresetWithoutCategoryTariff(form);

    state.clientFieldText = clientFieldText(inputs.client);
    return state;
}

}  // namespace nurv
