#pragma once
// The new booking form's state as its actions see it, the form's inputs they
// read, and the pure rules of those actions: the missing fields of "Создать
// бронь", whether the form was changed, the result the form closes with and
// how a picked selection of bikes enters the form.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "navigation/workspace/windows_workflow_settings.h"
#include "rentals/screens/initial/booking_initial_state.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::int64_t kBookingFormMinimumMinutes = 30;

// The parts of the booking form's state that its actions read and change.
struct BookingFormState {
    std::optional<ClientRecord> client;
    // The list the client search shows.
    std::vector<ClientRecord> clients;
    std::vector<InventoryItemRecord> items;
    Instant start;
    Instant end;
    std::string tariffKind = "hourly";
    std::string prepaymentText = "0";
    std::string commentText;
    std::string clientSearchText;
    std::string prepaymentMethod;  // a label such as "Наличные"
    std::optional<std::int64_t> employeeId;
};

// What the actions read of the form's inputs.
struct BookingFormContext {
    std::optional<ClientRecord> initialClient;
    std::vector<InventoryItemRecord> initialItems;
    // 60 when not given.
    std::optional<std::int64_t> initialDurationMinutes;
    std::optional<std::int64_t> initialEmployeeId;
    std::optional<std::string> initialPrepaymentMethod;
    bool busy = false;
    std::vector<InventoryItemRecord> inventory;
    // The rentals the picker tests availability against.
    std::vector<RentalRecord> rentals;
    // Handed to the new-client dialog.
    bool rentalPromotionsEnabled = false;
    WindowsWorkflowSettings workflowSettings;
};

// The record the form closes with on "Создать бронь"; it carries no end:
// the receiver derives it from start and length.
struct BookingFormResult {
    ClientRecord client;
    std::vector<InventoryItemRecord> items;
    std::int64_t hours = 0;  // whole hours of the length
    bool halfHour = false;   // the remaining minutes are 30 or more
    std::string tariffKind;
    std::int64_t days = 1;
    Instant start;
    Money price;  // the items' prices for the client and length
    Money prepayment;
    std::string prepaymentMethod;
    std::string comment;
    std::int64_t employeeId = 0;
};

// The form's state at its opening values ("Наличные" without a method).
BookingFormState initNewBookingForm(const NewBookingFormInitialState& initial);
// The opening choices of the inputs; the inventory, rentals, busy flag and
// the new-client settings are the bookings screen's to add.
BookingFormContext bookingFormContextOf(const NewBookingFormInputs& inputs);

// `formDurationMinutes` of the form's start, end and kind.
std::int64_t bookingFormDurationMinutes(const BookingFormState& state);
// The prepayment text trimmed, a comma read as the decimal point; 0 when it
// does not read or is negative.
Money bookingPrepaymentAmount(const std::string& text);
// The refusal under the prepayment field: typedMoneyRefusal (an empty field
// too: "0" is no prepayment), or a negative amount; none when it reads. The
// form submits nothing while there is one.
std::optional<std::string> bookingPrepaymentRefusal(const std::string& text);

// In this order: "клиент"; "велосипеды", or "только доступные велосипеды"
// when a chosen one is not available; "срок брони" under 30 minutes;
// "ответственный сотрудник"; "способ оплаты предоплаты" for a prepayment
// of a kopeck or more without a meaningful method.
std::vector<std::string> missingBookingFields(const BookingFormState& state);
// "Для создания брони заполните: " + the words joined by ", " + ".".
std::string bookingMissingFieldsText(const std::vector<std::string>& words);

// False only while the form still holds its opening choices: the initial
// client and items, the search text at the client's label, the initial
// length snapped to half hours, hourly, prepayment "0", no comment, the
// initial employee and the initial prepayment method (else "Наличные").
bool bookingFormChanged(const BookingFormState& state, const BookingFormContext& context);
// Not busy, a client and items chosen, every item available and nothing
// changed: the form closes without asking.
bool bookingFormClosesWithoutQuestion(const BookingFormState& state, const BookingFormContext& context);

// The result of a form with a client, items and an employee.
BookingFormResult buildBookingFormResult(const BookingFormState& state);

// What the free-inventory picker opens with: the units that are not extras,
// the rentals, the chosen items, the period, length, kind and client.
InventoryMultiPickerInput bookingItemPickerInput(const BookingFormState& state, const BookingFormContext& context);
// The picked units that are available become the items; the kind and end
// follow the category tariff, then the SUP fallback.
void applyPickedBookingItems(BookingFormState& state, const std::vector<InventoryItemRecord>& picked);
// The created client first in the list (other entries of its id removed),
// chosen, and the search text at its label.
void putCreatedBookingClientFirst(BookingFormState& state, const ClientRecord& client);

}  // namespace nurv
