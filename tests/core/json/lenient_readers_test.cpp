#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace nurv {
namespace {

TEST(LenientReadersTest, TextFormWritesRealsInTheirShortestFormWithAFraction) {
    const struct {
        Json value;
        const char* expected;
    } cases[] = {
        {Json("  as is "), "  as is "},
        {Json(5), "5"},
        {Json(-5), "-5"},
        {Json(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {Json(true), "true"},
        {Json(nullptr), ""},
        {Json(2.5), "2.5"},
        {Json(12.0), "12.0"},
        {Json(-0.0), "-0.0"},
        {Json(0.1), "0.1"},
        {Json(0.000001), "0.000001"},
        {Json(0.0000001), "1e-7"},
        {Json(1.5e-9), "1.5e-9"},
        {Json(123456789012.25), "123456789012.25"},
        {Json(1e20), "100000000000000000000.0"},
        {Json(1e21), "1e+21"},
        {Json(-1.25e22), "-1.25e+22"},
        {Json(std::numeric_limits<double>::infinity()), "Infinity"},
        {Json(Json::array({1, "a"})), "[1,\"a\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(valueTextForm(c.value), c.expected) << c.value.dump();
    EXPECT_EQ(realNumberText(std::nan("")), "NaN");
}

TEST(LenientReadersTest, ToDoubleLenientReadsNumbersAndDecimalTexts) {
    const struct {
        Json value;
        double expected;
    } cases[] = {
        {Json(7), 7.0},          {Json(2.25), 2.25},       {Json("12,5"), 12.5},
        {Json(" 12.5 "), 12.5},  {Json("1234,5"), 1234.5}, {Json("1."), 1.0},
        {Json(".5"), 0.5},       {Json("-3e2"), -300.0},   {Json("+4"), 4.0},
        {Json(nullptr), 0.0},    {Json(""), 0.0},          {Json("abc"), 0.0},
        {Json("1,234.5"), 0.0},   // the comma becomes a second point
        {Json("1 200,50"), 0.0},  // no group separators
        {Json("."), 0.0},        {Json("1e"), 0.0},        {Json("0x10"), 0.0},
        {Json("inf"), 0.0},      {Json(true), 0.0},        {Json("1e400"), std::numeric_limits<double>::infinity()},
        {Json("1e-400"), 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(toDoubleLenient(c.value), c.expected) << c.value.dump();
    EXPECT_EQ(toDoubleLenient(Json("-Infinity")), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(toDoubleLenient(Json("NaN"))));
}

// Beyond the range of a double the place of the first significant digit
// decides between infinity and zero, whatever the exponent's sign.
TEST(LenientReadersTest, DecimalRealsBeyondTheRangeReadAsInfinityOrZero) {
    const std::string zeros(400, '0');
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1", -0.0},
        {"." + zeros + "5e-10", 0.0},
        {"0." + zeros + "1e800", kInfinity},
        {"0.00001e400", kInfinity},
        {"1" + zeros, kInfinity},
        {"-1" + zeros + ".5", -kInfinity},
        {"1" + zeros + "e-800", 0.0},
        {"00000.000001e-99999999999999999999", 0.0},
        {"7e99999999999999999999", kInfinity},
        {"0." + zeros + "1e400", 1e-1},
        {"1e-310", 1e-310},
    };
    for (const auto& c : cases) {
        const std::optional<double> number = parseDecimalReal(c.text);
        ASSERT_TRUE(number.has_value()) << c.text.substr(0, 16);
        EXPECT_EQ(*number, c.expected) << c.text.substr(0, 16);
        EXPECT_EQ(std::signbit(*number), std::signbit(c.expected)) << c.text.substr(0, 16);
    }
    EXPECT_EQ(toDoubleLenient(Json("0," + zeros + "1")), 0.0);
}

TEST(LenientReadersTest, ToIntLenientCutsNumbersAndFallsBackOnOtherText) {
    const struct {
        Json value;
        std::int64_t fallback;
        std::int64_t expected;
    } cases[] = {
        {Json(7), 0, 7},       {Json(7.9), 0, 7},       {Json(-7.9), 0, -7},
        {Json(" 42 "), 0, 42}, {Json("-42"), 0, -42},   {Json("12,5"), 9, 9},
        {Json("12.5"), 9, 9},  {Json("letters"), 1, 1}, {Json(nullptr), 1, 1},
        {Json(true), 3, 3},    {Json(1e30), 3, 3},      {Json(std::uint64_t{18446744073709551615ull}), 3, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(toIntLenient(c.value, c.fallback), c.expected) << c.value.dump();
}

}  // namespace
}  // namespace nurv
