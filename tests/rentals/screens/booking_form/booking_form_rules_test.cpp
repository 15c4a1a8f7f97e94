// The pure rules of the booking form's actions: the missing fields and their
// text, the prepayment's reading, when the form counts as changed, the
// result it closes with, the picked bikes with the tariff that follows, and
// a created client put first.

#include "rentals/screens/booking_form/booking_form_rules.h"

#include "rentals/operations/rules/rental_durations.h"
#include "rentals/screens/initial/booking_initial_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "booking_form_fixture.h"
#include "category_registry_fixture.h"

namespace nurv {
namespace {

using testing::bookingBike;
using testing::bookingClient;
using testing::localAt;
using testing::openedBookingForm;

// A case changes one opened form and names the exact list it must give. The list is compared
// whole, so the order is checked too: client, bikes, employee, payment method, as the last case
// shows.
TEST(BookingFormRulesTest, MissingFieldsInTheirOrderWithTheDialogText) {
    struct Case {
        const char* name;
        std::function<void(BookingFormState&)> change;
        // Labels in the order the dialog prints them. An empty list means the form may be
        // submitted.
        std::vector<std::string> missing;
    };
    // "complete" changes nothing and expects an empty list. That proves the opened form lacks
    // nothing by itself, so a label in a later case comes from that case's change alone.
    const std::vector<Case> cases = {
        {"complete", [](BookingFormState&) {}, {}},
        {"no employee", [](BookingFormState& s) { s.employeeId.reset(); }, {"ответственный сотрудник"}},
        {"a busy bike",
         [](BookingFormState& s) { s.items.push_back(bookingBike(13, "rented")); },
         {"только доступные велосипеды"}},
        // The form's length is snapped to half hours and is never below 30
        // minutes (night: 870), so a short span is read as 30 minutes.
        {"20 minutes", [](BookingFormState& s) { s.end = s.start + std::chrono::minutes(20); }, {}},
        {"prepayment 0 without a method", [](BookingFormState& s) { s.prepaymentMethod = ""; }, {}},
        // A text the field cannot read asks no method: its refusal stands
        // under the field and nothing is submitted.
        {"an unreadable prepayment without a method",
         [](BookingFormState& s) {
             // 0,004 roubles is 0.4 of a kopeck, less than the smallest amount that can be paid,
             // so it counts as unreadable rather than as a small prepayment.
             s.prepaymentText = "0,004";
             s.prepaymentMethod = "";
         },
         {}},
        {"prepayment 0,01 without a method",
         [](BookingFormState& s) {
             // One kopeck is the smallest prepayment, and it is already enough to make the method
             // required. Together with the "0" case this puts the limit right above zero.
             s.prepaymentText = "0,01";
             s.prepaymentMethod = "";
         },
         {"способ оплаты предоплаты"}},
        {"prepayment 500 with «не выбрано»",
         [](BookingFormState& s) {
             s.prepaymentText = "500";
             // The placeholder of the method list counts as no choice, just like an empty text. A
             // check for an empty string alone would let this form through.
             s.prepaymentMethod = "не выбрано";
         },
         {"способ оплаты предоплаты"}},
        {"prepayment 500 by card",
         [](BookingFormState& s) {
             s.prepaymentText = "500";
             s.prepaymentMethod = "Карта";
         },
         {}},
        {"everything",
         [](BookingFormState& s) {
             s.client.reset();
             s.items.clear();
             // The short end is spoiled along with the rest but adds no label: the expected list
             // has four entries and none of them speaks of the length.
             s.end = s.start + std::chrono::minutes(20);
             s.employeeId.reset();
             s.prepaymentText = "500";
             s.prepaymentMethod = "";
         },
         {"клиент", "велосипеды", "ответственный сотрудник", "способ оплаты предоплаты"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, since the change writes into the state and would otherwise
        // carry over into the cases after it.
        BookingFormState state = openedBookingForm().state;
        c.change(state);
        EXPECT_EQ(missingBookingFields(state), c.missing);
    }
    // The labels are joined with a comma and a space, and one full stop closes the sentence. A
    // single label gets no comma.
    EXPECT_EQ(bookingMissingFieldsText({"ответственный сотрудник"}),
              "Для создания брони заполните: ответственный сотрудник.");
    EXPECT_EQ(bookingMissingFieldsText({"клиент", "велосипеды"}), "Для создания брони заполните: клиент, велосипеды.");
}

// The amount reader has no way to fail: a negative or unreadable text becomes zero. Telling the
// user about such a text is the work of bookingPrepaymentRefusal, so the two must be used
// together; on its own a zero does not show whether the text was "0" or «сто».
TEST(BookingFormRulesTest, ThePrepaymentReadsACommaAndNeverGoesBelowZero) {
    struct Case {
        const char* text;
        double amount;
    };
    // "inf" is here because the C and C++ number parsers accept it as infinity. It must end as
    // zero, not as an endless amount. " 200.25 " shows that a point works as well as a comma and
    // that outer spaces are dropped.
    for (const Case& c : {Case{"-100", 0}, Case{"150,5", 150.5}, Case{" 200.25 ", 200.25}, Case{"", 0}, Case{"сто", 0},
                          Case{"0", 0}, Case{"inf", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bookingPrepaymentAmount(c.text), Money::fromRoubles(c.amount));
    }
}

// What the field cannot read is refused, never a booking without a
// prepayment; "0" is none.
TEST(BookingFormRulesTest, ThePrepaymentRefusals) {
    // No value means the text is accepted. Empty and blank texts pass like "0", and group spaces
    // or a rouble sign do no harm. "1e3" is refused although a plain number parser would read it
    // as 1000. "-100" has a text of its own, because it is readable but out of range. The sample
    // sum holds a no-break space, so an ordinary space in the message would fail the comparison.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"0", std::nullopt},
        {"1 500,50", std::nullopt},
        {"1500 ₽", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"сто", "Введите сумму цифрами, например 1\u00a0500,50."},
        {"1e3", "Введите сумму цифрами, например 1\u00a0500,50."},
        {"-100", "Сумма не может быть отрицательной."},
    };
    for (const auto& [text, refusal] : cases) EXPECT_EQ(bookingPrepaymentRefusal(text), refusal) << text;
}

// Two answers are checked side by side because they are not opposites. A changed form does not
// close at once, but an unchanged one may also have to ask: when it is busy, when its bike is no
// longer available, or when it was opened empty.
TEST(BookingFormRulesTest, AnUntouchedFormClosesWithoutAQuestionAndAnyChangeAsks) {
    struct Case {
        const char* name;
        // Takes the context too, since "changed" means that the state differs from the opening
        // values kept there. Some cases move both sides together and must stay unchanged.
        std::function<void(BookingFormState&, BookingFormContext&)> change;
        bool changed;
        bool closesAtOnce;
    };
    const std::vector<Case> cases = {
        {"untouched", [](BookingFormState&, BookingFormContext&) {}, false, true},
        {"the comment", [](BookingFormState& s, BookingFormContext&) { s.commentText = "шлем"; }, true, false},
        {"daily", [](BookingFormState& s, BookingFormContext&) { s.tariffKind = "daily"; }, true, false},
        {"the length", [](BookingFormState& s, BookingFormContext&) { s.end = s.start + std::chrono::minutes(90); },
         true, false},
        {"an initial length of 75 snaps to 90",
         [](BookingFormState& s, BookingFormContext& c) {
             // The opening length is kept raw and snapped only for the comparison: 75 minutes goes
             // up to the next half hour, 90, which is the length in the state. Comparing 75 with
             // 90 directly would report a change the user never made.
             c.initialDurationMinutes = 75;
             s.end = s.start + std::chrono::minutes(90);
         },
         false, true},
        {"another client", [](BookingFormState& s, BookingFormContext&) { s.client = bookingClient(6, "Кузнецов"); },
         true, false},
        {"the search text", [](BookingFormState& s, BookingFormContext&) { s.clientSearchText = "7900"; }, true, false},
        {"another bike", [](BookingFormState& s, BookingFormContext&) { s.items = {bookingBike(12)}; }, true, false},
        {"the employee", [](BookingFormState& s, BookingFormContext&) { s.employeeId = 8; }, true, false},
        {"the prepayment", [](BookingFormState& s, BookingFormContext&) { s.prepaymentText = "100"; }, true, false},
        {"the method", [](BookingFormState& s, BookingFormContext&) { s.prepaymentMethod = "Карта"; }, true, false},
        {"opened with «Карта»",
         [](BookingFormState& s, BookingFormContext& c) {
             // The opening method moves together with the state, so the same «Карта» that counts
             // as a change in the case above is no change here.
             c.initialPrepaymentMethod = "Карта";
             s.prepaymentMethod = "Карта";
         },
         false, true},
        {"busy", [](BookingFormState&, BookingFormContext& c) { c.busy = true; }, false, false},
        {"its bike was rented meanwhile",
         [](BookingFormState& s, BookingFormContext&) { s.items[0].status = "rented"; }, false, false},
        {"opened empty",
         [](BookingFormState& s, BookingFormContext& c) {
             // A default context has no opening client, bike or employee, so the state is emptied
             // to match it. Nothing has changed, yet the form does not close at once.
             c = BookingFormContext{};
             s.client.reset();
             s.items.clear();
             s.clientSearchText.clear();
             s.employeeId.reset();
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State and context are both new for each case, because a change may write into either of
        // them.
        testing::OpenedBookingForm form = openedBookingForm();
        c.change(form.state, form.context);
        EXPECT_EQ(bookingFormChanged(form.state, form.context), c.changed);
        EXPECT_EQ(bookingFormClosesWithoutQuestion(form.state, form.context), c.closesAtOnce);
    }
}

// Here the state and the context come from the real opening path instead of the fixture. Both are
// built from the same inputs by different functions, and a default filled in by one but not
// allowed for by the other would make a form just opened look changed.
TEST(BookingFormRulesTest, AFormAtItsOpeningValuesCountsAsUntouched) {
    struct Case {
        const char* name;
        std::string method;
        // No value leaves the length to the form's default. 75 is not a whole half hour, so it
        // also checks that the snapping is the same on both sides.
        std::optional<std::int64_t> minutes;
        bool withClientAndBike;
        bool closesAtOnce;
    };
    for (const Case& c : {Case{"client, bike, no method", "", std::nullopt, true, true},
                          Case{"client, bike, by card, 75 minutes", "Карта", 75, true, true},
                          Case{"opened empty", "", std::nullopt, false, false}}) {
        SCOPED_TRACE(c.name);
        NewBookingFormInputs inputs;
        if (c.withClientAndBike) {
            inputs.client = bookingClient(5, "Орлова", "79001234567");
            // The chosen client is also put in the list of clients, so the opening selection
            // refers to an entry that the form knows.
            inputs.clients = {*inputs.client};
            inputs.bikes = {bookingBike(11)};
            inputs.employeeId = 7;
        }
        inputs.start = localAt(2026, 5, 1, 10, 0);
        inputs.minutes = c.minutes;
        inputs.paymentMethod = c.method;
        // The inputs pass through two steps here, the initial state and then the form's own state,
        // while the context below is taken from the inputs directly.
        const BookingFormState state = initNewBookingForm(newBookingFormInitialState(inputs));
        const BookingFormContext context = bookingFormContextOf(inputs);
        // An empty method is replaced by «Наличные» on opening. The context must allow for that,
        // or the first case would count as changed below.
        EXPECT_EQ(state.prepaymentMethod, c.method.empty() ? std::string("Наличные") : c.method);
        EXPECT_EQ(state.prepaymentText, "0");
        EXPECT_EQ(state.tariffKind, "hourly");
        EXPECT_FALSE(bookingFormChanged(state, context));
        EXPECT_EQ(bookingFormClosesWithoutQuestion(state, context), c.closesAtOnce);
    }
}

TEST(BookingFormRulesTest, TheResultCarriesTheLengthDaysPriceAndCleanedTexts) {
    // A named object, so that it lives until the end of the test. A temporary would be destroyed
    // at the end of this line, before the price is computed.
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    BookingFormState state = openedBookingForm().state;
    state.items = {bookingBike(11), bookingBike(12)};
    // 90 minutes is one full hour and a started half, so the result has to hold hours 1 and
    // halfHour true.
    state.end = state.start + std::chrono::minutes(90);
    state.prepaymentText = " 150,5 ";
    state.prepaymentMethod = "Карта";
    state.commentText = "  с детским креслом \n";
    const BookingFormResult result = buildBookingFormResult(state);
    EXPECT_EQ(result.client.id, 5);
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.hours, 1);
    EXPECT_TRUE(result.halfHour);
    EXPECT_EQ(result.tariffKind, "hourly");
    // A booking shorter than a day still counts as one day, never as zero.
    EXPECT_EQ(result.days, 1);
    EXPECT_EQ(result.start, state.start);
    EXPECT_EQ(result.price, Money::fromRoubles(1500.0));  // 600 for the hour and 150 for the started half hour, twice
    EXPECT_EQ(result.prepayment, Money::fromRoubles(150.5));
    EXPECT_EQ(result.prepaymentMethod, "Карта");
    // Spaces and the line break are cut at both ends, while the spaces between the words stay.
    EXPECT_EQ(result.comment, "с детским креслом");
    EXPECT_EQ(result.employeeId, 7);

    // The length is carried in two forms: full hours with a half-hour flag, and days rounded up.
    // The price is left out of these rows.
    struct Days {
        const char* kind;
        int minutes;
        std::int64_t hours;
        bool halfHour;
        std::int64_t days;
    };
    // 2 * 1440 + 30 is 2910 minutes: 48 full hours, a half hour over, and a third day begun, so 3
    // days. An exact 1440 stays at 1 day. 400 * 1440 gives 9600 hours, but the days stop at 365,
    // so only the days are capped and the two values no longer match.
    for (const Days& d : {Days{"hourly", 120, 2, false, 1}, Days{"hourly", 150, 2, true, 1},
                          Days{"daily", 2 * 1440 + 30, 48, true, 3}, Days{"sup_daily", 1440, 24, false, 1},
                          Days{"sup_week", 7 * 1440, 168, false, 7}, Days{"daily", 400 * 1440, 9600, false, 365}}) {
        SCOPED_TRACE(std::string(d.kind) + " " + std::to_string(d.minutes));
        BookingFormState s = openedBookingForm().state;
        // A result is built even without bikes, which missingBookingFields would report. The
        // builder does not check the form, so the missing fields have to be asked for first.
        s.items.clear();
        s.tariffKind = d.kind;
        s.end = s.start + std::chrono::minutes(d.minutes);
        const BookingFormResult r = buildBookingFormResult(s);
        EXPECT_EQ(r.hours, d.hours);
        EXPECT_EQ(r.halfHour, d.halfHour);
        EXPECT_EQ(r.days, d.days);
    }
}

TEST(BookingFormRulesTest, PickedBikesLeaveOutBusyUnitsAndTheTariffFollowsThem) {
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    testing::OpenedBookingForm form = openedBookingForm();
    // The length is set to 150 minutes so that the step back to 60 below can be seen. It shows
    // that a new tariff replaces the length the user had chosen.
    form.state.end = form.state.start + std::chrono::minutes(150);
    // The pick replaces the old list rather than adding to it: bike 11 from the opened form is
    // gone, and 13 is dropped because it is rented.
    applyPickedBookingItems(form.state, {bookingBike(12), bookingBike(13, "rented")});
    ASSERT_EQ(form.state.items.size(), 1u);
    EXPECT_EQ(form.state.items[0].id, 12);
    // The adults' hourly tariff: its id as the kind, its base hour as length.
    EXPECT_EQ(form.state.tariffKind, "ct_adult_hourly");
    EXPECT_EQ(form.state.end, form.state.start + std::chrono::minutes(60));

    // A SUP board without a category tariff: the day preset, until 22:00.
    InventoryItemRecord sup = bookingBike(20, "available", "sup");
    sup.name = "SUP Gladiator";
    applyPickedBookingItems(form.state, {sup});
    EXPECT_EQ(form.state.tariffKind, "sup_day");
    // This end is a time of day, not a length added to the start.
    EXPECT_EQ(form.state.end, localAt(2026, 5, 1, 22, 0));
    // A preset kind is kept, with its own end.
    form.state.tariffKind = "sup_week";
    // The same board is picked again while the end still stands at 22:00 of the first day. The
    // kind stays, but the end is worked out anew, 7 days from the start, so picking also repairs
    // an end that does not fit its tariff.
    applyPickedBookingItems(form.state, {sup});
    EXPECT_EQ(form.state.tariffKind, "sup_week");
    EXPECT_EQ(form.state.end, form.state.start + std::chrono::hours(24 * 7));
}

TEST(BookingFormRulesTest, TheItemPickerOpensWithTheUnitsThatAreNotExtras) {
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    testing::OpenedBookingForm form = openedBookingForm();
    // The helmet is available, so only its category can be the reason it is left out of the
    // picker.
    InventoryItemRecord helmet = bookingBike(30, "available", testing::kHelmetCategory);
    form.context.inventory.push_back(helmet);
    form.context.busy = true;
    const InventoryMultiPickerInput input = bookingItemPickerInput(form.state, form.context);
    std::vector<std::int64_t> ids;
    for (const InventoryItemRecord& unit : input.units) ids.push_back(unit.id);
    // The order of the inventory is kept, and the helmet added at its end is missing.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{11, 12, 13}));
    ASSERT_EQ(input.initialSelection.size(), 1u);
    EXPECT_EQ(input.initialSelection[0].id, 11);
    EXPECT_EQ(input.start, form.state.start);
    EXPECT_EQ(input.end, form.state.end);
    EXPECT_EQ(input.durationMinutes, 60);
    EXPECT_EQ(input.tariffKind, "hourly");
    ASSERT_TRUE(input.client);
    EXPECT_EQ(input.client->id, 5);
    // The busy flag is passed on from the context, so the picker knows of work already running in
    // the form.
    EXPECT_TRUE(input.busy);
}

TEST(BookingFormRulesTest, ACreatedClientReplacesItsEntryAndComesFirst) {
    BookingFormState state = openedBookingForm().state;
    // Client 6 is already in the list under another surname. The same id with a new name shows
    // that entries are matched by id.
    ClientRecord renamed = bookingClient(6, "Кузнецова");
    putCreatedBookingClientFirst(state, renamed);
    // Still two entries: the old client 6 was removed before the new one was put in front. Adding
    // without removing would give three.
    ASSERT_EQ(state.clients.size(), 2u);
    EXPECT_EQ(state.clients[0].last_name, "Кузнецова");
    EXPECT_EQ(state.clients[1].id, 5);
    ASSERT_TRUE(state.client);
    EXPECT_EQ(state.client->id, 6);
    // This client was made without a phone, so the search text falls back to surname and first
    // name. The next client has a phone, and then the phone is used.
    EXPECT_EQ(state.clientSearchText, "Кузнецова Анна");

    // Id 9 is new to the list, so nothing is replaced and the list grows from two to three.
    putCreatedBookingClientFirst(state, bookingClient(9, "Смирнов", "79110000000"));
    EXPECT_EQ(state.clients.size(), 3u);
    EXPECT_EQ(state.clients[0].id, 9);
    EXPECT_EQ(state.clientSearchText, "79110000000");
}

}  // namespace
}  // namespace nurv
