/*
 * Feeds doubles to two quantity formatters and compares the text. One keeps up to three decimals
 * after a point, the other up to two after a comma; both drop trailing zeros and write a value
 * that rounds to zero without a sign.
 */
#include "core/text/stock_quantity.h"

#include <gtest/gtest.h>

#include <limits>

namespace nurv {
namespace {

TEST(StockQuantityTest, WholeNumbersWithoutDecimalsOthersWithUpToThree) {
    const struct {
        double quantity;
        const char* expected;
    } cases[] = {
        {3, "3"},          {-2, "-2"},        {0, "0"},      {-0.0, "0"},    {2.5, "2.5"},   {-2.5, "-2.5"},
        {0.1234, "0.123"}, {1.0006, "1.001"}, {0.0004, "0"}, {-0.0004, "0"}, {10.1, "10.1"}, {1e15, "1000000000000000"},
        {2.25, "2.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatStockQuantity(c.quantity), c.expected) << c.quantity;
    EXPECT_EQ(formatStockQuantity(std::numeric_limits<double>::infinity()), "Infinity");
}

// A rejection message's part quantities as they were always written: to
// hundredths on the decimal value, the zero decimals dropped.
TEST(StockQuantityTest, QuantitiesToHundredthsWithADecimalComma) {
    // The double for 1.005 lies slightly below 1.005, so rounding it directly would give 1,00; the
    // expected 1,01 needs its decimal form rounded half away from zero, as -2.675 to -2,68 also
    // shows.
    const struct {
        double quantity;
        const char* expected;
    } cases[] = {
        {3, "3"},
        {2.5, "2,5"},
        {0.25, "0,25"},
        {1500, "1500"},
        {1500.5, "1500,5"},
        {-2.5, "-2,5"},
        {0.125, "0,13"},
        {1.005, "1,01"},
        {2.675, "2,68"},
        {-2.675, "-2,68"},
        {9.995, "10"},
        {-9.995, "-10"},
        {99.999, "100"},
        {0.004, "0"},
        {-0.004, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0,3"},
        {1234567.8, "1234567,8"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatQuantityHundredths(c.quantity), c.expected) << c.quantity;
    EXPECT_EQ(formatQuantityHundredths(std::numeric_limits<double>::infinity()), "Infinity");
}

}  // namespace
}  // namespace nurv
