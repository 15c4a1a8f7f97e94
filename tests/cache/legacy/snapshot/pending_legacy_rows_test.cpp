// Which queued legacy operations protect which cache rows, and the clearing
// and placeholder statements that keep them.

#include "cache/legacy/snapshot/pending_legacy_rows.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

// Works on the scan and the clearing directly, without an import, so each rule can be checked
// against a handful of rows.
class PendingLegacyRowsTest : public LegacyCacheTest {
protected:
    void seedParts(std::initializer_list<int> ids) {
        for (int id : ids) seed("parts_cache", {{"id", id}, {"name", "p" + std::to_string(id)}});
    }
};

// Each case queues its operations against parts 7, 12 and 20, clears the table and compares the
// ids left. A deletion does not protect its row: the cached copy should go just as an unprotected
// one does.
TEST_F(PendingLegacyRowsTest, ScanAndClearingTable) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, Json, Json>> operations;  // type, row_id, payload
        std::vector<std::string> remaining;                           // of parts 7, 12, 20
    };
    // The id is taken from row_id when that is a number and from the payload otherwise: "x12"
    // falls back to 12, while "20" wins over a payload saying 12. Ids below 1 are ignored in both
    // places. queue() stores string payloads unchanged, which is how the broken JSON gets into the
    // table.
    const std::vector<Case> cases = {
        {"no operations", {}, {}},
        {"deletions only clear everything", {{"table.delete", "7", Json{{"id", 7}}}}, {}},
        {"a patch protects by payload id when row_id is no number", {{"table.patch", "x12", Json{{"id", 12}}}}, {"12"}},
        {"a patch protects by row_id first", {{"table.patch", "20", Json{{"id", 12}}}}, {"20"}},
        {"a bad payload protects nothing", {{"table.patch", Json(), "{not json"}}, {}},
        {"an id below 1 protects nothing", {{"table.patch", "0", Json{{"id", -3}}}}, {}},
        {"another table's patch protects nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so operations and rows left by the previous case have to
        // go first.
        db().execute("DELETE FROM outbox_operations");
        db().execute("DELETE FROM parts_cache");
        seedParts({7, 12, 20});
        for (const auto& [type, rowId, payload] : c.operations) queue("parts", type, rowId, payload);
        // Two decoys aimed at part 7 in each case: a patch for another table and a patch already
        // Sent. Row 7 is expected in no result, so counting either of them would fail the case.
        queue("services", "table.patch", "7", Json{{"id", 7}});
        queue("parts", "table.patch", "7", Json{{"id", 7}}, "Sent");
        // Scanning and clearing in one transaction keeps the pending set in step with the rows
        // being deleted.
        db().transaction([&] {
            const PendingLegacyRows pending = scanPendingLegacyRows(db(), "parts");
            clearLegacyCacheExceptPending(db(), LegacyCacheTable::parts, pending);
        });
        EXPECT_EQ(idsOf("parts_cache"), c.remaining);
    }
}

// Rental operations may name their row as rental_id. That name is read when id is absent, as for
// 7, but not when id is present and unreadable: "abc" beside rental_id 8 yields nothing. Group ids
// are trimmed, and a blank one is dropped.
TEST_F(PendingLegacyRowsTest, RentalScanReadsRentalIdAndGroupIds) {
    queue("rentals", "rental.close", "", Json{{"rental_id", 7}});
    queue("rentals", "rental.close", "", Json{{"id", "abc"}, {"rental_id", 8}});
    queue("rentals", "rental.patch", "9", Json::object());
    queue("rentals", "table.delete", Json(), Json{{"id", 10}});
    queue("rentals", "rental.create", Json(), Json{{"group_id", "  g-1 "}});
    queue("rentals", "rental.create", Json(), Json{{"group_id", "   "}});
    const PendingLegacyRows pending = scanPendingLegacyRentalRows(db());
    EXPECT_EQ(pending.patchedIds, (std::set<std::int64_t>{7, 9}));
    EXPECT_EQ(pending.deletedIds, (std::set<std::int64_t>{10}));
    EXPECT_EQ(pending.createdRefs, (std::set<std::string>{"g-1"}));
}

// A queued creation has no server id yet, so its reference is all that links it to a row. Without
// a readable one it protects nothing.
TEST_F(PendingLegacyRowsTest, CreatesProtectOnlyWithAReadableReference) {
    queue("parts", "table.create", Json(), "not json");
    queue("parts", "table.create", Json(), Json{{"other", "L9"}});
    queue("parts", "table.create", Json(), Json{{"local_ref", "  "}});
    queue("parts", "table.create", Json(), Json{{"local_ref", " L1 "}});
    queue("repairs", "repair.create", Json(), Json{{"local_repair_id", "R1"}});
    EXPECT_EQ(scanPendingLegacyRows(db(), "parts").createdRefs, (std::set<std::string>{"L1"}));
    // Repairs use their own operation types and reference name, so these are passed in place of
    // the defaults that suit parts.
    EXPECT_EQ(scanPendingLegacyRows(db(), "repairs", "repair.create", "local_repair_id", "repair.patch").createdRefs,
              (std::set<std::string>{"R1"}));

    // The payload reference is trimmed, the cache column compared as stored.
    seed("parts_cache", {{"id", 1}, {"local_ref", "L1"}});
    seed("parts_cache", {{"id", 2}, {"local_ref", " L1"}});
    seed("parts_cache", {{"id", 3}});
    // Row 2 goes because " L1" is not equal to "L1". Row 3 has no reference and must go as well; a
    // bare NOT IN would keep a row whose reference is NULL.
    clearLegacyCacheExceptPending(db(), LegacyCacheTable::parts, scanPendingLegacyRows(db(), "parts"));
    EXPECT_EQ(idsOf("parts_cache"), (Lines{"1"}));
}

// With a point given, the clearing is limited to its rows: 1 goes, 2 belongs elsewhere, and 3 is
// in the cleared point but has a queued patch.
TEST_F(PendingLegacyRowsTest, ClearingOfOnePointLeavesOtherPoints) {
    seed("inventory_cache", {{"id", 1}, {"point_name", "Центр"}});
    seed("inventory_cache", {{"id", 2}, {"point_name", "Парк"}});
    seed("inventory_cache", {{"id", 3}, {"point_name", "Центр"}});
    queue("inventory", "table.patch", "3", Json{{"id", 3}});
    clearLegacyCacheExceptPending(db(), LegacyCacheTable::inventory, scanPendingLegacyRows(db(), "inventory"),
                                  LegacyReferenceColumn::localRef, std::string("Центр"));
    EXPECT_EQ(idsOf("inventory_cache"), (Lines{"2", "3"}));
}

// Anything that does not decode to an object becomes an empty one instead of an error, so one bad
// payload cannot stop a scan. The inputs are JSON strings holding text, apart from the plain
// number 5.
TEST_F(PendingLegacyRowsTest, PayloadDecoding) {
    EXPECT_EQ(decodeOutboxPayloadObject(Json(5)), Json::object());
    EXPECT_EQ(decodeOutboxPayloadObject(Json("  ")), Json::object());
    EXPECT_EQ(decodeOutboxPayloadObject(Json("[1]")), Json::object());
    EXPECT_EQ(decodeOutboxPayloadObject(Json("{bad")), Json::object());
    EXPECT_EQ(decodeOutboxPayloadObject(Json(R"({"id": 3})")), (Json{{"id", 3}}));
}

// Rows -1 and -2 resolve by group, -3 by start, phone and bike. Row -4 differs in the bike, while
// -5 and 9 share the group but are not in a pending state, so these three stay.
TEST_F(PendingLegacyRowsTest, RentalPlaceholdersResolveByGroupOrByStartPhoneAndBike) {
    // The start time is the same for each placeholder, which leaves bike and phone to decide the
    // second kind of match.
    const auto placeholder = [&](int id, const char* state, Json group, int bike, const char* phone) {
        seed("rental_cache", {{"id", id},
                              {"local_state", state},
                              {"group_id", group},
                              {"inventory_id", bike},
                              {"client_phone", phone},
                              {"start_time", "2025-06-01T08:00:00Z"}});
    };
    placeholder(-1, "pending_create", "g-1", 0, "");
    placeholder(-2, "pending_close", "g-1", 0, "");
    placeholder(-3, "pending_create", Json(), 5, "+79990000001");
    placeholder(-4, "pending_create", Json(), 6, "+79990000001");
    placeholder(-5, "", "g-1", 0, "");
    seed("rental_cache", {{"id", 9}, {"group_id", "g-1"}});
    RentalRecord byGroup;
    byGroup.id = 11;
    byGroup.group_id = " g-1 ";
    RentalRecord byStart;
    byStart.id = 12;
    byStart.inventory_id = 5;
    byStart.client_phone = " +79990000001 ";
    byStart.start_time = "2025-06-01T08:00:00Z";
    // Same phone and start as row -4 but no bike. If a missing bike were treated as matching, -4
    // would be dropped.
    RentalRecord withoutBike = byStart;
    withoutBike.inventory_id = 0;
    withoutBike.client_phone = "+79990000001";
    dropResolvedRentalPlaceholders(db(), {byGroup, byStart, withoutBike});
    EXPECT_EQ(idsOf("rental_cache"), (Lines{"-5", "-4", "9"}));
}

// A missing group and a blank one both give the empty key, so callers have a single value to test
// for "no group". Tabs and newlines are trimmed as well as spaces.
TEST(RentalGroupKey, TheTrimmedGroupIdOrTheEmptyText) {
    const struct {
        std::optional<std::string> group;
        std::string key;
    } cases[] = {{std::nullopt, ""}, {"   ", ""}, {" g-1\n", "g-1"}, {"\tg-2 ", "g-2"}, {"g-3", "g-3"}};
    for (const auto& c : cases) {
        RentalRecord rental;
        rental.id = 4;
        rental.group_id = c.group;
        EXPECT_EQ(rentalGroupKey(rental), c.key) << c.group.value_or("<none>");
    }
}

}  // namespace
}  // namespace nurv::testing
