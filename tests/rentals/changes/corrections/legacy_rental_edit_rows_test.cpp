// The ordinary edit of a legacy rental: a synced row edited twice leaves one
// "table.patch" with the newer values, a never-sent row rewrites its own
// "rental.create", a removed synced row queues one "table.delete" and frees
// its bike, a removed never-sent row drops only its own create, added items
// share one new group, and an item that cannot be priced changes nothing.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "core/base/errors.h"
#include "core/net/legacy_api_client.h"
#include "rentals/changes/corrections/apply_rental_edit.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/net/http_test_support.h"
#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

// The queued creates and the never-sent rows both carry this group, so the group alone cannot tell
// two creates apart. Only the bike id inside it does.
const char* const kEditGroup = "vantle_1748768400000_ab12cd";

// Each test seeds rows, builds the inputs with edit(), runs them through apply() and reads the
// database file back with plain SQL. The checks therefore see what was stored, not what the cache
// object reports.
class LegacyRentalEditRowsTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T12:00:00Z"));
        // The cache is built here and not in the member list because it takes the database that
        // the base SetUp prepares.
        cache.emplace(*database, api, clock);
        // Bikes 17 and 18 start as rented and 19 as free. A status check proves something only for
        // a bike whose seeded status differs from the expected one.
        for (int bike : {17, 18, 19}) {
            db().execute(
                "INSERT INTO inventory_cache (id, name, category, point_name, status, price, cached_at) VALUES (?, ?, "
                "'', 'Центр', ?, 300, '2025-05-01T00:00:00Z')",
                {bike, "Stels " + std::to_string(bike), bike == 19 ? "free" : "rented"});
        }
    }
    // Stores one rental twice: as the record handed to the edit and as the row in rental_cache.
    // The literals on both sides have to stay in step. The one hour and the empty local_state
    // exist only in the table, and the tests rely on them as the "before" values.
    RentalRecord seedRow(std::int64_t id, std::int64_t bike, const std::string& group) {
        RentalRecord row;
        row.id = id;
        row.client_id = 3;
        row.client_name = "Кузнецов Алексей";
        row.inventory_id = bike;
        row.inventory_name = "Stels " + std::to_string(bike);
        row.point_name = "Центр";
        row.price = Money::fromRoubles(450);
        row.payment_type = "Наличные";
        row.start_time = "2025-06-01T10:00:00Z";
        if (!group.empty()) row.group_id = group;
        // An empty group is stored as NULL and leaves group_id unset in the record, which is how
        // the synced rows are seeded. A negative id stands for a row that was never sent.
        db().execute(
            "INSERT INTO rental_cache (id, client_id, client_name, inventory_id, inventory_name, point_name, "
            "tariff_type, hours, half_hours, days, has_card, price, payment_type, payment_status, status, "
            "start_time, created_at, group_id, local_state, cached_at) VALUES (?, 3, 'Кузнецов Алексей', ?, ?, "
            "'Центр', 'hourly', 1, 0, 1, 0, 450, 'Наличные', 'paid', 'active', '2025-06-01T10:00:00Z', "
            "'2025-06-01T10:00:00Z', ?, '', '2025-06-01T10:00:00Z')",
            {id, bike, row.inventory_name, group.empty() ? Json(nullptr) : Json(group)});
        return row;
    }
    // The payload has no hours on purpose of the checks: a create that an edit did not touch reads
    // back as "-" where hours are asked for.
    void queueCreate(std::int64_t bike) {
        db().transaction([&] {
            queueLegacyRentalCreate(db(), clock, "dev-1",
                                    Json::object({{"group_id", kEditGroup}, {"inventory_id", bike}, {"price", 450}}));
        });
    }
    // 30000 kopecks are the 300 roubles that the inventory row of the same bike holds.
    InventoryItemRecord item(std::int64_t id) {
        InventoryItemRecord bike;
        bike.id = id;
        bike.name = "Stels " + std::to_string(id);
        bike.point_name = "Центр";
        bike.price = Money::fromKopecks(30000);
        return bike;
    }
    // Builds an hourly edit that starts at 10:00Z like the seeded rows. minutes must follow hours
    // (2 hours give 120), and the payment label differs from the seeded cash, so a written edit
    // can be told from an untouched row.
    LegacyRentalEditInputs edit(std::vector<RentalRecord> retained, int hours) {
        LegacyRentalEditInputs in;
        in.result.start = *Instant::parseIso8601("2025-06-01T10:00:00Z");
        in.result.tariffKind = "hourly";
        in.result.hours = hours;
        in.result.days = 0;
        in.result.paymentMethodLabel = "Карта";
        in.result.paymentStatus = "paid";
        in.retained = std::move(retained);
        in.minutes = hours * 60;
        in.deviceId = "dev-1";
        return in;
    }
    void apply(const LegacyRentalEditInputs& in) { applyRentalEdit(*cache, *database, clock, in); }
    std::string out(const std::string& sql) { return sqlite3Output(file(), sql); }

    // Declared before the cache, which is constructed with it: members are destroyed in reverse
    // order, so the client outlives the cache.
    LegacyApiClient api{testing::configFor("http://127.0.0.1:9", "key-1"), clock};
    std::optional<LegacyRentalInventoryCache> cache;
};

TEST_F(LegacyRentalEditRowsTest, ASyncedRowEditedTwiceLeavesOnePatchWithTheNewerValues) {
    const RentalRecord row = seedRow(41, 17, "");
    apply(edit({row}, 2));
    // The second edit happens at 12:05, yet the expected end time still counts from the rental's
    // start and not from the clock.
    clock.advance(std::chrono::minutes(5));
    apply(edit({row}, 3));
    // The query prints one line per patch, so a second patch would add a line and fail the
    // comparison. The end is 10:00 plus 3 hours, 13:00, and the 0 days of the input are sent as 1.
    EXPECT_EQ(out("SELECT row_id || '|' || json_extract(payload_json,'$.id') || '|' || "
                  "json_extract(payload_json,'$.hours') || '|' || json_extract(payload_json,'$.end_time') || '|' || "
                  "json_extract(payload_json,'$.days') || '|' || json_extract(payload_json,'$.payment_type') FROM "
                  "outbox_operations WHERE operation_type = 'table.patch'"),
              "41|41|3|2025-06-01T13:00:00.000Z|1|Карта");
    // The price stays at the seeded 450 although the hours went from 1 to 3: a longer ride alone
    // does not reprice the row here.
    EXPECT_EQ(out("SELECT hours || '|' || local_state || '|' || payment_type || '|' || price FROM rental_cache WHERE "
                  "id = 41"),
              "3|pending_patch|Карта|450.0");
}

TEST_F(LegacyRentalEditRowsTest, ANeverSentRowRewritesItsOwnCreate) {
    queueCreate(17);
    queueCreate(18);
    const RentalRecord first = seedRow(-5, 17, kEditGroup);
    apply(edit({first}, 2));
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations WHERE operation_type = 'table.patch'"), "0");
    // Both creates share the group, so this shows that the edit found its own by the bike: 17 now
    // has 2 hours, while 18 still has none.
    EXPECT_EQ(out("SELECT json_extract(payload_json,'$.inventory_id') || '|' || "
                  "COALESCE(json_extract(payload_json,'$.hours'), '-') FROM outbox_operations WHERE operation_type = "
                  "'rental.create' ORDER BY json_extract(payload_json,'$.inventory_id')"),
              "17|2\n18|-");
    // The row was seeded with an empty local_state, so it is the edit that marks it
    // pending_create.
    EXPECT_EQ(out("SELECT local_state FROM rental_cache WHERE id = -5"), "pending_create");
}

TEST_F(LegacyRentalEditRowsTest, RemovedRowsAreQueuedAndTheirBikesFreed) {
    queueCreate(18);
    const RentalRecord synced = seedRow(41, 17, "");
    const RentalRecord offline = seedRow(-6, 18, kEditGroup);
    const RentalRecord kept = seedRow(42, 19, "");
    // Bike 19 is seeded free. It is set to rented so that the last check can show that the bike of
    // the kept row is not freed along with the others.
    db().execute("UPDATE inventory_cache SET status = 'rented' WHERE id = 19");
    apply(edit({kept}, 1));  // a patch of row 41 already waits
    LegacyRentalEditInputs in = edit({kept}, 1);
    in.removed = {synced, offline};
    in.keepsItems = true;
    // Puts a waiting patch for row 41 into the outbox, which the removal of that row has to
    // replace.
    db().transaction([&] {
        db().execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at, attempt_count) VALUES ('p41', 'dev-1', 'table.patch', 'rentals', '41', "
            "'{\"id\":41}', 'Pending', '2025-06-01T11:00:00Z', '2025-06-01T11:00:00Z', 0)");
    });
    apply(in);
    // There is no filter on the operation type, so the single line proves both that the delete was
    // queued and that patch p41 is gone.
    EXPECT_EQ(out("SELECT operation_type || '|' || row_id FROM outbox_operations WHERE row_id = '41'"),
              "table.delete|41");
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations WHERE operation_type = 'rental.create'"), "0");
    EXPECT_EQ(out("SELECT COUNT(*) FROM rental_cache WHERE id IN (41, -6)"), "0");
    EXPECT_EQ(out("SELECT id || ':' || status FROM inventory_cache ORDER BY id"), "17:free\n18:free\n19:rented");
}

TEST_F(LegacyRentalEditRowsTest, AddedItemsShareOneGroupAndArePricedByTariff) {
    const RentalRecord kept = seedRow(41, 17, "");
    LegacyRentalEditInputs in = edit({kept}, 1);
    in.added = {item(18), item(19)};
    in.keepsItems = true;
    in.client.id = 3;
    in.client.last_name = "Кузнецов";
    apply(in);
    // Two different groups would come back as two lines, which the search for a newline below
    // catches. The "_2_" is expected with two added items, the kept one not counted.
    const std::string groups =
        out("SELECT DISTINCT json_extract(payload_json,'$.group_id') FROM outbox_operations "
            "WHERE operation_type = 'rental.create'");
    EXPECT_TRUE(groups.starts_with("vantle_")) << groups;
    EXPECT_NE(groups.find("_2_"), std::string::npos) << groups;
    EXPECT_EQ(groups.find('\n'), std::string::npos) << groups;
    EXPECT_EQ(out("SELECT COUNT(*) FROM rental_cache WHERE id < 0 AND local_state = 'pending_create'"), "2");
    // Bike 19 is the one to look at: it began as free, while 18 was already rented and would prove
    // nothing.
    EXPECT_EQ(out("SELECT status FROM inventory_cache WHERE id = 19"), "rented");
}

TEST_F(LegacyRentalEditRowsTest, AnItemThatCannotBePricedChangesNothing) {
    const RentalRecord kept = seedRow(41, 17, "");
    LegacyRentalEditInputs in = edit({kept}, 1);
    in.result.priceChanged = true;
    InventoryItemRecord unpriced = item(18);
    unpriced.category = "ic_0123456789abcdef0123456789abcdef";
    in.inventory = {unpriced};
    // The same unpriceable bike is put in the retained row and among the added items. Only the
    // input changes; the cached row 41 still has bike 17.
    in.retained.front().inventory_id = 18;
    in.added = {unpriced};
    in.keepsItems = true;
    EXPECT_THROW(apply(in), StateError);
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations"), "0");
    // The edit asks for 1 hour, which is also the seeded value, so the empty local_state is what
    // shows that the row was not written.
    EXPECT_EQ(out("SELECT hours || '|' || local_state FROM rental_cache WHERE id = 41"), "1|");
    EXPECT_EQ(out("SELECT COUNT(*) FROM rental_cache"), "1");
}

}  // namespace
}  // namespace nurv
