#include "core/text/money_format.h"
#include "core/base/errors.h"
#include "core/text/hundredths.h"
#include "core/text/money.h"
#include "core/text/money_share.h"
#include "core/text/typed_decimal.h"

#include <gtest/gtest.h>

#include <vector>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace nurv {
namespace {

// "\u00A0" is the no-break space that must sit between groups.
#define NBSP "\u00A0"

TEST(MoneyFormatTest, FormatRublesWholeRoundsHalvesAwayAndGroups) {
    const struct {
        std::int64_t kopecks;
        const char* expected;
    } cases[] = {
        {123450, "1" NBSP "235" NBSP "₽"},
        {-40, "0" NBSP "₽"},
        {-50, "-1" NBSP "₽"},
        {0, "0" NBSP "₽"},
        {99950, "1" NBSP "000" NBSP "₽"},
        {-123456700, "-1" NBSP "234" NBSP "567" NBSP "₽"},
        {10000, "100" NBSP "₽"},
        {100'000'000'000'000'000, "1" NBSP "000" NBSP "000" NBSP "000" NBSP "000" NBSP "000" NBSP "₽"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatRublesWhole(Money::fromKopecks(c.kopecks)), c.expected) << c.kopecks;
}

// Whole roubles are rounded from the kopecks the double stands for: a sum
// that ends in ,50 exactly but lands below it in doubles rounds up.
TEST(MoneyFormatTest, WholeRoublesRoundTheKopecksNotTheDouble) {
    const struct {
        double amount;
        const char* expected;
    } cases[] = {
        {19783.51 - 5195.01, "14589"},   // 14588.499999999998
        {0.1 + 0.1 * 3 + 0.7 * 3, "3"},  // 2.4999999999999996
        {8827.1 - 24256.6, "-15430"},   {0.494, "0"}, {1.005 - 0.505, "1"}, {-0.4, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeRoublesText(Money::fromRoubles(c.amount)), c.expected) << c.amount;
        EXPECT_EQ(formatRublesWhole(Money::fromRoubles(c.amount)), groupThousands(c.expected) + NBSP "₽") << c.amount;
    }
}

// Sums and differences of amounts are exact to the kopeck, each amount
// counted in kopecks as it is added; whole roubles round halves away.
TEST(MoneyFormatTest, MoneySumsAreTakenInKopecks) {
    EXPECT_EQ(Money::fromRoubles(0.1) + Money::fromRoubles(0.2), Money::fromKopecks(30));
    EXPECT_EQ(Money::fromRoubles(19783.51) - Money::fromRoubles(5195.01), Money::fromKopecks(1458850));
    EXPECT_EQ(Money::fromRoubles(1.005) + Money::fromRoubles(2.675) + Money::fromRoubles(0.005),
              Money::fromKopecks(370));
    EXPECT_EQ(Money::fromRoubles(0.1).times(3), Money::fromKopecks(30));
    EXPECT_EQ(Money::fromRoubles(2.675).times(2), Money::fromKopecks(536));
    Money sum;
    sum += Money::fromRoubles(100.005);
    sum -= Money::fromRoubles(0.5);
    sum += Money::fromRoubles(0.495);
    EXPECT_EQ(sum.kopecks(), 10001 - 50 + 50);
    EXPECT_EQ(sum.roubles(), 100.01);
    const std::pair<std::int64_t, std::int64_t> whole[] = {{1458850, 14589}, {1458849, 14588}, {-150, -2}, {-149, -1},
                                                           {50, 1},          {-50, -1},        {49, 0},    {0, 0}};
    for (const auto& [kopecks, roubles] : whole) EXPECT_EQ(kopecksToWholeRoubles(kopecks), roubles) << kopecks;
}

TEST(MoneyFormatTest, FormatRublesExactWritesKopecksAfterADecimalComma) {
    const struct {
        Money amount;
        const char* expected;
    } cases[] = {
        {Money::fromRoubles(1500), "1" NBSP "500" NBSP "₽"},
        {Money::fromRoubles(1234.5), "1" NBSP "234,50" NBSP "₽"},
        {Money::fromRoubles(1000.5), "1" NBSP "000,50" NBSP "₽"},
        {Money::fromRoubles(6549.5), "6" NBSP "549,50" NBSP "₽"},
        {Money::fromRoubles(12.30), "12,30" NBSP "₽"},
        {Money::fromRoubles(0.05), "0,05" NBSP "₽"},
        {Money::fromRoubles(0.999), "1" NBSP "₽"},
        {Money::fromRoubles(1.005), "1,01" NBSP "₽"},
        {Money::fromRoubles(-1234.56), "-1" NBSP "234,56" NBSP "₽"},
        {Money::fromRoubles(1500.001), "1" NBSP "500" NBSP "₽"},
        {Money::fromRoubles(-0.001), "0" NBSP "₽"},
        // Under a rouble below zero the sign stays.
        {Money::fromRoubles(-0.01), "-0,01" NBSP "₽"},
        {Money::fromRoubles(-0.5), "-0,50" NBSP "₽"},
        {Money::fromRoubles(0.0), "0" NBSP "₽"},
        {Money::fromRoubles(999999.995), "1" NBSP "000" NBSP "000" NBSP "₽"},
        {Money::fromKopecks(100'000'000'000'000'000),
         "1" NBSP "000" NBSP "000" NBSP "000" NBSP "000" NBSP "000" NBSP "₽"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatRublesExact(c.amount), c.expected) << c.amount.kopecks();
}

// A field is prefilled as the screen beside it writes the amount, and the
// prefill reads back to the same kopecks.
TEST(MoneyFormatTest, AFieldsPrefillIsTheShownAmountWithoutItsSignAndReadsBack) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {615450, "6\u00a0154,50"}, {500000, "5\u00a0000"}, {0, "0"},
        {1230, "12,30"},           {-35000, "-350"},       {123456705, "1\u00a0234\u00a0567,05"},
    };
    for (const auto& [kopecks, text] : cases) {
        EXPECT_EQ(formatFieldAmount(Money::fromKopecks(kopecks)), text) << kopecks;
        EXPECT_EQ(readTypedKopecks(formatFieldAmount(Money::fromKopecks(kopecks))), kopecks) << kopecks;
    }
}

// A percent in an edit field is written as an amount is, to the hundredth.
TEST(MoneyFormatTest, APercentForAnEditFieldIsWrittenToTheHundredth) {
    const std::pair<double, const char*> cases[] = {{40, "40"},   {7.5, "7.50"},     {12.345, "12.35"},
                                                    {0.004, "0"}, {-2.675, "-2.68"}, {0.1 + 0.2, "0.30"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(formatEditHundredths(value), text) << value;
}

TEST(MoneyFormatTest, GroupThousandsInsertsNoBreakSpacesBetweenGroupsOfThree) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"0", "0"},
        {"-0", "0"},
        {"-", "-"},
        {"123", "123"},
        {"-123", "-123"},
        {"1234", "1" NBSP "234"},
        {"-1234", "-1" NBSP "234"},
        {"123456", "123" NBSP "456"},
        {"1234567", "1" NBSP "234" NBSP "567"},
        {"00001", "00" NBSP "001"},
        // Every digit run is grouped on its own, as the pattern does.
        {"1234 5678", "1" NBSP "234 5" NBSP "678"},
    };
    for (const auto& c : cases) EXPECT_EQ(groupThousands(c.text), c.expected) << c.text;
}

TEST(MoneyFormatTest, HundredthsRoundTheDecimalValueHalvesAwayFromZero) {
    const struct {
        double amount;
        double expected;
    } cases[] = {
        {1.005, 1.01},  // binary value is 1.00499999999999989…
        {2.675, 2.68},  // binary value is 2.67499999999999982…
        {1.255, 1.26},    {8.345, 8.35}, {0.125, 0.13}, {-0.125, -0.13}, {-1.005, -1.01},
        {0.005, 0.01},    {0.0049, 0.0}, {1.004, 1.0},  {99.995, 100.0}, {1234567.895, 1234567.9},
        {0.1 + 0.2, 0.3}, {12.3, 12.3},  {42.0, 42.0},  {1e20, 1e20},    {5e-324, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToHundredths(c.amount), c.expected) << c.amount;
}

TEST(MoneyFormatTest, FormatKopecksTwoDecimalsIsExactAtAnySize) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {150050, "1500.50"},
        {5, "0.05"},
        {0, "0.00"},
        {-5, "-0.05"},
        {-150000, "-1500.00"},
        {9007199254740993, "90071992547409.93"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& [kopecks, text] : cases) EXPECT_EQ(formatKopecksTwoDecimals(kopecks), text) << kopecks;
}

// Kopecks of any double, and sums of them, stay within int64: an amount past
// 2^53 kopecks saturates there, so two of them add and subtract exactly, and
// the checked helpers hold longer sums and products at the ends of int64.
TEST(MoneyFormatTest, KopecksSaturateAtTheirBoundAndSumsNeverOverflow) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        double amount;
        std::int64_t kopecks;
    } amounts[] = {
        {999999999.99, 99'999'999'999},
        {-999999999.99, -99'999'999'999},
        {90071992547409.0, 9'007'199'254'740'900},
        {92233720368547758.07, kMaxMoneyKopecks},
        {9.3e18, kMaxMoneyKopecks},
        {-9.3e18, -kMaxMoneyKopecks},
        {1e300, kMaxMoneyKopecks},
        {-1e300, -kMaxMoneyKopecks},
        {std::numeric_limits<double>::max(), kMaxMoneyKopecks},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : amounts) EXPECT_EQ(Money::fromRoubles(c.amount).kopecks(), c.kopecks) << c.amount;
    EXPECT_EQ(Money::fromRoubles(1e300) - Money::fromRoubles(-1e300), Money::fromKopecks(2 * kMaxMoneyKopecks));

    const struct {
        std::int64_t a;
        std::int64_t b;
        std::int64_t sum;
        std::int64_t difference;
        std::int64_t product;
    } pairs[] = {
        {150050, 5, 150055, 150045, 750250},
        {kMax, 1, kMax, kMax - 1, kMax},
        {kMax, kMax, kMax, 0, kMax},
        {kMin, -1, kMin, kMin + 1, kMax},
        {kMin, 1, kMin + 1, kMin, kMin},
        {kMax, -kMax, 0, kMax, kMin},
        {kMaxMoneyKopecks, 1025, kMaxMoneyKopecks + 1025, kMaxMoneyKopecks - 1025, kMax},
        {-kMaxMoneyKopecks, 1025, -kMaxMoneyKopecks + 1025, -kMaxMoneyKopecks - 1025, kMin},
    };
    for (const auto& c : pairs) {
        EXPECT_EQ(addKopecks(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(subtractKopecks(c.a, c.b), c.difference) << c.a << " - " << c.b;
        EXPECT_EQ(multiplyKopecks(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
}

// A share of an amount to the nearest kopeck, never beyond the amount.
TEST(MoneyFormat, AShareOfKopecksRoundsToTheNearestKopeck) {
    struct Case {
        std::int64_t amount, part, whole, share;
    };
    for (const Case& c :
         {Case{30050, 500, 1500, 10017}, Case{30050, 1000, 1500, 20033}, Case{100, 1, 2, 50}, Case{1, 1, 2, 1},
          Case{-1, 1, 2, -1}, Case{500, 0, 1500, 0}, Case{500, 9000, 1500, 500}, Case{500, 100, 0, 0},
          Case{kMaxMoneyKopecks, kMaxMoneyKopecks - 1, kMaxMoneyKopecks, kMaxMoneyKopecks - 1}})
        EXPECT_EQ(shareOfKopecks(c.amount, c.part, c.whole), c.share) << c.amount << " " << c.part << "/" << c.whole;
}

TEST(MoneyFormatTest, HundredthsGivePositiveZeroAndPassNonFiniteValues) {
    EXPECT_FALSE(std::signbit(roundToHundredths(-0.001)));
    EXPECT_FALSE(std::signbit(roundToHundredths(-0.0)));
    EXPECT_TRUE(std::isnan(roundToHundredths(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(roundToHundredths(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(FixedPointTextTest, APointAndPrintfsRoundingUnderADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");  // a Russian desktop's locale, where it is installed
    const std::pair<std::pair<double, int>, const char*> cases[] = {
        {{2.5, 3}, "2.500"},      {{-2.5, 1}, "-2.5"}, {{0.125, 2}, "0.12"},
        {{1500.5, 2}, "1500.50"}, {{7, 0}, "7"},       {{1e15, 1}, "1000000000000000.0"},
    };
    for (const auto& [input, text] : cases) EXPECT_EQ(fixedPointText(input.first, input.second), text) << text;
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(DecimalCommaTextTest, TheFixedTextWithACommaForAPerson) {
    const std::pair<std::pair<double, int>, const char*> cases[] = {
        {{3.24, 1}, "3,2"}, {{-0.8, 1}, "-0,8"}, {{464.5, 1}, "464,5"}, {{45, 0}, "45"}, {{47.349, 2}, "47,35"}};
    for (const auto& [input, text] : cases) EXPECT_EQ(decimalCommaText(input.first, input.second), text) << text;
}

}  // namespace
}  // namespace nurv
