// A receipt of new bikes against the stand-in: the shop's card of a new bike
// model (none on stock) gets 3 from «Поступление велосипедов» of the shop
// section; one stock receipt is staged, and both the desk's cache and the
// stand-in's part hold 3 once it is delivered.

#include "shop/screens/shop_section_screen.h"

#include "standin_day_steps.h"

namespace nurv::testing {
namespace {

class StandinNewBikesReceiptTest : public StandinDayStepsTest {
protected:
    void adjustSeed(Json& seed) override { addNewBikeModel(seed); }
    void moreDaySections(AppShellViewInputs& in) override { registerShopSectionScreens(in.sectionScreens); }
    std::optional<PartStockRecord> loadedBike() const { return loadedPart(kNewBikeModel); }
};

TEST_F(StandinNewBikesReceiptTest, ThreeNewBikesOfOneModelAreReceivedAsOneStockReceipt) {
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    // The shop section's receipt goes through the shop's roads.
    installShopSale();
    ASSERT_TRUE(runWhileServed([this] { return loadedBike().has_value(); }, 200));
    ASSERT_EQ(loadedBike()->quantity, 0);
    ASSERT_NO_FATAL_FAILURE(receiveNewBikes(QStringLiteral("3")));

    // One stock receipt staged for the model; the desk's card holds 3.
    EXPECT_EQ(queuedOperations("stock_receipt"), 1);
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_type = 'parts' AND "
                   "entity_id = '" +
                   std::string(kNewBikeModel) + "'"),
              std::vector<std::string>{"3"});
    ASSERT_TRUE(runWhileServed([this] { return loadedBike() && loadedBike()->quantity == 3; }, 300));

    // The stand-in applied it once: its card holds 3. The wait watches the
    // desk's outbox, a cheap read on every turn of the loop, and reads the
    // stand-in's whole state only once it is delivered.
    const auto delivered = [this] {
        return rows("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'") ==
               std::vector<std::string>{"0"};
    };
    ASSERT_TRUE(runWhileServed(delivered, 600)) << view->state().statusMessage();
    EXPECT_EQ(standinPart(kNewBikeModel).value("qty", Json()), 3) << standinPart(kNewBikeModel).dump();
    ASSERT_TRUE(runWhileServed([this] { return loadedBike() && loadedBike()->quantity == 3; }, 300));
}

}  // namespace
}  // namespace nurv::testing
