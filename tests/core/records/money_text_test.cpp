/*
 * Checks how a server's amount, sent as a number or as text, is written for display and for an
 * input field.
 */
#include "core/records/money_text.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(MoneyTextTest, AServersAmountReadsToTheKopeckWithinTheBound) {
    // 0.1 + 0.2 is slightly above 0.3 in binary and must round to 30 kopecks. Text that can't be
    // read as money is shown as it came, with the rouble sign.
    const struct {
        Json value;
        std::string text;
    } cases[] = {
        {1500, "1\u00a0500\u00a0₽"},
        {250.5, "250,50\u00a0₽"},
        {0.1 + 0.2, "0,30\u00a0₽"},
        {"1200,5", "1\u00a0200,50\u00a0₽"},
        {"0", "0\u00a0₽"},
        {-0.01, "-0,01\u00a0₽"},
        {nullptr, "—"},
        {"  ", "—"},
        {"много", "много ₽"},
        // Past the bound of money no amount is stated.
        {1e300, "—"},
        {"1e300", "1e300 ₽"},
    };
    for (const auto& c : cases) EXPECT_EQ(serverMoneyText(c.value), c.text) << c.value.dump();
}

TEST(MoneyTextTest, AServersAmountTextPrefillsAFieldAsTheScreenWritesIt) {
    EXPECT_EQ(serverFieldAmount("1000.50"), "1\u00a0000,50");
    EXPECT_EQ(serverFieldAmount("1500"), "1\u00a0500");
    // Unreadable text stays unchanged in the field.
    EXPECT_EQ(serverFieldAmount("не сумма"), "не сумма");
}

}  // namespace
}  // namespace nurv
