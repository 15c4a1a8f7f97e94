// The partial return's rules: what may be submitted, the refund proposal and
// its hand edit, the 0.004 bounds and what the dialog closes with.

#include "rentals/changes/partial/partial_return_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// The rows share one group_id; the id tells them apart in the ridden callbacks, and the key is
// passed as it is, with its spaces or empty.
RentalRecord returnRow(std::int64_t id, const char* key, double price, const char* payment = "paid") {
    RentalRecord r;
    r.id = id;
    r.group_id = "r-9";
    r.local_rental_item_id = key;
    r.inventory_name = "Stels " + std::to_string(id);
    r.inventory_category = "Взрослые";
    r.price = Money::fromRoubles(price);
    r.payment_status = payment;
    return r;
}

// Three paid items of 600, 400 and 300; ridden so far for 450, 100 and 300.
PartialReturnDialogInput paidInput() {
    // Five rows of which three remain. " it-1 " is trimmed to it-1, the row with an empty key is
    // dropped, and the second it-1 gives way to the first, so its 50 never replaces the 600.
    const std::vector<RentalRecord> rows = {returnRow(1, " it-1 ", 600), returnRow(2, "it-2", 400),
                                            returnRow(3, "it-3", 300), returnRow(4, "", 200), returnRow(5, "it-1", 50)};
    // Leaves 150, 300 and 0 to refund for the three items, which gives the sums expected below.
    return preparePartialReturnDialog(rows, [](const RentalRecord& r) {
        return Money::fromRoubles(r.id == 1 ? 450.0 : r.id == 2 ? 100.0 : 300.0);
    });
}

// One state passes through all the steps, so the ticks, the method and the hand edit made earlier
// still hold later on.
TEST(PartialReturnModelTest, RowsAreKeyedOnceAndTheProposalFollowsTheTicksUntilEditedByHand) {
    const PartialReturnDialogInput input = paidInput();
    ASSERT_EQ(input.rows.size(), 3u);  // the keyless row and the repeated key are left out
    EXPECT_TRUE(input.isPaid);
    EXPECT_DOUBLE_EQ(input.paidByKey.at("it-1").roubles(), 600);
    PartialReturnDialogState state;
    EXPECT_FALSE(canSubmitPartialReturn(input, state));
    EXPECT_EQ(partialReturnSubmitLabel(state), "Выберите инвентарь");

    togglePartialReturnItem(input, state, "it-1");
    // 600 paid less 450 ridden.
    EXPECT_EQ(state.refundText, "150");
    togglePartialReturnItem(input, state, "it-2");
    // The proposal is worked out anew over all ticks: 150 for it-1 and 400 - 100 = 300 for it-2.
    EXPECT_EQ(state.refundText, "450");
    EXPECT_DOUBLE_EQ(paidForSelected(input, state).roubles(), 1000);
    EXPECT_EQ(partialReturnCountLine(input, state), "Вернётся: 2 · продолжит кататься: 1");
    EXPECT_EQ(partialReturnSubmitLabel(state), "Вернуть 2");
    // A refund above 0.004 asks for a method.
    EXPECT_TRUE(partialRefundNeedsMethod(input, state));
    EXPECT_FALSE(canSubmitPartialReturn(input, state));
    state.refundMethod = "cash";
    EXPECT_TRUE(canSubmitPartialReturn(input, state));

    // Every row ticked: the whole-inventory hint, no submit; unticking one re-enables it.
    togglePartialReturnItem(input, state, "it-3");
    EXPECT_FALSE(canSubmitPartialReturn(input, state));
    EXPECT_EQ(partialReturnCountLine(input, state),
              "Выбран весь инвентарь. Для этого используйте обычное закрытие проката.");
    togglePartialReturnItem(input, state, "it-3");
    // The method chosen before the detour is kept, so unticking the third item is enough to allow
    // the return again.
    EXPECT_TRUE(canSubmitPartialReturn(input, state));

    // From here on the text counts as edited by hand. Unticking it-2 would otherwise bring the
    // proposal back to 150.
    typePartialRefund(state, "120,5");
    togglePartialReturnItem(input, state, "it-2");
    EXPECT_EQ(state.refundText, "120,5");
    const std::optional<PartialReturnResult> result = submitPartialReturn(input, state);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->returnedItemKeys, (std::set<std::string>{"it-1"}));
    EXPECT_DOUBLE_EQ(result->refundAmount.roubles(), 120.5);
    EXPECT_EQ(result->refundMethod, "cash");
}

TEST(PartialReturnModelTest, TheRefundBoundsAndTheMethodDecideTheResult) {
    const PartialReturnDialogInput input = paidInput();
    // A refund counts as out of range also when it cannot be read: an empty text, "сто", "1e2" and
    // more than two decimals, so 400.004 is refused although it is hardly above 400. The method
    // "none" stands apart: 300 with it is submitted as a refund of 0 without a method.
    struct Case {
        const char* refund;
        const char* method;
        bool outOfRange;
        bool submits;
        double amount;
        bool methodKept;
    };
    // it-2 alone is ticked: 400 paid.
    const std::vector<Case> cases = {
        {"0.003", "", true, false, 0, false},       {"0.01", "", false, false, 0, false},
        {"0.01", "card", false, true, 0.01, true},  {"300", "none", false, true, 0, false},
        {"400.004", "cash", true, false, 0, false}, {"400,00 ₽", "cash", false, true, 400, true},
        {"400.005", "cash", true, false, 0, false}, {"-1", "cash", true, false, 0, false},
        {"сто", "cash", true, false, 0, false},     {"", "cash", true, false, 0, false},
        {"1e2", "cash", true, false, 0, false},     {" 150,50 ", "balance", false, true, 150.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refund);
        PartialReturnDialogState state;
        // Ticked first, which proposes 300; the typed text then takes the place of the proposal.
        togglePartialReturnItem(input, state, "it-2");
        typePartialRefund(state, c.refund);
        state.refundMethod = c.method;
        EXPECT_EQ(partialRefundOutOfRange(input, state), c.outOfRange);
        // What the dialog says under its button while it cannot return.
        const std::string missing =
            !c.submits ? (c.outOfRange ? "Проверьте сумму возврата." : "Выберите способ возврата.") : std::string();
        // When both could be wrong the amount is named first: "0.003" without a method asks to
        // check the sum, while "0.01" without one asks for the method.
        EXPECT_EQ(partialReturnMissingText(input, state), missing);
        const std::optional<PartialReturnResult> result = submitPartialReturn(input, state);
        ASSERT_EQ(result.has_value(), c.submits);
        // A refused case has no result to look into; the assert above has already checked that
        // this was expected.
        if (!result) continue;
        EXPECT_DOUBLE_EQ(result->refundAmount.roubles(), c.amount);
        EXPECT_EQ(result->refundMethod.has_value(), c.methodKept);
    }
}

TEST(PartialReturnModelTest, AnUnpaidRentalHasNoRefundAndAReopenedOneNeedsAReason) {
    const std::vector<RentalRecord> unpaid = {returnRow(1, "it-1", 600, "unpaid"), returnRow(2, "it-2", 400, "unpaid")};
    const PartialReturnDialogInput input =
        preparePartialReturnDialog(unpaid, [](const RentalRecord&) { return Money(); });
    EXPECT_FALSE(input.isPaid);
    PartialReturnDialogState state;
    togglePartialReturnItem(input, state, "it-1");
    // The state can hold a typed refund even though nothing was paid. It must be ignored: no
    // method is asked for and the result says 0.
    typePartialRefund(state, "500");
    EXPECT_FALSE(partialRefundNeedsMethod(input, state));
    const std::optional<PartialReturnResult> result = submitPartialReturn(input, state);
    ASSERT_TRUE(result.has_value());
    EXPECT_DOUBLE_EQ(result->refundAmount.roubles(), 0);
    EXPECT_FALSE(result->refundMethod.has_value());

    std::vector<RentalRecord> reopened = unpaid;
    // The mark is on it-2, while it-1 is the item returned in the end: one reopened row makes the
    // whole rental need a reason.
    reopened[1].reopen_count = 1;
    const PartialReturnDialogInput again =
        preparePartialReturnDialog(reopened, [](const RentalRecord&) { return Money(); });
    PartialReturnDialogState reason;
    EXPECT_EQ(partialReturnMissingText(again, reason), "Отметьте инвентарь, который клиент уже вернул.");
    togglePartialReturnItem(again, reason, "it-1");
    togglePartialReturnItem(again, reason, "it-2");
    // The reason is still empty here too, but the whole-inventory hint comes first, since a reason
    // would not make this return possible.
    EXPECT_EQ(partialReturnMissingText(again, reason),
              "Выбран весь инвентарь: для этого используйте обычное закрытие проката.");
    togglePartialReturnItem(again, reason, "it-2");
    // The length is counted in letters, not bytes: in UTF-8 these five Cyrillic letters take ten
    // bytes and would pass a byte count of six.
    reason.reasonText = " Ошибк ";  // five letters after trimming
    EXPECT_FALSE(canSubmitPartialReturn(again, reason));
    EXPECT_EQ(partialReturnMissingText(again, reason), "Укажите причину изменения — не короче 6 символов.");
    // Exactly six letters after trimming, the shortest reason that is taken.
    reason.reasonText = " Ошибка ";
    EXPECT_TRUE(canSubmitPartialReturn(again, reason));
    EXPECT_EQ(submitPartialReturn(again, reason)->reason, "Ошибка");
}

TEST(PartialReturnModelTest, TheProposalIsWholeOrHasTwoDecimalsAndRowsNameTheirItem) {
    const std::vector<RentalRecord> rows = {returnRow(1, "it-1", 300.5), returnRow(2, "it-2", 100)};
    const PartialReturnDialogInput input = preparePartialReturnDialog(
        rows, [](const RentalRecord& r) { return Money::fromRoubles(r.id == 1 ? 150.0 : 0.0); });
    PartialReturnDialogState state;
    togglePartialReturnItem(input, state, "it-1");
    // 300.5 - 150 = 150.5, written with both decimals, while the whole 150 of the first test has
    // none.
    EXPECT_EQ(state.refundText, "150.50");
    EXPECT_DOUBLE_EQ(refundDueByTime(input, state).roubles(), 150.5);

    // The blank name falls back to the inventory number, and it is inventory_id, 31, that is
    // shown, not the row's id 7.
    RentalRecord unnamed = returnRow(7, "it-7", 0);
    unnamed.inventory_name = " ";
    unnamed.inventory_id = 31;
    unnamed.inventory_category = "";
    EXPECT_EQ(partialReturnRowTitle(unnamed), "Инвентарь #31");
    // Without a category the separating dot goes too, so the line does not begin with it.
    EXPECT_EQ(partialReturnRowSubtitle(unnamed, false), "продолжает кататься");
    EXPECT_EQ(partialReturnRowSubtitle(rows[0], true), "Взрослые · будет возвращён");
}

}  // namespace
}  // namespace nurv
