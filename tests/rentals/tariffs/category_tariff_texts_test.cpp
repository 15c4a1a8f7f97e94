// Durations, prices and tariff counts as the rental management workspace
// writes them.

#include "rentals/tariffs/category_tariff_texts.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(CategoryTariffTextsTest, DurationsPricesAndCounts) {
    const struct {
        std::int64_t minutes;
        const char* text;
    } durations[] = {{90, "90 мин"}, {120, "2 ч"}, {1500, "25 ч"}, {1440, "1 сут."}, {4320, "3 сут."}, {0, "0 сут."}};
    for (const auto& d : durations) EXPECT_EQ(formatTariffDuration(d.minutes), d.text) << d.minutes;
    EXPECT_EQ(formatTariffPrice(30000), "300 ₽");
    EXPECT_EQ(formatTariffPrice(15050), "150,50 ₽");
    EXPECT_EQ(formatTariffPrice(0), "0 ₽");
    EXPECT_EQ(formatTariffPrice(12345600), "123 456 ₽");
    // The count agrees with its number ("1 тариф", not "1 тарифов").
    const struct {
        std::int64_t count;
        const char* text;
    } counts[] = {{1, "1 тариф"},     {2, "2 тарифа"},  {5, "5 тарифов"},
                  {11, "11 тарифов"}, {21, "21 тариф"}, {22, "22 тарифа"}};
    for (const auto& c : counts) EXPECT_EQ(tariffCountText(c.count), c.text) << c.count;
}

}  // namespace
}  // namespace nurv::testing
