// A receipt of new bikes against the stand-in: the shop's card of a new bike
// model (none on stock) gets 3 from «Поступление велосипедов» of the shop
// section; one stock receipt is staged, and both the desk's cache and the
// stand-in's part hold 3 once it is delivered.

#include "shop/sale/new_bikes_receipt.h"
#include "shop/screens/shell_shop_sale_host.h"
#include "shop/screens/shop_section_screen.h"

#include "standin_day_fixture.h"

#include <QLineEdit>

namespace nurv::testing {
namespace {

const char* const kNewBike = "5eed000b-0000-4000-8000-0000000000b1";

class StandinNewBikesReceiptTest : public StandinDayTest {
protected:
    void TearDown() override {
        roads.reset();
        StandinDayTest::TearDown();
    }
    // The shop's roads over the shell, as the application installs them:
    // the shop section's receipt goes through them.
    void installShopRoads() {
        std::shared_ptr<ShellKassaServices> register_ = kassa;
        roads = installShopSaleRoads(view->runtime(), view.get(), [register_](ShopSalePayment sale, RentalPoint point) {
            return payShopSaleAtRegister(register_, std::move(sale), std::move(point));
        });
    }
    // A new bike model of the first point, carded with none on stock.
    void adjustSeed(Json& seed) override {
        Json bike = seed["tables"]["parts"].front();
        bike["id"] = kNewBike;
        bike["name"] = "Горный велосипед Трейл 29";
        bike["sku"] = "TR-29";
        bike["category"] = "Новые велосипеды";
        bike["qty"] = 0;
        bike.erase("quantity");
        bike["selling_price"] = 45000;
        bike["purchase_price"] = 30000;
        seed["tables"]["parts"].push_back(bike);
    }
    void moreDaySections(AppShellViewInputs& in) override { registerShopSectionScreens(in.sectionScreens); }
    std::optional<PartStockRecord> loadedBike() const {
        for (const PartStockRecord& part : view->state().lists.workspace.parts)
            if (part.local_ref.value_or("") == kNewBike) return part;
        return std::nullopt;
    }
    Json standinBike() const {
        const std::vector<Json> found = standinRows("parts", "id", kNewBike);
        return found.empty() ? Json() : found.front().value("payload", Json::object());
    }

    std::shared_ptr<ShellShopSaleHost> roads;
};

TEST_F(StandinNewBikesReceiptTest, ThreeNewBikesOfOneModelAreReceivedAsOneStockReceipt) {
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    installShopRoads();
    ASSERT_TRUE(runWhileServed([this] { return loadedBike().has_value(); }, 200));
    ASSERT_EQ(loadedBike()->quantity, 0);
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::shop));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shop-receive-bikes")));
    QWidget* form = waitShown(QStringLiteral("new-bikes-receipt-form"));
    ASSERT_NE(form, nullptr) << view->state().statusMessage();
    // The one new bike model of the shop is the one row.
    QList<QLineEdit*> fields;
    for (QLineEdit* field : form->findChildren<QLineEdit*>())
        if (field->objectName().startsWith(QStringLiteral("new-bikes-receipt-quantity-"))) fields << field;
    ASSERT_EQ(fields.size(), 1);
    QLineEdit* quantity = fields.front();
    QWidget* submit = form->findChild<QWidget*>(QStringLiteral("new-bikes-receipt-submit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled()) << "nothing entered yet";
    typeInto(quantity, QStringLiteral("3"));
    ASSERT_TRUE(submit->isEnabled());
    click(submit);
    ASSERT_TRUE(runWhileServed(
        [this] { return shownWidget<QWidget>(QStringLiteral("new-bikes-receipt-form")) == nullptr; }, 300))
        << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), kNewBikesReceivedStatus);

    // One stock receipt staged for the model; the desk's card holds 3.
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                   "json_extract(payload_json, '$.kind') = 'stock_receipt'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_type = 'parts' AND "
                   "entity_id = '" +
                   std::string(kNewBike) + "'"),
              std::vector<std::string>{"3"});
    ASSERT_TRUE(runWhileServed([this] { return loadedBike() && loadedBike()->quantity == 3; }, 300));

    // The stand-in applied it once: its card holds 3.
    ASSERT_TRUE(runWhileServed([this] { return standinBike().value("qty", Json()) == 3; }, 600))
        << standinBike().dump() << " | " << view->state().statusMessage();
    ASSERT_TRUE(runWhileServed([this] { return loadedBike() && loadedBike()->quantity == 3; }, 300));
}

}  // namespace
}  // namespace nurv::testing
