// The new booking form's own reactions: the opening period, the night
// tariff, the stepper, the SUP preset's end, the period text and the client
// search; and the booking issue dialog's sums and checks.

#include "bookings/screens/new_booking_form_rules.h"
#include "bookings/screens/booking_issue_rules.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

// Drives the rules of the two booking dialogs as plain functions over state, with no window open.
// The form tests build a BookingFormState through opened, change it in place with the select and
// change functions, and read back its length, tariff and label. The issue tests keep
// BookingIssueInputs as the fixed booking and change only BookingIssueState; confirmBookingIssue
// either returns the choice or leaves its reason in state.error. Times come from this helper as
// local times in June 2026, and it dereferences the conversion unchecked, so it must be given a
// valid date.
Instant local(int day, int hour, int minute) { return *Instant::fromLocalFields({2026, 6, day, hour, minute, 0, 0}); }

// Takes the same two steps as opening the dialog: the inputs become an initial state, which
// initNewBookingForm then completes. Empty minutes mean that no length was picked beforehand.
BookingFormState opened(const Instant& start, std::optional<std::int64_t> minutes,
                        std::vector<InventoryItemRecord> bikes = {}) {
    NewBookingFormInputs inputs;
    inputs.start = start;
    inputs.minutes = minutes;
    inputs.bikes = std::move(bikes);
    return initNewBookingForm(newBookingFormInitialState(inputs));
}

InventoryItemRecord bike(std::int64_t id, const char* category = "Городской") {
    InventoryItemRecord item;
    item.id = id;
    item.name = "Bike " + std::to_string(id);
    item.category = category;
    item.status = "available";
    return item;
}

std::int64_t minutes(const BookingFormState& state) { return bookingFormDurationMinutes(state); }

TEST(NewBookingFormRulesTest, OpeningLengthSnapsToHalfHours) {
    struct Case {
        std::optional<std::int64_t> slot;
        std::int64_t minutes;
    };
    // The length goes to the nearest half hour, a tie goes up and 30 minutes is the least. So 45
    // lies midway and gives 60, 40 gives 30, 95 gives 90, and 10 would round to 0 but is raised to
    // 30. With no length given the form opens at one hour.
    for (const Case& c : {Case{std::nullopt, 60}, Case{45, 60}, Case{40, 30}, Case{10, 30}, Case{95, 90}}) {
        const BookingFormState state = opened(local(1, 10, 0), c.slot);
        EXPECT_EQ(minutes(state), c.minutes) << c.slot.value_or(-1);
        EXPECT_EQ(state.tariffKind, "hourly");
    }
}

TEST(NewBookingFormRulesTest, TheNightTariff) {
    struct Case {
        Instant start;
        Instant movedStart;
        std::int64_t minutes;
    };
    // A night ends at 10:30 and starts no earlier than 20:00. From 14:00 the start moves to 20:00,
    // which leaves 14 h 30 min, or 870 minutes; 23:00 is already inside the night and stays,
    // leaving 690. A start at 00:30 is not taken as part of the night under way: it moves to 20:00
    // of the same date.
    for (const Case& c : {Case{local(1, 14, 0), local(1, 20, 0), 870}, Case{local(1, 23, 0), local(1, 23, 0), 690},
                          Case{local(2, 0, 30), local(2, 20, 0), 870}}) {
        BookingFormState state = opened(c.start, std::nullopt, {bike(1)});
        selectBookingTariff(state, "night");
        EXPECT_EQ(state.tariffKind, "night");
        EXPECT_EQ(state.start, c.movedStart);
        EXPECT_EQ(minutes(state), c.minutes);
        EXPECT_EQ(bookingPeriodLabel(state), "ночь до 10:30");
    }
    // Stepping a night booking makes it hourly.
    BookingFormState state = opened(local(1, 14, 0), std::nullopt, {bike(1)});
    selectBookingTariff(state, "night");
    changeBookingDuration(state, 30);
    EXPECT_EQ(state.tariffKind, "hourly");
    // The step is added to the night's own length, 870 + 30, and not to the hour the form opened
    // with.
    EXPECT_EQ(minutes(state), 900);
}

TEST(NewBookingFormRulesTest, StepperDailyAndMixedChoices) {
    BookingFormState state = opened(local(1, 10, 0), std::nullopt, {bike(1)});
    changeBookingDuration(state, 30);
    EXPECT_EQ(minutes(state), 90);
    EXPECT_EQ(bookingPeriodLabel(state), "1 ч 30 мин");
    changeBookingDuration(state, -60);
    EXPECT_EQ(bookingPeriodLabel(state), "30 мин");
    selectBookingTariff(state, "daily");
    EXPECT_EQ(state.tariffKind, "daily");
    EXPECT_EQ(bookingPeriodLabel(state), "сутки");
    // The stepper's unit follows the tariff: a whole day of 1440 minutes here, so one step gives
    // two days.
    EXPECT_EQ(bookingDurationStep(state), 1440);
    changeBookingDuration(state, 1440);
    EXPECT_EQ(bookingPeriodLabel(state), "2 сут.");
    // "mixed" is not kept as a kind of its own: the state becomes hourly, and the two days already
    // chosen stay as 2880 minutes.
    selectBookingTariff(state, "mixed");
    EXPECT_EQ(state.tariffKind, "hourly");
    EXPECT_EQ(minutes(state), 2880);
    // A finish moved by hand snaps to the half hour.
    changeBookingFinish(state, state.start + std::chrono::minutes(100));
    // 100 minutes is 3.33 half hours, which rounds to 3, so 90.
    EXPECT_EQ(minutes(state), 90);
    // Moving the start by two hours keeps the length, so the finish moves along with it.
    changeBookingStart(state, local(1, 12, 0));
    EXPECT_EQ(minutes(state), 90);
}

TEST(NewBookingFormRulesTest, TheClientSearchDropsAChoiceItNoLongerNames) {
    ClientRecord olga;
    olga.id = 1;
    olga.last_name = "Смирнова";
    olga.first_name = "Ольга";
    olga.phone = "8 916 123-45-67";
    olga.phone_normalized = "+79161234567";
    ClientRecord ivan;
    ivan.id = 2;
    ivan.last_name = "Иванов";
    ivan.phone_normalized = "+79990000000";
    BookingFormState state = opened(local(1, 10, 0), std::nullopt);
    state.clients = {olga, ivan};
    // These digits occur in Olga's normalized number but not in the phone as it was entered, which
    // begins with 8. Ivan's number does not contain them.
    changeBookingClientSearch(state, "7916");
    ASSERT_EQ(bookingClientList(state).size(), 1u);
    chooseBookingClient(state, olga);
    // Choosing a client puts the normalized phone into the search text, and later edits are
    // compared with that choice.
    EXPECT_EQ(state.clientSearchText, "+79161234567");
    // A trailing space does not count as a change, so the client stays chosen.
    changeBookingClientSearch(state, "+79161234567 ");
    EXPECT_TRUE(state.client);
    // The shortened text is still the beginning of Olga's number, yet the choice is dropped: a
    // partial match is not enough to keep it.
    changeBookingClientSearch(state, "+7916");
    EXPECT_FALSE(state.client);
    // Even without employees the list has one entry, so taking its front is valid.
    EXPECT_EQ(bookingEmployeeOptions({}).front().label, QStringLiteral("admin"));
}

// Items get the ids 1 to `items`, which the tests then pass to toggleIssueItem. The booking itself
// is one hour on the hourly tariff.
BookingIssueInputs issueOf(std::size_t items, double prepayment) {
    BookingIssueInputs inputs;
    inputs.booking.tariff_type = "hourly";
    inputs.booking.hours = 1;
    inputs.booking.prepayment_amount = Money::fromRoubles(prepayment);
    for (std::size_t i = 0; i < items; ++i) inputs.items.push_back(bike(static_cast<std::int64_t>(i + 1)));
    return inputs;
}

TEST(BookingIssueRulesTest, ThePrepaymentIsSharedOverTheChosenItems) {
    const BookingIssueInputs inputs = issueOf(3, 1000);
    BookingIssueState state = openingBookingIssueState(inputs);
    EXPECT_DOUBLE_EQ(issuePrepaymentCredit(inputs, state).roubles(), 1000);
    toggleIssueItem(inputs, state, 3, false);
    // The share is counted against all items of the booking, not only the chosen ones: 1000 * 2 /
    // 3 is 666.67, rounded to the kopeck, and one item of three gets 333.33.
    EXPECT_DOUBLE_EQ(issuePrepaymentCredit(inputs, state).roubles(), 666.67);
    toggleIssueItem(inputs, state, 2, false);
    EXPECT_DOUBLE_EQ(issuePrepaymentCredit(inputs, state).roubles(), 333.33);
    toggleIssueItem(inputs, state, 1, false);
    EXPECT_FALSE(confirmBookingIssue(inputs, state, false));
    EXPECT_EQ(state.error, "Выберите хотя бы одну позицию для выдачи.");
    // Choosing an item again clears the refusal left by the failed confirmation.
    toggleIssueItem(inputs, state, 1, true);
    EXPECT_FALSE(state.error);
}

TEST(BookingIssueRulesTest, LengthsAndTheChecksOfTheIssue) {
    struct Case {
        const char* kind;
        std::int64_t hours;
        std::int64_t halves;
        std::int64_t days;
        std::int64_t minutes;
        const char* text;
    };
    // Each tariff reads its own fields: the hourly one gives 2 * 60 + 30 = 150 and ignores the day
    // count. Zero hours and halves fall back to one hour, and zero days to one day. A night is 870
    // minutes even though its hours are zero.
    for (const Case& c : {Case{"hourly", 2, 1, 1, 150, "2 ч 30 мин"}, Case{"hourly", 0, 0, 1, 60, "1 ч"},
                          Case{"night", 0, 0, 1, 870, "14 ч 30 мин"}, Case{"day", 0, 0, 0, 1440, "1 сут."}}) {
        SCOPED_TRACE(c.kind);
        BookingIssueInputs inputs = issueOf(1, 0);
        inputs.booking.tariff_type = c.kind;
        inputs.booking.hours = c.hours;
        inputs.booking.half_hours = c.halves;
        inputs.booking.days = c.days;
        // The length is taken from the booking when the state is opened, so the booking's fields
        // have to be set first.
        BookingIssueState state = openingBookingIssueState(inputs);
        EXPECT_EQ(state.choice.durationMinutes, c.minutes);
        EXPECT_EQ(issueDurationText(inputs, state), c.text);
    }
    BookingIssueInputs inputs = issueOf(1, 0);
    inputs.booking.hours = 0;
    inputs.booking.half_hours = 1;
    BookingIssueState state = openingBookingIssueState(inputs);
    EXPECT_EQ(state.choice.durationMinutes, 30);
    // False steps down, and half an hour is already the least, so the length does not change.
    stepIssueDuration(inputs, state, false);
    EXPECT_EQ(state.choice.durationMinutes, 30);
    // The next backend needs a responsible employee.
    EXPECT_FALSE(confirmBookingIssue(inputs, state, true));
    EXPECT_EQ(state.error, "Выберите ответственного сотрудника для создаваемого проката.");
    state.choice.responsibleEmployeeId = 5;
    state.choice.promoCode = "  spring10 ";
    const std::optional<BookingIssueChoice> choice = confirmBookingIssue(inputs, state, true);
    ASSERT_TRUE(choice);
    // The code is trimmed and put in upper case in the returned choice.
    EXPECT_EQ(choice->promoCode, "SPRING10");
    // A prepayment above the new sum is refused.
    BookingIssueInputs over = issueOf(1, 100000);
    // With a single item the whole prepayment counts towards it, far above the price of one hour.
    BookingIssueState overState = openingBookingIssueState(over);
    EXPECT_FALSE(confirmBookingIssue(over, overState, false));
    EXPECT_EQ(overState.error,
              "Предоплата больше новой суммы. Нужен отдельный возврат, поэтому такую выдачу нельзя провести молча.");
}

}  // namespace
}  // namespace nurv
