// The money value: its arithmetic at the edges (the bound, an overflow, a
// share rounded once, negative amounts), its texts against the double forms
// they replace, and the readers at the edge that make it.

#include "core/text/money.h"

#include "core/base/errors.h"
#include "core/records/money_value.h"
#include "core/text/hundredths.h"
#include "core/text/money_share.h"
#include "core/text/typed_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace nurv {
namespace {

#define NBSP "\u00A0"

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

Money kopecks(std::int64_t count) { return Money::fromKopecks(count); }

// No double becomes money, nor money a double, without a named call.
static_assert(!std::is_convertible_v<double, Money>);
static_assert(!std::is_convertible_v<Money, double>);
static_assert(!std::is_constructible_v<Money, double>);
static_assert(!std::is_constructible_v<Money, std::int64_t>);

TEST(MoneyTest, SumsDifferencesAndProductsAreExactInKopecks) {
    EXPECT_EQ(kopecks(10) + kopecks(20), kopecks(30));
    EXPECT_EQ(kopecks(1'978'351) - kopecks(519'501), kopecks(1'458'850));
    EXPECT_EQ(kopecks(10).times(3), kopecks(30));
    EXPECT_EQ(kopecks(-150).times(3), kopecks(-450));
    EXPECT_EQ(kopecks(150).times(-2), kopecks(-300));
    EXPECT_EQ(-kopecks(5), kopecks(-5));
    Money sum;
    sum += kopecks(70);
    sum -= kopecks(100);
    EXPECT_EQ(sum, kopecks(-30));
    EXPECT_EQ(Money::fromRoubles(0.1 + 0.2), kopecks(30));
    EXPECT_EQ(Money::fromRoubles(19783.51 - 5195.01), kopecks(1'458'850));
    EXPECT_EQ(kopecks(150050).roubles(), 1500.5);
}

TEST(MoneyTest, ComparisonAndSignFollowTheKopecks) {
    EXPECT_LT(kopecks(112), kopecks(113));
    EXPECT_GT(kopecks(-1), kopecks(-2));
    EXPECT_EQ(Money(), kopecks(0));
    const struct {
        std::int64_t kopecks;
        int sign;
    } cases[] = {{-1, -1}, {0, 0}, {1, 1}, {kInt64Min, -1}, {kInt64Max, 1}};
    for (const auto& c : cases) {
        const Money amount = kopecks(c.kopecks);
        EXPECT_EQ(amount.sign(), c.sign) << c.kopecks;
        EXPECT_EQ(amount.isNegative(), c.sign < 0) << c.kopecks;
        EXPECT_EQ(amount.isZero(), c.sign == 0) << c.kopecks;
        EXPECT_EQ(amount.isPositive(), c.sign > 0) << c.kopecks;
    }
}

TEST(MoneyTest, TheBoundIsTheLargestKopeckADoubleHolds) {
    EXPECT_EQ(Money::bound().kopecks(), kMaxMoneyKopecks);
    EXPECT_TRUE(Money::bound().isWithinBound());
    EXPECT_TRUE((-Money::bound()).isWithinBound());
    EXPECT_FALSE((Money::bound() + kopecks(1)).isWithinBound());
    EXPECT_FALSE((-Money::bound() - kopecks(1)).isWithinBound());
    // The bridge from a double holds an amount past the bound at it.
    EXPECT_EQ(Money::fromRoubles(1e300), Money::bound());
    EXPECT_EQ(Money::fromRoubles(-1e300), -Money::bound());
}

// An overflow of the kopecks is refused, never wrapped nor held at the edge.
TEST(MoneyTest, AnOverflowIsRefused) {
    EXPECT_THROW(kopecks(kInt64Max) + kopecks(1), ArgumentError);
    EXPECT_THROW(kopecks(kInt64Min) - kopecks(1), ArgumentError);
    EXPECT_THROW(kopecks(kInt64Min) + kopecks(-1), ArgumentError);
    EXPECT_THROW(-kopecks(kInt64Min), ArgumentError);
    EXPECT_THROW(kopecks(kInt64Max / 2 + 1).times(2), ArgumentError);
    EXPECT_THROW(kopecks(kInt64Min).times(-1), ArgumentError);
    EXPECT_THROW(kopecks(kInt64Max).percentShare(200), ArgumentError);
    EXPECT_EQ(kopecks(kInt64Max - 1) + kopecks(1), kopecks(kInt64Max));
    EXPECT_EQ(kopecks(kInt64Max / 2).times(2), kopecks(kInt64Max - 1));
}

// A share is rounded once, halves away from zero, on the hundredths of a
// kopeck: never on a rounded part.
TEST(MoneyTest, APercentShareIsRoundedOnce) {
    const struct {
        std::int64_t kopecks;
        double percent;
        std::int64_t share;
    } cases[] = {
        {5, 10, 1},           // 0,5 kopeck rounds away from zero
        {-5, 10, -1},         // and so does its negative
        {4, 10, 0},           // 0,4 kopeck is none
        {150, 7, 11},         // 10,5
        {130000, 70, 91000},  // 0.7 × 1300 is 910 ₽
        {99999, 100, 99999}, {100, 0, 0}, {kMaxMoneyKopecks, 50, kMaxMoneyKopecks / 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kopecks(c.kopecks).percentShare(c.percent), kopecks(c.share)) << c.kopecks << " " << c.percent;
    EXPECT_THROW(kopecks(100).percentShare(std::numeric_limits<double>::quiet_NaN()), ArgumentError);
    EXPECT_THROW(kopecks(100).percentShare(std::numeric_limits<double>::infinity()), ArgumentError);
}

// Each money text of the type, exact at any size: the same texts the double
// forms of the program wrote for these amounts.
TEST(MoneyTest, TheTextsAreTheDoubleFormsTexts) {
    const struct {
        std::int64_t kopecks;
        const char* exact;
        const char* twoDecimals;
    } cases[] = {
        {0, "0", "0.00"},
        {1, "0,01", "0.01"},
        {-5, "-0,05", "-0.05"},
        {99, "0,99", "0.99"},
        {100, "1", "1.00"},
        {150050, "1" NBSP "500,50", "1500.50"},
        {-150050, "-1" NBSP "500,50", "-1500.50"},
        {123456789, "1" NBSP "234" NBSP "567,89", "1234567.89"},
        {99'999'999'999, "999" NBSP "999" NBSP "999,99", "999999999.99"},
        {-100000, "-1" NBSP "000", "-1000.00"},
    };
    for (const auto& c : cases) {
        const Money amount = kopecks(c.kopecks);
        EXPECT_EQ(formatRublesExact(amount), std::string(c.exact) + NBSP "₽") << c.kopecks;
        EXPECT_EQ(formatFieldAmount(amount), c.exact) << c.kopecks;
        EXPECT_EQ(formatMoneyTwoDecimals(amount), c.twoDecimals) << c.kopecks;
    }
    EXPECT_EQ(formatRublesExact(kopecks(100050)), "1" NBSP "000,50" NBSP "₽");
    EXPECT_EQ(formatFieldAmount(kopecks(615450)), "6" NBSP "154,50");
    EXPECT_EQ(formatMoneyTwoDecimals(kopecks(-5)), "-0.05");
    EXPECT_EQ(formatMoneyTwoDecimals(Money::bound() + kopecks(1)), "90071992547409.93");
}

TEST(MoneyTest, ATypedAmountIsReadByTheTypedReader) {
    EXPECT_EQ(readTypedAmount("1 500,50"), kopecks(150050));
    EXPECT_EQ(readTypedAmount("-0.05"), kopecks(-5));
    EXPECT_EQ(readTypedAmount("1500 ₽"), kopecks(150000));
    EXPECT_EQ(readTypedAmount("999 999 999,99"), kopecks(kMaxTypedKopecks));
    for (const char* refused : {"", "abc", "1,005", "1e3", "1 000 000 000", "0x10"})
        EXPECT_EQ(readTypedAmount(refused), std::nullopt) << refused;
}

// A server's or a store's number is taken exactly to the kopeck it states;
// NaN, infinities, no number and an amount past the bound are refused.
TEST(MoneyTest, AServersNumberIsTakenExactlyToTheKopeck) {
    const struct {
        Json value;
        std::optional<std::int64_t> kopecks;
    } cases[] = {
        {Json(0.1 + 0.2), 30},
        {Json(19783.51 - 5195.01), 1'458'850},
        {Json("120.00"), 12000},
        {Json("0,3"), 30},
        {Json(120), 12000},
        {Json(-45.5), -4550},
        {Json(1.005), 101},
        {Json(static_cast<double>(kMaxMoneyKopecks) / 100), kMaxMoneyKopecks},
        {Json(-static_cast<double>(kMaxMoneyKopecks) / 100), -kMaxMoneyKopecks},
        {Json(1e14), std::nullopt},
        {Json(-1e300), std::nullopt},
        {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {Json(std::numeric_limits<double>::infinity()), std::nullopt},
        {Json("NaN"), std::nullopt},
        {Json("-Infinity"), std::nullopt},
        {Json("1e300"), std::nullopt},
        {Json("abc"), std::nullopt},
        {Json(nullptr), std::nullopt},
        {Json(true), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Money> read = parseExactMoney(c.value);
        ASSERT_EQ(read.has_value(), c.kopecks.has_value()) << c.value.dump();
        if (read) {
            EXPECT_EQ(read->kopecks(), *c.kopecks) << c.value.dump();
        }
    }
    EXPECT_EQ(exactMoneyOf(0.1 + 0.2), kopecks(30));
    EXPECT_EQ(exactMoneyOf(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(exactMoneyOf(1e14), std::nullopt);
}

// Shares of several amounts are added in hundredths of a kopeck and rounded
// once: 10 % of 0,05 ₽ twice is 0,01 ₽ where two roundings would give 0,02 ₽.
TEST(MoneyTest, ASumOfSharesIsRoundedOnceAtTheEnd) {
    struct Case {
        std::initializer_list<std::pair<std::int64_t, double>> shares;
        std::int64_t total;
    };
    for (const Case& c : {Case{{{5, 10}, {5, 10}}, 1}, Case{{{5, 10}}, 1}, Case{{{-5, 10}}, -1},
                          Case{{{150050, 7.5}, {99, 33.3}}, 11287}, Case{{{100, 12.5}, {100, 12.5}}, 25}, Case{{}, 0},
                          Case{{{100, std::numeric_limits<double>::quiet_NaN()}}, 0}}) {
        MoneyShareTotal sum;
        for (const auto& [kopecks, percent] : c.shares) sum.add(Money::fromKopecks(kopecks), percent);
        EXPECT_EQ(sum.total(), Money::fromKopecks(c.total)) << c.total;
    }
}

TEST(MoneyTest, AnAverageIsRoundedOnceHalvesAwayFromZero) {
    const std::pair<std::pair<std::int64_t, std::int64_t>, std::int64_t> cases[] = {
        {{1001, 2}, 501}, {{-1001, 2}, -501}, {{1000, 3}, 333},
        {{2, 3}, 1},      {{1, 3}, 0},        {{-2, 3}, -1},
        {{700, 0}, 0},    {{700, -2}, 0},     {{kMaxMoneyKopecks, 1}, kMaxMoneyKopecks}};
    for (const auto& [input, average] : cases)
        EXPECT_EQ(averageOf(Money::fromKopecks(input.first), input.second), Money::fromKopecks(average))
            << input.first << " / " << input.second;
}

// Hundredths of numbers that are no money (hours, percents) round as kopecks do.
TEST(MoneyTest, HundredthsRoundOnTheDecimalValueAndHoldAtTheBound) {
    const std::pair<double, std::int64_t> cases[] = {{2.675, 268},
                                                     {1.005, 101},
                                                     {0.1 + 0.2, 30},
                                                     {-2.675, -268},
                                                     {0.004, 0},
                                                     {-0.005, -1},
                                                     {1e300, kMaxExactHundredths},
                                                     {-1e300, -kMaxExactHundredths},
                                                     {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& [value, hundredths] : cases) EXPECT_EQ(hundredthsOf(value), hundredths) << value;
    EXPECT_EQ(roundToHundredths(2.675), 2.68);
    EXPECT_FALSE(std::signbit(roundToHundredths(-0.001)));
    EXPECT_TRUE(std::isnan(roundToHundredths(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace nurv
