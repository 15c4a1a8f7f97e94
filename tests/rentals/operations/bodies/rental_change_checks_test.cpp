// Bike occupancy across running rentals and the contract re-signing
// decision of a rental change, on seeded cache rows.

#include "rentals/operations/bodies/change_requires_contract_signature.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/store/promotion_lineage.h"

#include <gtest/gtest.h>

#include <string>

#include "rental_seed_fixture.h"

namespace nurv {
namespace {

using namespace nurv::testing;

// Seeds rentals and their items as cache rows and asks two questions of them: whether a bike is
// taken by another rental, and whether a changed payload needs a fresh signature. Both checks read
// rows written just before, so each answer depends on the seeding order, and seeding an id again
// replaces its earlier state.
const char* const kOther = "d2d2d2d2-0000-4000-8000-000000000002";

class RentalChangeChecksTest : public RentalSeedTest {
protected:
    void item(const std::string& id, const std::string& rental, const std::string& bike, const std::string& status,
              double price = 500) {
        seedRow(
            "rental_items", id,
            Json::object({{"id", id}, {"rental_id", rental}, {"bike_id", bike}, {"status", status}, {"price", price}}));
    }
    // The total of 1000 is two items at the default 500. Together with the end at 12:00Z and the
    // hourly tariff it is the baseline that the signature cases depart from.
    void rental(const std::string& id, const std::string& status) {
        seedRow("rentals", id,
                Json::object({{"id", id},
                              {"status", status},
                              {"total_amount", 1000.0},
                              {"planned_end_time", "2026-01-01T12:00:00Z"},
                              {"tariff_type", "hourly"}}));
    }
};

TEST_F(RentalChangeChecksTest, ABikeIsBusyOnlyInAnUnfinishedItemOfAnotherRunningRental) {
    rental(kSeedRental, "active");
    rental(kOther, "active");
    item("i-1", kSeedRental, kSeedBikeA, "active");
    EXPECT_FALSE(isBikeInOtherActiveRental(db(), kSeedBikeA, kSeedRental)) << "its own rental";
    EXPECT_TRUE(isBikeInOtherActiveRental(db(), kSeedBikeA, kOther));
    // The padded, capitalised status must still read as finished: the rental itself is running, so
    // only the item's status can free the bike.
    item("i-2", kOther, kSeedBikeB, " Returned ");
    EXPECT_FALSE(isBikeInOtherActiveRental(db(), kSeedBikeB, kSeedRental)) << "a finished item";
    rental(kOther, "completed");
    item("i-3", kOther, kSeedBikeC, "active");
    EXPECT_FALSE(isBikeInOtherActiveRental(db(), kSeedBikeC, kSeedRental)) << "a finished rental";
    // Reopening the same rental makes the i-3 row seeded above count again, and shows that "open"
    // is a running status whatever its case or spaces.
    rental(kOther, " OPEN ");
    EXPECT_TRUE(isBikeInOtherActiveRental(db(), kSeedBikeC, kSeedRental));
}

TEST_F(RentalChangeChecksTest, OnlyAChangeOfWhatWasSignedNeedsANewSignature) {
    rental(kSeedRental, "active");
    item("i-1", kSeedRental, kSeedBikeA, "active", 500);
    item("i-2", kSeedRental, kSeedBikeB, "returned", 500);
    // Every category gets a rule, but only "adult" asks for a signature, so the cases expecting
    // true also rely on that category being looked up.
    const ContractRuleLookup signing = [](const std::string& category) -> std::optional<ContractCategoryRule> {
        ContractCategoryRule rule;
        rule.requires_signature = category == "adult";
        return rule;
    };
    const Json cached = payloadOf("rentals", kSeedRental);
    const std::vector<Json> live = loadLiveRentalItemRows(db(), kSeedRental);
    // 500.004 rounds to the stored 500.00, so it is no change. The end time and tariff type are
    // left out, and a missing key must not count as a change either.
    const Json unchanged = Json::parse(R"({"kind":"rental_update","comment":"x","total_amount":1000,"items":[
        {"item_id":"i-1","bike_id":")" +
                                       std::string(kSeedBikeA) + R"(","price":500.004,"status":"active"},
        {"item_id":"i-2","bike_id":")" +
                                       std::string(kSeedBikeB) + R"(","price":500,"status":"returned"}]})");
    // Works on a copy, so one case's change never reaches another.
    const auto with = [&unchanged](const char* key, Json value) {
        Json changed = unchanged;
        changed[key] = std::move(value);
        return changed;
    };
    Json repriced = unchanged;
    repriced["items"][0]["price"] = 500.005;
    Json leftOut = unchanged;
    leftOut["items"].erase(1);
    // Copied after the erase, so the two payloads differ in kind alone: an update must list the
    // finished item, a close need not.
    Json closeLeftOut = leftOut;
    closeLeftOut["kind"] = "rental_close";
    const struct {
        const char* name;
        Json payload;
        bool expected;
    } cases[] = {
        {"only the comment", unchanged, false},
        {"planned end a second later", with("planned_end_time", "2026-01-01T12:00:01Z"), true},
        {"the same end in another zone", with("planned_end_time", "2026-01-01T15:00:00+03:00"), false},
        {"no items at all", with("items", Json::array()), true},
        {"price off by half a kopeck", repriced, true},
        {"tariff type as another value", with("tariff_type", "daily"), true},
        {"an update leaving out a finished item", leftOut, true},
        {"a close leaving out a finished item", closeLeftOut, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(changeRequiresContractSignature(db(), cached, c.payload, live, &signing), c.expected) << c.name;
    }
    // The same tariff change gives true above; without a rule lookup the answer is false.
    EXPECT_FALSE(changeRequiresContractSignature(db(), cached, with("tariff_type", "daily"), live, nullptr))
        << "no rules loaded";
}

}  // namespace
}  // namespace nurv
