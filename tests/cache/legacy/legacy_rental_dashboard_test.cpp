// The rental dashboard import: the point's bikes replaced, current rentals
// added or replaced, bikes following the rentals changed offline.

#include "cache/legacy/legacy_rental_inventory_cache.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

// Imports a dashboard served by the fake server and compares the local tables with what the
// response and the offline changes should give together. Tests seed local rows, queue pending
// changes, set the response and then run the import, in that order, since the import reads all
// three. A queued change or a pending local_state outranks the server's copy of the same row.
// Bikes are settled together with rentals, so a bike's final status may differ from the one the
// server sent.
class LegacyRentalDashboardTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        cache.emplace(*database, api, clock);
    }

    std::optional<LegacyRentalInventoryCache> cache;
};

TEST_F(LegacyRentalDashboardTest, PointNameIsEncodedAndBlankOnesSendNoQuery) {
    // The name is trimmed before encoding. Inside it the blank becomes %20 and the ampersand %26,
    // as a bare ampersand would end the query parameter. A name of blanks only is treated as no
    // name.
    runTask(cache->importLegacyRentalDashboard("  Центр & Парк "));
    runTask(cache->importLegacyRentalDashboard("   "));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(
        server.requests()[0].target,
        "/api/offline/rental/dashboard?point_name=%D0%A6%D0%B5%D0%BD%D1%82%D1%80%20%26%20%D0%9F%D0%B0%D1%80%D0%BA");
    EXPECT_EQ(server.requests()[1].target, "/api/offline/rental/dashboard");
    // The export side decodes the query back to the trimmed name, so the encoding survives the
    // round trip.
    EXPECT_EQ(legacyExport.dashboardPointNames()[0], std::optional<std::string>("Центр & Парк"));
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "key-1");
}

TEST_F(LegacyRentalDashboardTest, BikesOfThePointAreReplacedAndProtectedOnesKept) {
    seed("inventory_cache", {{"id", 1}, {"name", "gone"}, {"point_name", "Центр"}});
    seed("inventory_cache", {{"id", 2}, {"name", "local edit"}, {"point_name", "Центр"}});
    seed("inventory_cache", {{"id", 3}, {"name", "deleted offline"}, {"point_name", "Центр"}});
    seed("inventory_cache", {{"id", 4}, {"name", "other point"}, {"point_name", "Парк"}});
    // The queued patch keeps the local row of bike 2. The queued delete has the opposite effect on
    // bike 3: its local row goes and the server's copy is not brought back.
    queue("inventory", "table.patch", "2", Json{{"id", 2}});
    queue("inventory", "table.delete", "3", Json{{"id", 3}});
    legacyExport.setDashboard({{"inventory",
                                {{{"id", 2}, {"name", "server"}, {"point_name", "Центр"}},
                                 {{"id", 3}, {"name", "server"}, {"point_name", "Центр"}},
                                 {{"id", 5}, {"name", "new"}, {"point_name", "Центр"}},
                                 {{"id", 0}, {"name", "no id"}}}}});
    // Bike 1 goes because the response lacks it, bike 4 stays because it belongs to another point,
    // and the entry with id 0 is not stored.
    const LegacyRentalBoard board = runTask(cache->importLegacyRentalDashboard("Центр"));
    EXPECT_EQ(sqlite3("SELECT id, name FROM inventory_cache ORDER BY id"),
              (Lines{"2|local edit", "4|other point", "5|new"}));
    EXPECT_EQ(board.bike_count, 2);

    // An empty response for no particular point clears the bikes of all points. Only bike 2 is
    // left, still held by its queued patch.
    legacyExport.setDashboard(Json::object());
    runTask(cache->importLegacyRentalDashboard(""));
    EXPECT_EQ(idsOf("inventory_cache"), (Lines{"2"}));
}

TEST_F(LegacyRentalDashboardTest, RentalsChangedOfflineDecideTheirBikesAndKeepTheirRows) {
    for (int bike : {1, 2, 3, 4}) seed("inventory_cache", {{"id", bike}, {"name", "b" + std::to_string(bike)}});
    // Created offline on bike 1, which the server still lists as free.
    seed("rental_cache", {{"id", -1}, {"inventory_id", 1}, {"status", "active"}, {"local_state", "pending_create"}});
    // Closed offline; the server's copy is still active.
    seed("rental_cache", {{"id", 20}, {"inventory_id", 2}, {"status", " CLOSED "}, {"local_state", "pending_close"}});
    // Changed offline and still running: its pending change keeps the row.
    seed("rental_cache", {{"id", 21}, {"inventory_id", 3}, {"price", 500.0}, {"local_state", "pending_patch"}});
    queue("rentals", "rental.patch", "21", Json{{"id", 21}});
    // Two local rentals on bike 4: the finished one must not free the bike
    // of the running one.
    seed("rental_cache", {{"id", -2}, {"inventory_id", 4}, {"status", "active"}, {"local_state", "pending_create"}});
    // Its status still says active; closed_at is what marks it as finished.
    seed("rental_cache", {{"id", -3},
                          {"inventory_id", 4},
                          {"status", "active"},
                          {"closed_at", "2025-06-01T08:30:00Z"},
                          {"local_state", "pending_close"}});
    // The server still sends rental 30, but the queued delete must keep it from being stored
    // again.
    queue("rentals", "table.delete", "30", Json{{"id", 30}});
    // Rental 22 comes in both lists with different prices, and the copy in today_rentals is the
    // one that stays: 2, not 1.
    legacyExport.setDashboard({{"inventory",
                                {{{"id", 1}, {"status", "free"}, {"reserved_until", "2025-06-01T10:00:00Z"}},
                                 {{"id", 2}, {"status", "rented"}},
                                 {{"id", 3}, {"status", "rented"}},
                                 {{"id", 4}, {"status", "free"}}}},
                               {"active_rentals",
                                {{{"id", 20}, {"inventory_id", 2}, {"status", "active"}},
                                 {{"id", 21}, {"inventory_id", 3}, {"price", 100}},
                                 {{"id", 22}, {"inventory_id", 9}, {"price", 1}},
                                 {{"id", 30}, {"inventory_id", 9}}}},
                               {"today_rentals", {{{"id", 22}, {"inventory_id", 9}, {"price", 2}}}}});
    runTask(cache->importLegacyRentalDashboard(""));
    // Bike 1 becomes rented and loses its reservation because of rental -1. Bike 2 is freed by
    // rental 20, closed locally although the server calls it active. Bike 3 stays rented, and on
    // bike 4 the running rental -2 prevails over the finished -3.
    EXPECT_EQ(sqlite3("SELECT id, status, COALESCE(reserved_until, '-') FROM inventory_cache ORDER BY id"),
              (Lines{"1|rented|-", "2|free|-", "3|rented|-", "4|rented|-"}));
    // Rentals 20 and 21 keep their local values, down to the blanks around CLOSED. Rental 22 was
    // sent without a status and is stored as active.
    EXPECT_EQ(sqlite3("SELECT id, status, price, local_state FROM rental_cache ORDER BY id"),
              (Lines{"-3|active|0.0|pending_close", "-2|active|0.0|pending_create", "-1|active|0.0|pending_create",
                     "20| CLOSED |0.0|pending_close", "21|active|500.0|pending_patch", "22|active|2.0|"}));
}

TEST_F(LegacyRentalDashboardTest, AFailedRequestChangesNothing) {
    seed("inventory_cache", {{"id", 1}, {"name", "kept"}});
    server.route("GET", "/api/offline/rental/dashboard", FakeResponse::json(503, {{"detail", "down"}}));
    // A successful import would have removed this bike, as the response does not list it. Its
    // survival shows that the local rows are left alone until a good response has arrived.
    EXPECT_THROW(runTask(cache->importLegacyRentalDashboard("")), ApiHttpError);
    EXPECT_EQ(sqlite3("SELECT id, name FROM inventory_cache"), (Lines{"1|kept"}));
}

}  // namespace
}  // namespace nurv::testing
