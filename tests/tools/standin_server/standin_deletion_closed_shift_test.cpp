// An operational deletion and a rental's annulment at the stand-in, called
// as the desk calls them: the record's cash rows of the open shift go with
// it (are cancelled), a row of a closed shift stays as that shift's till
// counted it and its money goes back in the point's open shift, so the
// drawer moves by what the preview showed.

#include "standin_cash_drawer.h"
#include "standin_routes.h"

#include "core/net/api_client.h"
#include "core/net/http_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "standin_seeded_state.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

class StandinDeletionClosedShiftTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        // The clock is set before the session is opened, because openSession takes its time from
        // it; the routes and the client are given the same clock.
        clock.setNow(standinNow());
        standin::installStandinRoutes(server, *state, tempPath("requests.log"), clock);
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        token = state->openSession("u-super", clock.now()).first;
    }
    // Sends one signed-in POST and waits for its JSON. With attempts at 1 the client makes a
    // single try, so a failing request shows as it is and an execute is not sent twice.
    Json post(const std::string& path, const Json& body) {
        ApiRequestOptions options;
        options.accessToken = token;
        options.attempts = 1;
        options.body = body;
        return runTask(api->requestApiJson("POST", path, std::move(options)));
    }
    // Rounds to the nearest kopeck, so 500.5 becomes 50050 and two doubles that differ only in
    // their last bits compare equal.
    static std::int64_t kopecks(double amount) { return std::llround(amount * 100.0); }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::string token;
};

TEST_F(StandinDeletionClosedShiftTest, AClosedShiftsRowStaysAndItsCashGoesBackInTheOpenShift) {
    const std::string point = seedId(SeedKind::point, 1);
    const std::string rental = seedId(SeedKind::rental, 102);
    // The row is written straight into the state as cash of shift 2, the closed one, because no
    // operation of the open shift could put it there. Its half rouble shows whether kopecks
    // survive the reversal.
    state->writeEntity("cash_operations", "cash-closed-102",
                       Json{{"type", "income"},
                            {"category", "Прокат"},
                            {"amount", 500.5},
                            {"payment_method", "cash"},
                            {"entity_type", "rental"},
                            {"entity_id", rental},
                            {"point_id", point},
                            {"shift_id", seedId(SeedKind::shift, 2)},
                            {"date", "2026-12-16"}},
                       "upsert", standinNow());
    const double before = standin::readCashDrawer(*state, point).currentAmount.roubles();
    const Json target{{"kind", "rental"}, {"record_id", rental}, {"expected_revision", 1}};
    const Json preview = post("/api/operational-deletions/preview", target);
    EXPECT_EQ(preview.value("financial_reversals_count", 0), 1) << preview.dump();
    // The execute body is the preview's target plus the token, so both calls name the same record
    // at the same revision.
    Json execute = target;
    execute["operation_id"] = "0de10000-0000-4000-8000-000000000002";
    execute["preview_token"] = preview.at("preview_token");
    execute["reason"] = "Ошибочный прокат";
    execute["confirmation"] = "УДАЛИТЬ";
    ASSERT_EQ(post("/api/operational-deletions/execute", execute).value("status", ""), "deleted");

    // The row must still be there as an "upsert": a cancelled row would carry another operation,
    // and a rewritten one another amount.
    const std::optional<standin::StoredEntity> kept = state->entity("cash_operations", "cash-closed-102");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->operation, "upsert");
    EXPECT_EQ(kopecks(kept->payload.value("amount", 0.0)), 50050);
    int reversals = 0;
    for (const Json& row : state->liveTables({"cash_operations"}).value("cash_operations", Json::array())) {
        // The table also holds the seed's rows, so the reversal is picked out by its entity_type;
        // its entity_id then leads back to the deleted rental.
        if (row.value("entity_type", "") != "operational_deletion") continue;
        ++reversals;
        EXPECT_EQ(row.value("entity_id", ""), rental);
        EXPECT_EQ(row.value("type", ""), "expense");
        EXPECT_EQ(kopecks(row.value("amount", 0.0)), 50050);
        EXPECT_EQ(row.value("payment_method", ""), "cash");
        EXPECT_EQ(row.value("shift_id", ""), seedId(SeedKind::shift, 1));
    }
    EXPECT_EQ(reversals, 1);
    EXPECT_EQ(kopecks(standin::readCashDrawer(*state, point).currentAmount.roubles()),
              kopecks(before + preview.at("drawer").at("delta_amount").get<double>()));
    // The bound is one-sided: the closed shift's row alone takes 500.5 out, and other cash rows of
    // the rental may change the figure further.
    EXPECT_LE(preview.at("drawer").at("delta_amount").get<double>(), -500.5);
}

// The seeded rental 107 was paid 800 ₽ in cash in the closed shift 2: its
// annulment keeps that row, books the 800 back in the open shift dated
// today, and the drawer becomes the preview's figure.
TEST_F(StandinDeletionClosedShiftTest, AnAnnulmentKeepsTheClosedShiftsPaymentAndTheDrawerBecomesThePreviews) {
    const std::string point = seedId(SeedKind::point, 1);
    const std::string rental = seedId(SeedKind::rental, 107);
    const std::string payment = seedId(SeedKind::cashOperation, 9);
    // A full copy taken before the calls; the check after the annulment compares the whole payload
    // with it, so a change of any member would show.
    const Json paid = state->entity("cash_operations", payment)->payload;
    ASSERT_EQ(paid.value("shift_id", ""), seedId(SeedKind::shift, 2));
    const double before = standin::readCashDrawer(*state, point).currentAmount.roubles();
    const std::int64_t cursor = state->cursor();
    const Json preview = post("/api/operational-deletions/rental-annulment/preview",
                              Json{{"rental_id", rental}, {"expected_revision", 1}});
    ASSERT_TRUE(preview.contains("drawer")) << preview.dump();
    EXPECT_EQ(state->cursor(), cursor) << "the preview changes nothing";
    EXPECT_EQ(kopecks(preview.at("drawer").at("before_amount").get<double>()), kopecks(before));
    EXPECT_EQ(kopecks(preview.at("drawer").at("delta_amount").get<double>()), -80000);
    // Both the operation_id and the preview_token come from the preview's answer, so the execute
    // can't be built without it.
    const Json execute{{"rental_id", rental},
                       {"operation_id", preview.at("operation_id")},
                       {"preview_token", preview.at("preview_token")},
                       {"reason_code", "mistake"},
                       {"comment", "Оформлен по ошибке"}};
    ASSERT_EQ(post("/api/operational-deletions/rental-annulment/execute", execute).value("status", ""), "annulled");

    EXPECT_EQ(state->entity("cash_operations", payment)->payload, paid) << "the closed shift keeps its income";
    int reversals = 0;
    for (const Json& row : state->liveTables({"cash_operations"}).value("cash_operations", Json::array())) {
        if (row.value("entity_type", "") != "rental_annulment") continue;
        ++reversals;
        EXPECT_EQ(row.value("entity_id", ""), rental);
        EXPECT_EQ(row.value("type", ""), "expense");
        EXPECT_EQ(kopecks(row.value("amount", 0.0)), 80000);
        EXPECT_EQ(row.value("payment_method", ""), "cash");
        EXPECT_EQ(row.value("shift_id", ""), seedId(SeedKind::shift, 1));
        EXPECT_EQ(row.value("date", ""), "2026-12-17");
    }
    EXPECT_EQ(reversals, 1);
    // The drawer is held to the preview's after_amount itself: with a delta of -80000 kopecks it
    // stands 800 below the reading taken at the start.
    EXPECT_EQ(kopecks(standin::readCashDrawer(*state, point).currentAmount.roubles()),
              kopecks(preview.at("drawer").at("after_amount").get<double>()));
}

}  // namespace
}  // namespace nurv::testing
