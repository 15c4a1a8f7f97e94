// The legacy backend's close and reopen rows: a close folded into the
// item's pending create, queued under the server id found for an offline
// group (the row moving to that id), kept local when no id is known, or
// queued for a server row; the reopen as a new pending rental; and, for
// both, the cache change and its outbox row written together or not at all.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "core/base/errors.h"
#include "core/net/legacy_api_client.h"
#include "rentals/changes/legacy/close_legacy_rental_item.h"
#include "rentals/changes/legacy/reopen_legacy_rental.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/net/http_test_support.h"
#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

// The group shared by the local rows, the queued create and the server's answer; the rows are
// matched to their creates through it.
const char* const kLegacyGroup = "vantle_1748768400000_ab12cd";

// Seeds rows straight into the legacy tables, runs one change on the returned record and reads the
// tables back as text. A negative id stands for a row made offline, a positive one for a row the
// server knows.
class LegacyRentalChangeRowsTest : public testing::OperationsDatabaseTest {
protected:
    // The cache is built over the database, which exists only after the base set-up; this is why
    // it is held in an optional. Bike 17 starts as rented, to agree with the active row most tests
    // seed.
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T12:00:00Z"));
        cache.emplace(*database, api, clock);
        db().execute(
            "INSERT INTO inventory_cache (id, name, category, point_name, status, cached_at) VALUES (17, 'Stels', "
            "'adult', 'Центр', 'rented', '2025-05-01T00:00:00Z')");
    }
    // One row of rental_cache and its record.
    RentalRecord seedLegacyRow(std::int64_t id, std::optional<std::int64_t> bike = 17,
                               const std::string& group = kLegacyGroup, const std::string& status = "active") {
        RentalRecord row;
        row.id = id;
        row.client_id = 3;
        row.client_name = "Кузнецов Алексей";
        row.client_phone = "+79991234567";
        row.inventory_id = bike;
        row.inventory_name = "Stels";
        row.point_name = "Центр";
        row.employee_id = 7;
        row.price = Money::fromRoubles(450);
        row.payment_type = "Наличные";
        row.status = status;
        row.start_time = "2025-06-01T10:00:00Z";
        row.created_at = "2025-06-01T10:00:00Z";
        if (!group.empty()) row.group_id = group;
        db().execute(
            "INSERT INTO rental_cache (id, client_id, client_name, client_phone, inventory_id, inventory_name, "
            "point_name, employee_id, tariff_type, hours, half_hours, days, has_card, price, payment_type, "
            "payment_status, status, start_time, created_at, group_id, local_state, cached_at) VALUES (?, 3, "
            "'Кузнецов Алексей', '+79991234567', ?, 'Stels', 'Центр', 7, 'hourly', 1, 0, 1, 0, 450, 'Наличные', "
            "'paid', ?, '2025-06-01T10:00:00Z', '2025-06-01T10:00:00Z', ?, '', '2025-06-01T10:00:00Z')",
            {id, bike ? Json(*bike) : Json(nullptr), status, group.empty() ? Json(nullptr) : Json(group)});
        return row;
    }
    // Leaves a create for bike 17 waiting in the queue, the state of an offline rental that was
    // not sent yet.
    void queuePendingCreate() {
        db().transaction([&] {
            queueLegacyRentalCreate(
                db(), clock, "dev-1",
                Json::object({{"group_id", kLegacyGroup}, {"inventory_id", 17}, {"status", "active"}}));
        });
    }
    // The price of 400 and the default payment type differ from the 450 and the cash of the seeded
    // row, so a check can tell a written value from an old one.
    void close(const RentalRecord& row, const std::string& paymentType = "Карта") {
        closeLegacyRentalItem(LegacyRentalCloseContext{database.get(), &*cache, &clock},
                              *Instant::parseIso8601("2025-06-01T12:00:00Z"), "dev-1", paymentType, row,
                              Money::fromRoubles(400));
    }
    std::string out(const std::string& sql) { return sqlite3Output(file(), sql); }
    // One line for each queued close, so an empty text means that none was queued. The row id and
    // the id in the payload are both shown because they must name the same rental. A dash stands
    // for a payload without a payment type.
    std::string closeRows() {
        return out(
            "SELECT row_id, json_extract(payload_json, '$.id'), json_extract(payload_json, '$.status'), "
            "json_extract(payload_json, '$.price'), COALESCE(json_extract(payload_json, '$.payment_type'), "
            "'-'), status FROM outbox_operations WHERE operation_type = 'rental.close'");
    }

    // Declared before the cache that is built with it, so it is destroyed after it.
    LegacyApiClient api{testing::configFor("http://127.0.0.1:9", "key-1"), clock};
    std::optional<LegacyRentalInventoryCache> cache;
};

TEST_F(LegacyRentalChangeRowsTest, AnOfflineRowFoldsItsCloseIntoItsPendingCreate) {
    queuePendingCreate();
    close(seedLegacyRow(-5));
    // The server has not seen this rental, so there is nothing to close there: the pending create
    // itself now describes a completed rental.
    EXPECT_EQ(closeRows(), "");
    EXPECT_EQ(out("SELECT json_extract(payload_json, '$.status'), json_extract(payload_json, '$.closed_at'), "
                  "json_extract(payload_json, '$.payment_status') FROM outbox_operations WHERE operation_type = "
                  "'rental.create'"),
              "completed|2025-06-01T12:00:00.000Z|paid");
    // The local state stays pending_create, as the create is still the operation the row waits
    // for.
    EXPECT_EQ(out("SELECT status, local_state, price, payment_type FROM rental_cache WHERE id = -5"),
              "completed|pending_create|400.0|Карта");
    EXPECT_EQ(out("SELECT status FROM inventory_cache WHERE id = 17"), "free");
}

TEST_F(LegacyRentalChangeRowsTest, AnOfflineRowWhoseCreateWasAppliedMovesToItsServerId) {
    // The only trace of the server's id is the stored answer of the applied create, where it is
    // the text 812 beside the group.
    db().execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, payload_json, status, created_at, "
        "updated_at, attempt_count, server_response_json) VALUES ('a1', 'dev-1', 'rental.create', 'rentals', '{}', "
        "'Applied', '2025-06-01T10:00:00Z', '2025-06-01T10:01:00Z', 1, ?)",
        {Json::object({{"item", {{"id", "812"}, {"group_id", kLegacyGroup}}}}).dump()});
    close(seedLegacyRow(-5));
    EXPECT_EQ(closeRows(), "812|812|completed|400.0|Карта|Pending");
    // The query has no condition, so the single line also proves that the row was moved and no
    // copy remained under -5.
    EXPECT_EQ(out("SELECT id, status, local_state, group_id FROM rental_cache"),
              std::string("812|completed|pending_close|") + kLegacyGroup);
}

// Two bikes of one offline group whose creates were applied as two server
// rentals: each close goes to its own bike's server id and both rows stay.
TEST_F(LegacyRentalChangeRowsTest, EachBikeOfAnAppliedOfflineGroupClosesItsOwnServerRental) {
    db().execute(
        "INSERT INTO inventory_cache (id, name, category, point_name, status, cached_at) VALUES (18, 'Forward', "
        "'adult', 'Центр', 'rented', '2025-05-01T00:00:00Z')");
    // Gives the two creates different update times, 10:01 and 10:02. A lookup by the group alone
    // would find the same create for both bikes, and one rental would be closed twice.
    int n = 0;
    for (const auto& [server, bike] : {std::pair<int, int>{812, 17}, {813, 18}}) {
        db().execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, payload_json, status, "
            "created_at, updated_at, attempt_count, server_response_json) VALUES (?, 'dev-1', 'rental.create', "
            "'rentals', '{}', 'Applied', '2025-06-01T10:00:00Z', ?, 1, ?)",
            {"a" + std::to_string(server), "2025-06-01T10:0" + std::to_string(++n) + ":00Z",
             Json::object(
                 {{"item", {{"id", std::to_string(server)}, {"group_id", kLegacyGroup}, {"inventory_id", bike}}}})
                 .dump()});
    }
    // Both rows exist before the first close, so moving the first to 812 is also shown to leave
    // its neighbour of the same group alone.
    const RentalRecord first = seedLegacyRow(-5, 17);
    const RentalRecord second = seedLegacyRow(-6, 18);
    close(first);
    close(second);
    EXPECT_EQ(out("SELECT group_concat(row_id, ',') FROM (SELECT row_id FROM outbox_operations WHERE operation_type = "
                  "'rental.close' ORDER BY row_id)"),
              "812,813");
    EXPECT_EQ(out("SELECT group_concat(id || ':' || inventory_id || ':' || status, ',') FROM (SELECT * FROM "
                  "rental_cache ORDER BY id)"),
              "812:17:completed,813:18:completed");
    EXPECT_EQ(out("SELECT group_concat(status, ',') FROM inventory_cache ORDER BY id"), "free,free");
}

TEST_F(LegacyRentalChangeRowsTest, RowsWithoutAKnownServerIdOrBikeOrPaymentType) {
    // No pending and no applied create: completed locally, nothing queued.
    close(seedLegacyRow(-5));
    EXPECT_EQ(closeRows(), "");
    // The row keeps its local id, and the pending_close state is the only sign that the server was
    // not told.
    EXPECT_EQ(out("SELECT status, local_state FROM rental_cache WHERE id = -5"), "completed|pending_close");
    // A server row without a bike and without a payment type: its own
    // payment fields stay, inventory is not touched.
    db().execute("UPDATE inventory_cache SET status = 'rented' WHERE id = 17");
    // A payment type of blanks counts as none.
    close(seedLegacyRow(900, std::nullopt, ""), " ");
    EXPECT_EQ(closeRows(), "900|900|completed|400.0|-|Pending");
    EXPECT_EQ(out("SELECT payment_type, payment_status, local_state FROM rental_cache WHERE id = 900"),
              "Наличные|paid|pending_close");
    // The bike was set back to rented after the first close had freed it, so this value shows that
    // the second close left the inventory alone.
    EXPECT_EQ(out("SELECT status FROM inventory_cache WHERE id = 17"), "rented");
}

// The crash between the two writes: a failing cache write leaves no queued
// close behind, and a failing queue no closed row.
TEST_F(LegacyRentalChangeRowsTest, TheRowAndItsQueuedCloseAreWrittenTogether) {
    const RentalRecord row = seedLegacyRow(900, 17, "");
    // Makes the update of the row fail inside the database, as a full disk would. Neither the
    // queue nor the bike may show a part of the close.
    db().execute("CREATE TRIGGER fail_close BEFORE UPDATE ON rental_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_ANY_THROW(close(row));
    EXPECT_EQ(closeRows(), "");
    EXPECT_EQ(out("SELECT status FROM inventory_cache WHERE id = 17"), "rented");
    // Dropped first, so that the second failure can come only from the queue. The same record is
    // used again, as the failed close left its row active.
    db().execute("DROP TRIGGER fail_close");
    db().execute(
        "CREATE TRIGGER fail_queue BEFORE INSERT ON outbox_operations BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_ANY_THROW(close(row));
    EXPECT_EQ(out("SELECT status, local_state FROM rental_cache WHERE id = 900"), "active|");
}

// Runs the reopen on a completed row and returns the group of the new rental. The second argument
// is the remembered payment type; when it is empty the new rental takes the type of the old row.
class LegacyRentalReopenTest : public LegacyRentalChangeRowsTest {
protected:
    std::string reopen(const RentalRecord& row, const std::string& remembered = "") {
        return reopenLegacyRentalAsNew(LegacyRentalReopenContext{database.get(), &*cache, &clock}, "dev-1", remembered,
                                       row);
    }
};

TEST_F(LegacyRentalReopenTest, AClosedRowBecomesANewPendingRentalOfItsOwn) {
    // The set-up leaves the bike rented, and a reopen would be refused as busy.
    db().execute("UPDATE inventory_cache SET status = 'free' WHERE id = 17");
    const RentalRecord row = seedLegacyRow(900, 17, kLegacyGroup, "completed");
    const std::string group = reopen(row, "Перевод");
    EXPECT_NE(group, kLegacyGroup);
    // Leaves out the closed row, so the line describes the new one: a local negative id, the
    // remembered payment type and the returned group.
    EXPECT_EQ(out("SELECT status, local_state, id < 0, payment_type, group_id = '" + group +
                  "' FROM rental_cache WHERE id <> 900"),
              "active|pending_create|1|Перевод|1");
    EXPECT_EQ(out("SELECT json_extract(payload_json, '$.status'), json_extract(payload_json, '$.payment_status'), "
                  "json_extract(payload_json, '$.half_hours'), status FROM outbox_operations WHERE operation_type = "
                  "'rental.create'"),
              "active|paid|0|Pending");
    EXPECT_EQ(out("SELECT status FROM rental_cache WHERE id = 900"), "completed");
    EXPECT_EQ(out("SELECT status FROM inventory_cache WHERE id = 17"), "rented");
}

TEST_F(LegacyRentalReopenTest, ABusyBikeOrNoBikeIsRefusedAndABikeNotCachedIsAccepted) {
    // Bike 17 is still rented from the set-up, which is what makes it busy.
    const RentalRecord busy = seedLegacyRow(900, 17, kLegacyGroup, "completed");
    // The inner catch compares the message and throws the error on, so that the outer check still
    // sees its type.
    EXPECT_THROW(
        {
            try {
                reopen(busy);
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Нельзя открыть заново: велосипед уже занят");
                throw;
            }
        },
        StateError);
    const RentalRecord none = seedLegacyRow(901, std::nullopt, kLegacyGroup, "completed");
    EXPECT_THROW(reopen(none), StateError);
    // Bike 55 has no row in the inventory cache, so nothing says that it is taken.
    const RentalRecord uncached = seedLegacyRow(902, 55, kLegacyGroup, "completed");
    reopen(uncached);
    EXPECT_EQ(out("SELECT payment_type FROM rental_cache WHERE id < 0"), "Наличные");
    // A single create over all three calls: the two refusals queued nothing.
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations WHERE operation_type = 'rental.create'"), "1");
}

TEST_F(LegacyRentalReopenTest, AFailingRowLeavesNoQueuedCreate) {
    // The bike has to be free, or the call would be refused before it reaches the insert under
    // test.
    db().execute("UPDATE inventory_cache SET status = 'free' WHERE id = 17");
    const RentalRecord row = seedLegacyRow(900, 17, kLegacyGroup, "completed");
    // Created after the seeding, which inserts into the same table and would fail as well.
    db().execute("CREATE TRIGGER fail_row BEFORE INSERT ON rental_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_ANY_THROW(reopen(row));
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations"), "0");
    EXPECT_EQ(out("SELECT status FROM inventory_cache WHERE id = 17"), "free");
}

}  // namespace
}  // namespace nurv
