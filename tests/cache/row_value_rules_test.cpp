/*
 * Checks how row values are written out as text and read as whole numbers, ids, flags and lists,
 * and how strict reads refuse a value of another kind. One table runs five whole-number rules over
 * the same inputs, so a change to one shows against its neighbours. The strict reads work on a row
 * that has first passed through a table helper.
 */
#include "cache/coerce_row_bool.h"
#include "cache/coerce_row_integer.h"
#include "cache/coerce_row_integer_list.h"
#include "cache/coerce_row_text_list.h"
#include "cache/collect_inventory_photo_urls.h"
#include "cache/row_text_form.h"
#include "cache/strict_row_values.h"
#include "sqlite_rows.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Opt = std::optional<std::int64_t>;

// The text form keeps the fraction of 3.0, so a whole real number does not look like an integer.
// It turns null into an empty text; only rowTextOrAbsent keeps the two apart.
TEST(RowValueRules, TextFormWritesNumbersAndBooleansOut) {
    EXPECT_EQ(rowTextForm(Json(5)), "5");
    EXPECT_EQ(rowTextForm(Json(2.5)), "2.5");
    EXPECT_EQ(rowTextForm(Json(3.0)), "3.0");
    EXPECT_EQ(rowTextForm(Json(true)), "true");
    EXPECT_EQ(rowTextForm(Json()), "");
    EXPECT_EQ(rowTextOrAbsent(Json()), std::nullopt);
    EXPECT_EQ(rowTextOrAbsent(Json("")), std::optional<std::string>(""));
    const Json row = {{"a", nullptr}, {"b", "x"}};
    // A key holding null still counts as present here, yet rowValueEither passes over that null
    // and takes "b".
    EXPECT_TRUE(rowHasKey(row, "a"));
    EXPECT_FALSE(rowHasKey(row, "c"));
    EXPECT_EQ(rowValueEither(row, "a", "b"), Json("x"));
}

TEST(RowValueRules, WholeNumberRules) {
    struct Case {
        Json value;
        std::int64_t fromText;      // coerceRowInteger
        std::int64_t lenient;       // coerceRowIntegerLenient
        Opt optionalFromText;       // coerceRowIntegerOrNull
        Opt optionalLenient;        // coerceRowIntegerOrNullLenient
        Opt id;                     // coerceRowIdOrNull
    };
    // Null and blank give no optional value, while unreadable text gives 0, which only the id rule
    // turns into none. The twenty nines exceed 64 bits and are treated as unreadable, not clamped
    // to the largest number.
    const std::vector<Case> cases = {
        {Json(7), 7, 7, 7, 7, 7},
        {Json("7"), 7, 7, 7, 7, 7},
        {Json(" 7 "), 7, 7, 7, 7, 7},
        {Json(7.0), 0, 7, 0, 7, 7},
        {Json("7.5"), 0, 0, 0, 0, std::nullopt},
        {Json(7.9), 0, 7, 0, 7, 7},
        {Json(-7.9), 0, -7, 0, -7, -7},
        {Json(true), 0, 0, 0, 0, std::nullopt},
        {Json("abc"), 0, 0, 0, 0, std::nullopt},
        {Json("   "), 0, 0, std::nullopt, std::nullopt, std::nullopt},
        {Json(), 0, 0, std::nullopt, std::nullopt, std::nullopt},
        {Json("0"), 0, 0, 0, 0, std::nullopt},
        {Json(0), 0, 0, 0, 0, std::nullopt},
        {Json("99999999999999999999"), 0, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(coerceRowInteger(c.value), c.fromText);
        EXPECT_EQ(coerceRowIntegerLenient(c.value), c.lenient);
        EXPECT_EQ(coerceRowIntegerOrNull(c.value), c.optionalFromText);
        EXPECT_EQ(coerceRowIntegerOrNullLenient(c.value), c.optionalLenient);
        EXPECT_EQ(coerceRowIdOrNull(c.value), c.id);
    }
}

TEST(RowValueRules, Flag) {
    // Numbers are set when not zero, without being cut first, so 0.5 is true. Texts go by their
    // words, so "2" is false although the number 2 is true.
    const std::vector<std::pair<Json, bool>> cases = {
        {Json("Да "), true}, {Json("YES"), true},  {Json("true"), true}, {Json("1"), true},
        {Json("2"), false},  {Json(2), true},      {Json(0.0), false},  {Json(0.5), true},
        {Json(true), true},  {Json(false), false}, {Json(), false},     {Json("нет"), false},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(coerceRowBool(value), expected) << value.dump();
}

TEST(RowValueRules, IntegerListKeepsFirstOccurrences) {
    // The text "3" repeats the number 3 once converted and is dropped; "abc" stays as 0, while the
    // blank and the null leave no item.
    EXPECT_EQ(coerceRowIntegerList(Json::array({3, "3", " ", "abc", 5, nullptr})),
              (std::vector<std::int64_t>{3, 0, 5}));
    EXPECT_TRUE(coerceRowIntegerList(Json("[1,2]")).empty());
    EXPECT_TRUE(coerceRowIntegerList(Json()).empty());
}

// Items are trimmed before the empty ones are dropped, and repeats survive, unlike in the
// whole-number list.
TEST(RowValueRules, TextListTrimsAndDropsEmpty) {
    EXPECT_EQ(coerceRowTextList(Json::array({" a ", nullptr, "", "a", 7})),
              (std::vector<std::string>{"a", "a", "7"}));
    EXPECT_TRUE(coerceRowTextList(Json("a")).empty());
}

TEST(RowValueRules, PhotoListCollectsDistinctUrlsInOrder) {
    // The address "u1" comes from two sources and "u2" from two, but each is kept once, at its
    // first place. The photo whose only address is null adds nothing.
    const Json row = {{"photo_url", " u1 "},
                      {"photo_urls", {"u1", "u2"}},
                      {"photos", Json::array({Json{{"public_url", "u3"}}, "u2", 7, Json{{"url", nullptr}}})}};
    EXPECT_EQ(collectInventoryPhotoUrls(row), (std::vector<std::string>{"u1", "u2", "u3", "7"}));
    // Lists kept as JSON text in a TEXT column are texts, not lists.
    const Json stored = {{"photo_url", "  "}, {"photo_urls", "[\"u9\"]"}};
    EXPECT_TRUE(collectInventoryPhotoUrls(stored).empty());
}

TEST(RowValueRules, StrictReadsFailOnAnotherKind) {
    const Json row = testing::throughUntypedTable(
        Json{{"i", 5}, {"r", 2.5}, {"t", "x"}, {"n", nullptr}, {"ti", "5"}});
    // Kinds must match exactly: the text "5" is refused although it reads as a number, and 2.5 is
    // not cut to 2. Null is refused too, unless the optional read is used.
    EXPECT_EQ(strictRowInteger(row, "i"), 5);
    EXPECT_THROW(strictRowInteger(row, "ti"), RowValueTypeError);
    EXPECT_THROW(strictRowInteger(row, "r"), RowValueTypeError);
    EXPECT_THROW(strictRowInteger(row, "n"), RowValueTypeError);
    EXPECT_EQ(strictRowOptionalInteger(row, "n"), std::nullopt);
    EXPECT_THROW(strictRowOptionalInteger(row, "t"), RowValueTypeError);
    EXPECT_EQ(strictRowText(row, "t"), "x");
    EXPECT_EQ(strictRowText(row, "n", "dflt"), "dflt");
    // A missing key reads like null, giving the default, which is empty when none is passed.
    EXPECT_EQ(strictRowText(row, "missing"), "");
    EXPECT_THROW(strictRowText(row, "i"), RowValueTypeError);
    EXPECT_EQ(strictRowOptionalText(row, "n"), std::nullopt);
    EXPECT_THROW(strictRowOptionalText(row, "r"), RowValueTypeError);
    EXPECT_DOUBLE_EQ(strictRowAmount(row, "r"), 2.5);
    // An amount accepts either kind of number, so the integer 5 becomes 5.0, and null counts as
    // zero; only text is refused.
    EXPECT_DOUBLE_EQ(strictRowAmount(row, "i"), 5.0);
    EXPECT_DOUBLE_EQ(strictRowAmount(row, "n"), 0.0);
    EXPECT_THROW(strictRowAmount(row, "t"), RowValueTypeError);
}

}  // namespace
}  // namespace nurv
