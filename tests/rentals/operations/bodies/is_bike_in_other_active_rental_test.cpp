// Whether another running rental carries a bike, found through the indexed
// status and parent columns and, for rows of an older cache whose derived
// columns are not filled yet, the slow way.

#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"

#include "rentals/operations/store/rental_operation_lookup_indexes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations_fixture.h"

namespace nurv {
namespace {

class BikeInOtherRentalTest : public testing::OperationsDatabaseTest {
protected:
    void rental(const std::string& id, const std::string& status) {
        seedRow("rentals", id, Json::object({{"id", id}, {"status", status}}));
    }
    void item(const std::string& id, const std::string& rentalId, const std::string& bikeId,
              const std::string& status = "active") {
        seedRow("rental_items", id,
                Json::object({{"id", id}, {"rental_id", rentalId}, {"bike_id", bikeId}, {"status", status}}));
    }
    bool held(const std::string& bikeId, const std::string& rentalId) {
        return isBikeInOtherActiveRental(db(), bikeId, rentalId);
    }
};

TEST_F(BikeInOtherRentalTest, OnlyUnfinishedItemsOfOtherRunningRentalsHoldTheBike) {
    rental("r-1", "active");
    rental("r-2", " Open ");
    rental("r-3", "closed");
    item("i-1", "r-1", "bike-1");
    item("i-2", "r-2", "bike-2", "returned");
    item("i-3", "r-3", "bike-3");
    item("i-4", "r-2", "bike-4");
    EXPECT_TRUE(held("bike-1", "r-9"));
    EXPECT_FALSE(held("bike-1", "r-1"));
    EXPECT_FALSE(held("bike-2", "r-9"));
    EXPECT_FALSE(held("bike-3", "r-9"));
    EXPECT_TRUE(held("bike-4", "r-9"));
    EXPECT_FALSE(held("bike-5", "r-9"));

    // Rows written before the derived columns existed still count.
    db().execute(
        "UPDATE next_entity_cache SET parent_id = NULL, status_key = '', timeline_projection_version = 0 WHERE "
        "entity_id IN ('r-1', 'i-1')");
    EXPECT_TRUE(held("bike-1", "r-9"));
    EXPECT_FALSE(held("bike-1", "r-1"));
    db().execute(
        "UPDATE next_entity_cache SET timeline_projection_version = 0, status_key = '' WHERE entity_id = 'r-2'");
    EXPECT_TRUE(held("bike-4", "r-9"));
}

// A payload that spells the id with escapes names it all the same; a
// longer id that contains it names another bike.
TEST_F(BikeInOtherRentalTest, TheBikeIsFoundByItsDecodedIdWhateverTheStoredTextSpells) {
    rental("r-1", "active");
    rental("r-2", "active");
    item("i-1", "r-2", "bike-10");
    EXPECT_FALSE(held("bike-1", "r-9"));
    EXPECT_TRUE(held("bike-10", "r-9"));
    db().execute(
        "UPDATE next_entity_cache SET payload_json = "
        "'{\"id\":\"i-2\",\"rental_id\":\"r-1\",\"bike_id\":\"bik\\u0065-7\",\"status\":\"active\"}' "
        "WHERE entity_id = 'i-1'");
    db().execute("UPDATE next_entity_cache SET parent_id = 'r-1' WHERE entity_id = 'i-1'");
    EXPECT_TRUE(held("bike-7", "r-9"));
    EXPECT_FALSE(held("bike-7", "r-1"));
    EXPECT_FALSE(held("bike-10", "r-9"));
}

// The items of a bike are found on their index, not by reading every item.
TEST_F(BikeInOtherRentalTest, TheItemsOfABikeAreReadOnTheirIndex) {
    const std::vector<Json> plan = db().query(
        std::string("EXPLAIN QUERY PLAN SELECT payload_json FROM next_entity_cache WHERE entity_type = 'rental_items' "
                    "AND operation <> 'delete' AND ") +
            kRentalItemBikeIdExpression + " = ?",
        {"bike-1"});
    std::string details;
    for (const Json& step : plan) details += step.value("detail", std::string()) + ";";
    EXPECT_NE(details.find("idx_next_rental_item_bike_id"), std::string::npos) << details;
}

}  // namespace
}  // namespace nurv
