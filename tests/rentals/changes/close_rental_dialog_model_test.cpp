/*
 * Checks the calculations and rules for closing a rental on plain values, without opening a
 * dialog. Rental rows are grouped by rental, a group becomes the dialog's input with its totals,
 * payment and debt, and the input yields an opening state. The tests edit that state as an
 * operator would, by typing an amount or choosing a method, and read back the refund, the
 * surcharge and the first missing entry. Submitting combines input and state into a result, and
 * gives none while something is missing. Most functions take both, because the state holds just
 * the choices and the input holds what they are measured against.
 */
#include "rentals/changes/close/close_rental_dialog_model.h"

#include "local_time.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// A null group leaves the group id unset, which makes the row a rental of its own. The client name
// is padded with spaces to test trimming, and the start time has no zone, so it is read as local
// time.
RentalRecord closeItem(std::int64_t id, const char* group, double price, const char* paymentStatus = "paid") {
    RentalRecord r;
    r.id = id;
    if (group != nullptr) r.group_id = group;
    r.price = Money::fromRoubles(price);
    r.payment_status = paymentStatus;
    r.payment_type = "cash";
    r.client_name = " Иванов Пётр ";
    r.inventory_name = "Stels Navigator";
    r.start_time = "2026-05-10T10:00:00";
    return r;
}

// The amount in roubles, for the tables written in roubles.
std::optional<double> roublesOf(std::optional<Money> amount) {
    // Keeps "no amount" apart from an amount of 0, which is a valid one.
    if (!amount) return std::nullopt;
    return amount->roubles();
}

// Builds a rental of one row whose actual total is 150 above the planned one, so the two bases
// give different texts. An unpaid rental gets no payment type, so the choice is still to be made.
CloseRentalDialogInput closeInput(double planned, bool paid, double debt = 0) {
    CloseRentalDialogInput input;
    input.items = {closeItem(1, "r-1", planned, paid ? "paid" : "unpaid")};
    input.plannedTotal = Money::fromRoubles(planned);
    input.actualTotal = Money::fromRoubles(planned + 150);
    input.isPaid = paid;
    if (paid) input.paymentType = "Наличные";
    input.clientDebt = Money::fromRoubles(debt);
    return input;
}

TEST(RentalCloseGroups, ByGroupIdElseRowIdWithPlannedAndActualTotals) {
    // " r-1 " joins "r-1" after trimming, and the row without a group stands alone under its row
    // id. Groups keep the order in which they first appear.
    const std::vector<RentalRecord> items = {closeItem(1, "r-1", 500), closeItem(2, nullptr, 300),
                                             closeItem(3, " r-1 ", -40), closeItem(4, "r-2", 200)};
    // The callback supplies each row's actual cost. Doubling gives 1000 for the first row and -80
    // for the third, together 920: the actual total takes the callback's values as they are,
    // whereas the planned total turns -40 into 0.
    const auto groups = groupRentalItemsForClose(
        items, [](const RentalRecord& r) { return Money::fromRoubles(r.price.roubles() * 2); });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].items.size(), 2u);
    EXPECT_DOUBLE_EQ(groups[0].plannedTotal.roubles(), 500);  // a negative price counts as 0
    EXPECT_DOUBLE_EQ(groups[0].actualTotal.roubles(), 920);
    EXPECT_EQ(groups[1].items.front().id, 2);
    EXPECT_EQ(groups[2].items.front().id, 4);

    const Instant now = testing::localAt(2026, 5, 10, 12, 30);
    RentalRecord item = closeItem(5, nullptr, 0);
    EXPECT_EQ(elapsedRentalMinutes(item, now), 150);
    // A closing time takes the place of now. From 10:00:00 to 11:15:59 are 75 whole minutes; the
    // 59 seconds are dropped.
    item.closed_at = "2026-05-10T11:15:59";
    EXPECT_EQ(elapsedRentalMinutes(item, now), 75);
    item.start_time.reset();
    // With neither a start nor a creation time there is nothing to count from, and the answer is
    // 0.
    EXPECT_EQ(elapsedRentalMinutes(item, now), 0);
    item.created_at = "2026-05-10T11:00:00";
    // The creation time steps in for the missing start: 11:00:00 to 11:15:59 gives 15.
    EXPECT_EQ(elapsedRentalMinutes(item, now), 15);
}

TEST(CloseRentalDialogModel, OpeningValuesAndTexts) {
    RentalRecord first = closeItem(1, "r-1", 500);
    RentalRecord second = closeItem(2, "r-1", 300, "unpaid");
    second.inventory_name = "Forward";
    RentalRecord third = closeItem(3, "r-1", 100);
    third.inventory_name = " ";
    // Each row costs 1 rouble by the callback, so the actual total is 3, while the planned one is
    // 500 + 300 + 100 = 900.
    const auto groups =
        groupRentalItemsForClose({first, second, third}, [](const RentalRecord&) { return Money::fromRoubles(1.0); });
    CloseRentalDialogInput input =
        closeRentalDialogInput(groups, Money::fromRoubles(50), Money::fromKopecks(12000), "Карта");
    // The rows' stored "cash" wins over the "Карта" passed in, and is shown by its Russian name.
    EXPECT_EQ(input.paymentType, "Наличные");
    // The group counts as paid although its second row is unpaid.
    EXPECT_TRUE(input.isPaid);
    EXPECT_DOUBLE_EQ(input.plannedTotal.roubles(), 900);
    EXPECT_DOUBLE_EQ(input.actualTotal.roubles(), 3);
    EXPECT_EQ(input.refundedBefore, Money::fromRoubles(50));
    EXPECT_DOUBLE_EQ(input.clientDebt.roubles(), 120);
    EXPECT_EQ(closeRentalClientLine(input.items), "Иванов Пётр");
    // The blank third name is left out of the line; the placeholder text appears when no name
    // remains, as in the next check.
    EXPECT_EQ(closeRentalBikesLine(input.items), "Stels Navigator; Forward");
    EXPECT_EQ(closeRentalBikesLine({third}), "Велосипеды не указаны");
    EXPECT_EQ(closeRentalClientLine({}), "Клиент не указан");

    // Without a stored type the shell form's one; "Не указано" is none.
    first.payment_type.clear();
    first.payment_status = "unpaid";
    // An empty callback is accepted here; these calls are read for their payment fields alone.
    EXPECT_EQ(closeRentalDialogInput(groupRentalItemsForClose({first}, {}), Money(), Money(), "Перевод").paymentType,
              "Перевод");
    EXPECT_EQ(closeRentalDialogInput(groupRentalItemsForClose({first}, {}), Money(), Money(), "Не указано").paymentType,
              "");
    EXPECT_FALSE(closeRentalDialogInput(groupRentalItemsForClose({first}, {}), Money(), Money(), "").isPaid);

    const CloseRentalDialogState state = initCloseRentalDialog(input);
    // The dialog opens on the planned total, written without decimals when the amount is whole.
    // Without a stored deposit method the return method starts as cash.
    EXPECT_EQ(state.amountBasis, CloseAmountBasis::planned);
    EXPECT_EQ(state.amountText, "900");
    EXPECT_EQ(state.paymentType, "Наличные");
    EXPECT_EQ(state.depositReturnMethod, "cash");
}

TEST(CloseRentalDialogModel, AmountsTypedAndChosen) {
    const CloseRentalDialogInput input = closeInput(1000, true);
    CloseRentalDialogState state = initCloseRentalDialog(input);
    // A text that is no amount makes no refund and no surcharge.
    struct Typed {
        const char* text;
        std::optional<double> amount;
        double refund;
        double surcharge;
    };
    // A comma works as the decimal sign, and spaces around or inside the number are ignored.
    // Against the planned 1000, "1250,5" gives a surcharge of 250.5 and " 800 " a refund of 200.
    for (const Typed& t : std::vector<Typed>{{"1250,5", 1250.5, 0, 250.5},
                                             {" 800 ", 800, 200, 0},
                                             {"1 250", 1250, 0, 250},
                                             {"abc", std::nullopt, 0, 0},
                                             {"", std::nullopt, 0, 0},
                                             {"1000", 1000, 0, 0}}) {
        // Typing switches the basis to custom even when the text is no amount, so the state never
        // claims a calculated basis for a typed text.
        typeCloseAmount(state, t.text);
        EXPECT_EQ(state.amountBasis, CloseAmountBasis::custom);
        EXPECT_EQ(roublesOf(enteredCloseAmount(state)), t.amount) << t.text;
        EXPECT_DOUBLE_EQ(closeRefundAmount(input, state).roubles(), t.refund) << t.text;
        EXPECT_DOUBLE_EQ(closeSurchargeAmount(input, state).roubles(), t.surcharge) << t.text;
    }
    // "По фактическому времени" overwrites a typed amount.
    typeCloseAmount(state, "777");
    // Choosing a calculated basis rewrites the text, here to 1000 + 150.
    chooseCloseAmountBasis(input, state, CloseAmountBasis::actual);
    EXPECT_EQ(state.amountText, "1150");
    // Choosing custom keeps the current text as the starting point for editing.
    chooseCloseAmountBasis(input, state, CloseAmountBasis::custom);
    EXPECT_EQ(state.amountText, "1150");
    chooseCloseAmountBasis(input, state, CloseAmountBasis::planned);
    EXPECT_EQ(state.amountText, "1000");
    // An unpaid rental has neither refund nor surcharge.
    const CloseRentalDialogInput unpaid = closeInput(1000, false);
    // Nothing was paid in advance, so the whole 1500 is still to be collected and there is no
    // difference to settle.
    typeCloseAmount(state, "1500");
    EXPECT_DOUBLE_EQ(closeSurchargeAmount(unpaid, state).roubles(), 0);
    EXPECT_DOUBLE_EQ(closeRefundAmount(unpaid, state).roubles(), 0);
}

// The close's money in whole kopecks: a kopeck either way is neither a
// refund nor a surcharge, at any amount, and the dialog asks a refund or
// surcharge method by the same rule.
TEST(CloseRentalDialogModel, RefundAndSurchargeInWholeKopecks) {
    struct Case {
        double planned;
        double charge;
        std::int64_t refund;
        std::int64_t surcharge;
    };
    // Both sums are turned into kopecks before subtracting. 2500 against 2499.98 is 250000 -
    // 249998 = 2, a refund; against 2499.99 the difference is 1 and counts as 0. 0.1 + 0.2 is
    // slightly more than 0.3 as a double, but both become 30 kopecks.
    for (const Case& c : std::vector<Case>{{2500, 2499.99, 0, 0},
                                           {1200, 1199.99, 0, 0},
                                           {2500, 2500.01, 0, 0},
                                           {0.3, 0.1 + 0.2, 0, 0},
                                           {2500, 2499.98, 2, 0},
                                           {2500, 2500.02, 0, 2},
                                           {1000, 800, 20000, 0},
                                           {99.9, 100, 0, 10}}) {
        SCOPED_TRACE(std::to_string(c.planned) + " " + std::to_string(c.charge));
        EXPECT_EQ(closeRefundKopecks(Money::fromRoubles(c.planned), Money::fromRoubles(c.charge)), c.refund);
        EXPECT_EQ(closeSurchargeKopecks(Money::fromRoubles(c.planned), Money::fromRoubles(c.charge)), c.surcharge);
    }
    const CloseRentalDialogInput input = closeInput(2500, true);
    CloseRentalDialogState state = initCloseRentalDialog(input);
    typeCloseAmount(state, "2499,99");
    EXPECT_FALSE(closeNeedsRefundMethod(input, state));
    // The ignored kopeck is reported as 0 and not as 0.01, so the amount agrees with the method
    // not being asked for.
    EXPECT_DOUBLE_EQ(closeRefundAmount(input, state).roubles(), 0);
    typeCloseAmount(state, "2500.01");
    EXPECT_FALSE(closeNeedsSurchargeMethod(input, state));
    typeCloseAmount(state, "2499,98");
    // Two kopecks are the smallest difference for which a method is required.
    EXPECT_TRUE(closeNeedsRefundMethod(input, state));
    EXPECT_DOUBLE_EQ(closeRefundAmount(input, state).roubles(), 0.02);
}

// Whether "Закрыть" may be pressed, and what the dialog says under it while
// it may not: the first failing check.
TEST(CloseRentalDialogModel, WhenCloseMayBePressed) {
    struct Case {
        const char* what;
        CloseRentalDialogInput input;
        // Applied to the freshly opened state, so each case describes just the operator's changes.
        std::function<void(CloseRentalDialogState&)> edit;
        std::string missing;  // empty: enabled
    };
    // A held deposit has to be settled before the close, whatever the state of the payment.
    CloseRentalDialogInput held = closeInput(1000, true);
    held.items.front().deposit_status = "held";
    held.items.front().deposit_amount = Money::fromRoubles(3000);
    // "999.995" is refused instead of being rounded to 1000, so the amount charged is the one
    // typed.
    const std::vector<Case> cases = {
        {"paid at the planned total", closeInput(1000, true), [](CloseRentalDialogState&) {}, ""},
        {"a third decimal keeps the close open", closeInput(1000, true), [](auto& s) { typeCloseAmount(s, "999.995"); },
         "Введите сумму закрытия — число не меньше 0."},
        {"refund of 0.01 needs no method", closeInput(1000, true), [](auto& s) { typeCloseAmount(s, "999,99"); }, ""},
        {"refund of 0.02 needs a method", closeInput(1000, true), [](auto& s) { typeCloseAmount(s, "999.98"); },
         "Выберите способ возврата."},
        {"refund with a method", closeInput(1000, true),
         [](auto& s) {
             // 900 of the paid 1000 leaves 100 to give back, which is why a method is needed.
             typeCloseAmount(s, "900");
             s.refundMethod = "cash";
         },
         ""},
        {"surcharge needs its method", closeInput(1000, true), [](auto& s) { typeCloseAmount(s, "1200"); },
         "Выберите способ доплаты."},
        {"surcharge with a method", closeInput(1000, true),
         [](auto& s) {
             typeCloseAmount(s, "1200");
             s.surchargePaymentType = "Карта";
         },
         ""},
        {"surcharge sent to debt needs a reason", closeInput(1000, true),
         [](auto& s) {
             // Sending the 200 to debt replaces the surcharge method, so the missing entry is now
             // the reason.
             typeCloseAmount(s, "1200");
             setCloseSendToDebt(s, true);
         },
         "Укажите, почему клиент не оплатил."},
        {"unpaid needs a payment type", closeInput(1000, false), [](auto&) {},
         "Выберите тип оплаты или запишите сумму в долг."},
        {"unpaid with a placeholder type", closeInput(1000, false), [](auto& s) { s.paymentType = "Не выбрано"; },
         "Выберите тип оплаты или запишите сумму в долг."},
        {"unpaid with a type", closeInput(1000, false), [](auto& s) { s.paymentType = "Наличные"; }, ""},
        {"unpaid to debt with a blank reason", closeInput(1000, false),
         [](auto& s) {
             // The debt takes the place of a payment type, but a reason of spaces counts as none.
             setCloseSendToDebt(s, true);
             s.debtReason = "  ";
         },
         "Укажите, почему клиент не оплатил."},
        {"unpaid to debt with a reason", closeInput(1000, false),
         [](auto& s) {
             setCloseSendToDebt(s, true);
             s.debtReason = "Отказался";
         },
         ""},
        {"NaN", closeInput(1000, true), [](auto& s) { typeCloseAmount(s, "nan"); },
         "Введите сумму закрытия — число не меньше 0."},
        {"negative", closeInput(1000, true),
         [](auto& s) {
             // With the refund method filled in, the negative amount is the one thing left to
             // refuse.
             typeCloseAmount(s, "-5");
             s.refundMethod = "cash";
         },
         "Введите сумму закрытия — число не меньше 0."},
        {"held deposit without action", held, [](auto&) {}, "Укажите, что сделать с залогом."},
        {"held deposit returned", held, [](auto& s) { s.depositAction = "return"; }, ""},
        {"held deposit returned an odd way", held,
         [](auto& s) {
             // The return method is checked against the accepted ones; "balance" is not among
             // them, although it is not blank.
             s.depositAction = "return";
             s.depositReturnMethod = "balance";
         },
         "Выберите способ возврата залога."},
        {"held deposit forfeited without reason", held, [](auto& s) { s.depositAction = "forfeit"; },
         "Укажите причину удержания залога."},
        {"held deposit forfeited with reason", held,
         [](auto& s) {
             s.depositAction = "forfeit";
             s.depositForfeitReason = " Сломан ";
         },
         ""},
    };
    for (const Case& c : cases) {
        CloseRentalDialogState state = initCloseRentalDialog(c.input);
        c.edit(state);
        // The missing text, the button and the submit must agree: a button enabled while
        // submitting yields nothing would seem dead to the operator.
        EXPECT_EQ(closeRentalMissingText(c.input, state), c.missing) << c.what;
        EXPECT_EQ(canSubmitCloseRental(c.input, state), c.missing.empty()) << c.what;
        EXPECT_EQ(submitCloseRental(c.input, state).has_value(), c.missing.empty()) << c.what;
    }
}

TEST(CloseRentalDialogModel, TheResultKeepsOnlyWhatStillApplies) {
    // Paid, lowered after a surcharge method was chosen: no surcharge type,
    // the refund method, the client's old debt to collect.
    const CloseRentalDialogInput paid = closeInput(1000, true, 250);
    CloseRentalDialogState state = initCloseRentalDialog(paid);
    // A surcharge of 200 becomes a refund of 200 with the next typed amount. The surcharge method
    // stays in the state, and the result has to leave it out.
    typeCloseAmount(state, "1200");
    state.surchargePaymentType = " Карта ";
    typeCloseAmount(state, "800");
    state.refundMethod = "card";
    // Fields not set here are expected at their defaults, so a leftover choice in the result makes
    // the comparison fail.
    CloseRentalDialogResult expected;
    expected.amountBasis = CloseAmountBasis::custom;
    expected.amount = Money::fromKopecks(80000);
    expected.paymentType = "Наличные";
    expected.refundMethod = "card";
    expected.oldDebtToCollect = Money::fromKopecks(25000);
    EXPECT_EQ(submitCloseRental(paid, state), expected);

    // Unpaid sent to debt: its reason, no old debt to collect.
    const CloseRentalDialogInput unpaid = closeInput(1000, false, 250);
    state = initCloseRentalDialog(unpaid);
    setCloseSendToDebt(state, true);
    state.debtReason = " Отказался доплачивать ";
    // Starting from a fresh result expects the opening basis and no payment type, since nothing is
    // being paid.
    expected = CloseRentalDialogResult{};
    expected.amount = Money::fromKopecks(100000);
    expected.sendToDebt = true;
    expected.debtReason = "Отказался доплачивать";
    EXPECT_EQ(submitCloseRental(unpaid, state), expected);

    // A held deposit forfeited: the action and reason, no return method.
    CloseRentalDialogInput held = closeInput(1000, true);
    held.items.front().deposit_status = "held";
    held.items.front().deposit_amount = Money::fromRoubles(3000);
    held.items.front().deposit_method = "card";
    state = initCloseRentalDialog(held);
    // The method by which the deposit was taken is offered for its return, ahead of the cash
    // default.
    EXPECT_EQ(state.depositReturnMethod, "card");
    state.depositAction = "forfeit";
    state.depositForfeitReason = " Повреждена рама ";
    const auto forfeited = submitCloseRental(held, state);
    ASSERT_TRUE(forfeited);
    EXPECT_EQ(forfeited->depositAction, std::optional<std::string>("forfeit"));
    EXPECT_EQ(forfeited->depositForfeitReason, std::optional<std::string>("Повреждена рама"));
    // The state still holds "card", but a forfeited deposit is not returned, so the result has no
    // method.
    EXPECT_FALSE(forfeited->depositReturnMethod);
    // The forfeit reason stays in the state after this change, and the result must drop it in
    // turn.
    state.depositAction = "return";
    EXPECT_EQ(submitCloseRental(held, state)->depositReturnMethod, std::optional<std::string>("card"));
    EXPECT_FALSE(submitCloseRental(held, state)->depositForfeitReason);
}

}  // namespace
}  // namespace nurv
