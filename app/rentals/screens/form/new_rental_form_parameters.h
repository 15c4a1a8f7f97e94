#pragma once
// The handlers of the new-rental form's parameters: they keep tariff kind,
// start and planned end consistent with each other and with the chosen
// items (length, tariff, night, finish, start, wheel steps, point), and the
// options of the tariff and responsible employee pickers.

#include "rentals/screens/form/new_rental_form_state.h"
#include "ui/kit/row_context_action.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

// Some chosen item is a partner's (rented by the day).
bool selectionHasPartnerItem(const NewRentalFormState& state);
// A SUP board among the items, and their category tariffs within one
// category: finish and wheel are fixed, the tariffs are the SUP presets.
bool isFixedSupSelection(const NewRentalFormState& state);
// The selection is exactly the item picked from the client's last rental.
bool isOnlyAutoPickedItem(const NewRentalFormState& state);

// Sets kind and planned end together from a length and a code.
void applyRentalDuration(NewRentalFormState& state, std::int64_t minutes, const std::string& code);
// With a client, an untouched selection that is only the automatic pick:
// picks again for the new period.
void refreshAutoPickedItem(NewRentalFormState& state);
void chooseRentalTariff(NewRentalFormState& state, const std::string& key, const Instant& now);
// "night" from 20:00 today (or now when later) to 10:30 of the next day;
// with a SUP or partner item one day of "daily" instead.
void switchToNightTariff(NewRentalFormState& state, const Instant& now);
void changeRentalEnd(NewRentalFormState& state, const Instant& time);
void changeRentalStart(NewRentalFormState& state, const Instant& time);
void stepRentalDuration(NewRentalFormState& state, std::int64_t delta);
void chooseRentalPoint(NewRentalFormState& state, const std::string& key, const std::vector<EmployeeRecord>& employees);

std::vector<ChoiceOption> rentalTariffOptions(const NewRentalFormState& state);
// "Не выбран" (or "Нет сотрудников точки"), then the employees who work at
// the form's point.
std::vector<ChoiceOption> responsibleEmployeeOptions(const NewRentalFormState& state,
                                                     const std::vector<EmployeeRecord>& employees);
std::vector<ChoiceOption> rentalPointOptions(const NewRentalFormState& state);

}  // namespace nurv
