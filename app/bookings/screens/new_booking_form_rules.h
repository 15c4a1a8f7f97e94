#pragma once
// The new booking form's own reactions to its controls over
// `BookingFormState`: the tariff picker's options and choice, the night
// tariff, the duration stepper, start and finish, the client search and
// choice, a bike removed; and what it shows: the total and the period text.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/screens/booking_form/booking_form_rules.h"
#include "ui/kit/row_context_action.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

// A SUP item is chosen and the chosen main items are of one category.
bool bookingSupMode(const BookingFormState& state);
bool bookingHasPartnerItem(const BookingFormState& state);

// Category tariffs when a chosen item has a category; else "Посуточный"
// with the current conditions for partner items; else the SUP presets in
// SUP mode; else "Почасовой", "Посуточный", "Ночь".
std::vector<ChoiceOption> bookingTariffOptions(const BookingFormState& state);
void selectBookingTariff(BookingFormState& state, const std::string& value);
void applyBookingTariff(BookingFormState& state, std::int64_t minutes, const std::string& kind);
void selectNightTariff(BookingFormState& state);
// The stepper's signed change; a night booking without a category tariff
// becomes hourly.
void changeBookingDuration(BookingFormState& state, std::int64_t deltaMinutes);
void changeBookingStart(BookingFormState& state, const Instant& start);
void changeBookingFinish(BookingFormState& state, const Instant& finish);

// The chosen bikes' prices for the client, the length and the kind.
Money bookingFormTotal(const BookingFormState& state);
// "ночь до 10:30", "сутки", "N сут.", the SUP periods, else the length in
// hours and minutes.
std::string bookingPeriodLabel(const BookingFormState& state);
// The stepper's step: 1440 minutes for whole-day tariffs, else 30.
std::int64_t bookingDurationStep(const BookingFormState& state);

// The clients the search shows: all for a blank text, else those it matches.
std::vector<ClientRecord> bookingClientList(const BookingFormState& state);
// The new search text; a chosen client whose label differs is dropped.
void changeBookingClientSearch(BookingFormState& state, const std::string& text);
void chooseBookingClient(BookingFormState& state, const ClientRecord& client);
// Drops every chosen bike that is the same bike; tariff and period stay.
void removeBookingItem(BookingFormState& state, const InventoryItemRecord& item);

// "Не выбран" ("admin" without employees), then one per employee.
std::vector<ChoiceOption> bookingEmployeeOptions(const std::vector<EmployeeRecord>& employees);
// "Не выбрано", "Наличные", "Карта", "Перевод".
std::vector<ChoiceOption> bookingPrepaymentOptions();

}  // namespace nurv
