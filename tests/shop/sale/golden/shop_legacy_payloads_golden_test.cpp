// The payloads the shop's legacy writers queue and the rows they cache, and
// the new bike card on both backends, byte for byte as they are stored: a
// sale of parts, a receipt of new bikes, a new bike sold and a new bike
// model entered, over amounts whole, with kopecks, small, large and a sum
// inexact as a double. The golden file was recorded from the writers before
// their money became one value; a change of any byte fails here. Recorded
// again once, for the one fault the type mended: a part's prices of
// 0.1 + 0.2 ₽ patched as 0.30000000000000004 are now 0.3.
// NURV_RECORD_GOLDEN=1 writes the file anew.

#include "shop/sale/bike_sale_flow.h"
#include "shop/sale/new_bike_stock_entry.h"
#include "shop/sale/new_bikes_receipt.h"
#include "shop/sale/shop_sale_commit.h"
#include "support/golden_text.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../fake_shop_sale_host.h"
#include "../shop_sale_fixture.h"

namespace nurv::testing {
namespace {

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/shop/sale/golden/shop_legacy_payloads.golden";
}

const double kAmounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};

class ShopLegacyPayloadsGoldenTest : public ShopSaleTest {
protected:
    void SetUp() override {
        ShopSaleTest::SetUp();
        host = std::make_unique<FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = point;
        host->employee = employee;
    }
    // A delivered legacy part row at the seed point, and its record.
    PartStockRecord legacyPart(std::int64_t id, const std::string& category, double price) {
        PartStockRecord part = shopPart(id, "", "Товар " + std::to_string(id), 3, price, category);
        part.local_ref.reset();
        part.purchase_price = Money::fromRoubles(price);
        part.sku = "SKU-" + std::to_string(id);
        db().execute(
            "INSERT INTO parts_cache (id, name, sku, category, point_id, point_name, quantity, purchase_price, "
            "selling_price, cached_at) VALUES (?, ?, ?, ?, 1, 'Набережная', 3, ?, ?, '')",
            {part.id, part.name, part.sku, part.category, price, price});
        return part;
    }
    void next() { clock.advance(std::chrono::seconds(1)); }
    std::string storedPayloads() {
        std::ostringstream out;
        const auto lines = [&](const std::string& title, const std::string& sql) {
            out << "## " << title << "\n" << sqlite3Output(file(), sql) << "\n";
        };
        lines("outbox_operations",
              "SELECT operation_type, table_name, payload_json FROM outbox_operations ORDER BY created_at, rowid");
        lines("parts_cache", "SELECT * FROM parts_cache ORDER BY id");
        lines("income_cache", "SELECT * FROM income_cache ORDER BY rowid");
        lines("next_outbox_events",
              "SELECT entity_type, operation, payload_json FROM next_outbox_events ORDER BY created_at, rowid");
        return RandomIds().masked(out.str());
    }

    std::unique_ptr<FakeShopSaleHost> host;
};

TEST_F(ShopLegacyPayloadsGoldenTest, TheShopLegacyWritersPayloadsAreTheRecordedOnesByteForByte) {
    host->backend = BackendKind::legacy;
    std::int64_t id = 100;
    for (const double amount : kAmounts) {
        ShopSaleCommitOptions options;
        options.shopSale = true;
        const PartStockRecord part = legacyPart(++id, "Аксессуары", amount);
        runTask(sellShopGoods(host.get(), {{part, 2}}, "r", employee, "Наличные", point, options));
        next();

        host->partList = {legacyPart(++id, "Новые велосипеды", amount)};
        runTask(receiveNewBikesIntoStock(host.get(), {{std::to_string(id), 2}}));
        next();

        BikeSale sale;
        sale.employee = employee;
        sale.paymentLabel = "Карта";
        sale.point = point;
        runTask(sellNewShopBike(host.get(), sale, legacyPart(++id, "Новые велосипеды", amount)));
        next();

        runTask(saveNewShopBike(host.get(), {}, "Новый " + std::to_string(++id), point, 2, " NB-1 ",
                                Money::fromRoubles(amount), Money::fromRoubles(amount)));
        next();
    }

    // The new bike card on the next backend: the card's prices as handed to
    // its save, and the stock receipt's payload.
    host->backend = BackendKind::next;
    std::ostringstream cards;
    int n = 0;
    for (const double amount : kAmounts) {
        char card[64];
        std::snprintf(card, sizeof card, "5a5a5a5a-0000-4000-8000-%012d", 200 + ++n);
        seedPart(card, "Новый", 0, amount);
        SaveShopPartCard save = [&cards, card](ShopPartCard made) -> QCoro::Task<std::string> {
            cards << made.category << "|" << made.name << "|" << made.sku << "|"
                  << Json(made.purchasePrice.roubles()).dump() << "|" << Json(made.sellingPrice.roubles()).dump()
                  << "\n";
            co_return std::string(card);
        };
        runTask(saveNewShopBike(host.get(), save, "Новый", point, 2, " NB-2 ", Money::fromRoubles(amount),
                                Money::fromRoubles(amount)));
        next();
    }

    expectGoldenText(storedPayloads() + "## cards\n" + cards.str(), goldenFile());
}

}  // namespace
}  // namespace nurv::testing
