/*
 * Checks the rules of the new-rental form as plain functions over a NewRentalFormState, with no
 * window, event loop or server. Most tests take a state that is ready to issue, change one thing
 * in it and compare what the rule functions answer or what the handlers leave behind. The footer
 * text, the permission to submit and the list of missing inputs are asked separately, because they
 * can disagree on the same state. Times are fixed on 1 June 2026, mostly around a rental from
 * 10:00 to 11:00, so overlaps and rounding can be worked out by hand.
 */
#include "rentals/operations/rules/bike_card_facts.h"
// The new-rental form's rules over its state: the footer status, the
// enabling of "Выдать", the missing inputs, the submission, the duration
// wheel's texts, the parameter handlers' edges and the client and item
// handlers.

#include "comma_locale.h"
#include "local_time.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/screens/form/new_rental_form_parameters.h"
#include "rentals/screens/form/new_rental_form_selection.h"
#include "rentals/screens/form/new_rental_form_state.h"
#include "rentals/screens/form/rental_terms_panel.h"
#include "rentals/screens/form/rental_terms_texts.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"

#include "category_registry_fixture.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

namespace nurv {
namespace {

using testing::localAt;

// Only the id varies: two clients made here share a name and phone, so a test that has to tell
// them apart by search must overwrite those fields.
ClientRecord formClient(std::int64_t id = 1) {
    ClientRecord client;
    client.id = id;
    client.last_name = "Петров";
    client.first_name = "Иван";
    client.phone = "+7 999 000-00-01";
    client.phone_normalized = "+79990000001";
    return client;
}

// The bike carries no local key or inventory number. Tests that need to match by key, or to print
// a number, set them afterwards.
InventoryItemRecord formBike(std::int64_t id, const std::string& name = "Stels Navigator") {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = name;
    bike.category = "Городской";
    bike.status = "free";
    bike.point_name = "Центр";
    return bike;
}

// A client, one free bike, cash paid, an hour from 10:00.
NewRentalFormState filledState() {
    // The list of points stays empty, and with it empty no point is demanded. The case "point list
    // without a point" below fills the list and thereby makes the point a missing input.
    NewRentalFormState s;
    s.form.start = localAt(2026, 6, 1, 10, 0);
    s.form.end = localAt(2026, 6, 1, 11, 0);
    s.form.tariffKind = "hourly";
    s.client = formClient();
    s.form.selectedItems = {formBike(1)};
    s.paymentMethod = "Наличные";
    s.paymentStatus = "paid";
    s.employeeId = 5;
    return s;
}

// Each case starts from filledState and applies one change. The three expectations are separate on
// purpose: without a responsible employee the button is enabled while the employee is reported
// missing, and for a blacklisted client it is disabled although nothing is missing.
struct StateCase {
    const char* name;
    std::function<void(NewRentalFormState&)> change;
    std::string footer;
    bool canSubmit;
    std::vector<std::string> missing;
};

TEST(NewRentalFormRules, FooterStatusEnablingAndMissingInputs) {
    const std::vector<StateCase> cases{
        {"filled", [](NewRentalFormState&) {}, "600\u00a0₽", true, {}},
        {"no client", [](NewRentalFormState& s) { s.client.reset(); }, "Выберите клиента", false, {"клиент"}},
        {"no items",
         [](NewRentalFormState& s) { s.form.selectedItems.clear(); },
         "Выберите велосипеды",
         false,
         {"велосипеды"}},
        {"no payment",
         [](NewRentalFormState& s) { applyRentalPaymentChoice(s, ""); },
         "Выберите оплату",
         false,
         {"оплату"}},
        {"unpaid is a choice",
         [](NewRentalFormState& s) { applyRentalPaymentChoice(s, kUnpaidPaymentKey); },
         "600\u00a0₽",
         true,
         {}},
        {"deposit without amount",
         [](NewRentalFormState& s) { s.depositTaken = true; },
         "Укажите сумму денежного залога",
         false,
         {"сумму денежного залога"}},
        {"deposit of zero",
         [](NewRentalFormState& s) {
             // An amount that is present but not above zero asks for a correction, while an empty
             // field asks for an amount. Blanks around the text do not make it count as empty.
             s.depositTaken = true;
             s.depositAmountText = " 0,00 ";
         },
         "Исправьте сумму денежного залога",
         false,
         {"сумму денежного залога"}},
        {"deposit the field cannot read",
         [](NewRentalFormState& s) {
             // Text that cannot be read as a sum is treated like zero: the footer asks for a
             // correction and the field is listed as missing.
             s.depositTaken = true;
             s.depositAmountText = "abc";
         },
         "Исправьте сумму денежного залога",
         false,
         {"сумму денежного залога"}},
        {"deposit with a comma",
         [](NewRentalFormState& s) {
             // The footer still shows 600 ₽, since the deposit is not added to the price of the
             // rental.
             s.depositTaken = true;
             s.depositAmountText = "1500,50";
         },
         "600\u00a0₽",
         true,
         {}},
        {"no responsible: enabled, but reported",
         [](NewRentalFormState& s) { s.employeeId.reset(); },
         "600\u00a0₽",
         true,
         {"ответственный сотрудник"}},
        {"blacklisted client",
         [](NewRentalFormState& s) { s.client->is_blacklisted = true; },
         "600\u00a0₽",
         false,
         {}},
        {"point list without a point",
         [](NewRentalFormState& s) {
             s.form.points = {RentalPoint{3, "Центр"}};
         },
         "600\u00a0₽",
         false,
         {"точка"}},
        {"a bike taken in the period",
         [](NewRentalFormState& s) {
             // The running rental from 09:00 to 12:00 covers the whole 10:00 to 11:00 period of
             // the selected bike, which has the same id 1. The price is still shown, so the
             // missing list is what explains the disabled button.
             RentalRecord running;
             running.inventory_id = 1;
             running.inventory_name = "Stels Navigator";
             running.status = "active";
             running.start_time = "2026-06-01 09:00";
             running.end_time = "2026-06-01 12:00";
             s.form.rentals = {running};
         },
         "600\u00a0₽",
         false,
         {"только доступные велосипеды"}},
    };
    const NewRentalFormContext context;
    for (const StateCase& c : cases) {
        NewRentalFormState s = filledState();
        c.change(s);
        EXPECT_EQ(newRentalFooterStatus(s), c.footer) << c.name;
        EXPECT_EQ(canSubmitNewRental(s, context), c.canSubmit) << c.name;
        EXPECT_EQ(missingRentalFields(s), c.missing) << c.name;
    }
    // The busy flag in the context and the saving flag in the state each block the submission
    // alone, even when every input is filled in.
    NewRentalFormContext busy;
    busy.busy = true;
    EXPECT_FALSE(canSubmitNewRental(filledState(), busy));
    NewRentalFormState saving = filledState();
    saving.saving = true;
    EXPECT_FALSE(canSubmitNewRental(saving, context));
    // The amount is valid here, so the refusal comes from the unknown deposit method.
    NewRentalFormState badMethod = filledState();
    badMethod.depositTaken = true;
    badMethod.depositAmountText = "100";
    badMethod.depositMethod = "crypto";
    EXPECT_FALSE(canSubmitNewRental(badMethod, context));
}

// The form sifts the finished rentals out once for all its items: its
// verdict is that of each item's own test over every loaded rental.
TEST(NewRentalFormRules, ItemsFreeVerdictIsThatOfEachItemOverAllRentals) {
    // The rest of the filled state allows a submission, so in this test canSubmitNewRental depends
    // on the availability of the items alone.
    NewRentalFormState s = filledState();
    const char* statuses[] = {"active", "completed", " Закрыт ", "", "reserved"};
    const char* closings[] = {nullptr, "", "  ", "2026-06-01 10:30"};
    // The status changes with each row and the closing value after every five, so each of the five
    // statuses meets each of the four closing values within 20 rows. A null closing leaves
    // closed_at unset, which is kept apart from an empty or blank text.
    for (int i = 0; i < 120; ++i) {
        RentalRecord rental;
        rental.id = i + 1;
        rental.status = statuses[i % 5];
        if (const char* closed = closings[(i / 5) % 4]) rental.closed_at = closed;
        // Bikes 1 to 6 by id, by local key or by name.
        if (i % 3 == 0) rental.inventory_id = 1 + i % 6;
        // The key has blanks around it and the bikes' own keys have none. Rows where i % 3 is 2
        // get neither an id nor a key, so the name is all they can be matched by; it differs from
        // the bikes' names in its capital letter.
        if (i % 3 == 1) rental.local_inventory_id = " key-" + std::to_string(i % 6) + " ";
        rental.inventory_name = "велосипед " + std::to_string(i % 7);
        // The hours run from 7 to 12 around the form's 10:00 to 11:00. Rentals from 7 and 8 end at
        // 8:30 and 9:30, before it; those from 9 and 10 overlap it; those from 11 and 12 begin at
        // its end or later. Every fourth row has no end time at all.
        const int hour = 7 + i % 6;
        rental.start_time = "2026-06-01 " + std::to_string(hour) + ":00";
        if (i % 4 != 0) rental.end_time = "2026-06-01 " + std::to_string(hour + 1) + ":30";
        s.form.rentals.push_back(rental);
    }
    std::vector<InventoryItemRecord> bikes;
    // Bikes with an even number use it as their id, the odd ones have id 0 and must be found by
    // key or name. The odd ones are also marked as rented, which brings the item's own status into
    // the comparison.
    for (int i = 0; i < 7; ++i) {
        InventoryItemRecord bike = formBike(i % 2 == 0 ? i : 0, "Велосипед " + std::to_string(i));
        if (i % 3 == 1) bike.local_ref = "key-" + std::to_string(i);
        if (i % 2 == 1) bike.status = "rented";
        bikes.push_back(bike);
    }
    int free = 0;
    int taken = 0;
    // Goes through each bike alone and each pair once: 7 single selections and 21 pairs.
    for (std::size_t a = 0; a < bikes.size(); ++a) {
        for (std::size_t b = a; b < bikes.size(); ++b) {
            s.form.selectedItems = a == b ? std::vector{bikes[a]} : std::vector{bikes[a], bikes[b]};
            // The reference verdict: each item is tested alone against all the rentals, finished
            // ones included. The form's faster way must agree with it for every selection.
            const bool plain =
                std::all_of(s.form.selectedItems.begin(), s.form.selectedItems.end(),
                            [&s](const InventoryItemRecord& item) { return bikeAvailableInForm(s.form, item); });
            (plain ? free : taken) += 1;
            EXPECT_EQ(canSubmitNewRental(s, NewRentalFormContext{}), plain) << a << " " << b;
            const std::vector<std::string> missing = missingRentalFields(s);
            // The text must appear once however many of the selected items are taken, and not at
            // all when they are free.
            EXPECT_EQ(std::count(missing.begin(), missing.end(), "только доступные велосипеды"), plain ? 0 : 1)
                << a << " " << b;
        }
    }
    // Both outcomes must occur. If all selections were free, or all taken, the agreement above
    // would say little.
    EXPECT_GT(free, 0);
    EXPECT_GT(taken, 0);
}

TEST(NewRentalFormRules, MissingFieldsTextsAndBlacklistRefusal) {
    EXPECT_EQ(missingRentalFieldsText({"ответственный сотрудник"}),
              "Для оформления проката заполните: ответственный сотрудник.");
    EXPECT_EQ(missingRentalFieldsText({"клиент", "оплату"}), "Для оформления проката заполните: клиент, оплату.");
    ClientRecord client = formClient();
    client.is_blacklisted = true;
    // A reason made of blanks counts as none given, while a real one is printed without its outer
    // blanks.
    client.blacklist_reason = "  ";
    EXPECT_EQ(blacklistRefusalText(client), "Клиент находится в чёрном списке.\n\nПричина: не указана");
    client.blacklist_reason = " Не вернул велосипед ";
    EXPECT_EQ(blacklistRefusalText(client), "Клиент находится в чёрном списке.\n\nПричина: Не вернул велосипед");
}

TEST(NewRentalFormRules, SubmissionCarriesTheFormsValues) {
    NewRentalFormState s = filledState();
    // 90 minutes are carried as one whole hour and one half hour. The day count stays 1, as it
    // does for an hourly rental of any length tried here.
    s.form.end = s.form.start + std::chrono::minutes(90);
    // The code is sent without its outer blanks and in capitals, so "  summer25 " leaves as
    // SUMMER25.
    s.promoCodeText = "  summer25 ";
    s.attemptId = "attempt-1";
    s.secondAttemptId = "attempt-2";
    s.clubCardDiscount = true;
    NewRentalSubmission submission = newRentalSubmission(s);
    EXPECT_EQ(submission.hours, 1);
    EXPECT_EQ(submission.half_hours, 1);
    EXPECT_EQ(submission.days, 1);
    EXPECT_EQ(submission.payment_method, "cash");
    EXPECT_EQ(submission.payment_status, "paid");
    EXPECT_EQ(submission.promo_code, "SUMMER25");
    EXPECT_EQ(submission.rental_id, "attempt-1");
    EXPECT_EQ(submission.reservation_id, "attempt-2");
    EXPECT_TRUE(submission.club_card);
    EXPECT_EQ(submission.deposit_amount, Money());
    EXPECT_EQ(submission.deposit_method, "");
    EXPECT_EQ(submission.responsible_employee_id, 5);

    s.form.end = s.form.start + std::chrono::minutes(60);
    s.depositTaken = true;
    // The comma is read as the decimal sign, giving 2000.50 roubles.
    s.depositAmountText = "2000,5";
    s.depositMethod = "card";
    submission = newRentalSubmission(s);
    EXPECT_EQ(submission.hours, 1);
    EXPECT_EQ(submission.half_hours, 0);
    EXPECT_EQ(submission.deposit_amount, Money::fromRoubles(2000.5));
    EXPECT_EQ(submission.deposit_method, "card");
    // Switching the deposit off empties the amount.
    s.depositTaken = false;
    submission = newRentalSubmission(s);
    EXPECT_EQ(submission.deposit_amount, Money());
    EXPECT_EQ(submission.deposit_method, "");
    // Letters, a negative sum and exponent notation are refused with an empty result rather than
    // zero, so a typing error cannot pass for "no deposit". Blanks between the digits and a
    // trailing rouble sign are accepted.
    EXPECT_EQ(parseDepositAmount("abc"), std::nullopt);
    EXPECT_EQ(parseDepositAmount("-5"), std::nullopt);
    EXPECT_EQ(parseDepositAmount("1e3"), std::nullopt);
    EXPECT_EQ(parseDepositAmount("1 500 ₽"), Money::fromRoubles(1500.0));
    EXPECT_EQ(parseDepositAmount(" 12.25 "), Money::fromRoubles(12.25));
}

// A rental whose start nobody changed from the form's opening starts when
// "Выдать" is pressed, its length kept; a start the person set, or a night,
// stays as set.
TEST(NewRentalFormRules, AnUntouchedStartIsTheMomentOfThePress) {
    // These inputs carry no start, so the form opens at the clock's 9:37 and counts that start as
    // untouched.
    NewRentalFormInputs inputs;
    testing::FakeClock clock;
    clock.setNow(localAt(2026, 6, 1, 9, 37));
    NewRentalFormState s = initNewRentalForm(newRentalFormInitialState(inputs, clock));
    s.form.selectedItems = {formBike(1)};
    s.client = formClient();
    // The press comes 75 seconds after opening. The submission takes this moment whole, with its
    // 15 seconds, and keeps the length of one hour.
    const Instant pressed = localAt(2026, 6, 1, 9, 38) + std::chrono::seconds(15);
    const NewRentalSubmission atPress = newRentalSubmissionPressedAt(s, pressed);
    EXPECT_EQ(atPress.start, pressed);
    EXPECT_EQ(atPress.hours, 1);

    // Goes through the handler rather than writing the field, because it is the handler that marks
    // the start as chosen. The chosen 9:30 is kept although it lies before the press.
    changeRentalStart(s, localAt(2026, 6, 1, 9, 30));
    EXPECT_EQ(newRentalSubmissionPressedAt(s, pressed).start, localAt(2026, 6, 1, 9, 30));

    NewRentalFormInputs slot;
    // A start handed in with the inputs counts as set, exactly like one chosen in the form.
    slot.start = localAt(2026, 6, 1, 9, 0);
    NewRentalFormState booked = initNewRentalForm(newRentalFormInitialState(slot, clock));
    EXPECT_EQ(newRentalSubmissionPressedAt(booked, pressed).start, localAt(2026, 6, 1, 9, 0));

    NewRentalFormState night = initNewRentalForm(newRentalFormInitialState(inputs, clock));
    // Nobody has touched the start here, so the night tariff is the sole reason that 9:37 stays.
    night.form.tariffKind = "night";
    EXPECT_EQ(newRentalSubmissionPressedAt(night, pressed).start, localAt(2026, 6, 1, 9, 37));
}

TEST(NewRentalFormRules, DayCountsAndDurationLabels) {
    struct Case {
        const char* kind;
        std::int64_t minutes;
        std::int64_t days;
        std::string label;
    };
    // Started days count in full: 25 hours on "sup_daily" make 2 days. A daily rental is capped at
    // 365 days, so 400 gives 365 in both the count and the label. The 870 minutes of the night
    // case are 14 hours 30 minutes, the length of a night from 20:00 to 10:30.
    const std::vector<Case> cases{
        {"sup_daily", 25 * 60, 2, "2 начатых суток"},
        {"sup_daily", 1440, 1, "24 часа"},
        {"daily", 3 * 1440, 3, "3 сут."},
        {"daily", 400 * 1440, 365, "365 сут."},
        {"daily", 1440, 1, "сутки"},
        {"sup_week", 7 * 1440, 7, "7 суток"},
        {"sup_day", 600, 1, "до 22:00"},
        {"night", 870, 1, "ночь до 10:30"},
        {"hourly", 30, 1, "30 мин"},
        {"hourly", 120, 1, "2 ч"},
        {"hourly", 150, 1, "2 ч 30 мин"},
    };
    for (const Case& c : cases) {
        NewRentalFormState s = filledState();
        s.form.tariffKind = c.kind;
        s.form.end = s.form.start + std::chrono::minutes(c.minutes);
        EXPECT_EQ(rentalDayCount(s), c.days) << c.kind << " " << c.minutes;
        EXPECT_EQ(rentalDurationLabel(s), c.label) << c.kind << " " << c.minutes;
    }
}

TEST(RentalTermsTexts, DurationWheelValues) {
    // The five places run from two steps back to two steps on, with the current value in the
    // middle. stepBack tells whether a shorter duration is offered.
    struct Case {
        std::int64_t minutes;
        const char* mode;
        std::vector<std::string> places;
        bool stepBack;
    };
    // An empty place means that the wheel has no value there: at the 30-minute minimum nothing
    // lies before it. 75 minutes are off the half-hour grid, so the later places read 1:45 and
    // 2:15 while both earlier ones read 0.5. In daily mode one minute past a day already reads as
    // 2, and the mode is recognised despite blanks and a capital letter.
    const std::vector<Case> cases{
        {30, "hourly", {"", "", "0.5", "1", "1.5"}, false},
        {60, "hourly", {"", "0.5", "1", "1.5", "2"}, true},
        {75, "hourly", {"0.5", "0.5", "1:15", "1:45", "2:15"}, true},
        {1440, "daily", {"", "", "1", "2", "3"}, false},
        {1441, " Daily ", {"", "1", "2", "3", "4"}, true},
        {400 * 1440, "daily", {"365", "365", "365", "365", "365"}, true},
    };
    for (const Case& c : cases) {
        const DurationWheelTexts texts = durationWheelTexts(c.minutes, c.mode);
        EXPECT_EQ(std::vector<std::string>(std::begin(texts.values), std::end(texts.values)), c.places) << c.minutes;
        EXPECT_EQ(texts.stepBackOffered, c.stepBack) << c.minutes;
    }
    // Five steps back from 90 minutes would pass the minimum of 30, so the change stops at -60.
    // From the minimum itself a step back changes nothing. Daily steps are 1440 minutes each,
    // hence 2880 for two.
    EXPECT_EQ(durationWheelDelta(90, "hourly", -5), -60);
    EXPECT_EQ(durationWheelDelta(30, "hourly", -1), 0);
    EXPECT_EQ(durationWheelDelta(30, "hourly", 1), 30);
    EXPECT_EQ(durationWheelDelta(1440, "daily", 2), 2880);
    // With no items chosen the duration is left out of the heading as well as the count.
    EXPECT_EQ(costSummaryHeading(0, "сутки"), "Стоимость");
    EXPECT_EQ(costSummaryHeading(2, "3 сут."), "2 велосипеда · 3 сут.");
    EXPECT_EQ(dateChipText(localAt(2025, 3, 5, 14, 45)), "05.03.2025");
    // Only the day moves, from the 1st to the 5th; 14:45 stays.
    EXPECT_EQ(dateKeepingTime(localAt(2026, 3, 1, 14, 45), 2026, 3, 5), localAt(2026, 3, 5, 14, 45));
}

TEST(RentalTermsTexts, IssuedItemDetailsAndOwnership) {
    InventoryItemRecord own = formBike(4);
    // Printed with leading zeros to three digits, so 7 reads as 007.
    own.inventory_number = 7;
    own.size = "L";
    const std::string details = issuedItemDetails(own);
    EXPECT_NE(details.find("№ 007"), std::string::npos) << details;
    EXPECT_NE(details.find("Свой велосипед"), std::string::npos) << details;
    EXPECT_EQ(details.find("от 24 часов, посуточно"), std::string::npos) << details;
    InventoryItemRecord partner = own;
    // The partner id is what makes a bike a partner's, and with that come the 24-hour minimum and
    // rental by the day. The name is just for display: once it is cleared below, a general label
    // takes its place.
    partner.partner_id = "pr-1";
    partner.partner_name = "Веломир";
    const std::string partnerDetails = issuedItemDetails(partner);
    EXPECT_NE(partnerDetails.find("Партнёр: Веломир"), std::string::npos) << partnerDetails;
    EXPECT_NE(partnerDetails.find("от 24 часов, посуточно"), std::string::npos) << partnerDetails;
    partner.partner_name.clear();
    EXPECT_EQ(bikeOwnershipLabel(partner), "Партнёрская техника");
    InventoryItemRecord category = own;
    category.category = "ic_0123456789abcdef0123456789abcdef";
    EXPECT_EQ(itemTariffSummary(category), "Тариф категории не загружен");
}

TEST(NewRentalFormParameters, FinishStartNightAndSteps) {
    struct Case {
        const char* name;
        std::function<void(NewRentalFormState&)> act;
        Instant start;
        Instant end;
        std::string kind;
    };
    const Instant at10 = localAt(2026, 6, 1, 10, 0);
    // A finish is rounded to the nearest half hour, with the exact middle going up: 164 minutes
    // are 14 past 150 and fall back to it, while 165 are 15 past and rise to 180. Ten minutes are
    // raised to the minimum of 30. A night asked for before 20:00 starts at 20:00, a later one at
    // the moment given, and both end at 10:30 the next morning.
    const std::vector<Case> cases{
        {"finish 10 minutes after the start",
         [&](NewRentalFormState& s) { changeRentalEnd(s, at10 + std::chrono::minutes(10)); }, at10,
         at10 + std::chrono::minutes(30), "hourly"},
        {"finish at 2 h 44", [&](NewRentalFormState& s) { changeRentalEnd(s, at10 + std::chrono::minutes(164)); }, at10,
         at10 + std::chrono::minutes(150), "hourly"},
        {"finish at 2 h 45", [&](NewRentalFormState& s) { changeRentalEnd(s, at10 + std::chrono::minutes(165)); }, at10,
         at10 + std::chrono::minutes(180), "hourly"},
        {"daily finish turns hourly",
         [&](NewRentalFormState& s) {
             // Setting a finish by hand leaves the daily tariff, and the 200 minutes are then
             // rounded like any hourly rental, to 210.
             s.form.tariffKind = "daily";
             changeRentalEnd(s, at10 + std::chrono::minutes(200));
         },
         at10, at10 + std::chrono::minutes(210), "hourly"},
        {"night at 15:00", [](NewRentalFormState& s) { switchToNightTariff(s, localAt(2026, 6, 1, 15, 0)); },
         localAt(2026, 6, 1, 20, 0), localAt(2026, 6, 2, 10, 30), "night"},
        {"night at 21:15", [](NewRentalFormState& s) { switchToNightTariff(s, localAt(2026, 6, 1, 21, 15)); },
         localAt(2026, 6, 1, 21, 15), localAt(2026, 6, 2, 10, 30), "night"},
        {"start moves the end along",
         [&](NewRentalFormState& s) { changeRentalStart(s, at10 + std::chrono::minutes(45)); },
         at10 + std::chrono::minutes(45), at10 + std::chrono::minutes(105), "hourly"},
        {"a step on", [](NewRentalFormState& s) { stepRentalDuration(s, 30); }, at10, at10 + std::chrono::minutes(90),
         "hourly"},
        {"daily tariff", [&](NewRentalFormState& s) { chooseRentalTariff(s, "daily", at10); }, at10,
         at10 + std::chrono::hours(24), "daily"},
    };
    // Each case gets a fresh state, so the start at 10:00 and the one-hour length hold before
    // every action.
    for (const Case& c : cases) {
        NewRentalFormState s = filledState();
        c.act(s);
        EXPECT_EQ(s.form.start, c.start) << c.name;
        EXPECT_EQ(s.form.end, c.end) << c.name;
        EXPECT_EQ(s.form.tariffKind, c.kind) << c.name;
    }
}

TEST(NewRentalFormParameters, PartnerItemsRentByTheDay) {
    NewRentalFormState s = filledState();
    // One partner item is enough to restrict the tariffs of the whole rental.
    s.form.selectedItems.front().partner_id = "pr-1";
    // The request for a night is turned into a daily rental of 24 hours, because a night is
    // shorter than the partner's minimum.
    switchToNightTariff(s, localAt(2026, 6, 1, 15, 0));
    EXPECT_EQ(s.form.tariffKind, "daily");
    EXPECT_EQ(s.form.end, s.form.start + std::chrono::hours(24));
    // 30 hours round up to two whole days. For an ordinary item the same handler would switch to
    // hourly and round to half hours, as the cases above show.
    changeRentalEnd(s, s.form.start + std::chrono::hours(30));
    EXPECT_EQ(s.form.tariffKind, "daily");
    EXPECT_EQ(s.form.end, s.form.start + std::chrono::hours(48));
    const std::vector<ChoiceOption> options = rentalTariffOptions(s);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options.front().value, QStringLiteral("daily"));
}

TEST(NewRentalFormParameters, PointChoiceKeepsOrReplacesTheResponsible) {
    const RentalPoint center{3, "Центр"};
    const RentalPoint river{4, "Набережная"};
    EmployeeRecord anna;
    anna.id = 5;
    anna.name = "Анна";
    anna.point_id = 3;
    EmployeeRecord boris;
    boris.id = 6;
    boris.name = "Борис";
    boris.point_id = 4;
    EmployeeRecord vera = boris;
    // Copied from Boris, so Vera works at the same point 4. With her in the list that point has
    // two employees and no obvious choice.
    vera.id = 7;
    vera.name = "Вера";

    NewRentalFormState s = filledState();
    s.form.points = {center, river};
    s.form.point = center;
    // The state names employee 5, who belongs to point 3. After the move that choice no longer
    // fits, and Boris is taken as the one employee of point 4.
    chooseRentalPoint(s, "4", {anna, boris});
    EXPECT_EQ(s.employeeId, 6) << "the only employee of the point";
    EXPECT_TRUE(s.form.selectedItems.empty()) << "the bike lies at the other point";
    chooseRentalPoint(s, "3", {anna, boris, vera});
    EXPECT_EQ(s.employeeId, 5);
    chooseRentalPoint(s, "4", {anna, boris, vera});
    EXPECT_EQ(s.employeeId, std::nullopt) << "two employees work there";
    // "x" matches no point, so the point is cleared instead of the previous one being kept.
    chooseRentalPoint(s, "x", {anna});
    EXPECT_FALSE(s.form.point.has_value());
    EXPECT_FALSE(canSubmitNewRental(s, NewRentalFormContext{}));

    s.form.point = center;
    // The first entry stands for no choice, and the rest are the employees of the chosen point;
    // Boris is left out because he works at point 4. For a point with nobody, the first entry says
    // so instead.
    const std::vector<ChoiceOption> options = responsibleEmployeeOptions(s, {anna, boris});
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].label, QStringLiteral("Не выбран"));
    EXPECT_EQ(options[1].label, QStringLiteral("Анна"));
    s.form.point = RentalPoint{9, "Пусто"};
    EXPECT_EQ(responsibleEmployeeOptions(s, {anna}).front().label, QStringLiteral("Нет сотрудников точки"));
}

TEST(NewRentalFormSelection, SearchLetsTheClientGoAndFilters) {
    NewRentalFormState s = filledState();
    s.clients = {formClient(1), formClient(2)};
    s.clients[1].last_name = "Сидорова";
    s.clients[1].phone_normalized = "+79990000002";
    s.clients[1].phone = "+7 999 000-00-02";
    // Choosing a client writes the client's phone label into the search text. The handler below
    // compares typed text with that label to decide whether the choice still stands.
    chooseRentalClient(s, s.clients[0]);
    EXPECT_EQ(s.clientSearchText, "+79990000001");
    onClientSearchChanged(s, "  +79990000001 ");
    EXPECT_TRUE(s.client.has_value()) << "blanks around the label keep the client";
    // Text that differs from the label drops the client, and with the client go the club card
    // discount and the mark that the bikes were chosen by hand.
    onClientSearchChanged(s, "Сидорова");
    EXPECT_FALSE(s.client.has_value());
    EXPECT_FALSE(s.clubCardDiscount);
    EXPECT_FALSE(s.form.bikesChosenByHand);
    // The filter answers with positions in the client list, not ids: 1 here is Сидорова, whose id
    // is 2. A blank search gives all positions.
    EXPECT_EQ(filterRentalClients(s), (std::vector<std::size_t>{1}));
    s.clientSearchText = " ";
    EXPECT_EQ(filterRentalClients(s), (std::vector<std::size_t>{0, 1}));
    s.clientSearchText = "+79990000001";
    EXPECT_EQ(filterRentalClients(s), (std::vector<std::size_t>{0}));
    s.clientSearchText = "+79990000002";
    EXPECT_EQ(filterRentalClients(s), (std::vector<std::size_t>{1}));
    // A client known only by its normalised phone still matches its label,
    // with the prepared texts and without.
    s.clients[1].phone.clear();
    chooseRentalClient(s, s.clients[1]);
    EXPECT_EQ(filterRentalClients(s), (std::vector<std::size_t>{1}));
    // Built after the phone was cleared, so the prepared texts match the list as it is now. They
    // would have to be prepared again after any change to the clients.
    const std::vector<PreparedSearchText> prepared = prepareRentalClientSearch(s.clients);
    EXPECT_EQ(filterRentalClients(s, &prepared), (std::vector<std::size_t>{1}));
    // An empty list has a height of its own. The rows then follow 10 plus 74 for each, so 1 gives
    // 84 and 3 gives 232; ten rows would need 750 and are held at 320. The flag in the last call
    // selects a much lower list.
    EXPECT_EQ(rentalClientListHeight(0, false), 150);
    EXPECT_EQ(rentalClientListHeight(1, false), 84);
    EXPECT_EQ(rentalClientListHeight(3, false), 232);
    EXPECT_EQ(rentalClientListHeight(10, false), 320);
    EXPECT_EQ(rentalClientListHeight(3, true), 104);
}

TEST(NewRentalFormSelection, PickedRemovedAndClearedItems) {
    NewRentalFormState s = filledState();
    s.form.selectedItems.clear();
    // The note describes an automatic choice, so it must go as soon as a person picks the items.
    s.form.autoPickNote = "Автоматически добавлен велосипед из последнего проката: Stels.";
    applyPickedRentalItems(s, {formBike(1), formBike(2, "Forward")});
    EXPECT_EQ(s.form.selectedItems.size(), 2u);
    EXPECT_TRUE(s.form.bikesChosenByHand);
    EXPECT_FALSE(s.form.autoPickNote.has_value());
    s.promptedItemKeys = {rentalStoredKey(formBike(1)), rentalStoredKey(formBike(2, "Forward"))};
    // Removing one item also forgets that its extras were offered, so the offer can be made again
    // if the item returns. Clearing the whole list below does not forget: the key of the second
    // bike stays.
    removeRentalItem(s, formBike(1));
    ASSERT_EQ(s.form.selectedItems.size(), 1u);
    EXPECT_EQ(s.form.selectedItems.front().id, 2);
    EXPECT_EQ(s.promptedItemKeys.count(rentalStoredKey(formBike(1))), 0u);
    clearRentalItems(s);
    EXPECT_TRUE(s.form.selectedItems.empty());
    EXPECT_EQ(s.promptedItemKeys.size(), 1u) << "clearing keeps the offered keys";
    // A bike busy in the period is left out of a picked list.
    RentalRecord running;
    running.inventory_id = 2;
    running.inventory_name = "Forward";
    running.status = "active";
    running.start_time = "2026-06-01 09:00";
    running.end_time = "2026-06-01 12:00";
    s.form.rentals = {running};
    // The picked list replaces the selection rather than adding to it. Bike 2 runs from 09:00 to
    // 12:00 in the rental above, which covers the form's hour, so bike 1 remains alone.
    applyPickedRentalItems(s, {formBike(1), formBike(2, "Forward")});
    ASSERT_EQ(s.form.selectedItems.size(), 1u);
    EXPECT_EQ(s.form.selectedItems.front().id, 1);
}

// The extras picker's answer: the main items stay, the returned extras
// still free for the period follow, an extra without a main item is gone,
// and only the keys of the new selection stay prompted.
TEST(NewRentalFormSelection, AnEquipmentPickerAnswerReplacesTheExtras) {
    InventoryCategoryCatalog catalog = testing::sampleRegistry();
    // The prompt is switched on in the catalog before the registry object receives it, so the
    // rules see the category with its extras offered.
    catalog.categories[0].equipment_prompt_enabled = true;
    testing::ScopedCategoryRegistry registry(catalog);
    // Gives each item a local key made of "u" and its id. The extras below name their main item
    // through that key, and the prompted keys are written the same way.
    const auto item = [](std::int64_t id, const std::string& category, const std::string& name) {
        InventoryItemRecord record = formBike(id, name);
        record.category = category;
        record.local_ref = "u" + std::to_string(id);
        return record;
    };
    NewRentalFormState s = filledState();
    const InventoryItemRecord bike = item(1, "adult", "Stels");
    // Has no selection key, so it belongs to no main item. It is in the selection beforehand but
    // not in the picker's answer.
    InventoryItemRecord unattached = item(11, testing::kHelmetCategory, "Шлем M");
    InventoryItemRecord kept = item(12, testing::kHelmetCategory, "Шлем L");
    kept.selection_key = "u1";
    kept.equipment_ordinal = 1;
    // Attached to the same bike as the kept helmet and differing in its ordinal, so the rental
    // recorded for item 13 is the reason it is left out.
    InventoryItemRecord busy = item(13, testing::kHelmetCategory, "Шлем S");
    busy.selection_key = "u1";
    busy.equipment_ordinal = 2;
    RentalRecord running;
    running.inventory_id = 13;
    running.inventory_name = "Шлем S";
    running.status = "active";
    running.start_time = "2026-06-01 09:00";
    running.end_time = "2026-06-01 12:00";
    s.form.rentals = {running};
    s.form.selectedItems = {bike, unattached};
    // "u11" belongs to the helmet that is about to leave the selection, so its key has to leave
    // with it.
    s.promptedItemKeys = {"u1", "u11"};

    applyEquipmentPickerResult(s, {kept, busy});
    ASSERT_EQ(s.form.selectedItems.size(), 2u);
    EXPECT_EQ(s.form.selectedItems[0].id, 1);
    EXPECT_EQ(s.form.selectedItems[1].id, 12);
    EXPECT_EQ(s.form.selectedItems[1].selection_key, std::optional<std::string>("u1"));
    EXPECT_EQ(s.promptedItemKeys, (std::set<std::string>{"u1"}));
}

// Under a Russian desktop's locale (printf writes "1,50") the form still
// reads both decimal signs and writes its money texts without the locale.
TEST(NewRentalFormRules, MoneyTextsDoNotFollowACommaLocale) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "nurv-form-comma-locale";
    testing::ScopedCommaLocale locale(folder);
    // The locale is built on the spot and may not be available on the machine; then the test is
    // skipped rather than failed.
    if (!locale.active()) GTEST_SKIP() << "localedef could not build ru_RU.UTF-8";
    EXPECT_EQ(parseDepositAmount("1500.50"), Money::fromRoubles(1500.5));
    EXPECT_EQ(parseDepositAmount("1500,50"), Money::fromRoubles(1500.5));
    NewRentalFormState s = filledState();
    s.form.selectedItems.push_back(formBike(2, "Forward"));
    // Two bikes at 600 each. Both the thousands mark and the gap before the rouble sign are
    // non-breaking spaces, and neither comes from the locale.
    EXPECT_EQ(newRentalFooterStatus(s), "1\u00a0200\u00a0₽");
    s.depositTaken = true;
    s.depositAmountText = "1500,50";
    EXPECT_EQ(newRentalSubmission(s).deposit_amount, Money::fromRoubles(1500.5));
    // The wheel writes its half hours with a point even here: 90 minutes are 1.5, not 1,5.
    EXPECT_EQ(formatDurationWheelValue(90, "hourly"), "1.5");
}

}  // namespace
}  // namespace nurv
