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

}  // namespace
}  // namespace nurv
