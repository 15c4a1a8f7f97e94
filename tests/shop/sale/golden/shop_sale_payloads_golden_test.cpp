// The payloads the shop sale operation stages and the rows it caches, byte
// for byte as they are stored: sales in cash and by card with one and two
// income lines, over amounts whole, with kopecks, small, large and a sum
// inexact as a double. The golden file was recorded from the operation
// before its money became one value; a change of any byte fails here.
// NURV_RECORD_GOLDEN=1 writes the file anew.

#include "support/golden_text.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "../shop_sale_fixture.h"

namespace nurv::testing {
namespace {

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/shop/sale/golden/shop_sale_payloads.golden";
}

std::string saleId(int n) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%012d", 100 + n);
    return std::string("5e5e5e5e-0000-4000-8000-") + tail;
}

class ShopSalePayloadsGoldenTest : public ShopSaleTest {
protected:
    void SetUp() override {
        ShopSaleTest::SetUp();
        seedPart(kBottle, "Фляга", 1000, 500);
    }
    void sell(int n, std::vector<SaleIncomeLine> incomeLines, const char* label) {
        ShopSaleRecordInputs in = cashSale({line(kBottle, "Фляга", 1)}, 0);
        in.operationId = saleId(n);
        in.paymentLabel = label;
        in.incomeLines = std::move(incomeLines);
        record(std::move(in));
        // Acknowledged: the next sale waits for no earlier one.
        db().execute("DELETE FROM app_meta WHERE key LIKE 'shop_sale_intent:%'");
        clock.advance(std::chrono::seconds(1));
    }
    std::string storedPayloads() {
        std::ostringstream out;
        const auto lines = [&](const std::string& title, const std::string& sql) {
            out << "## " << title << "\n" << sqlite3Output(file(), sql) << "\n";
        };
        lines("next_outbox_events",
              "SELECT entity_type, operation, payload_json FROM next_outbox_events ORDER BY created_at, rowid");
        lines("next_entity_cache",
              "SELECT entity_type, entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type IN "
              "('cash_operations', 'business_operations') ORDER BY rowid");
        // Each random (version-4) id as the n-th one met; the fingerprint
        // of a command holding random ids is masked whole.
        static const std::regex random("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
        static const std::regex fingerprint("\"command_fingerprint\":\"[0-9a-f]{64}\"");
        const std::string text = std::regex_replace(out.str(), fingerprint, "\"command_fingerprint\":\"<sha>\"");
        std::map<std::string, int> seen;
        std::string masked;
        auto at = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), random), end; it != end; ++it) {
            masked.append(at, (*it)[0].first);
            const bool fixed = it->str().find("-0000-4000-8000-") != std::string::npos;
            const int index = seen.try_emplace(it->str(), static_cast<int>(seen.size()) + 1).first->second;
            masked += fixed ? it->str() : "<id-" + std::to_string(index) + ">";
            at = (*it)[0].second;
        }
        return masked.append(at, text.cend());
    }
};

TEST_F(ShopSalePayloadsGoldenTest, TheShopSalePayloadsAreTheRecordedOnesByteForByte) {
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};
    int n = 0;
    for (const double amount : amounts) {
        sell(++n, {SaleIncomeLine{"Магазин: аксессуары", Money::fromRoubles(amount), "Продажа магазина: тест."}},
             "Наличные");
        sell(++n,
             {SaleIncomeLine{"Магазин: аксессуары", Money::fromRoubles(amount), "Продажа магазина: тест."},
              SaleIncomeLine{"Магазин: запчасти", Money::fromRoubles(amount), "Продажа магазина: тест."}},
             "Карта");
    }

    const std::string payloads = storedPayloads();
    expectGoldenText(payloads, goldenFile());
}

}  // namespace
}  // namespace nurv::testing
