// The single-table snapshot imports against the fake export: rows that
// queued operations protect survive, pending deletions stay deleted, a table
// at the limit clears nothing, malformed answers change nothing.

#include "cache/legacy/legacy_bookings_cache.h"
#include "cache/legacy/legacy_parts_cache.h"
#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/legacy/legacy_services_cache.h"
#include "cache/legacy/legacy_staff_cache.h"
#include "cache/legacy/repair_cache_repository.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

// Fixture with one importer per legacy table, all sharing the base's database, fake export client
// and clock. The caches are optional because each takes *database in its constructor, so they are
// built in SetUp after the base setup has run. As members of the derived class they are destroyed
// before the api and clock they were given.
class LegacyTableImportTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        parts.emplace(*database, api, clock);
        rentals.emplace(*database, api, clock);
        staff.emplace(*database, api, clock);
        repairs.emplace(*database, api, clock);
        services.emplace(*database, api, clock);
        bookings.emplace(*database, api, clock);
    }

    std::optional<LegacyPartsCache> parts;
    std::optional<LegacyRentalInventoryCache> rentals;
    std::optional<LegacyStaffCache> staff;
    std::optional<RepairCacheRepository> repairs;
    std::optional<LegacyServicesCache> services;
    std::optional<LegacyBookingsCache> bookings;
};

// Covers each fate a parts row can meet in one import. Row 5 keeps its local text because a patch
// is queued, and 6 and 9 stay away because deletions are queued. Row 8 goes because the server no
// longer lists it. Placeholder -1 stays while its creation L1 waits, and -2 gives way to row 10,
// which arrives carrying L2.
TEST_F(LegacyTableImportTest, PartsKeepProtectedRowsAndPendingDeletionsStayDeleted) {
    seed("parts_cache", {{"id", 5}, {"name", "local edit"}, {"quantity", 9}});
    seed("parts_cache", {{"id", 6}, {"name", "deleted offline"}});
    seed("parts_cache", {{"id", 8}, {"name", "gone on the server"}});
    seed("parts_cache", {{"id", 9}, {"name", "deleted and gone"}});
    seed("parts_cache",
         {{"id", -1}, {"name", "created offline"}, {"local_ref", "L1"}, {"local_state", "pending_create"}});
    seed("parts_cache",
         {{"id", -2}, {"name", "created, now known"}, {"local_ref", "L2"}, {"local_state", "pending_create"}});
    queue("parts", "table.patch", "5", Json{{"id", 5}, {"name", "local edit"}});
    queue("parts", "table.delete", "6", Json{{"id", 6}});
    queue("parts", "table.delete", "9", Json{{"id", 9}});
    queue("parts", "table.create", Json(), Json{{"local_ref", "L1"}});
    queue("parts", "table.create", Json(), Json{{"local_ref", "L2"}});
    // The last three entries have no usable id: one lacks it, one has 0, one is not an object.
    // They are passed over without failing the import. Row 7 sends its quantity as the text "3",
    // which has to end up as the number 3.
    legacyExport.setTableItems("parts", Json::array({
                                            {{"id", 5}, {"name", "server copy"}, {"quantity", 1}},
                                            {{"id", 6}, {"name", "server still has it"}},
                                            {{"id", 7}, {"name", "new"}, {"quantity", "3"}, {"point_name", "Центр"}},
                                            {{"id", 10}, {"name", "for L2"}, {"local_ref", "L2"}},
                                            {{"name", "no id"}},
                                            {{"id", 0}, {"name", "id 0"}},
                                            "not a row",
                                        }));

    // For parts the result is the number of entries in the answer, not of rows written: seven
    // came, while just 7 and 10 were stored.
    EXPECT_EQ(runTask(parts->importLegacyParts()), 7);

    ASSERT_EQ(legacyExport.snapshotRequests().size(), 1u);
    EXPECT_EQ(legacyExport.snapshotRequests()[0], (Json{{"tables", {"parts"}}, {"limit", 10000}}));
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "key-1");
    // cached_at tells kept rows from written ones. Seeded rows carry 2025-05-01 from seed(), and
    // imported rows carry the fixture clock's 2025-06-01T09:00, so -1 and 5 were not touched at
    // all.
    EXPECT_EQ(
        sqlite3("SELECT id, name, quantity, COALESCE(local_ref, ''), local_state, cached_at FROM parts_cache "
                "ORDER BY id"),
        (Lines{"-1|created offline|0|L1|pending_create|2025-05-01T00:00:00Z", "5|local edit|9|||2025-05-01T00:00:00Z",
               "7|new|3|||2025-06-01T09:00:00.000Z", "10|for L2|0|L2||2025-06-01T09:00:00.000Z"}));
}

// An answer holding as many rows as the requested limit of 10000 may have been cut short, so a row
// missing from it is no proof of deletion on the server. The import then writes over what it
// received and leaves other rows in place, which is why 20001 survives.
TEST_F(LegacyTableImportTest, ATableAtTheLimitIsWrittenWithoutClearing) {
    seed("parts_cache", {{"id", 20001}, {"name", "beyond the cut"}});
    seed("parts_cache", {{"id", 3}, {"name", "old"}});
    // Skipping the clearing must not bring back a row whose deletion is still queued: the answer
    // contains id 4, and it has to be left out.
    queue("parts", "table.delete", "4", Json{{"id", 4}});
    legacyExport.setTableItems("parts", FakeLegacyExport::rows(10000, [](int i) {
                                   return Json{{"id", i}, {"name", "p" + std::to_string(i)}};
                               }));
    EXPECT_EQ(runTask(parts->importLegacyParts()), 10000);
    // The count works out as 10000 received rows, less id 4, plus the kept 20001. Row 3 is
    // overwritten rather than added, so it does not change the sum.
    EXPECT_EQ(sqlite3("SELECT COUNT(*), MAX(id) FROM parts_cache"), (Lines{"10000|20001"}));
    EXPECT_EQ(sqlite3("SELECT name FROM parts_cache WHERE id IN (3, 4) ORDER BY id"), (Lines{"p3"}));
}

// The shape of the answer has to be checked before the clearing starts, otherwise a bad answer
// would empty the cache. A missing table and a table that is not an object give the same message;
// a table whose items is not a list gives its own.
TEST_F(LegacyTableImportTest, MalformedAnswersFailBeforeAnythingChanges) {
    seed("parts_cache", {{"id", 1}, {"name", "kept"}});
    struct Case {
        Json answer;
        std::string message;
    };
    for (const Case& c :
         std::vector<Case>{{Json::object(), "API не вернул таблицу parts"},
                           {Json{{"tables", {{"parts", Json::array()}}}}, "API не вернул таблицу parts"},
                           {Json{{"tables", {{"parts", {{"items", 3}}}}}}, "API не вернул список запчастей"}}) {
        legacyExport.setRawSnapshotAnswer(c.answer);
        try {
            runTask(parts->importLegacyParts());
            // Reached when the import returns normally. The failure is recorded without an
            // exception, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const StateError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    legacyExport.setRawSnapshotAnswer({{"tables", {{"users", {{"items", "x"}}}}}});
    // EXPECT_THROW checks the exception type but gives no access to its text, so the inner handler
    // compares the message and throws the same error on.
    EXPECT_THROW(
        {
            try {
                runTask(staff->importLegacyUsers());
            } catch (const StateError& error) {
                EXPECT_EQ(std::string(error.what()), "API не вернул список users");
                throw;
            }
        },
        StateError);
    // Checked once after all the failed imports, so a change made by an earlier one would show
    // here as well.
    EXPECT_EQ(sqlite3("SELECT id, name FROM parts_cache"), (Lines{"1|kept"}));
}

// Clearing and writing form one unit. Row 2 is missing from the answer and row 1 comes with a new
// name, yet both must read "before" once the insert of row 9 fails.
TEST_F(LegacyTableImportTest, AFailureInsideRollsTheWholeImportBack) {
    seed("parts_cache", {{"id", 1}, {"name", "before"}});
    seed("parts_cache", {{"id", 2}, {"name", "before"}});
    // RAISE(ABORT) undoes just the statement that fired the trigger and leaves an open transaction
    // open. Getting rows 1 and 2 back therefore depends on the import rolling back its own
    // transaction when the error passes through.
    db().executeScript(
        "CREATE TRIGGER refuse_part BEFORE INSERT ON parts_cache WHEN NEW.id = 9 "
        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");
    legacyExport.setTableItems("parts", Json::array({{{"id", 1}, {"name", "after"}}, {{"id", 9}, {"name", "bad"}}}));
    EXPECT_THROW(runTask(parts->importLegacyParts()), std::exception);
    EXPECT_EQ(sqlite3("SELECT id, name FROM parts_cache ORDER BY id"), (Lines{"1|before", "2|before"}));
}

// Unlike the parts import, these two count the object entries alone: the 7 and the null are left
// out, giving 2 and 1. A user with nothing but an id still counts and is stored. Row 4 has no
// operation behind it and is cleared.
TEST_F(LegacyTableImportTest, UsersAndEmployeesCountObjectEntries) {
    seed("users_cache", {{"id", 4}, {"username", "old"}});
    legacyExport.setTableItems("users", Json::array({{{"id", 1}, {"username", "anna"}}, 7, {{"id", 2}}}));
    legacyExport.setTableItems("employees", Json::array({{{"id", 3}, {"name", "Иван"}}, nullptr}));
    EXPECT_EQ(runTask(staff->importLegacyUsers()), 2);
    EXPECT_EQ(runTask(staff->importLegacyEmployees()), 1);
    EXPECT_EQ(idsOf("users_cache"), (Lines{"1", "2"}));
    EXPECT_EQ(sqlite3("SELECT id, name FROM employees_cache"), (Lines{"3|Иван"}));
}

// Rentals have two ways to tie a local placeholder to its server row: the group id, or the same
// start, phone and bike. Row 7 keeps its offline closing although the server still calls it
// active, and 8 is cleared because the answer lacks it.
TEST_F(LegacyTableImportTest, RentalsKeepChangesAndResolvePlaceholders) {
    seed("rental_cache", {{"id", 7}, {"status", "closed"}, {"local_state", "pending_close"}});
    seed("rental_cache", {{"id", 8}, {"status", "active"}});
    // No creation is queued for g-new, so nothing protects this placeholder, whatever its
    // local_state says.
    seed("rental_cache", {{"id", -1}, {"group_id", "g-new"}, {"local_state", "pending_create"}});
    // Created and closed offline: the queued creation for g-close protects it from the clearing,
    // but server row 12 brings the same group and takes its place.
    seed("rental_cache", {{"id", -2}, {"group_id", "g-close"}, {"local_state", "pending_close"}});
    // Its creation is queued too, but server row 13 comes without a group id, so the match has to
    // be made on bike 5, the phone and the start time.
    seed("rental_cache", {{"id", -3},
                          {"group_id", "g-other"},
                          {"local_state", "pending_create"},
                          {"inventory_id", 5},
                          {"client_phone", "+79990000001"},
                          {"start_time", "2025-06-01T08:00:00Z"}});
    // Nothing in the answer matches g-waiting, so this one must outlive the import.
    seed("rental_cache", {{"id", -4}, {"group_id", "g-waiting"}, {"local_state", "pending_create"}});
    queue("rentals", "rental.close", "", Json{{"rental_id", 7}});
    queue("rentals", "rental.create", Json(), Json{{"group_id", "g-close"}});
    queue("rentals", "rental.create", Json(), Json{{"group_id", "g-waiting"}});
    queue("rentals", "rental.create", Json(), Json{{"group_id", "g-other"}});
    legacyExport.setTableItems(
        "rentals",
        Json::array({
            {{"id", 7}, {"status", "active"}},
            {{"id", 11}, {"group_id", "g-new"}},
            {{"id", 12}, {"group_id", "g-close"}, {"status", "active"}},
            {{"id", 13}, {"inventory_id", 5}, {"client_phone", "+79990000001"}, {"start_time", "2025-06-01T08:00:00Z"}},
        }));
    EXPECT_EQ(runTask(rentals->importLegacyRentals()), 4);
    EXPECT_EQ(sqlite3("SELECT id, status, local_state FROM rental_cache ORDER BY id"),
              (Lines{"-4|active|pending_create", "7|closed|pending_close", "11|active|", "12|active|", "13|active|"}));
}

// Repairs are protected by their own operation types. The repair.patch keeps row 3 local, while a
// table.patch queued for the same table has no effect and row 4 takes the server's text. Row 5
// arrives with R-1 and replaces the placeholder.
TEST_F(LegacyTableImportTest, RepairPatchesAndPendingCreationsFollowTheirOwnOperations) {
    seed("repair_cache", {{"id", 3}, {"description", "local"}});
    seed("repair_cache", {{"id", -1}, {"local_repair_id", "R-1"}, {"local_state", "pending_create"}});
    queue("repairs", "repair.patch", "3", Json{{"id", 3}});
    queue("repairs", "table.patch", "4", Json{{"id", 4}});
    queue("repairs", "repair.create", Json(), Json{{"local_repair_id", "R-1"}});
    legacyExport.setTableItems("repairs", Json::array({{{"id", 3}, {"description", "server"}},
                                                       {{"id", 4}, {"description", "server four"}},
                                                       {{"id", 5}, {"local_repair_id", "R-1"}}}));
    EXPECT_EQ(runTask(repairs->importLegacyRepairs()), 3);
    EXPECT_EQ(sqlite3("SELECT id, description FROM repair_cache ORDER BY id"),
              (Lines{"3|local", "4|server four", "5|"}));
}

TEST_F(LegacyTableImportTest, ServicesAndBookingsKeepTheirPendingRows) {
    seed("services_cache", {{"id", 1}, {"name", "local"}});
    seed("services_cache", {{"id", 2}, {"name", "deleted offline"}});
    queue("services", "table.patch", "1", Json{{"id", 1}});
    queue("services", "table.delete", "2", Json{{"id", 2}});
    legacyExport.setTableItems(
        "services",
        Json::array({{{"id", 1}, {"name", "server"}}, {{"id", 2}, {"name", "x"}}, {{"id", 3}, {"name", "new"}}}));
    EXPECT_EQ(runTask(services->importLegacyServices()), 3);
    EXPECT_EQ(sqlite3("SELECT id, name FROM services_cache ORDER BY id"), (Lines{"1|local", "3|new"}));

    seed("bookings_cache", {{"id", 5}, {"comment", "local"}});
    seed("bookings_cache", {{"id", -1}, {"local_booking_id", "B-1"}, {"local_state", "pending_create"}});
    seed("bookings_cache", {{"id", -2}, {"local_booking_id", "B-2"}, {"local_state", "pending_create"}});
    queue("bookings", "booking.patch", "5", Json{{"id", 5}});
    queue("bookings", "booking.create", Json(), Json{{"local_booking_id", "B-1"}});
    queue("bookings", "booking.create", Json(), Json{{"local_booking_id", "B-2"}});
    // The second entry names its id booking_id, and the import accepts that in place of id. It
    // carries B-1 and so resolves row -1, while -2 stays because B-2 has not come back yet.
    legacyExport.setTableItems("bookings", Json::array({{{"id", 5}, {"comment", "server"}},
                                                        {{"booking_id", 6}, {"local_booking_id", "B-1"}}}));
    EXPECT_EQ(runTask(bookings->importLegacyBookings()), 2);
    EXPECT_EQ(sqlite3("SELECT id, comment, COALESCE(local_booking_id, '') FROM bookings_cache ORDER BY id"),
              (Lines{"-2||B-2", "5|local|", "6||B-1"}));
}

}  // namespace
}  // namespace nurv::testing
