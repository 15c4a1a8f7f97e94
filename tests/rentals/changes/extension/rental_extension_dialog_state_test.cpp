// The extension dialog's state without widgets: the periods' limit, only the
// newest quote counting, the failure text, the basis that follows the
// method, and when "Продлить" may close the dialog.

#include "rentals/changes/extension/rental_extension_dialog_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// A quote of one line: the rental was `current`, it becomes `line` plus
// `returned`.
RentalExtensionQuote quoteOf(double current, double line, double returned = 0, std::int64_t step = 60) {
    // The amount due for such a quote is line plus returned minus current, so quoteOf(1200, 650,
    // 600) leaves 50 to pay. The period count and the times keep their defaults, as these tests do
    // not depend on them.
    RentalExtensionQuote quote;
    quote.stepMinutes = step;
    quote.currentTotal = Money::fromRoubles(current);
    quote.returnedAmount = Money::fromRoubles(returned);
    RentalItemPriceLine item;
    item.item_id = "item-1";
    item.bike_id = "bike-1";
    item.price = Money::fromRoubles(line);
    quote.lines.push_back(item);
    return quote;
}

TEST(RentalExtensionDialogStateTest, ItStartsWithOnePeriodByTransfer) {
    // The default basis is already filled in, so it is the absent quote that keeps confirming
    // disabled. The step length also comes from the quote, which is why the text stops at "1 ×".
    const RentalExtensionDialogState state;
    EXPECT_EQ(state.periods, 1);
    EXPECT_EQ(state.paymentMethod, std::optional<std::string>("transfer"));
    EXPECT_EQ(state.basis, "Клиент оплатил продление переводом");
    EXPECT_FALSE(state.quote);
    EXPECT_FALSE(state.failure);
    EXPECT_EQ(state.generation, 0);
    EXPECT_FALSE(extensionConfirmEnabled(state));
    EXPECT_EQ(extensionPeriodsText(state), "1 ×");
}

TEST(RentalExtensionDialogStateTest, PeriodsStopAtOneAndAtTheDialogsLimit) {
    RentalExtensionDialogState state;
    // The result tells whether the number changed; a refused step leaves the state as it was.
    EXPECT_FALSE(stepExtensionPeriods(state, -1, 12));
    EXPECT_EQ(state.periods, 1);
    int changes = 0;
    for (int i = 0; i < 20; ++i) changes += stepExtensionPeriods(state, 1, 12) ? 1 : 0;
    // Of the twenty steps eleven succeed, from 1 up to 12, and the other nine are refused.
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(state.periods, 12);
    EXPECT_TRUE(stepExtensionPeriods(state, -1, 12));
    EXPECT_EQ(state.periods, 11);
    // With a quote present its own step is appended, here 30 minutes instead of the helper's usual
    // 60.
    state.quote = quoteOf(600, 750, 0, 30);
    EXPECT_EQ(extensionPeriodsText(state), "11 × 30 мин");
}

TEST(RentalExtensionDialogStateTest, OnlyTheNewestRequestsAnswerCounts) {
    RentalExtensionDialogState state;
    // Each request gets its own number, and an answer or a failure must bring that number back to
    // be accepted. Starting the second request makes the first number out of date, although no
    // answer has arrived yet.
    const std::int64_t first = beginExtensionQuote(state);
    const std::int64_t second = beginExtensionQuote(state);
    EXPECT_NE(first, second);
    // The older answer and the older failure are dropped.
    EXPECT_FALSE(takeExtensionQuote(state, first, quoteOf(600, 900)));
    EXPECT_FALSE(takeExtensionQuoteFailure(state, first, "StateError: старый"));
    EXPECT_FALSE(state.quote);
    EXPECT_FALSE(state.failure);
    EXPECT_TRUE(takeExtensionQuote(state, second, quoteOf(600, 750)));
    ASSERT_TRUE(state.quote);
    EXPECT_DOUBLE_EQ(state.quote->lines[0].price.roubles(), 750);
    // A new request clears what was shown, and its failure replaces nothing
    // but the loading.
    const std::int64_t third = beginExtensionQuote(state);
    // The 750 quote is gone as soon as the third request begins, so an old price cannot be
    // confirmed while a new one is loading.
    EXPECT_FALSE(state.quote);
    EXPECT_TRUE(takeExtensionQuoteFailure(state, third, "Bad state: Продлить можно только действующий прокат."));
    // The technical prefix is cut off when the failure is stored, so the state holds text ready to
    // show.
    EXPECT_EQ(state.failure, std::optional<std::string>("Продлить можно только действующий прокат."));
    EXPECT_FALSE(extensionConfirmEnabled(state));
}

TEST(RentalExtensionDialogStateTest, TheFailureText) {
    // Both prefixes are recognised. If nothing remains after the cut, a general sentence takes its
    // place, so a failure is not shown as an empty line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"StateError: Прокат не найден", "Прокат не найден"},
        {"Bad state: Нет тарифа", "Нет тарифа"},
        {"StateError: ", "Не удалось рассчитать продление."},
        {"", "Не удалось рассчитать продление."},
        {"Нет связи", "Нет связи"},
        // Only a leading prefix, once.
        {"Ошибка StateError: x", "Ошибка StateError: x"},
        {"StateError: StateError: x", "StateError: x"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(extensionQuoteFailureText(error), text) << error;
}

TEST(RentalExtensionDialogStateTest, TheBasisFollowsTheMethodUntilItIsEdited) {
    RentalExtensionDialogState state;
    // The basis still holds the default for a transfer, so it counts as unedited and is replaced
    // by the one for cash.
    chooseExtensionPaymentMethod(state, std::string("cash"));
    EXPECT_EQ(state.paymentMethod, std::optional<std::string>("cash"));
    EXPECT_EQ(state.basis, "Клиент оплатил продление наличными");
    // No method means payment later, which has a default basis of its own.
    chooseExtensionPaymentMethod(state, std::nullopt);
    EXPECT_FALSE(state.paymentMethod);
    EXPECT_EQ(state.basis, "Продление согласовано с клиентом, оплата позже");
    // An edited basis stays; a blank one takes the new default.
    state.basis = "Пункт 4 договора";
    chooseExtensionPaymentMethod(state, std::string("transfer"));
    EXPECT_EQ(state.basis, "Пункт 4 договора");
    state.basis = "   ";
    chooseExtensionPaymentMethod(state, std::string("cash"));
    EXPECT_EQ(state.basis, "Клиент оплатил продление наличными");
}

TEST(RentalExtensionDialogStateTest, ExtendingNeedsAnAmountDueAndABasis) {
    struct Case {
        const char* name;
        std::optional<RentalExtensionQuote> quote;
        std::string basis;
        bool enabled;
    };
    // The basis must hold more than white space, and at least one kopeck must be due: 1200.004
    // against 1200 is nothing, 1200.01 is enough. In the last case 650 + 600 - 1200 leaves 50,
    // although the line alone is below the old total.
    const std::vector<Case> cases = {
        {"no quote", std::nullopt, "Основание", false},
        {"nothing due", quoteOf(1200, 1200), "Основание", false},
        {"under a kopeck", quoteOf(1200, 1200.004), "Основание", false},
        {"less than before", quoteOf(1200, 1000), "Основание", false},
        {"blank basis", quoteOf(600, 750), " \t ", false},
        {"one kopeck", quoteOf(1200, 1200.01), "Основание", true},
        {"a finished item's price counts", quoteOf(1200, 650, 600), "Основание", true},
    };
    for (const Case& c : cases) {
        RentalExtensionDialogState state;
        state.quote = c.quote;
        state.basis = c.basis;
        EXPECT_EQ(extensionConfirmEnabled(state), c.enabled) << c.name;
        // The choice exists exactly when confirming is enabled, so the two functions must keep the
        // same conditions.
        EXPECT_EQ(extensionChoiceOf(state).has_value(), c.enabled) << c.name;
    }
    RentalExtensionDialogState state;
    state.quote = quoteOf(600, 750);
    state.basis = "  Пункт 4  ";
    // The basis was set first and is not blank, so choosing to pay later does not overwrite it.
    // Its outer spaces go only when the choice is made.
    chooseExtensionPaymentMethod(state, std::nullopt);
    const std::optional<RentalExtensionChoice> choice = extensionChoiceOf(state);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->basis, "Пункт 4");
    EXPECT_FALSE(choice->paymentMethod);
    // 750 + 0 - 600 gives 150.
    EXPECT_DOUBLE_EQ(remainingAmountDue(choice->quote).roubles(), 150);
}

}  // namespace
}  // namespace nurv
