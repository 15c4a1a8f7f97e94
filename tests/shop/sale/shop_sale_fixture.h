/*
 * Seeds goods and a client into the rental fixture's database, builds the inputs of a sale and
 * reads back what the sale left behind. Lines from line() go through cashSale into record or
 * refusal, and the SQL helpers then turn the file's state into short strings to compare. A derived
 * fixture must call this SetUp before its own steps, because its sales work on the rows and the
 * client record made here.
 */
#pragma once
// The seeded operations database with shop goods: two accessories and a
// part at the seed point, a club-card client with a bonus balance, and the
// inputs of a cash sale by the seed administrator.

#include "shop/sale/shop_sale_operation.h"

#include <string>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {

inline const char* const kBottle = "5a5a5a5a-0000-4000-8000-000000000001";
inline const char* const kBell = "5a5a5a5a-0000-4000-8000-000000000002";
inline const char* const kChain = "5a5a5a5a-0000-4000-8000-000000000003";
inline const char* const kSaleId = "5e5e5e5e-0000-4000-8000-000000000001";

// A shop part at the seed point as the shell's part list holds it.
inline PartStockRecord shopPart(std::int64_t id, const std::string& ref, const std::string& name, std::int64_t quantity,
                                double price, const std::string& category = "Аксессуары") {
    PartStockRecord part;
    part.id = id;
    part.local_ref = ref;
    part.name = name;
    part.quantity = quantity;
    part.selling_price = Money::fromRoubles(price);
    part.category = category;
    // Parts made here share one point; the cart re-check turns away a cart in which one part's
    // point name differs from the other's.
    part.point_id = 1;
    part.point_name = "Набережная";
    return part;
}

class ShopSaleTest : public RentalSeedTest {
public:
    void SetUp() override {
        RentalSeedTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-05-04T09:30:00Z"));
        seedPart(kBottle, "Фляга", 5, 500);
        seedPart(kBell, "Звонок", 3, 300);
        seedPart(kChain, "Цепь", 2, 900);
        // This row and the client record below both state a bonus balance of 300; keep them equal
        // so that the dialog and the database describe one client.
        seedRow("clients", kSeedClient,
                Json::object({{"id", kSeedClient}, {"name", "Иван"}, {"bonus_balance", 300.0}, {"revision", 4}}), 4);
        client.local_client_id = kSeedClient;
        client.has_card = true;
        client.bonus_balance = Money::fromRoubles(300);
    }
    // The quantity is Json, so a test may store a value that is not an integer. A part starts at
    // stock_revision 2 and revision 3, and one sale moves both up by one.
    void seedPart(const std::string& id, const std::string& name, const Json& qty, double price) {
        seedRow("parts", id,
                Json::object({{"id", id},
                              {"name", name},
                              {"qty", qty},
                              {"selling_price", price},
                              {"point_id", kSeedPoint},
                              {"stock_revision", 2},
                              {"revision", 3}}),
                3);
    }
    // One open debt of the seeded client.
    void seedOpenDebt(double amount) {
        // The id is fixed, so this helper stands for a single debt per test.
        seedRow("client_debts", "de1de1de-0000-4000-8000-000000000001",
                Json::object({{"id", "de1de1de-0000-4000-8000-000000000001"},
                              {"client_id", kSeedClient},
                              {"status", "open"},
                              {"outstanding_amount", amount},
                              {"occurred_at", "2026-01-01T08:00:00Z"},
                              {"revision", 1}}));
    }
    // No price is set on the part: the money of a recorded sale comes from the income line that
    // cashSale adds.
    static SaleStockLine line(const std::string& id, const std::string& name, std::int64_t quantity,
                              bool accessory = true) {
        SaleStockLine l;
        l.part.name = name;
        l.part.local_ref = id;
        l.quantity = quantity;
        l.bonusEligible = accessory;
        return l;
    }
    // The amount is taken as given and not compared with the lines, so the caller keeps the two in
    // step. The actor is a pointer to the fixture's admin and must not outlive the test.
    ShopSaleRecordInputs cashSale(std::vector<SaleStockLine> lines, double amount) {
        ShopSaleRecordInputs in;
        in.actor = &admin;
        in.employee = employee;
        in.operationId = kSaleId;
        in.paymentLabel = "Наличные";
        in.point = point;
        in.stockLines = std::move(lines);
        in.incomeLines = {SaleIncomeLine{"Магазин: аксессуары", Money::fromRoubles(amount), "Продажа магазина: тест."}};
        return in;
    }
    ShopSaleSaveResult record(ShopSaleRecordInputs in) {
        return runTask(recordShopSaleOperation(store.get(), std::move(in)));
    }
    // Returns the refusal's text, or "none" when the sale was recorded, so a test can compare one
    // string in either case.
    std::string refusal(ShopSaleRecordInputs in) {
        try {
            record(std::move(in));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }
    // Gives "qty|stock_revision|revision": a seeded bottle reads "5|2|3", and after two are sold
    // "3|3|4". In SQL a missing field makes the whole joined value NULL.
    std::string partState(const std::string& id) {
        return sqlite3Output(file(),
                             "SELECT json_extract(payload_json, '$.qty') || '|' || json_extract(payload_json, "
                             "'$.stock_revision') || '|' || revision FROM next_entity_cache WHERE entity_type = "
                             "'parts' AND entity_id = '" +
                                 id + "'");
    }
    // Selects from every business_operations row, so it suits a test that records one operation.
    std::string operation(const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json, '$." + path +
                                         "') FROM next_entity_cache WHERE entity_type = 'business_operations'");
    }
    std::string intents() { return sqlite3Output(file(), "SELECT key FROM app_meta WHERE key LIKE 'shop_sale%'"); }
    // Everything a refused sale must leave as it was.
    std::string fileState() {
        // Outbox events enter as a count and app_meta as keys, while cache rows enter with their
        // revision and full payload.
        return sqlite3Output(file(),
                             "SELECT (SELECT group_concat(entity_type || ':' || entity_id || ':' || revision || ':' || "
                             "payload_json, ';') FROM next_entity_cache), (SELECT COUNT(*) FROM next_outbox_events), "
                             "(SELECT group_concat(key, ';') FROM app_meta)");
    }

    ClientRecord client;
};

}  // namespace nurv::testing
