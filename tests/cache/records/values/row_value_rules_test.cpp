/*
 * Checks the rules that turn a row's value into a whole number, id, flag, text or list. The
 * lenient rules run side by side over shared tables of inputs, so the inputs on which they part
 * are visible in one line. The strict reads are then tried on rows from an in-memory SQLite table,
 * where a value of another storage class must throw instead of being converted, and amounts must
 * land on exact kopecks.
 */
#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <optional>

namespace nurv {
namespace {

using OptInt = std::optional<std::int64_t>;
// A default Json is null, which is also what rowValue returns for a missing key, so it stands for
// an absent value in the tables.
const Json kAbsent;

// The first rule takes integers and whole-number texts, so even 7.0 gives 0. The lenient one also
// cuts real numbers toward zero, -7.9 to -7. The rounded one differs from it only for texts with a
// fraction: "7.5" gives 8, but the number 7.9 still gives 7.
TEST(RowValueRulesTest, WholeNumberRulesTellTextsFromNumbers) {
    const struct {
        Json value;
        std::int64_t fromText;
        std::int64_t lenient;
        std::int64_t rounded;
    } cases[] = {
        {Json(7), 7, 7, 7},         {Json("7"), 7, 7, 7},     {Json(" 7 "), 7, 7, 7},  {Json(7.0), 0, 7, 7},
        {Json(7.9), 0, 7, 7},       {Json(-7.9), 0, -7, -7},  {Json(12.7), 0, 12, 12}, {Json("7.5"), 0, 0, 8},
        {Json("2,5"), 0, 0, 3},     {Json("-2.5"), 0, 0, -3}, {Json("4,6"), 0, 0, 5},  {Json("   "), 0, 0, 0},
        {Json("letters"), 0, 0, 0}, {Json(true), 0, 0, 0},    {kAbsent, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coerceRowInteger(c.value), c.fromText) << c.value.dump();
        EXPECT_EQ(coerceRowIntegerLenient(c.value), c.lenient) << c.value.dump();
        EXPECT_EQ(coerceRowIntegerRounded(c.value), c.rounded) << c.value.dump();
    }
}

// Null and blank mean no value, but unreadable text is a value of 0. The id rule follows the
// lenient reading and then drops 0, so 5.8 gives 5 and "letters" gives none.
TEST(RowValueRulesTest, OptionalWholeNumbersAndIds) {
    const struct {
        Json value;
        OptInt lenient;
        OptInt fromText;
        OptInt id;
    } cases[] = {
        {kAbsent, std::nullopt, std::nullopt, std::nullopt},
        {Json("  "), std::nullopt, std::nullopt, std::nullopt},
        {Json("letters"), 0, 0, std::nullopt},
        {Json("0"), 0, 0, std::nullopt},
        {Json(0), 0, 0, std::nullopt},
        {Json(5), 5, 5, 5},
        {Json(" 5 "), 5, 5, 5},
        {Json(5.8), 5, 0, 5},
        {Json(false), 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coerceRowIntegerOrNullLenient(c.value), c.lenient) << c.value.dump();
        EXPECT_EQ(coerceRowIntegerOrNull(c.value), c.fromText) << c.value.dump();
        EXPECT_EQ(coerceRowIdOrNull(c.value), c.id) << c.value.dump();
    }
}

// The first two rules take non-zero numbers and trimmed words, but only the first knows "да". The
// card rule is narrower: the number 1 passes and 2 does not, the text "1" fails, and " true" fails
// for its leading space.
TEST(RowValueRulesTest, FlagRulesDifferInTheirWords) {
    const struct {
        Json value;
        bool flag;
        bool split;
        bool card;
    } cases[] = {
        {Json(true), true, true, true},     {Json(false), false, false, false}, {Json(1), true, true, true},
        {Json(1.0), true, true, true},      {Json(2), true, true, false},       {Json(0.0), false, false, false},
        {Json("1"), true, true, false},     {Json("2"), false, false, false},   {Json("TRUE"), true, true, true},
        {Json(" true"), true, true, false}, {Json("YES"), true, true, false},   {Json("Да "), true, false, false},
        {Json("да"), true, false, false},   {Json("no"), false, false, false},  {kAbsent, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coerceRowBool(c.value), c.flag) << c.value.dump();
        EXPECT_EQ(coerceRowFlag(c.value), c.split) << c.value.dump();
        EXPECT_EQ(coerceRowCardFlag(c.value), c.card) << c.value.dump();
    }
}

TEST(RowValueRulesTest, ListRulesReadOnlyRealLists) {
    // Null and blank items are skipped, while "letters" becomes 0 and stays. Repeats are dropped
    // after conversion, so "3" vanishes behind 3, and 3.7 adds nothing new either.
    EXPECT_EQ(coerceRowIntegerList(Json::array({3, "3", " ", "letters", 5, nullptr, 3.7})),
              (std::vector<std::int64_t>{3, 0, 5}));
    EXPECT_TRUE(coerceRowIntegerList(Json("[1, 2]")).empty());
    EXPECT_TRUE(coerceRowIntegerList(kAbsent).empty());

    // Unlike the whole-number list, this one keeps repeats: " a " and "a" both come out as "a".
    EXPECT_EQ(coerceRowTextList(Json::array({" a ", nullptr, "", "a", 7})), (std::vector<std::string>{"a", "a", "7"}));
    EXPECT_TRUE(coerceRowTextList(Json("a")).empty());
    EXPECT_TRUE(coerceRowTextList(Json::object({{"a", "b"}})).empty());
}

TEST(RowValueRulesTest, PhotoListCollectsEverySourceOnceInOrder) {
    // The sources are read in the order photo_url, photo_urls, photos, and the first sighting of a
    // trimmed address fixes its place. Inside a photo object a null url gives way to photo_url,
    // while a filled url hides public_url.
    const Json row = {
        {"photo_url", "  u1 "},
        {"photo_urls", {"u1", "u2"}},
        {"photos", Json::array({Json{{"public_url", "u3"}}, "u2", 7, "", Json{{"url", nullptr}, {"photo_url", "u4"}},
                                Json{{"url", "u5"}, {"public_url", "ignored"}}})},
    };
    EXPECT_EQ(collectInventoryPhotoUrls(row), (std::vector<std::string>{"u1", "u2", "u3", "7", "u4", "u5"}));
    EXPECT_TRUE(collectInventoryPhotoUrls(Json{{"photo_urls", "[\"a\"]"}, {"photos", "b"}}).empty());
}

TEST(RowValueRulesTest, TextRulesAndTwoKeyLookup) {
    EXPECT_EQ(coerceRowText(Json(2.5)), "2.5");
    // Only null takes the default; an empty text is a value and stays empty.
    EXPECT_EQ(coerceRowText(kAbsent, "hourly"), "hourly");
    EXPECT_EQ(coerceRowText(Json(""), "hourly"), "");
    EXPECT_EQ(coerceRowTextOrNull(kAbsent), std::nullopt);
    EXPECT_EQ(coerceRowTextOrNull(Json(false)), "false");

    const Json row = {{"id", nullptr}, {"booking_id", 5}, {"name", "x"}};
    EXPECT_EQ(rowValueOr(row, "id", "booking_id"), 5);
    EXPECT_EQ(rowValueOr(row, "name", "booking_id"), "x");
    EXPECT_TRUE(rowValue(row, "missing").is_null());
    EXPECT_TRUE(rowValue(Json("not a row"), "id").is_null());
}

// Strict reads as they meet the storage classes of a real SQLite table.
TEST(RowValueRulesTest, StrictReadsRefuseOtherStorageClasses) {
    auto db = SqliteDatabase::open(":memory:");
    // The columns have no declared type, so SQLite converts nothing on insert: 5 stays an integer
    // and "5" stays text. A typed column could change the class before the read sees it.
    db->execute("CREATE TABLE t (n, x)");
    db->execute("INSERT INTO t (n, x) VALUES (?, ?)", {5, "text"});
    db->execute("INSERT INTO t (n, x) VALUES (?, ?)", {2.5, nullptr});
    db->execute("INSERT INTO t (n, x) VALUES (?, ?)", {"5", Json::binary({1, 2})});
    const auto rows = db->query("SELECT n, x FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(strictRowInteger(rows[0], "n"), 5);
    EXPECT_EQ(strictRowCount(rows[0], "n", 1), 5);
    // Amounts are stored in units of 100 kopecks, as integer or real: 5 gives 500 kopecks and 2.5
    // gives 250.
    EXPECT_EQ(strictRowAmount(rows[0], "n"), Money::fromKopecks(500));
    EXPECT_EQ(strictRowNumber(rows[0], "n"), 5.0);
    EXPECT_EQ(strictRowText(rows[0], "x"), "text");
    EXPECT_THROW(strictRowInteger(rows[1], "n"), RowValueTypeError);
    EXPECT_EQ(strictRowAmount(rows[1], "n"), Money::fromKopecks(250));
    EXPECT_EQ(strictRowNumber(rows[1], "n"), 2.5);
    // NULL is no wrong kind for these reads: it gives nullopt, the default, or zero. Only the
    // plain strictRowInteger, which has no default, throws on it.
    EXPECT_EQ(strictRowTextOrNull(rows[1], "x"), std::nullopt);
    EXPECT_EQ(strictRowText(rows[1], "x", "dflt"), "dflt");
    EXPECT_EQ(strictRowIntegerOrNull(rows[1], "x"), std::nullopt);
    EXPECT_EQ(strictRowCount(rows[1], "x", 1), 1);
    EXPECT_EQ(strictRowAmount(rows[1], "x"), Money());
    EXPECT_EQ(strictRowNumber(rows[1], "x"), 0.0);
    EXPECT_THROW(strictRowInteger(rows[1], "x"), RowValueTypeError);  // absent
    EXPECT_THROW(strictRowIntegerOrNull(rows[2], "n"), RowValueTypeError);
    EXPECT_THROW(strictRowAmount(rows[2], "n"), RowValueTypeError);
    EXPECT_THROW(strictRowNumber(rows[2], "n"), RowValueTypeError);
    EXPECT_THROW(strictRowCount(rows[2], "n"), RowValueTypeError);
    EXPECT_THROW(strictRowText(rows[0], "n"), RowValueTypeError);
    EXPECT_THROW(strictRowTextOrNull(rows[2], "x"), RowValueTypeError);
    // This read refuses neither number and writes it out as text.
    EXPECT_EQ(anyRowTextOrNull(rows[1], "n"), "2.5");
    EXPECT_EQ(anyRowTextOrNull(rows[0], "n"), "5");
    EXPECT_EQ(anyRowTextOrNull(rows[1], "x"), std::nullopt);
    try {
        // The same call is already required to throw above; here the message is read, which names
        // the column, the kind found and the kind expected.
        strictRowText(rows[0], "n");
    } catch (const RowValueTypeError& error) {
        EXPECT_STREQ(error.what(), "Column n holds an integer, expected text.");
    }
}

// A stored amount is read once to the kopeck, halves away from zero; one
// past the bound of money fails the row as a value of the wrong kind would.
TEST(RowValueRulesTest, StrictAmountsAreReadToTheKopeckWithinTheBound) {
    auto db = SqliteDatabase::open(":memory:");
    db->execute("CREATE TABLE t (n)");
    for (const double stored : {0.1 + 0.2, 250.004, 2.675, -2.675, 1e300, 9.1e13})
        db->execute("INSERT INTO t (n) VALUES (?)", {stored});
    const auto rows = db->query("SELECT n FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(strictRowAmount(rows[0], "n"), Money::fromKopecks(30));
    EXPECT_EQ(strictRowAmount(rows[1], "n"), Money::fromKopecks(25000));
    // The double nearest 2.675 lies slightly below it, so rounding its exact binary value would
    // give 267. The expected 268 follows the decimal reading, and the negative amount mirrors it.
    EXPECT_EQ(strictRowAmount(rows[2], "n"), Money::fromKopecks(268));
    EXPECT_EQ(strictRowAmount(rows[3], "n"), Money::fromKopecks(-268));
    EXPECT_THROW(strictRowAmount(rows[4], "n"), RowValueTypeError);
    EXPECT_THROW(strictRowAmount(rows[5], "n"), RowValueTypeError);
    // The bound belongs to money alone; the plain number read returns the same cell unchanged.
    EXPECT_EQ(strictRowNumber(rows[4], "n"), 1e300);
}

}  // namespace
}  // namespace nurv
