// The rules of the rental edit dialog over its state: the total, paid amount
// and composition that "Сохранить" reconciles (the lowered total under an
// untouched paid amount, the additional payment merged by method, a split
// cut down to the paid amount), its refusals, the funding merge and trim,
// the balance line, the length rounding and the titles.

#include "rentals/screens/edit/rental_edit_dialog_state.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace nurv {
namespace {

using Composition = std::vector<PaymentMethodAmount>;

// Writes a split as "method:amount" parts joined by "+", in the order of the vector, so one string
// comparison checks methods, amounts and order together. Cash 800 and card 200 give
// "cash:800.00+card:200.00"; an empty split gives an empty string.
std::string describeSplit(const Composition& composition) {
    std::string text;
    for (const PaymentMethodAmount& part : composition) {
        char amount[32];
        // Two fixed decimals keep the expected strings exact to the kopeck. The separator comes
        // from the C numeric locale, and the expected texts count on a dot.
        std::snprintf(amount, sizeof amount, "%.2f", part.amount.roubles());
        text += (text.empty() ? "" : "+") + part.payment_method + ":" + amount;
    }
    return text;
}

// One id serves as both the rental's and the bike's, so rows made with different ids also hold
// different bikes. The rental runs 10:00 to 11:00 UTC, an hour short of the fixture's now().
RentalRecord editRow(std::int64_t id, double price) {
    RentalRecord record;
    record.id = id;
    record.client_name = "Кузнецов Алексей";
    record.inventory_id = id;
    record.inventory_name = "Stels " + std::to_string(id);
    record.price = Money::fromRoubles(price);
    record.payment_type = "Наличные";
    record.start_time = "2026-01-01T10:00:00Z";
    record.end_time = "2026-01-01T11:00:00Z";
    return record;
}

// A paid active rental of one row opened for a correction.
RentalEditDialogOpening correctionView(double price, double paid, Composition recorded) {
    // The paid amount and the recorded split are set independently and nothing here reconciles
    // them. That lets a case open a rental whose split disagrees with what was paid, such as 600
    // in cash against 1000 paid.
    RentalEditDialogOpening view;
    view.rentals = {editRow(41, price)};
    view.editing = true;
    view.readOnlyCard = false;
    view.correctionMode = true;
    view.storedPaidAmount = Money::fromRoubles(paid);
    view.storedComposition = std::move(recorded);
    return view;
}

// Opens states over a fake clock that is new for each test, since gtest builds a fresh fixture
// every time. The save plan takes its time as an argument instead, which the tests fill from
// now(), so neither path reads the wall clock.
class RentalEditDialogStateTest : public ::testing::Test {
protected:
    RentalEditDialogState open(const RentalEditDialogOpening& view) { return initRentalEditDialog(view, clock); }
    Instant now() const { return *Instant::parseIso8601("2026-01-01T12:00:00Z"); }
    testing::FakeClock clock;
};

// One save: the rental as recorded, the texts typed over it, and what the plan must answer. The
// fields after the refusal are compared only for an accepted save, so refused rows fill them with
// 0 and empty strings.
struct EditSaveCase {
    const char* name;
    double price;
    double paid;
    Composition recorded;
    const char* totalText;
    const char* paidText;  // null: left as opened
    const char* refusal;   // empty: accepted
    // Whether the plan leaves a question open about how the missing money is paid. Such a plan
    // still carries the old paid amount and split, because the answer is applied in a later step.
    bool asks;
    double resultPaid;
    // In the format of describeSplit, so the order of the parts matters.
    const char* composition;
    const char* status;
};

// Runs each row through a freshly opened state and one save plan. The first two rows show that an
// untouched paid amount behaves unlike a typed one: lowering the total from 3000 to 2000 brings an
// untouched 3000 down to 2000 along with its cash part, while a typed 2500 is above the new total
// and is refused.
TEST_F(RentalEditDialogStateTest, SaveReconcilesTotalPaidAndComposition) {
    const std::vector<EditSaveCase> cases = {
        {"lowered total under the recorded paid amount",
         3000,
         3000,
         {{"cash", Money::fromRoubles(3000)}},
         "2000",
         nullptr,
         "",
         false,
         2000,
         "cash:2000.00",
         "paid"},
        {"lowered total with a paid amount typed above it",
         3000,
         3000,
         {{"cash", Money::fromRoubles(3000)}},
         "2000",
         "2500",
         "«Оплачено» должно быть числом от нуля до итоговой суммы.",
         false,
         0,
         "",
         ""},
        {"raised total asks for the additional payment",
         1000,
         1000,
         {{"cash", Money::fromRoubles(1000)}},
         "1500",
         nullptr,
         "",
         true,
         1000,
         "cash:1000.00",
         "paid"},  // settled only after the answer
        {"a split above the paid amount is cut down",
         1500,
         1500,
         {{"cash", Money::fromRoubles(800)}, {"card", Money::fromRoubles(700)}},
         "1500",
         "1000",
         "",
         false,
         1000,
         "cash:800.00+card:200.00",
         "partial"},
        {"a split below the paid amount is refused",
         1500,
         1000,
         {{"cash", Money::fromRoubles(600)}},
         "1500",
         nullptr,
         "Состав оплаты 600\u00a0₽ не совпадает с полем «Оплачено» "
         "1\u00a0000\u00a0₽.",
         false,
         0,
         "",
         ""},
        {"nothing to pay and nothing paid", 0, 0, {}, "0", nullptr, "", false, 0, "", "unpaid"},
        {"a total grouped by thousands reads as typed",
         1000,
         1000,
         {{"cash", Money::fromRoubles(1000)}},
         "1 500",
         nullptr,
         "",
         true,
         1000,
         "cash:1000.00",
         "paid"},
        {"a total with a third decimal",
         1000,
         1000,
         {{"cash", Money::fromRoubles(1000)}},
         "1500,005",
         nullptr,
         "Введите корректную сумму проката",
         false,
         0,
         "",
         ""},
        {"a total with letters",
         1000,
         1000,
         {{"cash", Money::fromRoubles(1000)}},
         "тысяча",
         nullptr,
         "Введите корректную сумму проката",
         false,
         0,
         "",
         ""},
    };
    for (const EditSaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RentalEditDialogOpening view = correctionView(c.price, c.paid, c.recorded);
        // A new state per row, so that texts typed for one case can't reach the next.
        RentalEditDialogState state = open(view);
        state.totalText = c.totalText;
        // Assigned only when the case types something: with null the field keeps the text that
        // opening put there, and the plan treats that as untouched.
        if (c.paidText != nullptr) state.paidText = c.paidText;
        const RentalEditSavePlan plan = planRentalEditSave(state, view, now());
        EXPECT_EQ(plan.refusal, c.refusal);
        // A refused plan has no result worth comparing, so the checks below are for accepted
        // saves.
        if (!plan.refusal.empty()) continue;
        EXPECT_EQ(plan.asksAdditionalPayment, c.asks);
        EXPECT_DOUBLE_EQ(plan.result.paid.roubles(), c.resultPaid);
        EXPECT_EQ(describeSplit(plan.result.composition), c.composition);
        EXPECT_EQ(plan.result.paymentStatus, c.status);
    }
}

// The total rises from 1000 to 1500, so 500 is missing, and the answer decides where it goes.
// "card" adds a new part of 500, "cash" grows the existing part to 1500, and "later" leaves 1000
// paid with the status "partial".
TEST_F(RentalEditDialogStateTest, TheAdditionalPaymentGoesToItsMethodOrStaysOwed) {
    const RentalEditDialogOpening view = correctionView(1000, 1000, {{"cash", Money::fromRoubles(1000)}});
    RentalEditDialogState state = open(view);
    state.totalText = "1500";
    struct Answer {
        const char* answer;
        double paid;
        const char* composition;
        const char* method;
        double amount;
        const char* status;
    };
    for (const Answer& a : {Answer{"card", 1500, "cash:1000.00+card:500.00", "card", 500, "paid"},
                            Answer{"cash", 1500, "cash:1500.00", "cash", 500, "paid"},
                            Answer{"later", 1000, "cash:1000.00", "", 0, "partial"}}) {
        SCOPED_TRACE(a.answer);
        // Planned anew for each answer, because applying an answer changes the plan. The state is
        // only read here, so all three rounds start from the same 1500 against 1000.
        RentalEditSavePlan plan = planRentalEditSave(state, view, now());
        ASSERT_TRUE(plan.asksAdditionalPayment);
        EXPECT_EQ(applyAdditionalPaymentAnswer(plan, a.answer), "");
        // Must follow the answer, since the status depends on the paid amount the answer leaves:
        // 1500 of 1500 is "paid", 1000 of 1500 is "partial".
        settleRentalEditPaymentStatus(plan, state, view);
        EXPECT_DOUBLE_EQ(plan.result.paid.roubles(), a.paid);
        EXPECT_EQ(describeSplit(plan.result.composition), a.composition);
        // A method that was never set is compared as an empty string, which is what the "later"
        // row expects.
        EXPECT_EQ(plan.result.additionalPaymentMethod.value_or(""), a.method);
        EXPECT_DOUBLE_EQ(plan.result.additionalPaymentAmount.roubles(), a.amount);
        EXPECT_EQ(plan.result.paymentStatus, a.status);
    }
    // "Не оплачено" first: no question, nothing paid.
    applyRentalEditPaymentChoice(state, "__unpaid__", true);
    // The choice rewrites the paid field itself. The next plan therefore reads 0 paid against the
    // total of 1500 that is still typed, and has no additional payment to ask about.
    EXPECT_EQ(state.paidText, "0");
    const RentalEditSavePlan unpaid = planRentalEditSave(state, view, now());
    EXPECT_FALSE(unpaid.asksAdditionalPayment);
    EXPECT_TRUE(unpaid.result.composition.empty());
    EXPECT_EQ(unpaid.result.paymentStatus, "unpaid");
}

// Both splits add up to the 1000 paid, so planning accepts them and asks its question. Only
// applying the answer turns them down: one holds a part of zero, the other the method "bonus". The
// refusal comes back as text, not as an exception.
TEST_F(RentalEditDialogStateTest, AFundingThatDoesNotReconcileRefusesTheAdditionalPayment) {
    for (const Composition& broken : {Composition{{"cash", Money::fromRoubles(1000)}, {"card", Money::fromRoubles(0)}},
                                      Composition{{"bonus", Money::fromRoubles(1000)}}}) {
        RentalEditDialogOpening view = correctionView(1000, 1000, broken);
        RentalEditDialogState state = open(view);
        state.totalText = "1500";
        RentalEditSavePlan plan = planRentalEditSave(state, view, now());
        ASSERT_TRUE(plan.asksAdditionalPayment) << describeSplit(broken);
        EXPECT_EQ(applyAdditionalPaymentAnswer(plan, "card"),
                  "Состав оплаты не сходится. Обнови прокат и повтори: доплата не сохранена.");
        // A refused answer must leave the plan's paid amount as it was, with the 500 not counted.
        EXPECT_DOUBLE_EQ(plan.result.paid.roubles(), 1000);
    }
}

// The merge takes the split, the method, the amount paid before and the new total, and puts the
// difference on that method. In the first case 0.10 and 0.20 match the 30 kopecks paid before, and
// the 70 missing from 100 raise card from 0.20 to 0.90. As doubles 0.1 + 0.2 is not exactly 0.3,
// so comparing roubles would fail here.
TEST_F(RentalEditDialogStateTest, MergeAndTrimWorkInKopecksAndRefuseWhatDoesNotAddUp) {
    EXPECT_EQ(describeSplit(mergeRentalFunding({{"cash", Money::fromRoubles(0.1)}, {"card", Money::fromRoubles(0.2)}},
                                               "card", Money::fromKopecks(30), Money::fromKopecks(100))),
              "cash:0.10+card:0.90");
    // A method not yet in the split is appended at the end with the whole difference: 800.50 less
    // 500.00 is 300.50.
    EXPECT_EQ(describeSplit(mergeRentalFunding({{"cash", Money::fromRoubles(500)}}, "transfer",
                                               Money::fromKopecks(50000), Money::fromKopecks(80050))),
              "cash:500.00+transfer:300.50");
    // Turns the thrown message into a value that can be compared, with "none" when the merge goes
    // through. Only ArgumentError is caught; an exception of another type leaves the lambda and
    // fails the test.
    const auto refusal = [](const Composition& composition, const std::string& code, double before, double total) {
        try {
            mergeRentalFunding(composition, code, Money::fromRoubles(before), Money::fromRoubles(total));
        } catch (const ArgumentError& error) {
            return std::string(error.what());
        }
        return std::string("none");
    };
    // The amounts are in order here, 500 rising to 800; it is the method "client_balance" that
    // can't take an additional payment.
    EXPECT_EQ(refusal({{"cash", Money::fromRoubles(500)}}, "client_balance", 500, 800),
              "Invalid additional rental payment");
    // Paid before equals the total, so there is no difference to add, and that is an error, not a
    // merge that changes nothing.
    EXPECT_EQ(refusal({{"cash", Money::fromRoubles(800)}}, "cash", 800, 800), "Invalid additional rental payment");
    // The parts do add up to 600, but the same method stands twice, and that alone makes the
    // existing split invalid.
    EXPECT_EQ(refusal({{"cash", Money::fromRoubles(500)}, {"cash", Money::fromRoubles(100)}}, "card", 600, 800),
              "Invalid existing rental funding");
    // Here each part is fine but the sum is not: 500 recorded against 600 said to be paid.
    EXPECT_EQ(refusal({{"cash", Money::fromRoubles(500)}}, "card", 600, 800), "Rental funding does not reconcile");

    // Trimming fills the limit from the front: cash keeps its 800, and card gets the 200 left of
    // 1000. The order of the parts therefore decides which method is cut.
    EXPECT_EQ(describeSplit(trimPaymentComposition(
                  {{"cash", Money::fromRoubles(800)}, {"card", Money::fromRoubles(700)}}, Money::fromKopecks(100000))),
              "cash:800.00+card:200.00");
    // A negative part is dropped and does not widen the limit: card gets 300, not 305.
    EXPECT_EQ(describeSplit(trimPaymentComposition(
                  {{"cash", Money::fromRoubles(-5)}, {"card", Money::fromRoubles(700)}}, Money::fromKopecks(30000))),
              "card:300.00");
    // 0.004 roubles is less than half a kopeck, so nothing is left to share out and the split is
    // empty.
    EXPECT_TRUE(trimPaymentComposition({{"cash", Money::fromRoubles(800)}}, Money::fromRoubles(0.004)).empty());
    // Trimming can only cut. A split of 300 can't cover 1000, and that throws instead of returning
    // a split that falls short.
    EXPECT_THROW(trimPaymentComposition({{"cash", Money::fromRoubles(300)}}, Money::fromKopecks(100000)), StateError);
}

// Without correction mode or a stored paid amount, the paid field opens with the stored total of
// 1200. Lowering the total to 1000 then leaves 1200 above it and is refused, whereas in correction
// mode an untouched paid amount follows the total down.
TEST_F(RentalEditDialogStateTest, TheHiddenPaymentSectionKeepsTheStoredTotalAsPaid) {
    RentalEditDialogOpening view = correctionView(1200, 0, {});
    view.correctionMode = false;
    // Cleared, not zero: a stored 0 would say that nothing had been paid.
    view.storedPaidAmount.reset();
    RentalEditDialogState state = open(view);
    EXPECT_EQ(state.paidText, "1200");
    state.totalText = "1000";
    EXPECT_EQ(planRentalEditSave(state, view, now()).refusal,
              "«Оплачено» должно быть числом от нуля до итоговой суммы.");
}

TEST_F(RentalEditDialogStateTest, TheDepositIsReadOnlyWhenItsSectionIsShown) {
    RentalEditDialogOpening view = correctionView(1000, 1000, {{"cash", Money::fromRoubles(1000)}});
    view.superAdministrator = true;
    RentalEditDialogState state = open(view);
    // The time handed over here is what lets the plan below carry a resolved_at for the returned
    // deposit.
    setEditedRentalDepositStatus(state, "returned", now());
    // An emptied amount counts as 0 and is accepted, while the negative one further down is
    // refused.
    state.depositAmountText = "";
    RentalEditSavePlan plan = planRentalEditSave(state, view, now());
    ASSERT_EQ(plan.refusal, "");
    ASSERT_TRUE(plan.result.deposit);
    EXPECT_EQ(plan.result.deposit->status, "returned");
    EXPECT_DOUBLE_EQ(plan.result.deposit->amount.roubles(), 0);
    EXPECT_TRUE(plan.result.deposit->resolved_at.has_value());
    state.depositAmountText = "-100";
    EXPECT_EQ(planRentalEditSave(state, view, now()).refusal, "Введите корректную сумму залога.");
}

// Walks one state through the line's cases: paid equal to the total, 500 short of it, 200 above
// it, and a paid text that is no number. The amounts hold no-break spaces, so plain spaces in an
// expected text would not match.
TEST_F(RentalEditDialogStateTest, TheBalanceLineFollowsTotalAndPaid) {
    const RentalEditDialogOpening view = correctionView(1000, 1000, {{"cash", Money::fromRoubles(1000)}});
    RentalEditDialogState state = open(view);
    EXPECT_EQ(rentalEditBalanceText(state, view), "Полностью оплачено: 1\u00a0000\u00a0₽.");
    state.totalText = "1500";
    EXPECT_EQ(rentalEditBalanceText(state, view),
              "Частично оплачено: учтено 1\u00a0000\u00a0₽, к доплате 500\u00a0₽. "
              "Ранее "
              "внесённая "
              "оплата "
              "сохранена. При "
              "сохранении можно учесть доплату или оставить задолженность.");
    state.totalText = "800";
    EXPECT_EQ(
        rentalEditBalanceText(state, view),
        "Учтено 1\u00a0000\u00a0₽. К возврату: 200\u00a0₽. При сохранении выбери "
        "способ "
        "возврата.");
    state.paidText = "abc";
    EXPECT_EQ(rentalEditBalanceText(state, view), "Проверь суммы проката и оплаты.");
    EXPECT_EQ(parseRentalEditPaid("1500,5")->roubles(), 1500.5);
    // A typed total that is no amount of at least 0 reads as unreadable.
    EXPECT_FALSE(parseRentalTotalOverride("-1")->has_value());
    // A blank text gives no outer value at all, while "-1" gives one without an amount inside. The
    // two levels keep "nothing typed" apart from "typed but unreadable".
    EXPECT_FALSE(parseRentalTotalOverride("  ").has_value());
}

// Hourly lengths go to the nearest half hour, the midpoint upwards and never below 30: 44 gives
// 30, 45 gives 60, 10 gives 30. A night of 20 minutes counts as 870, that is 14.5 hours, while one
// of 40 minutes stays 40 without rounding.
TEST_F(RentalEditDialogStateTest, LengthsRoundToHalfHoursAndShortNightsCountAsANight) {
    const RentalEditDialogOpening view = correctionView(600, 600, {{"cash", Money::fromRoubles(600)}});
    RentalEditDialogState state = open(view);
    const Instant start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    struct Length {
        const char* kind;
        int minutes;
        std::int64_t counted;
    };
    for (const Length& l : {Length{"hourly", 44, 30}, Length{"hourly", 45, 60}, Length{"hourly", 10, 30},
                            Length{"night", 20, 870}, Length{"night", 40, 40}}) {
        state.terms.form.tariffKind = l.kind;
        state.terms.form.start = start;
        state.terms.form.end = start + std::chrono::minutes(l.minutes);
        EXPECT_EQ(rentalEditDurationMinutes(state), l.counted) << l.kind << " " << l.minutes;
    }
}

// A stored finish off the half hour shows snapped, and a save that changed
// only another field keeps the stored one to the minute (and the stored
// total); a finish the person moves is written from start and length.
TEST_F(RentalEditDialogStateTest, AStoredFinishNobodyTouchedIsKeptToTheMinute) {
    RentalEditDialogOpening view = correctionView(600, 600, {{"cash", Money::fromRoubles(600)}});
    view.rentals.front().end_time = "2026-01-01T11:47:00Z";
    const Instant stored = *Instant::parseIso8601("2026-01-01T11:47:00Z");
    RentalEditDialogState state = open(view);
    // From 10:00 to 11:47 is 107 minutes, and the nearest half hour is 120, so the form shows
    // 12:00.
    EXPECT_EQ(state.terms.form.end, *Instant::parseIso8601("2026-01-01T12:00:00Z"));
    state.commentText = "Новый комментарий";
    const RentalEditSavePlan kept = planRentalEditSave(state, view, now());
    ASSERT_TRUE(kept.refusal.empty()) << kept.refusal;
    // The form still holds 12:00 at this point; the result has to give back the stored 11:47 all
    // the same.
    EXPECT_EQ(rentalEditResultPlannedEnd(kept.result), stored);
    EXPECT_FALSE(kept.result.priceChanged);

    changeEditedRentalEnd(state, *Instant::parseIso8601("2026-01-01T12:30:00Z"));
    const RentalEditSavePlan moved = planRentalEditSave(state, view, now());
    ASSERT_TRUE(moved.refusal.empty()) << moved.refusal;
    // With the finish moved, plannedEnd is empty, and the end comes from the 10:00 start plus 150
    // minutes.
    EXPECT_FALSE(moved.result.plannedEnd.has_value());
    EXPECT_EQ(rentalEditResultPlannedEnd(moved.result), *Instant::parseIso8601("2026-01-01T12:30:00Z"));
}

TEST_F(RentalEditDialogStateTest, TheTotalStaysStoredUntilAPriceRelevantChange) {
    const RentalEditDialogOpening view = correctionView(777, 777, {{"cash", Money::fromRoubles(777)}});
    RentalEditDialogState state = open(view);
    EXPECT_DOUBLE_EQ(rentalEditTotal(state, view).roubles(), 777);
    state.commentText = "Новый";
    state.terms.employeeId = 3;
    EXPECT_DOUBLE_EQ(rentalEditTotal(state, view).roubles(), 777);
    // Two toggles bring the club card back to where it began, yet totalRecomputed stays set. It
    // records that a price-relevant change was made, not that the values differ now.
    toggleEditedRentalClubCard(state);
    toggleEditedRentalClubCard(state);
    EXPECT_TRUE(state.totalRecomputed);
    // From then on the total is the one priced anew.
    EXPECT_EQ(rentalEditTotal(state, view), recomputeRentalEditTotal(state, view));
    // A stored total below zero is never shown.
    state.totalRecomputed = false;
    // With the flag cleared the stored total would normally be shown; at -1 rouble it gives way to
    // the recomputed one.
    state.storedTotal = Money::fromKopecks(-100);
    EXPECT_EQ(rentalEditTotal(state, view), recomputeRentalEditTotal(state, view));
}

// The empty choice clears the label and the status but keeps the recorded 700 and 500. A named
// method replaces both parts with one that holds the whole 1200, under the code "card" and not
// under the label.
TEST_F(RentalEditDialogStateTest, APaymentMethodChoiceReplacesTheSplitAndTheEmptyChoiceKeepsIt) {
    const RentalEditDialogOpening view =
        correctionView(1200, 1200, {{"cash", Money::fromRoubles(700)}, {"transfer", Money::fromRoubles(500)}});
    RentalEditDialogState state = open(view);
    applyRentalEditPaymentChoice(state, "", true);
    EXPECT_EQ(describeSplit(state.composition), "cash:700.00+transfer:500.00");
    EXPECT_EQ(state.paymentMethodLabel, "");
    EXPECT_EQ(state.paymentStatus, "");
    applyRentalEditPaymentChoice(state, "Карта", true);
    EXPECT_EQ(describeSplit(state.composition), "card:1200.00");
    EXPECT_EQ(state.paymentStatus, "paid");
}

// The title follows two things, the number of rows and readOnlyCard. The view keeps editing set
// throughout, so the last two checks also show that the closed card's title wins over it.
TEST_F(RentalEditDialogStateTest, TitlesNameOneRowAGroupAndTheClosedCard) {
    RentalEditDialogOpening view = correctionView(600, 600, {{"cash", Money::fromRoubles(600)}});
    EXPECT_EQ(rentalEditDialogTitle(view), "Редактирование проката #41");
    view.rentals.push_back(editRow(42, 600));
    EXPECT_EQ(rentalEditDialogTitle(view), "Редактирование группового проката");
    view.readOnlyCard = true;
    EXPECT_EQ(rentalEditDialogTitle(view), "Карточка закрытого группового проката");
    view.rentals.pop_back();
    EXPECT_EQ(rentalEditDialogTitle(view), "Карточка закрытого проката #41");
}

}  // namespace
}  // namespace nurv
