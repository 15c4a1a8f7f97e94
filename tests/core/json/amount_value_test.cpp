/*
 * Pins down which JSON values count as a stated number: finite numbers, and texts that are one
 * decimal number as a whole, with a point or a comma.
 */
#include "core/json/amount_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace nurv {
namespace {

TEST(AmountValueTest, NumbersAndDecimalTextsInEitherNotation) {
    const struct {
        Json value;
        std::optional<double> expected;
    } cases[] = {
        {12, 12.0},
        {12.5, 12.5},
        {"12,5", 12.5},
        {" 1500.25 ", 1500.25},
        {"-3", -3.0},
        {"1e3", 1000.0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12 руб", std::nullopt},
        {"1,2,3", std::nullopt},
        {Json(), std::nullopt},
        {true, std::nullopt},
        {Json::array({1}), std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseStatedNumber(c.value), c.expected) << c.value.dump();
    // An infinite double has a numeric JSON type, yet is refused just like the text "Infinity".
    EXPECT_EQ(parseStatedNumber(Json(std::numeric_limits<double>::infinity())), std::nullopt);
}

}  // namespace
}  // namespace nurv
