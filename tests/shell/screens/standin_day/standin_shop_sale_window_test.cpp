// The shop against the stand-in: a part the seed keeps under "quantity" (10
// inner tubes) is sold two at a time from «Продажи» of the window; after the
// sync the desk's cached card and the stand-in's part both hold 8, each
// under the key it had.

#include "standin_day_steps.h"

namespace nurv::testing {
namespace {

class StandinShopSaleTest : public StandinDayStepsTest {
protected:
    std::optional<PartStockRecord> loadedTube() const { return loadedPart(kSeedTube); }
    // The tube's stock is kept under `quantity`, as older rows of the
    // server keep it; the seed writes `qty`.
    void adjustSeed(Json& seed) override {
        for (Json& part : seed["tables"]["parts"]) {
            if (part.value("id", "") != kSeedTube || !part.contains("qty")) continue;
            part["quantity"] = part["qty"];
            part.erase("qty");
        }
    }
    Json standinTube() const {
        const std::vector<Json> found = standinRows("parts", "id", kSeedTube);
        return found.empty() ? Json() : found.front().value("payload", Json::object());
    }
};

TEST_F(StandinShopSaleTest, TwoTubesKeptUnderQuantityAreSoldOnBothSides) {
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    installShopSale();
    ASSERT_EQ(standinTube().value("quantity", Json()), 10);
    ASSERT_TRUE(runWhileServed([this] { return loadedTube().has_value(); }, 100));
    EXPECT_EQ(loadedTube()->quantity, 10);

    ASSERT_NO_FATAL_FAILURE(sellParts(kSeedTube, 2));

    // The stand-in applied the sale: its tube holds 8, still under "quantity".
    ASSERT_TRUE(runWhileServed([this] { return standinTube().value("quantity", Json()) == 8; }, 600))
        << standinTube().dump() << " | " << view->state().statusMessage();
    EXPECT_FALSE(standinTube().contains("qty")) << standinTube().dump();
    // The desk: its cached card holds 8 under the same key, and the list shows 8.
    EXPECT_EQ(rows("SELECT ifnull(json_extract(payload_json, '$.qty'), '-') || '|' || "
                   "json_extract(payload_json, '$.quantity') FROM next_entity_cache WHERE entity_type = 'parts' AND "
                   "entity_id = '" +
                   std::string(kSeedTube) + "'"),
              std::vector<std::string>{"-|8"});
    ASSERT_TRUE(runWhileServed([this] { return loadedTube() && loadedTube()->quantity == 8; }, 300));
}

}  // namespace
}  // namespace nurv::testing
