/*
 * Pins the sums over cached rental rows and the small yes-or-no tests used to pick rows. Each sum
 * reads its amounts strictly and throws a StateError on a bad one, so a broken row cannot shrink a
 * total unnoticed. The row tests read missing-prone JSON fields and return plain flags.
 */
#include "rentals/operations/rules/rental_row_sums.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(RentalRowSums, CachedPricesAreCheckedWhereRead) {
    const std::vector<Json> rows = {Json{{"price", "100,5"}}, Json{{"price", 200}}};
    EXPECT_DOUBLE_EQ(totalOfItemPrices(rows), 300.5);
    EXPECT_DOUBLE_EQ(totalOfActiveItemPrices(rows), 300.5);
    const std::vector<Json> broken = {Json{{"price", 100}}, Json{{"price", "abc"}}};
    try {
        totalOfItemPrices(broken);
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Цена позиции проката в кэше некорректна.");
    }
    try {
        // A missing price is refused like an unreadable one; it does not count as zero.
        totalOfActiveItemPrices({Json::object()});
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Цена активной позиции в кэше некорректна.");
    }
    // The exact sum is 11.225, and the total comes out rounded to the kopeck as 11.23.
    EXPECT_DOUBLE_EQ(totalChargedOnRemoval({Json{{"charged_price", 10.125}}, Json{{"charged_price", "1,1"}}}), 11.23);
    EXPECT_THROW(totalOfRemainingPrices({Json{{"price", -1}}}), StateError);
    EXPECT_DOUBLE_EQ(totalOfEntryAmounts({{"cash", Json{{"amount", 300}}}, {"card", Json{{"amount", "200"}}}}), 500);
}

TEST(RentalRowSums, RowAndItemTests) {
    const Json row = Json{{"id", 7}, {"rental_id", "r1"}, {"bike_id", " B1 "}, {"status", " Returned "}};
    EXPECT_TRUE(isRowOfRecord(row, Json{{"id", 7}}));
    EXPECT_FALSE(isRowOfRecord(row, Json{{"id", 8}}));
    EXPECT_TRUE(isRowOfRental(row, "r1"));
    EXPECT_FALSE(isRowLive(row));
    EXPECT_TRUE(isRowFinished(row));
    EXPECT_TRUE(isRowLive(Json{{"status", "active"}}));
    EXPECT_FALSE(isRowFinished(Json{{"status", "cancelled"}}));
    EXPECT_TRUE(isRowOfAnotherBike(row, {"9"}, "b1"));
    EXPECT_FALSE(isRowOfAnotherBike(row, {"7"}, "b1"));
    // The row's " B1 " is trimmed but keeps its case, so it matches "B1" and not "b1".
    EXPECT_TRUE(isRowBikeNotChosen(row, {"b1"}));
    EXPECT_FALSE(isRowBikeNotChosen(row, {"B1"}));
    const std::map<std::string, Json> rows = {{"i1", row}};
    EXPECT_TRUE(isItemAlreadyInRental(" i1 ", rows));
    EXPECT_TRUE(isItemNewToRental("i2", rows));
    EXPECT_TRUE(isItemNotKept("id:3", {"id:4"}));
    EXPECT_TRUE(isEntryNotListed("cash", {"card"}));
    // Only the exact lower-case word counts as active here.
    EXPECT_TRUE(isCorrectionLineActive(Json{{"status", "active"}}));
    EXPECT_FALSE(isCorrectionLineActive(Json{{"status", "Active"}}));
}

}  // namespace
}  // namespace nurv
