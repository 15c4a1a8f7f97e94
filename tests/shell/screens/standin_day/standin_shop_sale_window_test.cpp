// The shop against the stand-in: a part the seed keeps under "quantity" (10
// inner tubes) is sold two at a time from «Продажи» of the window; after the
// sync the desk's cached card and the stand-in's part both hold 8, each
// under the key it had.

#include "shell/screens/quick_action_operations.h"
#include "shop/screens/shell_shop_sale_host.h"

#include "standin_day_fixture.h"

#include <QAbstractButton>
#include <QLabel>

namespace nurv::testing {
namespace {

const char* const kTube = "5eed000b-0000-4000-8000-000000000002";

class StandinShopSaleTest : public StandinDayTest {
protected:
    void TearDown() override {
        roads.reset();
        StandinDayTest::TearDown();
    }
    void chooseSales() {
        const QuickActionsMenuHandlers handlers =
            quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()));
        const std::optional<LoginRecord>& login = view->state().loginRecord();
        handleQuickActionsMenuChoice(login ? &*login : nullptr, view->state().backend, QStringLiteral("sell_part"),
                                     handlers);
    }
    std::optional<PartStockRecord> loadedTube() const {
        for (const PartStockRecord& part : view->state().lists.workspace.parts)
            if (part.local_ref.value_or("") == kTube) return part;
        return std::nullopt;
    }
    // The shown dialog that holds the sale's view.
    static QDialog* saleDialog() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog != nullptr && dialog->isVisible() &&
                dialog->findChild<QWidget*>(QStringLiteral("quick-shop-sale-dialog")) != nullptr)
                return dialog;
        }
        return nullptr;
    }
    // The tube's stock is kept under `quantity`, as older rows of the
    // server keep it; the seed writes `qty`.
    void adjustSeed(Json& seed) override {
        for (Json& part : seed["tables"]["parts"]) {
            if (part.value("id", "") != kTube || !part.contains("qty")) continue;
            part["quantity"] = part["qty"];
            part.erase("qty");
        }
    }
    Json standinTube() const {
        const std::vector<Json> found = standinRows("parts", "id", kTube);
        return found.empty() ? Json() : found.front().value("payload", Json::object());
    }

    std::shared_ptr<ShellShopSaleHost> roads;
};

TEST_F(StandinShopSaleTest, TwoTubesKeptUnderQuantityAreSoldOnBothSides) {
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    std::shared_ptr<ShellKassaServices> register_ = kassa;
    roads = installShopSaleRoads(view->runtime(), view.get(), [register_](ShopSalePayment sale, RentalPoint point) {
        return payShopSaleAtRegister(register_, std::move(sale), std::move(point));
    });
    ASSERT_EQ(standinTube().value("quantity", Json()), 10);
    ASSERT_TRUE(runWhileServed([this] { return loadedTube().has_value(); }, 100));
    EXPECT_EQ(loadedTube()->quantity, 10);

    chooseSales();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(runWhileServed([&] { return (dialog = saleDialog()) != nullptr; }, 100))
        << view->state().statusMessage();
    const QString increase = QStringLiteral("quick-shop-sale-increase:") + QString::number(loadedTube()->id);
    for (int i = 0; i < 2; ++i) {
        auto* plus = dialog->findChild<QAbstractButton*>(increase);
        ASSERT_NE(plus, nullptr);
        ASSERT_TRUE(runWhileServed([&] { return plus->isEnabled(); }, 50));
        click(plus);
        spinPending();
    }
    click(dialog->findChild<QAbstractButton*>(QStringLiteral("quick-shop-sale-submit")));
    ASSERT_TRUE(runWhileServed([] { return saleDialog() == nullptr; }, 300)) << view->state().statusMessage();

    // The stand-in applied the sale: its tube holds 8, still under "quantity".
    ASSERT_TRUE(runWhileServed([this] { return standinTube().value("quantity", Json()) == 8; }, 600))
        << standinTube().dump() << " | " << view->state().statusMessage();
    EXPECT_FALSE(standinTube().contains("qty")) << standinTube().dump();
    // The desk: its cached card holds 8 under the same key, and the list shows 8.
    EXPECT_EQ(rows("SELECT ifnull(json_extract(payload_json, '$.qty'), '-') || '|' || "
                   "json_extract(payload_json, '$.quantity') FROM next_entity_cache WHERE entity_type = 'parts' AND "
                   "entity_id = '" +
                   std::string(kTube) + "'"),
              std::vector<std::string>{"-|8"});
    ASSERT_TRUE(runWhileServed([this] { return loadedTube() && loadedTube()->quantity == 8; }, 300));
}

}  // namespace
}  // namespace nurv::testing
