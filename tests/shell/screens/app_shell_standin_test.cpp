// The shell offscreen against the stand-in of the organization's server, a
// process of its own on a free port: the cashier signs in by keyboard, the
// workspace shows the organisation's running rentals, a rental another desk
// pushed reaches the list through a manual sync, and the stand-in's request
// log and state show the login, the registration, the pull and the
// acknowledgement in that order. A rental issued from the window while the
// server is down is delivered once it is back, and a second desk signing in
// on a fresh data folder pulls it.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"

#include "app_shell_standin_fixture.h"

#include <algorithm>
#include <set>

namespace nurv::testing {
namespace {

TEST_F(AppShellStandinTest, TheCashierSignsInSeesTheRunningRentalsAndAManualSyncPullsAndAcknowledges) {
    const std::set<std::string> open = openSeedRentals();
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(open));
    saveShots(QStringLiteral("standin_workspace"));

    const std::vector<std::string> signIn = standin.requestLog();
    EXPECT_TRUE(inOrder(
        signIn, {"POST /api/auth/login", "POST /api/sync/register-device", "GET /api/sync/pull", "POST /api/sync/ack"}))
        << ::testing::PrintToString(signIn);

    // A rental another desk pushed arrives with the manual sync.
    pushRentalFromAnotherDesk();
    const std::size_t before = standin.requestLog().size();
    ASSERT_NO_FATAL_FAILURE(manualSync());
    std::set<std::string> withOther = open;
    withOther.insert(kOtherDeskRental);
    ASSERT_TRUE(runWhileServed([&] {
        return shownRentals() == withOther && !view->runtime().sync.syncFields().manualSyncInProgress;
    })) << view->state().statusMessage();
    const std::vector<std::string> log = standin.requestLog();
    const std::vector<std::string> manual(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    EXPECT_TRUE(inOrder(manual, {"GET /api/sync/pull", "POST /api/sync/ack"})) << ::testing::PrintToString(manual);
    // The cashier's desk acknowledged the whole feed.
    const Json state = standinState();
    std::int64_t acknowledged = -1;
    for (const auto& [id, desk] : state.at("devices").items())
        if (desk.value("installation_id", "") != "admin-desk") acknowledged = desk.value("acknowledged_cursor", -1);
    EXPECT_EQ(acknowledged, state.at("cursor").get<std::int64_t>());
}

TEST_F(AppShellStandinTest, ARentalIssuedWhileTheServerIsDownIsDeliveredWhenItIsBackAndASecondDeskPullsIt) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    // The workspace reload after the sign-in fetched the organisation's
    // category registry from the stand-in and stored it.
    const std::int64_t revision = standinState().at("inventory_categories").at("revision").get<std::int64_t>();
    ASSERT_TRUE(runWhileServed([&] {
        return currentCategoryRegistry().has_value() && currentCategoryRegistry()->revision == revision &&
               !view->runtime().sync.syncFields().manualSyncInProgress;
    })) << ::testing::PrintToString(standin.requestLog());
    EXPECT_EQ(rows("SELECT json_extract(value,'$.revision') FROM app_meta WHERE key='" +
                   std::string(kInventoryCategoryRegistryKeyV2) + "'"),
              std::vector<std::string>{std::to_string(revision)});
    // The odometer capability probe ran beside it: the stand-in takes
    // odometer readings of version 1.
    ASSERT_TRUE(runWhileServed([this] {
        return !rows("SELECT value FROM app_meta WHERE key='" + odometerCapabilityKey(serverBaseUrl) + "'").empty();
    }));
    EXPECT_EQ(rows("SELECT value FROM app_meta WHERE key='" + odometerCapabilityKey(serverBaseUrl) + "'"),
              std::vector<std::string>{"1"});

    // The server goes; the rental is issued to Морозова all the same.
    standin.stop();
    ASSERT_NO_FATAL_FAILURE(issueRentalFromTheWindow(QStringLiteral("2001644")));
    const std::vector<std::string> created = rows(
        "SELECT json_extract(payload_json,'$.rental_id') FROM next_entity_cache WHERE "
        "entity_type='business_operations'");
    ASSERT_EQ(created.size(), 1u);
    const std::string rentalId = created.front();
    std::set<std::string> withNew = openSeedRentals();
    withNew.insert(rentalId);
    ASSERT_TRUE(runWhileServed([&] { return shownRentals() == withNew; })) << ::testing::PrintToString(shownRentals());
    EXPECT_NE(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
    EXPECT_FALSE(standinState().at("entities").at("rentals").contains(rentalId));

    // The server is back on its port; a manual sync delivers the rental.
    ASSERT_TRUE(standin.start()) << standin.failureText();
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    ASSERT_NO_FATAL_FAILURE(manualSync());
    ASSERT_TRUE(runWhileServed([&] {
        return rows("SELECT status FROM next_outbox_events") == std::vector<std::string>{"Applied"} &&
               !view->runtime().sync.syncFields().manualSyncInProgress;
    })) << view->state().statusMessage()
        << "\n"
        << ::testing::PrintToString(rows("SELECT status || ' ' || coalesce(last_error,'') FROM next_outbox_events"))
        << "\n"
        << ::testing::PrintToString(standin.requestLog());
    const std::vector<std::string> delivered = standin.requestLog();
    EXPECT_TRUE(inOrder(delivered, {"POST /api/operations/v1/commands/submit", "GET /api/sync/pull"}))
        << ::testing::PrintToString(delivered);
    const Json state = standinState();
    ASSERT_TRUE(state.at("entities").at("rentals").contains(rentalId));
    const Json& rental = state.at("entities").at("rentals").at(rentalId);
    EXPECT_EQ(rental.at("revision"), 1);
    EXPECT_EQ(rental.at("payload").at("client_id"), seedId(SeedKind::client, 12));
    EXPECT_EQ(rental.at("payload").at("status"), "active");
    EXPECT_EQ(rental.at("payload").at("point_id"), seedId(SeedKind::point, 1));

    // A second desk signing in on an empty data folder pulls it.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(withNew));
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.revision') FROM next_entity_cache WHERE "
                   "entity_type='rentals' AND entity_id='" +
                   rentalId + "'"),
              std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace nurv::testing
