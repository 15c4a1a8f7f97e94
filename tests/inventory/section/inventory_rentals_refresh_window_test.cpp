// The inventory list's "Обновить" on the mounted section against the fake
// server: the rental data refresh pulls the server's new rental of unit 42,
// takes the users again, writes both to the main database and reports the
// accepted changes with the workspace's counts in the status line.

#include "inventory_section_fixture.h"

#include <QPushButton>

#include <algorithm>

namespace nurv::testing {
namespace {

constexpr const char* kRental77 = "7a110000-0000-4000-8000-000000000077";
constexpr const char* kRentalItem77 = "7a110000-0000-4000-8000-000000000078";

class InventoryRentalsRefreshWindowTest : public InventorySectionFixture {
protected:
    void SetUp() override {
        InventorySectionFixture::SetUp();
        mountSection({});
    }

    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : server.requests()) paths.push_back(request.method + " " + request.path);
        return paths;
    }
};

TEST_F(InventoryRentalsRefreshWindowTest, RefreshPullsTheServersRentalAndReportsTheCounts) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    EXPECT_TRUE(view->state().lists.workspace.openRentals.empty());

    // On the server unit 42 went out on a rental, and Ольга's account
    // changed its name. The device owes the snapshot of its point since the
    // binding: it carries the rental; the feed after it the busy unit.
    const Json rental = {{"id", kRental77}, {"point_id", kInventoryPoint}, {"status", "active"}};
    const Json item = {{"id", kRentalItem77}, {"rental_id", kRental77}, {"bike_id", kBike42}};
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(200, serving::snapshotAnswer(8, Json{{"rentals", Json::array({rental})},
                                                                         {"rental_items", Json::array({item})}})));
    serving::FeedChange bike;
    bike.entityType = "bikes";
    bike.entityId = kBike42;
    bike.revision = 4;
    bike.payload =
        Json{{"id", kBike42},          {"name", "Merida Big Nine"}, {"status", "rented"}, {"point_id", kInventoryPoint},
             {"inventory_number", 42}, {"qr_code", kBike42Sticker}};
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(9, {bike})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    serving::ServerUser olga;
    olga.id = "31";
    olga.login = "olga";
    olga.role = "admin";
    olga.fullName = "Ольга Смирнова-Петрова";
    olga.employeeId = kInventoryEmployee;
    olga.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                       R"("inventory":{"access":true,"create":true,"edit":true,"delete":true}})";
    server.route(
        "GET", "/api/users",
        FakeResponse::json(
            200, serving::userListAnswer(Json::array({serving::userListItem(olga, {std::string(kInventoryPoint)})}))));
    server.clearRequests();

    auto* refresh = screen()->findChild<QPushButton*>(QStringLiteral("inventory-refresh"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton, Qt::NoModifier, refresh->rect().center());
    const std::string prefix = "Прокат обновлен из Next API: ";
    // The loop turns without the clock moving: no background sync starts
    // meanwhile and takes the feed first.
    ASSERT_TRUE(spinUntil([&] { return view->state().statusMessage().rfind(prefix, 0) == 0; }))
        << view->state().statusMessage() << "\n"
        << ::testing::PrintToString(log) << "\n"
        << server.requestLog();
    ASSERT_TRUE(spinUntil([this] { return !view->state().busy; }));

    // The feed's one change taken; 42 is out, so of the four units 142 and
    // 420 (rented without an open rental) stay free, and one rental is
    // active.
    EXPECT_EQ(view->state().statusMessage(), "Прокат обновлен из Next API: принято 1, свободно 2, активно 1");
    const WorkspaceLists& lists = view->state().lists.workspace;
    EXPECT_EQ(lists.freeBikeCount, 2u);
    ASSERT_EQ(lists.openRentals.size(), 1u);

    // The device's registration, the snapshot, then the feed, then the
    // users.
    const std::vector<std::string> asked = requestedPaths();
    const auto at = [&asked](const std::string& methodAndPath) {
        return std::find(asked.begin(), asked.end(), methodAndPath) - asked.begin();
    };
    const auto count = static_cast<long>(asked.size());
    ASSERT_LT(at("POST /api/sync/register-device"), count) << server.requestLog();
    ASSERT_LT(at("GET /api/sync/snapshot"), count) << server.requestLog();
    ASSERT_LT(at("GET /api/sync/pull"), count) << server.requestLog();
    ASSERT_LT(at("GET /api/users"), count) << server.requestLog();
    EXPECT_LT(at("POST /api/sync/register-device"), at("GET /api/sync/snapshot"));
    EXPECT_LT(at("GET /api/sync/snapshot"), at("GET /api/sync/pull"));
    EXPECT_LT(at("GET /api/sync/pull"), at("GET /api/users"));

    // The main database holds the server's rental, the busy unit and the
    // renamed account.
    EXPECT_EQ(rows("SELECT entity_type || '|' || json_extract(payload_json, '$.status') FROM next_entity_cache "
                   "WHERE entity_id = '" +
                   std::string(kRental77) + "'"),
              std::vector<std::string>{"rentals|active"});
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json, '$.status') FROM next_entity_cache WHERE "
                   "entity_type = 'bikes' AND entity_id = '" +
                   std::string(kBike42) + "'"),
              std::vector<std::string>{"4|rented"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.full_name') FROM next_entity_cache WHERE entity_type = "
                   "'users' AND entity_id = '31'"),
              std::vector<std::string>{"Ольга Смирнова-Петрова"});
}

}  // namespace
}  // namespace nurv::testing
