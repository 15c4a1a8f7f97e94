// Category pricing of an operation's items inside its transaction, against
// the registry stored in the seeded database.

#include "core/base/errors.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comma_locale.h"
#include "rental_seed_fixture.h"

namespace nurv {
namespace {

using namespace nurv::testing;

// The helmets belong to a registry category of extras, while the free text bike has a category
// that is no registry id. Items 1 to 3 differ only in their last digit and are paired with bikes
// by each test.
const char* const kHelmetOne = "4e4e4e4e-0000-4000-8000-000000000001";
const char* const kHelmetTwo = "4e4e4e4e-0000-4000-8000-000000000002";
const char* const kItem1 = "11111111-0000-4000-8000-00000000000a";
const char* const kItem2 = "11111111-0000-4000-8000-00000000000b";
const char* const kItem3 = "11111111-0000-4000-8000-00000000000c";
const char* const kFreeText = "5f5f5f5f-0000-4000-8000-000000000001";

// Builds the whole expected refusal from the two amounts as they are displayed: a whole sum has no
// decimals ("600 ₽"), any other has two after a comma ("600,01 ₽").
std::string priceRefusal(const std::string& price, const std::string& gross) {
    const std::string tail = "). Прокат не сохранён: обнови тарифы и проверь стоимость.";
    return "Стоимость позиции (" + price + ") не совпадает с тарифом категории (" + gross + tail;
}

class ApplyCategoryPricingTest : public RentalSeedTest {
protected:
    // The seeded bikes come from the base class, so its SetUp has to run before these rows are
    // added to the same database.
    void SetUp() override {
        RentalSeedTest::SetUp();
        for (const char* helmet : {kHelmetOne, kHelmetTwo}) {
            seedRow("bikes", helmet, Json::object({{"id", helmet}, {"category", kHelmetCategory}}));
        }
        seedRow("bikes", kFreeText, Json::object({{"id", kFreeText}, {"category", "Горный"}}));
    }
    // The price is in roubles, while snapshots count kopecks: a price of 100 agrees with a gross
    // amount of 10000.
    static Json item(const std::string& itemId, const std::string& bikeId, double price) {
        return Json::object({{"item_id", itemId}, {"bike_id", bikeId}, {"price", price}});
    }
    // The window is exactly one hour without a club card, so an adult bike costs 600 and a first
    // helmet 0. A test that changes the window or the tariff has to change its prices too.
    static Json operation(Json items) {
        return Json::object({{"id", "op-1"},
                             {"kind", "rental_create"},
                             {"rental_id", "r-1"},
                             {"tariff_type", "hourly"},
                             {"start_time", "2026-01-01T10:00:00Z"},
                             {"planned_end_time", "2026-01-01T11:00:00Z"},
                             {"club_card_applied", false},
                             {"items", std::move(items)}});
    }
    // The payload is taken by value, so the caller's copy stays unpriced and can be used again.
    // Both error types give their bare message, which means a test here does not tell them apart;
    // any other exception escapes and fails the test.
    std::string refusal(Json payload, const CategoryPricingOptions& options = {}) {
        try {
            applyCategoryPricingToOperation(db(), payload, options);
        } catch (const StateError& error) {
            return error.what();
        } catch (const FormatError& error) {
            return error.what();
        }
        return "none";
    }
};

TEST_F(ApplyCategoryPricingTest, FreeTextCategoriesLeaveThePayloadUntouched) {
    Json payload = operation(Json::array({item(kItem1, kFreeText, 100)}));
    // The comparison below covers this key as well, so it has to survive when no item has a
    // registry category. The price of 100 is not checked against anything either.
    payload["items"][0]["_equipment_ordinal"] = 2;
    const Json before = payload;
    applyCategoryPricingToOperation(db(), payload);
    EXPECT_EQ(payload, before);
}

TEST_F(ApplyCategoryPricingTest, TariffTypeFollowsTheResolvedTariffOrBecomesMixed) {
    // Two bikes on the same tariff turn the word "hourly" into that tariff's id.
    Json one = operation(Json::array({item(kItem1, kSeedBikeA, 600), item(kItem2, kSeedBikeB, 600)}));
    applyCategoryPricingToOperation(db(), one);
    EXPECT_EQ(one["tariff_type"], "ct_adult_hourly");

    // The helmet has a tariff of its own, so two different ids meet in one operation and the type
    // becomes "mixed".
    Json two = operation(Json::array({item(kItem1, kSeedBikeA, 600), item(kItem2, kHelmetOne, 0)}));
    applyCategoryPricingToOperation(db(), two);
    EXPECT_EQ(two["tariff_type"], "mixed");

    // A carried snapshot keeps its tariff; another tariff of the same
    // category beside it is refused, and only where tariff_type is given.
    Json daily = operation(Json::array({item(kItem1, kSeedBikeA, 2000)}));
    daily["tariff_type"] = "daily";
    // A daily tariff accepts only its exact term, so the end moves to 24 hours after the start.
    daily["planned_end_time"] = "2026-01-02T10:00:00Z";
    applyCategoryPricingToOperation(db(), daily);
    // The first item brings a daily snapshot into a one hour operation and has a price of 1, which
    // fits neither tariff. The second is priced afresh by the hour, and that clash is what gets
    // refused.
    Json carried = operation(Json::array({item(kItem1, kSeedBikeA, 1), item(kItem2, kSeedBikeB, 600)}));
    carried["items"][0]["pricing_snapshot"] = daily["items"][0]["pricing_snapshot"];
    EXPECT_EQ(refusal(carried), "Выбранные позиции используют несовместимые тарифы одной категории.");
    // Without tariff_type the same items pass: the daily snapshot stays as sent, and neither the
    // price of 1 nor the shorter window causes a refusal.
    carried.erase("tariff_type");
    Json kept = carried;
    applyCategoryPricingToOperation(db(), kept);
    EXPECT_EQ(kept["items"][0]["pricing_snapshot"], daily["items"][0]["pricing_snapshot"]) << "kept as sent";
}

TEST_F(ApplyCategoryPricingTest, ExtrasOfOneMainItemCountFromOneAndTheIncludedOneIsFree) {
    // The bike is the only main item, so both helmets attach to it and are numbered in item order:
    // number 1 is the included one at 0, number 2 costs 100 roubles, or 10000 kopecks.
    Json payload = operation(
        Json::array({item(kItem1, kSeedBikeA, 600), item(kItem2, kHelmetOne, 0), item(kItem3, kHelmetTwo, 100)}));
    applyCategoryPricingToOperation(db(), payload);
    const Json& first = payload["items"][1]["pricing_snapshot"];
    const Json& second = payload["items"][2]["pricing_snapshot"];
    EXPECT_EQ(first["additional_for_item_id"], kItem1);
    EXPECT_EQ(first["equipment_ordinal"], 1);
    EXPECT_EQ(first["gross_amount_kopecks"], 0);
    EXPECT_EQ(second["equipment_ordinal"], 2);
    EXPECT_EQ(second["gross_amount_kopecks"], 10000);
    // An extra without its main item is refused.
    EXPECT_EQ(refusal(operation(Json::array({item(kItem2, kHelmetOne, 0)}))),
              "Выбери основной предмет проката для допоборудования.");
}

TEST_F(ApplyCategoryPricingTest, PricesAreCheckedToTheKopeck) {
    // 600.004 rounds to 60000 kopecks and equals the tariff, while 600.01 gives 60001 and is
    // refused.
    EXPECT_EQ(refusal(operation(Json::array({item(kItem1, kSeedBikeA, 600.004)}))), "none");
    EXPECT_EQ(refusal(operation(Json::array({item(kItem1, kSeedBikeA, 600.01)}))),
              priceRefusal("600,01 ₽", "600 ₽"));
    // With a promo reservation a price of 450 passes although the tariff still says 600.
    Json promoted = operation(Json::array({item(kItem1, kSeedBikeA, 450)}));
    promoted["promo_reservation_id"] = "promo-1";
    EXPECT_EQ(refusal(promoted), "none") << "a promotion prices on its own";
}

// Under a decimal-comma locale the refusal writes both amounts with a point.
TEST_F(ApplyCategoryPricingTest, ThePriceRefusalWritesItsAmountsTheSameUnderAnyLocale) {
    // The guard has to live until the refusal has been built. If the locale could not be switched
    // the test would prove nothing, hence the assertion that it is active.
    testing::ScopedCommaLocale comma(tempDir());
    ASSERT_TRUE(comma.active());
    EXPECT_EQ(refusal(operation(Json::array({item(kItem1, kSeedBikeA, 600.5)}))),
              priceRefusal("600,50 ₽", "600 ₽"));
}

TEST_F(ApplyCategoryPricingTest, ARetryReusesTheFirstSnapshotsAfterTheRegistryChanged) {
    Json first = operation(Json::array({item(kItem1, kSeedBikeA, 600)}));
    applyCategoryPricingToOperation(db(), first);
    InventoryCategoryCatalog dearer = sampleRegistry();
    dearer.revision = 8;
    // The first hour rises from 60000 to 70000 kopecks under the same tariff id, so only the
    // stored snapshot can still justify a price of 600.
    dearer.categories[0].tariffs[0] = categoryTariff("ct_adult_hourly", 60, 70000, 60000, 30, 15000, 10000);
    db().execute("UPDATE app_meta SET value = ? WHERE key = ?",
                 {inventoryCategoryCatalogToJson(dearer).dump(), kInventoryCategoryRegistryKeyV2});
    Json retry = operation(Json::array({item(kItem1, kSeedBikeA, 600)}));
    CategoryPricingOptions options;
    // The retry itself carries no snapshot; the one it ends up with can only come from this
    // earlier, already priced payload.
    options.previousPayload = first;
    applyCategoryPricingToOperation(db(), retry, options);
    EXPECT_EQ(retry["items"][0]["pricing_snapshot"], first["items"][0]["pricing_snapshot"]);
    // Without the first attempt the current registry prices it anew.
    EXPECT_EQ(refusal(operation(Json::array({item(kItem1, kSeedBikeA, 600)}))), priceRefusal("600 ₽", "700 ₽"));
}

// The rental and its live items handed over by the caller price an
// operation as the ones read here do, an item of another rental among them included:
// later and unchanged ends, with and without the price check, alike items
// sharing the registry rebuilt from their snapshots.
TEST_F(ApplyCategoryPricingTest, GivenLiveItemsPriceAsTheItemsReadHere) {
    Json created = operation(
        Json::array({item(kItem1, kSeedBikeA, 600), item(kItem2, kHelmetOne, 0), item(kItem3, kSeedBikeB, 600)}));
    applyCategoryPricingToOperation(db(), created);
    for (const Json& line : created["items"]) {
        // The third item goes to rental r-2, so the live items of r-1 are two and an update that
        // names all three includes a stranger.
        const std::string id = line["item_id"];
        seedRow("rental_items", id,
                Json::object({{"id", id},
                              {"rental_id", id == kItem3 ? "r-2" : "r-1"},
                              {"bike_id", line["bike_id"]},
                              {"status", "active"},
                              {"price", line["price"]},
                              {"pricing_snapshot", line["pricing_snapshot"]}}));
    }
    seedRow("rentals", "r-1",
            Json::object({{"id", "r-1"},
                          {"status", "active"},
                          {"start_time", "2026-01-01T10:00:00Z"},
                          {"planned_end_time", "2026-01-01T11:00:00Z"}}));
    // Returns the priced payload, or the error text as a JSON string. Both outcomes can then be
    // compared with one equality, so the two ways must agree on their refusals too.
    const auto priced = [&](Json payload, CategoryPricingOptions options) {
        try {
            applyCategoryPricingToOperation(db(), payload, options);
        } catch (const std::exception& error) {
            return Json(error.what());
        }
        return payload;
    };
    // The options below hold only pointers to this list and to the rental payload, so both must
    // outlive the loops.
    const std::vector<LiveRentalItem> live = loadLiveRentalItems(db(), "r-1");
    ASSERT_EQ(live.size(), 2U);
    const Json rental = payloadOf("rentals", "r-1");
    // One end equals the stored one and the other is 90 minutes later. With the two flags inside,
    // that makes eight comparisons.
    for (const char* end : {"2026-01-01T11:00:00Z", "2026-01-01T12:30:00Z"}) {
        for (const bool skipPriceCheck : {true, false}) {
            for (const bool withOther : {false, true}) {
                Json items = Json::array({item(kItem1, kSeedBikeA, 600), item(kItem2, kHelmetOne, 0)});
                if (withOther) items.push_back(item(kItem3, kSeedBikeB, 600));
                const Json update = Json::object({{"id", "op-2"},
                                                  {"kind", "rental_update"},
                                                  {"rental_id", "r-1"},
                                                  {"planned_end_time", end},
                                                  {"items", items}});
                // Leaves the live items and the rental unset, so the call reads them from the
                // database; the copy made from it differs only in being handed both.
                CategoryPricingOptions plain;
                plain.skipPriceCheck = skipPriceCheck;
                CategoryPricingOptions given = plain;
                given.liveItems = &live;
                given.rentalPayload = &rental;
                const Json expected = priced(update, plain);
                EXPECT_EQ(priced(update, given), expected) << end << " " << skipPriceCheck << " " << withOther;
                // Two equal error texts would satisfy the comparison above. In this case pricing
                // must really succeed, down to a snapshot on the helmet.
                if (skipPriceCheck && !withOther) {
                    EXPECT_TRUE(expected.is_object() && expected["items"][1]["pricing_snapshot"].is_object())
                        << expected.dump();
                }
            }
        }
    }
}

}  // namespace
}  // namespace nurv
