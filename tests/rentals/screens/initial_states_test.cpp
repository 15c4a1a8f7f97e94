/*
 * Fills input structs by hand, asks the initial state functions for the first contents of the
 * rental edit dialog, the new rental form, the booking issue dialog and the new booking form, and
 * compares the fields. The last test does the same one step earlier, where workspace, rights and a
 * cached payload become the inputs of the edit dialog. Within a test the same inputs are usually
 * changed and passed again, so an assertion depends on the assignments above it and steps cannot
 * be reordered freely. Times are local and fixed, so defaults such as a missing length or end have
 * exact answers.
 */
#include "category_registry_fixture.h"
#include "core/base/errors.h"
#include "local_time.h"
#include "rentals/screens/initial/booking_initial_state.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"
#include "rentals/screens/initial/rental_edit_dialog_initial_state.h"
#include "rentals/screens/initial/rental_edit_dialog_opening.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nurv {
namespace {

using testing::localAt;

// Sets just the id, the times and the tariff; the other fields keep the record's defaults, so a
// test states the ones it is about. Copies keep id 11 until a test gives them another.
RentalRecord lead(const std::string& start, std::optional<std::string> end) {
    RentalRecord line;
    line.id = 11;
    line.start_time = start;
    line.end_time = std::move(end);
    line.tariff_type = "hourly";
    return line;
}

TEST(RentalEditDialogInitial, DurationsAndTimes) {
    RentalEditDialogInputs inputs;
    // The lines last 70 minutes, but the dialog works in half hours: 70 becomes 60, and the end
    // shown is the start plus that length, 11:00 instead of the recorded 11:10.
    inputs.lines = {lead("2026-05-01 10:00", "2026-05-01 11:10")};
    RentalEditDialogInitialState state = rentalEditDialogInitialState(inputs);
    EXPECT_EQ(state.durationMinutes, 60);
    EXPECT_EQ(state.start, localAt(2026, 5, 1, 10, 0));
    EXPECT_EQ(state.end, localAt(2026, 5, 1, 11, 0));
    // An end that cannot be read as a time hands the length over to the counted fields: 2 hours
    // and 1 half hour give 2 * 60 + 30 = 150 minutes.
    inputs.lines.front().end_time = "потом";
    inputs.lines.front().hours = 2;
    inputs.lines.front().half_hours = 1;
    EXPECT_EQ(rentalEditDialogInitialState(inputs).durationMinutes, 150);

    testing::FakeClock clock(*Instant::parseIso8601("2026-05-02T07:00:00Z"));
    // Both times are cleared so that neither can supply the start and the clock has to: 07:00 UTC
    // is the expected 10:00 local time.
    inputs.lines.front().start_time.reset();
    inputs.lines.front().created_at.reset();
    EXPECT_EQ(rentalEditDialogInitialState(inputs, clock).start, localAt(2026, 5, 2, 10, 0));
}

TEST(RentalEditDialogInitial, PaymentAndPaidAmount) {
    RentalEditDialogInputs inputs;
    inputs.lines = {lead("2026-05-01 10:00", std::nullopt)};
    // A blank status is worked out from the payment type. A real method, even with spaces around
    // it, means paid; the "not chosen" wording leaves the status blank.
    inputs.lines.front().payment_status = "";
    inputs.lines.front().payment_type = " Наличные ";
    EXPECT_EQ(rentalEditDialogInitialState(inputs).paymentStatus, "paid");
    inputs.lines.front().payment_type = "не выбрано";
    EXPECT_EQ(rentalEditDialogInitialState(inputs).paymentStatus, "");

    inputs.lines.front().payment_status = "unpaid";
    EXPECT_EQ(rentalEditDialogInitialState(inputs).paidAmountText, "0");
    // The copy is taken while the status is still "unpaid", before the first line turns paid. The
    // second line therefore stays unpaid with a price of -20, and the paid amount is 500, not 480.
    RentalRecord second = inputs.lines.front();
    inputs.lines.front().payment_status = "paid";
    inputs.lines.front().price = Money::fromRoubles(500);
    second.price = Money::fromRoubles(-20);
    second.id = 12;
    inputs.lines.push_back(second);
    EXPECT_EQ(rentalEditDialogInitialState(inputs).paidAmountText, "500");
    // A stored amount wins over the 500 worked out from the lines, and kopecks are written with
    // two digits, while whole roubles above have none.
    inputs.storedPaidAmount = Money::fromRoubles(1499.499);  // read to the kopeck: 1499.50
    EXPECT_EQ(rentalEditDialogInitialState(inputs).paidAmountText, "1499.50");
}

TEST(RentalEditDialogInitial, DepositFromStoredOrLine) {
    RentalEditDialogInputs inputs;
    inputs.lines = {lead("2026-05-01 10:00", std::nullopt)};
    // With no stored deposit the line's own fields fill the dialog. The Russian method word turns
    // into the key "card", which also serves as the settlement method because nothing else names
    // one.
    inputs.lines.front().deposit_status = "held";
    inputs.lines.front().deposit_amount = Money::fromRoubles(3000);
    inputs.lines.front().deposit_method = "Картой";
    RentalEditDialogInitialState state = rentalEditDialogInitialState(inputs);
    EXPECT_EQ(state.depositStatus, "held");
    EXPECT_EQ(state.depositAmountText, "3000");
    EXPECT_EQ(state.depositReceiveMethod, "card");
    EXPECT_EQ(state.depositSettlementMethod, "card");
    // A stored deposit takes over field by field. Its blank status reads as "none" and hides the
    // line's "held", its "transfer" becomes the settlement method, and the receive method is still
    // the line's "card".
    inputs.storedDeposit = RentalDepositState{
        "", Money::fromRoubles(0), std::nullopt, std::string("transfer"), std::nullopt, std::nullopt};
    state = rentalEditDialogInitialState(inputs);
    EXPECT_EQ(state.depositStatus, "none");
    EXPECT_EQ(state.depositReceiveMethod, "card");
    EXPECT_EQ(state.depositSettlementMethod, "transfer");
}

TEST(RentalEditDialogInitial, ClientByIdPhoneOrSubstitute) {
    ClientRecord known;
    known.id = 5;
    known.phone_normalized = "+79161234567";
    ClientRecord shortPhone;
    shortPhone.id = 6;
    shortPhone.phone = "45-67";
    RentalRecord line = lead("2026-05-01 10:00", std::nullopt);
    // Ten digits without a country code still find the client stored as +7 and the same ten
    // digits. The short number stands first in the list, so a match is not simply the first
    // client.
    line.client_phone = "9161234567";
    EXPECT_EQ(resolveRentalClient(line, {shortPhone, known}).id, 5);
    // A short phone never matches by its ending: the line gets a substitute.
    line.client_phone = "4567";
    // The name is split on runs of spaces: first word to the last name, second to the first name,
    // everything after that to the middle name. Id 0 tells a substitute from a client of the list.
    line.client_name = "  Иванов  Пётр Сергеевич Младший ";
    line.has_card = true;
    const ClientRecord substitute = resolveRentalClient(line, {shortPhone, known});
    EXPECT_EQ(substitute.id, 0);
    EXPECT_EQ(substitute.last_name, "Иванов");
    EXPECT_EQ(substitute.first_name, "Пётр");
    EXPECT_EQ(substitute.middle_name, "Сергеевич Младший");
    EXPECT_EQ(substitute.phone, "4567");
    EXPECT_TRUE(substitute.has_card);
    // An id on the line decides before any phone: "4567" still matches nobody, yet client 6 is
    // returned, and the reversed list shows that position plays no part.
    line.client_id = 6;
    EXPECT_EQ(resolveRentalClient(line, {known, shortPhone}).id, 6);
}

TEST(RentalEditDialogInitial, ItemsAndSupAdjustment) {
    InventoryItemRecord board;
    board.id = 3;
    board.name = "SUP Red";
    board.category = "Сапборды";
    RentalRecord a = lead("2026-05-01 10:00", "2026-05-02 10:00");
    a.inventory_id = 3;
    a.inventory_name = "SUP Red";
    a.price = Money::fromRoubles(1500);
    a.tariff_type = "daily";
    // Two lines that point at the same inventory id give one dialog item, so a bike present on
    // several lines is not listed twice.
    RentalRecord b = a;
    b.id = 12;
    EXPECT_EQ(editDialogItems({a, b}, {board}).size(), 1U);
    RentalRecord c = a;
    // Without an inventory id there is nothing to look up, so each line makes its own item, which
    // borrows the line's id: 11 and 13.
    c.inventory_id.reset();
    c.inventory_name = "SUP Blue";
    RentalRecord d = c;
    d.id = 13;
    d.inventory_name = "SUP Green";
    const auto substitutes = editDialogItems({c, d}, {});
    ASSERT_EQ(substitutes.size(), 2U);
    EXPECT_EQ(substitutes[0].id, 11);
    EXPECT_EQ(substitutes[1].id, 13);

    RentalEditDialogInputs inputs;
    // No inventory is passed here, so the board can be recognised only by the "SUP" in the line's
    // name. That turns "daily" into "sup_daily", with the full 1440 minutes between the recorded
    // times kept.
    inputs.lines = {c, d};
    const RentalEditDialogInitialState state = rentalEditDialogInitialState(inputs);
    EXPECT_EQ(state.tariffKind, "sup_daily");
    EXPECT_EQ(state.durationMinutes, 1440);
    EXPECT_EQ(state.end, localAt(2026, 5, 2, 10, 0));
}

// A board's share of a total past the bound of money (many lines, each held
// at it) is taken without an overflow and matches no preset.
TEST(RentalEditDialogInitial, ASupShareOfATotalPastTheBoundMatchesNoPreset) {
    RentalRecord line = lead("2026-05-01 10:00", "2026-05-02 10:00");
    line.inventory_name = "SUP Blue";
    // The amount is far past what money can hold, so each line's price is held at the bound. The
    // total is then expected to be exactly 600 bounds: the sum itself is not cut back to the
    // bound.
    line.price = Money::fromRoubles(1e300);
    line.tariff_type = "daily";
    RentalEditDialogInputs inputs;
    for (std::int64_t id = 1; id <= 600; ++id) {
        // A separate id for each line keeps the 600 substitute items apart; they have no inventory
        // id, so the line's id is their identity.
        line.id = id;
        inputs.lines.push_back(line);
    }
    const RentalEditDialogInitialState state = rentalEditDialogInitialState(inputs);
    ASSERT_EQ(state.items.size(), 600U);
    EXPECT_EQ(state.rentalTotal, Money::bound().times(600));
    EXPECT_EQ(state.tariffKind, "sup_daily");
    EXPECT_EQ(state.end, localAt(2026, 5, 2, 10, 0));
}

TEST(NewRentalFormInitial, EndsPointsAndSurvivingBikes) {
    NewRentalFormInputs inputs;
    inputs.start = localAt(2026, 5, 1, 10, 0);
    // Zero hours with no minutes given does not make an empty rental: the form falls back to one
    // hour.
    inputs.hours = 0;
    EXPECT_EQ(newRentalFormInitialState(inputs).form.end, localAt(2026, 5, 1, 11, 0));
    // Minutes go to the nearest half hour with the middle rounded up. 44 / 30 is below 1.5 and
    // gives 30 minutes, while 45 / 30 is exactly 1.5 and gives 60.
    inputs.minutes = 44;
    EXPECT_EQ(newRentalFormInitialState(inputs).form.end, localAt(2026, 5, 1, 10, 30));
    inputs.minutes = 45;
    EXPECT_EQ(newRentalFormInitialState(inputs).form.end, localAt(2026, 5, 1, 11, 0));

    inputs.points = {RentalPoint{1, "Центр", std::nullopt}, RentalPoint{2, "Парк", std::nullopt}};
    inputs.point = inputs.points.front();
    InventoryItemRecord here;
    here.id = 1;
    here.name = "Stels";
    here.point_name = "Центр";
    // Copied from the free bike, so what sets this one apart is the rental below: 09:00 to 12:00
    // covers the form's 10:00 to 11:00.
    InventoryItemRecord busy = here;
    busy.id = 2;
    busy.name = "Forward";
    InventoryItemRecord elsewhere = here;
    elsewhere.id = 3;
    elsewhere.point_name = "Вокзал";
    RentalRecord rental;
    rental.inventory_id = 2;
    rental.start_time = "2026-05-01 09:00";
    rental.end_time = "2026-05-01 12:00";
    inputs.rentals = {rental};
    // The bike that should survive comes last, behind one at another point and one already out.
    // Finding id 1 at the front therefore proves both were dropped.
    inputs.preselectedBikes = {elsewhere, busy, here};
    inputs.bikes = inputs.preselectedBikes;
    EmployeeRecord employee;
    employee.id = 8;
    employee.point_id = 1;
    inputs.employee = employee;
    const NewRentalFormInitialState state = newRentalFormInitialState(inputs);
    EXPECT_EQ(state.form.point->id, 1);
    ASSERT_EQ(state.form.selectedItems.size(), 1U);
    EXPECT_EQ(state.form.selectedItems.front().id, 1);
    // One preselected bike is left, so the choice still counts as made by hand. The next test has
    // none left and expects the opposite.
    EXPECT_TRUE(state.form.bikesChosenByHand);
    EXPECT_EQ(state.responsibleEmployeeId, 8);
    EXPECT_EQ(state.form.tariffKind, "hourly");
}

TEST(NewRentalFormInitial, AutomaticBikeWhenEveryPreselectedOneIsDropped) {
    NewRentalFormInputs inputs;
    inputs.start = localAt(2026, 5, 1, 10, 0);
    ClientRecord client;
    client.id = 4;
    client.last_name = "Иванов";
    inputs.client = client;
    InventoryItemRecord last;
    last.id = 7;
    last.name = "Stels";
    InventoryItemRecord taken = last;
    taken.id = 9;
    // The status alone rules this bike out; no rental overlaps the form's time.
    taken.status = "sold";
    RentalRecord previous;
    // The client's finished rental leads to the replacement: its client id matches the form's
    // client, and its bike 7 is among the bikes and free again.
    previous.id = 30;
    previous.client_id = 4;
    previous.inventory_id = 7;
    previous.start_time = "2026-04-01 10:00";
    previous.closed_at = "2026-04-01 12:00";
    inputs.rentals = {previous};
    inputs.bikes = {last, taken};
    // The sold bike is the only preselected one. Once it is dropped the form picks the bike of the
    // last rental, clears the by-hand flag and explains the pick in a note with the bike's name.
    inputs.preselectedBikes = {taken};
    ClientPhotoOutboxRow photo;
    photo.local_id = "p-1";
    photo.client_id = 4;
    inputs.clientPhotos = {photo};
    const NewRentalFormInitialState state = newRentalFormInitialState(inputs);
    ASSERT_EQ(state.clientPhotos.size(), 1U);
    EXPECT_EQ(state.clientPhotos.front().local_id, "p-1");
    ASSERT_EQ(state.form.selectedItems.size(), 1U);
    EXPECT_EQ(state.form.selectedItems.front().id, 7);
    EXPECT_FALSE(state.form.bikesChosenByHand);
    EXPECT_EQ(state.form.autoPickNote, "Автоматически добавлен велосипед из последнего проката: Stels.");
    EXPECT_EQ(state.clientFieldText, "Иванов");
}

TEST(NewRentalFormInitial, SupBoardAt2140EndsAt2210) {
    NewRentalFormInputs inputs;
    inputs.start = localAt(2026, 5, 1, 21, 40);
    InventoryItemRecord board;
    board.id = 5;
    // The name does not contain "SUP", so the category has to be what makes this a board.
    board.name = "Доска";
    board.category = "SUP";
    inputs.bikes = {board};
    inputs.preselectedBikes = {board};
    const NewRentalFormInitialState state = newRentalFormInitialState(inputs);
    EXPECT_EQ(state.form.tariffKind, "sup_day");
    // The booking form below ends a board's day at 22:00. From 21:40 that would leave 20 minutes,
    // and the end expected here is a full half hour after the start, past that hour.
    EXPECT_EQ(state.form.end, localAt(2026, 5, 1, 22, 10));
}

TEST(BookingInitial, IssueDialogDurations) {
    BookingIssueInputs inputs;
    inputs.booking.tariff_type = "day";
    // Days are turned into minutes: 2 * 1440 = 2880.
    inputs.booking.days = 2;
    InventoryItemRecord bike;
    bike.id = 4;
    inputs.items = {bike};
    EXPECT_EQ(bookingIssueInitialState(inputs).durationMinutes, 2880);
    inputs.booking.tariff_type = "hourly";
    inputs.booking.hours = 0;
    // A lone half hour is a valid length of 30 minutes. When hours and half hours are both zero,
    // the dialog opens with 60 instead of nothing.
    inputs.booking.half_hours = 1;
    EXPECT_EQ(bookingIssueInitialState(inputs).durationMinutes, 30);
    inputs.booking.half_hours = 0;
    EXPECT_EQ(bookingIssueInitialState(inputs).durationMinutes, 60);
    // These fields alone would mean 90 minutes. The partner's bike added next changes the answer
    // to one day, 1440 minutes, for the whole booking.
    inputs.booking.hours = 1;
    inputs.booking.half_hours = 1;
    InventoryItemRecord partner = bike;
    partner.id = 5;
    partner.partner_id = "p1";
    partner.category = "Горные";
    inputs.items.push_back(partner);
    inputs.employeeId = 3;
    const BookingIssueInitialState state = bookingIssueInitialState(inputs);
    EXPECT_EQ(state.durationMinutes, 1440);
    EXPECT_EQ(state.responsibleEmployeeId, 3);
    // The selection is read from the state but resolved against the inputs; at the opening both
    // bikes are in it.
    EXPECT_EQ(selectedIssueItems(inputs, state).size(), 2U);
    EXPECT_TRUE(state.promoCode.empty());
}

TEST(BookingInitial, NewBookingForm) {
    NewBookingFormInputs inputs;
    inputs.start = localAt(2026, 5, 1, 10, 0);
    InventoryItemRecord rented;
    rented.id = 1;
    rented.status = "rented";
    InventoryItemRecord board;
    board.id = 2;
    board.name = "SUP";
    board.category = "Сапборды";
    // The rented bike comes first to show that availability, not position, decides which one is
    // selected.
    inputs.bikes = {rented, board};
    inputs.paymentMethod = " Карта ";
    NewBookingFormInitialState state = newBookingFormInitialState(inputs);
    ASSERT_EQ(state.selectedBikes.size(), 1U);
    EXPECT_EQ(state.selectedBikes.front().id, 2);
    EXPECT_EQ(state.tariffKind, "sup_day");
    // A board's day tariff sets its own end, 22:00, when no length was asked for.
    EXPECT_EQ(state.end, localAt(2026, 5, 1, 22, 0));
    EXPECT_EQ(state.prepaymentMethod, "Карта");
    EXPECT_EQ(state.prepaymentAmountText, "0");
    // With only the rented bike left there is no board, so the tariff returns to hourly and the
    // asked length counts: 100 minutes round to 90, which ends at 11:30. The dash stands for no
    // method and becomes an empty string.
    inputs.bikes = {rented};
    inputs.minutes = 100;
    inputs.paymentMethod = "—";
    state = newBookingFormInitialState(inputs);
    EXPECT_EQ(state.end, localAt(2026, 5, 1, 11, 30));
    EXPECT_EQ(state.tariffKind, "hourly");
    EXPECT_EQ(state.prepaymentMethod, "");
}

TEST(RentalEditDialogOpening, EditAndCardInputs) {
    RentalRecord open = lead("2026-05-01 10:00", std::nullopt);
    RentalRecord closed = open;
    closed.id = 12;
    closed.status = "closed";
    RentalEditWorkspace workspace;
    ClientRecord filtered;
    filtered.id = 3;
    workspace.filteredClients = {filtered};
    workspace.busy = true;
    const RentalEditRights rights{true, false, true};
    // The amounts arrive in two shapes, a string with a decimal comma and a plain number. There is
    // no comment key, and the test expects an empty comment for it.
    const Json payload = Json::parse(R"({"paid_amount":"1500,5","deposit_status":"held","deposit_amount":500})");
    RentalEditDialogOpening edit = rentalEditDialogOpeningForEdit({open}, workspace, rights, payload, {}, nullptr);
    EXPECT_TRUE(edit.editing);
    EXPECT_FALSE(edit.readOnlyCard);
    EXPECT_TRUE(edit.startTimeEditable);
    EXPECT_TRUE(edit.correctionMode);
    EXPECT_TRUE(edit.shellBusy);
    ASSERT_EQ(edit.clients.size(), 1U);  // the filtered list while the full one is empty
    EXPECT_DOUBLE_EQ(edit.storedPaidAmount->roubles(), 1500.5);
    EXPECT_EQ(edit.storedComment, "");
    EXPECT_EQ(edit.storedDeposit->status, "held");
    // No payload means no stored values at all, which differs from a stored zero: an empty
    // optional lets the lines supply the amount and the deposit.
    edit = rentalEditDialogOpeningForEdit({open, closed}, workspace, rights, std::nullopt, {}, nullptr);
    EXPECT_FALSE(edit.paymentEditable);
    EXPECT_FALSE(edit.storedPaidAmount);
    EXPECT_FALSE(edit.storedDeposit);
    try {
        rentalEditDialogOpeningForEdit({open}, workspace, rights, Json{{"paid_amount", "-1"}}, {}, nullptr);
        // Reached only if the negative amount was accepted, since the exception skips this line.
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Оплаченная сумма проката в кэше некорректна.");
    }
    // The card takes no rights, so the administrator flag and the composition editor stay off.
    const RentalEditDialogOpening card = rentalEditDialogOpeningForCard({closed}, workspace);
    EXPECT_TRUE(card.readOnlyCard);
    EXPECT_FALSE(card.editing);
    EXPECT_TRUE(card.startTimeEditable);
    EXPECT_FALSE(card.superAdministrator);
    EXPECT_FALSE(card.compositionEditor);
}

}  // namespace
}  // namespace nurv
