#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
