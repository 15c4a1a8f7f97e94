/*
 * Tests the forgiving readers, which turn loosely typed JSON values into text, numbers, flags and
 * dates and answer unreadable input with a default or an empty optional. Tables pair an input with
 * its expected result, and much of their content is edge cases: decimal commas, huge exponents,
 * overflow, blanks and dates that roll over. The expected dates rest on a local zone of Moscow,
 * three hours ahead of UTC, so the date tests depend on the zone they run in.
 */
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
    // Strings pass through untrimmed, and whole reals keep ".0" so that 12.0 differs from the
    // integer 12. Exponents begin at 1e21 and below 0.000001.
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
    // A comma is read as the decimal point, so "12,5" gives 12.5, while "1,234.5" turns into
    // "1.234.5" and no longer reads. Unreadable text gives 0.0, so a caller cannot tell it from a
    // real zero. Text beyond the range of a double gives infinity, and true is not taken as 1.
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
    // NaN is unequal even to itself, so it cannot be a row in the table above and needs its own
    // check.
    EXPECT_TRUE(std::isnan(toDoubleLenient(Json("NaN"))));
}

// Beyond the range of a double the place of the first significant digit
// decides between infinity and zero, whatever the exponent's sign.
TEST(LenientReadersTest, DecimalRealsBeyondTheRangeReadAsInfinityOrZero) {
    // Four hundred zeros push a digit past what a double can hold on either side, since doubles
    // run from about 5e-324 to about 1.8e308.
    const std::string zeros(400, '0');
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The place of the first digit and the exponent must be added before deciding. A 1 after 400
    // zeros is 1e-401; with "e800" it becomes 1e399 and reads as infinity, and with "e400" it is
    // exactly 0.1. The exponents of twenty nines do not fit in 64 bits, so they must not wrap
    // round to a small number. 1e-310 is tiny but still representable and must not become zero.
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
        // Stops the test here if nothing was read, because the next lines dereference the result.
        ASSERT_TRUE(number.has_value()) << c.text.substr(0, 16);
        EXPECT_EQ(*number, c.expected) << c.text.substr(0, 16);
        // Equality does not tell -0.0 from 0.0, so the sign is compared separately.
        EXPECT_EQ(std::signbit(*number), std::signbit(c.expected)) << c.text.substr(0, 16);
    }
    EXPECT_EQ(toDoubleLenient(Json("0," + zeros + "1")), 0.0);
}

TEST(LenientReadersTest, ToIntLenientCutsNumbersAndFallsBackOnOtherText) {
    // Real numbers are cut toward zero, 7.9 to 7 and -7.9 to -7, but text with a fraction is not
    // cut: "12.5" gives the fallback 9. Numbers outside the signed 64-bit range, such as 1e30,
    // give the fallback too.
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

TEST(LenientReadersTest, MinorUnitsRoundTheBinaryProductHalfAwayFromZero) {
    // The value is multiplied by 100 as a double and then rounded, with halves going away from
    // zero. 0.025 gives exactly 2.5 and so 3, but 1.005 gives slightly less than 100.5 and so 100,
    // and 0.285 lands just under 28.5 and gives 28. Switching to exact decimal arithmetic would
    // change these results. NaN, infinity and products too large for the result give 0.
    const struct {
        Json value;
        std::int64_t expected;
    } cases[] = {
        {Json("12,5"), 1250}, {Json(-12.5), -1250}, {Json(0.025), 3},      {Json(0.285), 28},
        {Json(1.005), 100},   {Json(-0.025), -3},   {Json(nullptr), 0},    {Json("abc"), 0},
        {Json(7), 700},       {Json("NaN"), 0},     {Json("Infinity"), 0}, {Json(1e300), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(toMinorUnitsLenient(c.value), c.expected) << c.value.dump();
}

TEST(LenientReadersTest, OptionalIntegersTellAbsentFromUnreadable) {
    // Null and blank text mean absent and give an empty optional; text that is present but
    // unreadable gives 0. Hex is read with its sign, so "0x1F" is 31 and "-0x10" is -16. The
    // smallest 64-bit value must be readable although its magnitude has no positive counterpart,
    // while twenty nines overflow and give 0.
    const struct {
        Json value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {Json(nullptr), std::nullopt},
        {Json("   "), std::nullopt},
        {Json(" 42 "), 42},
        {Json(3.9), 3},
        {Json(-3.9), -3},
        {Json("abc"), 0},
        {Json("12.5"), 0},
        {Json("-17"), -17},
        {Json("+5"), 5},
        {Json("0x1F"), 31},
        {Json("-0x10"), -16},
        {Json("99999999999999999999"), 0},
        {Json("-9223372036854775808"), INT64_MIN},
        {Json(1e30), 0},
        {Json(true), 0},
        {Json(std::int64_t{-8}), -8},
    };
    for (const auto& c : cases) EXPECT_EQ(parseOptionalIntText(c.value), c.expected) << c.value.dump();
}

TEST(LenientReadersTest, TrimmedLowerTextsAndQuestionMarks) {
    EXPECT_EQ(trimmedLowerOrNull(Json("   ")), std::nullopt);
    EXPECT_EQ(trimmedLowerOrNull(Json(nullptr)), std::nullopt);
    // Only the ends are trimmed; the two spaces inside the text stay.
    EXPECT_EQ(trimmedLowerOrNull(Json("  AB-Cd  X ")), "ab-cd  x");
    // Lower-casing must cover Cyrillic as well, which a byte-wise ASCII conversion would leave
    // unchanged.
    EXPECT_EQ(trimmedLowerOrNull(Json(" ЦЕНТР ")), "центр");
    EXPECT_EQ(trimmedLowerOrNull(Json(12)), "12");
    EXPECT_EQ(textOrQuestionMark("  "), "?");
    EXPECT_EQ(textOrQuestionMark(" Касса "), "Касса");
}

TEST(LenientReadersTest, FlagsReadFromBooleansNumbersAndWords) {
    for (const Json& yes : {Json(true), Json(1), Json(-2.5), Json("true"), Json(" YES "), Json("Да"), Json("1")}) {
        EXPECT_TRUE(parseBoolLenient(yes)) << yes.dump();
    }
    // Numbers count as true whenever they are not zero, but text must be one of the known words.
    // That is why the number -2.5 is true above and the text "2" is false here.
    for (const Json& no : {Json(false), Json(0), Json(0.0), Json("нет"), Json(""), Json(nullptr), Json("2")}) {
        EXPECT_FALSE(parseBoolLenient(no)) << no.dump();
    }
    const Json blank = " ";
    const Json name = " Иван ";
    // The candidates are pointers: a null pointer and a blank text are both passed over, and the
    // first text with content is returned trimmed.
    EXPECT_EQ(firstNonEmptyTrimmed({nullptr, &blank, &name}), "Иван");
    EXPECT_EQ(firstNonEmptyTrimmed({&blank}), "");
}

TEST(LenientReadersTest, IsoMomentsRollOverAndKeepTheirZone) {
    // A text without a zone is local time. Fields beyond their limits carry over: February 30 in
    // leap year 2024 is March 1, and 25:61 adds one day and 02:01, giving March 2 at 02:01. Month
    // 00 is December of the year before. The shape is still strict: one-digit months, a leading
    // space, an empty fraction or a zone right after a date do not read.
    const struct {
        const char* text;
        const char* utc;  // nullptr: does not read
    } cases[] = {
        {"2024-05-01", "2024-04-30T21:00:00.000Z"},  // local midnight, Moscow
        {"20240501", "2024-04-30T21:00:00.000Z"},
        {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00.000Z"},
        {"2024-05-01 10:00:00 Z", "2024-05-01T10:00:00.000Z"},  // a blank before the zone
        {"2024-05-01T10:00:00 +0200", "2024-05-01T08:00:00.000Z"},
        {"2024-05-01T10:00+02:30", "2024-05-01T07:30:00.000Z"},
        {"2024-05-01T1030z", "2024-05-01T10:30:00.000Z"},
        {"2024-05-01T10Z", "2024-05-01T10:00:00.000Z"},
        {"2024-05-01T10:00:00,1234569Z", "2024-05-01T10:00:00.123456Z"},  // fraction truncated
        {"2024-13-01T00:00:00Z", "2025-01-01T00:00:00.000Z"},             // month 13 rolls over
        {"2024-02-30T25:61:00Z", "2024-03-02T02:01:00.000Z"},
        {"2024-00-10T00:00:00Z", "2023-12-10T00:00:00.000Z"},
        {"+002024-05-01T00:00:00Z", "2024-05-01T00:00:00.000Z"},
        {"-0001-01-01T00:00:00Z", nullptr},  // reads; checked below
        {"01.05.2024", nullptr},
        {"2024-05-01T", nullptr},
        {"2024-05-01T10:00:00.Z", nullptr},
        {" 2024-05-01", nullptr},
        {"2024-05-01Z", nullptr},
        {"2024-5-01", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<Instant> moment = readIsoMoment(c.text);
        if (c.utc == nullptr) {
            // The row with the negative year has no expected text but does read, so it is exempt
            // from the failure check and tested on its own after the loop.
            if (std::string_view(c.text) != "-0001-01-01T00:00:00Z") {
                EXPECT_FALSE(moment) << c.text;
            }
            continue;
        }
        ASSERT_TRUE(moment) << c.text;
        EXPECT_EQ(moment->toUtc().toIso8601(), c.utc) << c.text;
    }
    // The instant remembers whether the text named UTC; without a zone it is marked local.
    EXPECT_TRUE(readIsoMoment("2024-05-01T10:00:00Z")->isUtc());
    EXPECT_FALSE(readIsoMoment("2024-05-01T10:00:00")->isUtc());
    const std::optional<Instant> signedYear = readIsoMoment("-0001-01-01T00:00:00Z");
    ASSERT_TRUE(signedYear);
    EXPECT_LT(*signedYear, *readIsoMoment("0001-01-01T00:00:00Z"));
    // Six-digit years past what an instant holds do not read (they
    // overflowed before); those within it do.
    EXPECT_FALSE(readIsoMoment("999999-01-01T00:00:00Z"));
    EXPECT_FALSE(readIsoMoment("-999999-12-31T23:59:59"));
    EXPECT_TRUE(readIsoMoment("100000-01-01T00:00:00Z"));
}

TEST(LenientReadersTest, BusinessDatesUseTheLocalDayOfTheMoment) {
    // A plain date is trimmed and returned as written, without a calendar check, so "2024-13-40"
    // comes back unchanged.
    EXPECT_EQ(businessDateTextOrNull(Json(" 2024-05-01 ")), "2024-05-01");
    EXPECT_EQ(businessDateTextOrNull(Json("2024-13-40")), "2024-13-40");
    // 22:30 UTC is 01:30 the next day in Moscow, so the business date moves to May 1. In the next
    // check 22:30 is already given at +03:00 and the day stays April 30.
    EXPECT_EQ(businessDateTextOrNull(Json("2024-04-30T22:30:00Z")), "2024-05-01");
    EXPECT_EQ(businessDateTextOrNull(Json("2024-04-30 22:30:00 +03:00")), "2024-04-30");
    EXPECT_EQ(businessDateTextOrNull(Json("2024-01-31T23:00:00+0000")), "2024-02-01");
    EXPECT_EQ(businessDateTextOrNull(Json("01.05.2024")), std::nullopt);
    EXPECT_EQ(businessDateTextOrNull(Json(nullptr)), std::nullopt);
    CalendarFields old;
    old.year = 987;
    old.month = 3;
    old.day = 5;
    EXPECT_EQ(formatDateYmd(*Instant::fromUtcFields(old)), "0987-03-05");
    // Pins one known result, so a change to the hash that alters its output for this text is
    // noticed.
    EXPECT_EQ(stablePositiveHash31("abc"), 980948671);
}

TEST(LenientReadersTest, TableInfoRowsMatchTheColumnNameExactly) {
    EXPECT_TRUE(isTableInfoColumn(Json{{"cid", 0}, {"name", "price"}}, "price"));
    // The comparison respects letter case, and a row that has no name does not match "price"
    // either.
    EXPECT_FALSE(isTableInfoColumn(Json{{"name", "Price"}}, "price"));
    EXPECT_FALSE(isTableInfoColumn(Json{{"type", "TEXT"}}, "price"));
    EXPECT_TRUE(isTableInfoColumn(Json{{"type", "TEXT"}}, ""));
}

}  // namespace
}  // namespace nurv
