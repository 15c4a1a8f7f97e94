/*
 * Checks how the lines picked for a stock operation are merged by part, validated and written as
 * JSON, along with the number reading and the part comparison that go with them. Picked lines pass
 * through aggregateStockLines, which yields one operation line for each part or throws for the
 * whole list; stockLineToJson then writes the fields that the kind of operation needs. The tests
 * share no state: each builds its own records.
 */
#include "stock/lines/stock_lines.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Written in lower case, the form in which a merged line carries its id, so the constants can be
// compared with the results directly.
constexpr const char* kPartA = "0a0a0a0a-0000-4000-8000-00000000000a";
constexpr const char* kPartB = "0b0b0b0b-0000-4000-8000-00000000000b";

PartStockRecord part(std::optional<std::string> ref, const std::string& name) {
    PartStockRecord p;
    p.local_ref = std::move(ref);
    p.name = name;
    return p;
}

// Returns the refusal's text, or a fixed phrase when nothing was thrown, so a missing refusal
// shows up as a text mismatch. Exceptions of other types pass through and fail the test.
std::string failureOf(const std::vector<StockLineSelection>& lines) {
    try {
        aggregateStockLines(lines);
    } catch (const StateError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(StockLines, LinesOfOnePartMergeWhereTheFirstStood) {
    const std::vector<StockOperationLine> merged = aggregateStockLines({
        {part(kPartB, "Цепь"), 2},
        {part(kPartA, "Тросик"), 1},
        {part(kPartB, "Цепь KMC"), 3},
    });
    ASSERT_EQ(merged.size(), 2U);
    EXPECT_EQ(merged[0].partId, kPartB);
    // 2 + 3 pieces. The part keeps the first place although its second line comes after the other
    // part's.
    EXPECT_EQ(merged[0].quantity, 5);
    EXPECT_EQ(merged[0].name, "Цепь KMC");  // a later line's name replaces it
    EXPECT_EQ(merged[1].partId, kPartA);
    EXPECT_FALSE(merged[0].countedQuantity.has_value());
    EXPECT_FALSE(merged[0].expectedStockRevision.has_value());
}

TEST(StockLines, AnUpperCaseReferenceWithBlanksIsCarriedInLowerCase) {
    const std::vector<StockOperationLine> merged =
        aggregateStockLines({{part("  0A0A0A0A-0000-4000-8000-00000000000A ", ""), 1}});
    ASSERT_EQ(merged.size(), 1U);
    EXPECT_EQ(merged[0].partId, kPartA);
    EXPECT_EQ(merged[0].name, kPartA);  // no name: the id stands in
}

// The first line is good in each list, so the refusal shows that no partial result is returned. A
// missing reference and a local one get the same text.
TEST(StockLines, OneBadLineFailsTheWholeList) {
    const std::string noUuid = "запчасти must have a valid server UUID.";
    EXPECT_EQ(failureOf({{part(kPartA, "A"), 1}, {part(std::nullopt, "B"), 1}}), noUuid);
    EXPECT_EQ(failureOf({{part(kPartA, "A"), 1}, {part("local:17", "B"), 1}}), noUuid);
    EXPECT_EQ(failureOf({{part(kPartA, "A"), 1}, {part(kPartB, "B"), 0}}), "Количество должно быть больше нуля.");
}

TEST(StockLines, TheJsonOfALineFollowsTheKind) {
    // All fields are filled: quantity 4, counted 7, revision 3. The output therefore shows which
    // ones a kind leaves out. The JSON is compared as text, so the order of its keys counts as
    // well.
    StockOperationLine line{kPartA, "A", 4, 7, 3};
    EXPECT_EQ(stockLineToJson(line, "stock_writeoff").dump(),
              R"({"part_id":")" + std::string(kPartA) + R"(","quantity":4})");
    EXPECT_EQ(stockLineToJson(line, "stock_correction").dump(),
              R"({"part_id":")" + std::string(kPartA) + R"(","counted_quantity":7,"expected_stock_revision":3})");
}

TEST(StockLines, LooseIntegersAndJsonQuantities) {
    // Text is rounded with halves going away from zero, so "2,5" gives 3 and "-2,5" gives -3,
    // while a JSON number just loses its fraction: 2.9 gives 2 and -2.9 gives -2. Null, a boolean
    // and text without a number give 0.
    const std::vector<std::pair<Json, std::int64_t>> cases = {
        {Json("2,5"), 3},   {Json("буквы"), 0}, {Json(2.9), 2}, {Json(-2.9), -2}, {Json(7), 7},
        {Json(" 4.4 "), 4}, {Json("-2,5"), -3}, {Json(), 0},    {Json(true), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(parseLooseInteger(value), expected) << value.dump();
    // A whole value is stored as an integer, so it is sent as 2 and not as 2.0.
    EXPECT_TRUE(jsonQuantity(2.0).is_number_integer());
    EXPECT_EQ(jsonQuantity(2.0).dump(), "2");
    EXPECT_EQ(jsonQuantity(3.5).dump(), "3.5");
}

TEST(StockLines, TheSamePartCardAtAnotherPoint) {
    // Without articles the name and the displayed category decide; blanks at the ends and case in
    // the name do not matter.
    PartStockRecord a = part(std::nullopt, " Покрышка 26 ");
    PartStockRecord b = part(std::nullopt, "покрышка 26");
    a.category = "Колеса";
    b.category = "Покрышки и камеры для велосипедов";  // both display as "Колёса"
    EXPECT_TRUE(isSamePartCard(a, b));
    b.category = "Тормоза";
    EXPECT_FALSE(isSamePartCard(a, b));
    // The categories still differ at this point, so the match rests on the articles, compared
    // without blanks and case.
    a.sku = "AB-1";
    b.sku = " ab-1 ";
    EXPECT_TRUE(isSamePartCard(a, b));  // equal articles decide alone
    b.sku = "AB-2";
    b.name = a.name;
    b.category = a.category;
    EXPECT_FALSE(isSamePartCard(a, b));  // different articles, equal names
}

}  // namespace
}  // namespace nurv
