// The partner's share as the stand-in settles it, read with the desk's own
// reader of the settlements: a rental given money back on its close and a
// rental paid less than its price (a discount) count what the client kept,
// the refund is a journal line of its own, and the balances follow.

#include "standin_routes.h"

#include "core/net/api_client.h"
#include "partners/client/partner_rentals_api_client.h"

#include "core/net/http_test_support.h"
#include "standin_seeded_state.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

std::int64_t kopecksOf(const std::string& money) { return std::llround(std::stod(money) * 100.0); }

class StandinPartnerShareTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        clock.setNow(standinNow());
        standin::installStandinRoutes(server, *state, tempPath("requests.log"), clock);
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        token = state->openSession("u-super", clock.now()).first;
    }
    PartnerSettlementPage settlements() {
        ApiRequestOptions options;
        options.accessToken = token;
        options.attempts = 1;
        options.query = {{"partner_id", partner}};
        return readPartnerSettlementPage(
            runTask(api->requestApiJson("GET", "/api/partner-rentals/settlements", std::move(options))));
    }
    // The rental's one card income, changed to `amount`.
    void paidOnly(const std::string& rental, double amount) {
        for (const standin::StoredEntity& row : all("cash_operations")) {
            if (row.payload.value("entity_id", "") != rental) continue;
            Json paid = state->entity("cash_operations", row.id)->payload;
            paid["amount"] = amount;
            state->writeEntity("cash_operations", row.id, paid, "upsert", standinNow());
        }
    }

    const std::string partner = "5eed00a1-0000-4000-8000-000000000001";
    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::string token;
};

TEST_F(StandinPartnerShareTest, ARefundAndADiscountComeOffTheRentTheShareAndTheBalance) {
    const PartnerSettlementPage before = settlements();
    // The partner's bikes earned 9 000 ₽ at half of it.
    ASSERT_EQ(kopecksOf(before.paid_rent_net), 900000);
    ASSERT_EQ(kopecksOf(before.accrued), 450000);

    // Rental 201 (1 500 ₽) gave 490,05 back to the card on its close;
    // rental 202 (3 000 ₽) was paid 2 700,10 after a discount.
    const std::string refunded = seedId(SeedKind::rental, 201);
    const Json refund{{"id", "refund-201"},
                      {"type", "expense"},
                      {"category", "Возврат клиенту за недокат"},
                      {"amount", 490.05},
                      {"payment_method", "card"},
                      {"entity_type", "rental_refund"},
                      {"entity_id", refunded},
                      {"point_id", seedId(SeedKind::point, 1)},
                      {"occurred_at", "2026-12-17T10:00:00Z"}};
    state->writeEntity("cash_operations", "refund-201", refund, "upsert", standinNow());
    paidOnly(seedId(SeedKind::rental, 202), 2700.10);

    const PartnerSettlementPage after = settlements();
    EXPECT_EQ(kopecksOf(after.paid_rent_net), 900000 - 49005 - 29990);
    // 1 009,95 at half is 504,98 (from 750); 2 700,10 at half 1 350,05.
    EXPECT_EQ(kopecksOf(after.accrued), 450000 - (75000 - 50498) - (150000 - 135005));
    EXPECT_EQ(kopecksOf(after.outstanding), kopecksOf(after.accrued) - kopecksOf(after.paid_out));

    // The journal: the payment of 201 as paid, its refund as a line of its
    // own, the discounted payment as paid; the lines add up to the balance.
    std::int64_t journal = 0;
    bool refundLine = false;
    for (const Json& item : after.items) {
        journal += kopecksOf(item.at("partner_amount").get<std::string>());
        if (item.value("rental_id", "") == refunded && item.at("kind") == "rental_payment") {
            EXPECT_EQ(item.at("amount"), "1500.00");
        }
        if (item.value("rental_id", "") == seedId(SeedKind::rental, 202)) {
            EXPECT_EQ(item.at("amount"), "2700.10");
        }
        if (item.at("kind") != "rental_refund") continue;
        refundLine = true;
        EXPECT_EQ(item.at("rental_id"), refunded);
        EXPECT_EQ(item.at("amount"), "-490.05");
        EXPECT_EQ(item.at("partner_amount"), "-245.02");
    }
    EXPECT_TRUE(refundLine);
    EXPECT_EQ(journal, kopecksOf(after.closing_outstanding) - kopecksOf(after.opening_outstanding));
    EXPECT_EQ(kopecksOf(after.closing_outstanding), kopecksOf(after.outstanding));
}

}  // namespace
}  // namespace nurv::testing
