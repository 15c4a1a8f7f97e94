// New rentals against the legacy backend: one pending rental_cache row and
// one Pending "rental.create" row per bike, bikes marked rented, the
// payload's normal forms, the group id rules and the merge by group and
// bike.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "core/net/legacy_api_client.h"
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "core/net/http_test_support.h"
#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

// Every test starts with bikes 17 and 18 free and the clock standing at 09:00 UTC, which is
// 1748768400000 in milliseconds. The clock moves only when a test advances it, so ids, group ids
// and timestamps can be compared with fixed text.
class LegacyRentalCreateTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T09:00:00Z"));
        // The database pointer is empty until the base SetUp has run, so the cache sits in an
        // optional and is built here.
        cache.emplace(*database, api, clock);
        for (int id : {17, 18}) {
            db().execute(
                "INSERT INTO inventory_cache (id, name, category, point_name, status, cached_at) VALUES (?, ?, "
                "'adult', 'Центр', 'free', '2025-05-01T00:00:00Z')",
                {id, "Велосипед " + std::to_string(id)});
        }
    }

    // The start is given at +03:00 and must come out as 09:00 UTC, the blank payment status must
    // come out as paid, and the client has both a raw and a normalized phone so that a test can
    // clear one and see the other used.
    PendingLegacyRentalInputs inputs(std::int64_t bikeId) {
        PendingLegacyRentalInputs in;
        in.client.id = 42;
        in.client.last_name = "Иванов";
        in.client.first_name = "Иван";
        in.client.phone = "8 (999) 123-45-67";
        in.client.phone_normalized = "+79991234567";
        in.deviceId = "dev-1";
        in.employeeId = 7;
        in.groupId = "vantle_1748768400000_2_77";
        in.price = Money::fromKopecks(35050);
        in.hours = 2;
        in.bike.id = bikeId;
        in.bike.name = "Велосипед " + std::to_string(bikeId);
        in.bike.category = "adult";
        in.bike.point_name = "Центр";
        in.paymentStatus = " ";
        in.paymentMethod = "cash";
        in.pointName = "Центр";
        in.start = *Instant::parseIso8601("2025-06-01T12:00:00+03:00");
        in.tariffKind = "hourly";
        return in;
    }
    std::string insert(const PendingLegacyRentalInputs& in) {
        return insertPendingLegacyRental(*cache, *database, clock, in);
    }
    // The query runs in a separate sqlite3 process, so it sees only what has been committed to the
    // file. The SQL reaches the shell inside double quotes: a JSON path such as $.price survives
    // because no shell variable name starts with a dot, but a double quote, a backtick or a dollar
    // sign before a letter would be changed by the shell.
    std::string out(const std::string& sql) { return sqlite3Output(file(), sql); }

    LegacyApiClient api{testing::configFor("http://127.0.0.1:9", "key-1"), clock};
    std::optional<LegacyRentalInventoryCache> cache;
};

TEST_F(LegacyRentalCreateTest, TwoBikesGiveTwoPendingRowsAndTwoOutboxRows) {
    insert(inputs(17));
    // The second between the inserts gives the outbox rows different created_at values, which the
    // ORDER BY below needs to list bike 17 first.
    clock.advance(std::chrono::seconds(1));
    insert(inputs(18));
    // Both ids are negative and differ, while the equal minimum and maximum show that the two rows
    // share one group id.
    EXPECT_EQ(out("SELECT COUNT(*), COUNT(DISTINCT id), MAX(id) < 0, MIN(group_id) = MAX(group_id) FROM rental_cache "
                  "WHERE local_state = 'pending_create'"),
              "2|2|1|1");
    EXPECT_EQ(out("SELECT id, status FROM inventory_cache ORDER BY id"), "17|rented\n18|rented");
    EXPECT_EQ(out("SELECT json_extract(payload_json, '$.inventory_id'), table_name, status, attempt_count, row_id IS "
                  "NULL FROM outbox_operations WHERE operation_type = 'rental.create' ORDER BY created_at"),
              "17|rentals|Pending|0|1\n18|rentals|Pending|0|1");
    // Two hours from 09:00 end at 11:00, and cached_at still shows the clock as it was before the
    // one second step.
    EXPECT_EQ(out("SELECT inventory_id, client_name, client_phone, payment_status, start_time, end_time, cached_at, "
                  "closed_at IS NULL FROM rental_cache WHERE inventory_id = 17"),
              "17|Иванов Иван|+79991234567|paid|2025-06-01T09:00:00.000Z|2025-06-01T11:00:00.000Z|"
              "2025-06-01T09:00:00.000Z|1");
}

TEST_F(LegacyRentalCreateTest, ThePayloadKeepsItsKeyOrderAndNormalForms) {
    PendingLegacyRentalInputs in = inputs(17);
    // Under the daily tariff zero days are raised to 1 and the -2 hours become 0, so the end lies
    // exactly 24 hours after the start.
    in.days = 0;
    in.hours = -2;
    in.tariffKind = "daily";
    // A blank point name falls back to the bike's own point, just as the cleared normalized phone
    // below falls back to the phone as typed.
    in.pointName = "  ";
    in.bike.point_name = "Склад";
    in.bike.has_child_seat = true;
    in.client.phone_normalized.clear();
    in.employeeId.reset();
    const Json payload = legacyRentalCreatePayload(in);
    std::string keys;
    // The expected order is not alphabetical, so this also requires Json to keep insertion order;
    // a type that sorts its keys would fail here.
    for (const auto& entry : payload.items()) keys += entry.key() + ",";
    EXPECT_EQ(keys,
              "client_id,client_name,client_phone,inventory_id,inventory_name,inventory_category,point_name,"
              "employee_id,tariff_type,hours,half_hours,days,has_card,has_child_seat,price,payment_type,"
              "payment_status,status,start_time,end_time,created_at,group_id,");
    EXPECT_EQ(payload.at("days"), 1);
    EXPECT_EQ(payload.at("hours"), 0);
    EXPECT_EQ(payload.at("point_name"), "Склад");
    EXPECT_EQ(payload.at("client_phone"), "8 (999) 123-45-67");
    EXPECT_TRUE(payload.at("employee_id").is_null());
    EXPECT_EQ(payload.at("has_child_seat"), 1);
    EXPECT_EQ(payload.at("payment_status"), "paid");
    EXPECT_EQ(payload.at("end_time"), "2025-06-02T09:00:00.000Z");
}

TEST_F(LegacyRentalCreateTest, ANegativeIdNeverReplacesAnExistingRow) {
    // The id is the negated sum of the clock's microseconds and the bike id, here
    // -1748768400000017. With that row already present the insert must step down to
    // -1748768400000018 and leave the other client's row as it was.
    const std::int64_t taken = -(clock.now().microsSinceEpoch() + 17);
    db().execute(
        "INSERT INTO rental_cache (id, client_name, local_state, cached_at) VALUES (?, 'Другой', 'pending_create', "
        "'x')",
        {taken});
    insert(inputs(17));
    EXPECT_EQ(out("SELECT client_name FROM rental_cache WHERE id = " + std::to_string(taken)), "Другой");
    EXPECT_EQ(out("SELECT COUNT(*) FROM rental_cache WHERE id = " + std::to_string(taken - 1)), "1");
}

TEST_F(LegacyRentalCreateTest, GroupIdsAreDrawnForBlankOnesAndMatchedTrimmed) {
    SqliteDatabase& tx = db();
    const std::string drawn = queueLegacyRentalCreate(tx, clock, "dev-1", Json::object({{"group_id", "  "}}));
    EXPECT_TRUE(std::regex_match(drawn, std::regex("vantle_1748768400000_[0-9a-f]{8}")));
    // The group id comes back as it was sent, spaces included; trimming applies only when groups
    // are compared.
    EXPECT_EQ(queueLegacyRentalCreate(tx, clock, "dev-1", Json::object({{"group_id", " g1 "}, {"inventory_id", 17}})),
              " g1 ");
    // The merge finds the row by trimmed group and bike, adds the price and leaves the stored " g1
    // " as it is.
    EXPECT_TRUE(mergePendingLegacyRentalCreate(tx, clock, "g1", Json::object({{"inventory_id", 17}, {"price", 9}})));
    EXPECT_EQ(out("SELECT json_extract(payload_json, '$.group_id'), json_extract(payload_json, '$.price') FROM "
                  "outbox_operations WHERE json_extract(payload_json, '$.inventory_id') = 17"),
              " g1 |9");
    // Another bike of the group has no row of its own yet.
    EXPECT_FALSE(mergePendingLegacyRentalCreate(tx, clock, "g1", Json::object({{"inventory_id", 18}})));
    // A blank group matches nothing, although a row with a drawn group id is waiting.
    EXPECT_FALSE(mergePendingLegacyRentalCreate(tx, clock, " ", Json::object()));
    // A stored row with an empty payload never matches.
    tx.execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, payload_json, status, created_at, "
        "updated_at) VALUES ('null-1', 'dev', 'rental.create', 'rentals', '{}', 'Pending', 'z', 'z')");
    EXPECT_FALSE(mergePendingLegacyRentalCreate(tx, clock, "g9", Json::object()));
    // The drawn row, the g1 row and the empty one make three: no merge has added a row, whether it
    // matched or not.
    EXPECT_EQ(out("SELECT COUNT(*) FROM outbox_operations"), "3");
}

}  // namespace
}  // namespace nurv
