/*
 * Covers how a page of pulled server changes is written into the entity cache without overwriting
 * local work that still waits in the outbox. Tests seed local rows and outbox events, then apply a
 * page in one transaction: protected entities and older revisions are left out, the rest is
 * written, and the page cursor is stored unless it would go back. Protection comes from events in
 * a non-final status, and a business operation extends it to the entities it touched. The row
 * analytics switch and the cash drawer refresh marker are tested alongside.
 */
#include "cache/store/pulled_changes.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

class PulledChangesTest : public CacheDatabaseTest {
protected:
    // A cursor below the stored one makes the page fail, so successive pulls in a test need equal
    // or rising values. cachedAt is fixed because it reappears in the refresh marker.
    PulledPageResult pull(const Json& changes, std::optional<std::int64_t> cursor, std::string scope = "p1") {
        PulledPageContext page;
        page.pointScope = std::move(scope);
        page.cachedAt = "2026-01-01T00:00:00.000Z";
        page.cursor = cursor;
        page.changes = changes;
        return store->runEntityCacheTransaction(
            [&](SqliteDatabase& tx) { return applyPulledChangesToEntityCache(*store, tx, page); });
    }
    void insertEvent(const std::string& id, const std::string& type, const std::string& entityId,
                     const std::string& status, const Json& payload = Json::object()) {
        // Static, so the numbers stay distinct across all calls in the process; local_sequence has
        // to be unique in the table.
        static int sequence = 1000;
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence) VALUES (?, ?, ?, ?, 'h', ?, 'c', 'u', ?)",
            {id, type, entityId, payload.dump(), status, ++sequence});
    }
    // Stores revision 5, the mark that pulled revisions are measured against: 4 is older, 5 is
    // equal and 9 is newer.
    void cacheLocal(const std::string& type, const std::string& id, const Json& payload) {
        store->runEntityCacheTransaction(
            [&](SqliteDatabase& tx) { store->upsertEntityCacheRow(tx, std::nullopt, id, type, payload, 5); });
    }
    // revision is Json so that it can also be sent as text, like "3". A null payload leaves the
    // key out, which differs from the default empty object.
    static Json change(const std::string& type, const std::string& id, Json revision = 1,
                       Json payload = Json::object()) {
        Json c = {{"entity_type", type}, {"entity_id", id}, {"revision", revision}, {"changed_at", "2025-12-01"}};
        if (!payload.is_null()) c["payload"] = payload;
        return c;
    }
    Json storedCursor() { return db().queryValue("SELECT value FROM app_meta WHERE key = 'next_sync_cursor'"); }
};

TEST_F(PulledChangesTest, NonFinalOutboxStatusesProtectTheirEntities) {
    // A rejected event no longer protects its entity, even while its reconciliation is pending,
    // whereas Failed and DeadLetter events still do.
    const struct {
        const char* status;
        bool protects;
    } cases[] = {
        {"Pending", true},
        {"Sending", true},
        {"Failed", true},
        {"DeadLetter", true},
        {"ReceiptProbeInFlight", true},
        {"ReceiptVerifiedAbsent", true},
        {"ReceiptIdentityMismatch", true},
        {"Applied", false},
        {"Rejected", false},
        {"RejectedPendingReconcile", false},
        {"Superseded", false},
    };
    std::int64_t cursor = 1;
    for (const auto& c : cases) {
        const std::string id = std::string("c-") + c.status;
        cacheLocal("clients", id, {{"name", "local"}});
        insertEvent("ev-" + id, "clients", id, c.status);
        // Revision 9 beats the cached 5, so only the protection can hold the change back.
        const PulledPageResult result = pull(Json::array({change("clients", id, 9, {{"name", "server"}})}), ++cursor);
        EXPECT_EQ(result.written, c.protects ? 0 : 1) << c.status;
        EXPECT_EQ(store->findCachedEntityById("clients", id)->payload["name"], c.protects ? "local" : "server")
            << c.status;
        // The cursor advances even when the change was held back.
        EXPECT_EQ(storedCursor(), std::to_string(cursor)) << c.status;
    }
}

TEST_F(PulledChangesTest, RevisionsNormalisationAndTombstones) {
    cacheLocal("rentals", "r1", {{"v", "stored"}});  // revision 5
    // Three of the eight entries are written: op1, the first r2 and the deletion of b1. r1 at 4 is
    // older than the cached 5, and the second r2 is older than the one just written. The other
    // three lack an object, a type or an id and are skipped without an error.
    const PulledPageResult result =
        pull(Json::array({change("rentals", "r1", 4, {{"v", "older"}}),
                          change(" cash/operations ", " op1 ", "3", nullptr),
                          change("rentals", "r2", 3, {{"v", "three"}}),
                          change("rentals", "r2", 2, {{"v", "two"}}),
                          "not an object",
                          change("", "x"),
                          change("rentals", "  "),
                          {{"entity_type", "bikes"}, {"entity_id", "b1"}, {"operation", "delete"}}}),
             7);
    EXPECT_EQ(result.written, 3);
    // Types appear once, in the order of their first write. rentals comes second because the r1
    // entry at the head of the page was skipped.
    EXPECT_EQ(result.writtenTypes, (std::vector<std::string>{"cash_operations", "rentals", "bikes"}));
    EXPECT_EQ(store->findCachedEntityById("rentals", "r1")->payload["v"], "stored");
    EXPECT_EQ(store->findCachedEntityById("rentals", "r2")->payload["v"], "three");
    // Type and id are trimmed, cash/operations becomes cash_operations, and the text "3" is read
    // as a number. A change without a payload is stored with just its id as content.
    const auto op = store->findCachedEntityById("cash_operations", "op1");
    EXPECT_EQ(op->entity_type, "cash_operations");
    EXPECT_EQ(op->payload, (Json{{"id", "op1"}}));
    EXPECT_EQ(op->revision, 3);
    // A deletion is kept as a row with operation delete, and its missing revision counts as 1.
    const auto bike = store->findCachedEntityById("bikes", "b1");
    EXPECT_EQ(bike->operation, "delete");
    EXPECT_EQ(bike->payload, (Json{{"id", "b1"}}));
    EXPECT_EQ(bike->revision, 1);
    EXPECT_EQ(db().queryValue("SELECT value FROM app_meta WHERE key = 'next_cash_drawer_refresh_pending_v2:p1'"),
              "2026-01-01T00:00:00.000Z|pull|7");
    // An equal revision is written again.
    pull(Json::array({change("rentals", "r1", 5, {{"v", "same"}})}), 8);
    EXPECT_EQ(store->findCachedEntityById("rentals", "r1")->payload["v"], "same");
}

TEST_F(PulledChangesTest, CursorNeverMovesBack) {
    pull(Json::array(), 10);
    EXPECT_EQ(storedCursor(), "10");
    // The cases run in order on the same state. Repeating the stored 10 is accepted, so a page can
    // be applied twice; 9 would go back, and a missing cursor is refused as well.
    const struct {
        std::optional<std::int64_t> cursor;
        bool accepted;
    } cases[] = {{std::nullopt, false}, {9, false}, {10, true}, {12, true}};
    for (const auto& c : cases) {
        // The id comes from the cursor, so an accepted page adds a new row, and the row count
        // shows whether anything was written.
        const Json changes = Json::array({change("clients", "c" + std::to_string(c.cursor.value_or(-1)))});
        const std::int64_t before = cacheRowCount();
        if (c.accepted) {
            pull(changes, c.cursor);
            EXPECT_EQ(storedCursor(), std::to_string(*c.cursor));
            EXPECT_EQ(cacheRowCount(), before + 1);
        } else {
            const Json stored = storedCursor();
            EXPECT_THROW(pull(changes, c.cursor), FormatError);
            EXPECT_EQ(storedCursor(), stored);
            EXPECT_EQ(cacheRowCount(), before);
        }
    }
    // Text is converted and a fraction cut off; unreadable, missing and null values all give
    // nullopt.
    EXPECT_EQ(readPulledPageCursor({{"cursor", "15"}}), 15);
    EXPECT_EQ(readPulledPageCursor({{"cursor", 15.7}}), 15);
    EXPECT_EQ(readPulledPageCursor({{"cursor", "abc"}}), std::nullopt);
    EXPECT_EQ(readPulledPageCursor(Json::object()), std::nullopt);
    EXPECT_EQ(readPulledPageCursor({{"cursor", nullptr}}), std::nullopt);
}

TEST_F(PulledChangesTest, BulkPagesSwitchTheRowAnalyticsOff) {
    std::vector<std::string> analysed;
    EntityCacheStore recording(
        *database, clock, [&](SqliteDatabase&, const AnalyticsEntityChange& c) { analysed.push_back(c.entityId); });
    const auto run = [&](const Json& changes) {
        analysed.clear();
        PulledPageContext page;
        page.cachedAt = "t";
        // The cursor can stay at 1 because an equal one is accepted. Equal revisions are written
        // again too, so rows left by an earlier run do not lower the count.
        page.cursor = 1;
        page.changes = changes;
        recording.runEntityCacheTransaction(
            [&](SqliteDatabase& tx) { return applyPulledChangesToEntityCache(recording, tx, page); });
        return analysed.size();
    };
    const auto rentals = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back(change("rentals", "r" + std::to_string(i)));
        return list;
    };
    EXPECT_EQ(run(rentals(16)), 16u);
    EXPECT_EQ(run(rentals(17)), 0u);
    // Size is not the only criterion: rentals with bikes, or clients alone, cause no calls at just
    // two changes, while clients, a rental and a settings row together cause two.
    EXPECT_EQ(run(Json::array({change("rentals", "a"), change("bikes", "b")})), 0u);
    EXPECT_EQ(run(Json::array({change("clients", "a"), change("clients", "b")})), 0u);
    EXPECT_EQ(run(Json::array({change("clients", "a"), change("rentals", "b"), change("settings", "s")})), 2u);
}

TEST_F(PulledChangesTest, PendingBusinessOperationsProtectWhatTheyTouched) {
    // Links are compared after trimming, and the refund type and the optimistic id also without
    // regard to case, so " r1 ", "Rental_Refund" and " OP-1 " all match the events below.
    cacheLocal("rental_items", "item-1", {{"rental_id", " r1 "}, {"bike_id", "bike-1"}});
    cacheLocal("rentals", "r1", {{"client_id", "client-1"}});
    cacheLocal("repair_parts", "rp-1", {{"repair_id", "p1"}, {"part_id", "part-9"}});
    // refund-1 names no operation; its rental r1 and an equal occurred_at tie it to op-1. linked-1
    // is found through entity_id, which names op-2.
    cacheLocal("cash_operations", "refund-1",
               {{"entity_type", "Rental_Refund"}, {"entity_id", "r1"}, {"occurred_at", " 2025-12-01T10:00:00Z "}});
    cacheLocal("cash_operations", "linked-1", {{"entity_id", "op-2"}});
    cacheLocal("clients", "opt-1", {{"optimistic_operation_id", " OP-1 "}});
    // op-1 protects the ids it lists and those reached through cached rows: r1 leads to client-1
    // and item-1, and from there to bike-1, while p1 leads to rp-1 and part-9. The text entry in
    // stock_lines is skipped.
    insertEvent("ev-1", "business_operations", "op-1", "Pending",
                {{"kind", "partial_rental_return"},
                 {"rental_id", "r1"},
                 {"repair_id", "p1"},
                 {"occurred_at", "2025-12-01T10:00:00Z"},
                 {"shift_id", "shift-1"},
                 {"stock_lines", {{{"part_id", " part-1 "}}, "skip"}},
                 {"lines", {{{"part_id", "part-2"}}}},
                 {"cash_entries", {{{"id", "cash-1"}}}},
                 {"items", {{{"item_id", "item-2"}, {"bike_id", "bike-2"}}}},
                 {"returned_item_ids", {"item-3"}},
                 {"inventory_sale", {{"bike_id", "bike-3"}}}});
    // A shift close protects its shift s2, while shift-1, named by the rental return above, stays
    // unprotected.
    insertEvent("ev-2", "business_operations", "op-2", "Failed", {{"kind", "cash_shift_close"}, {"shift_id", "s2"}});
    insertEvent("ev-3", "business_operations", "op-3", "Applied", {{"kind", "cash_shift_close"}, {"shift_id", "s3"}});
    // Without a readable payload the operation still protects its own id.
    insertEvent("ev-4", "business_operations", "op-4", "Pending", Json("not an object"));
    insertEvent("ev-5", "business_operations", "op-5", "Pending", {{"kind", "payroll_advance"}});

    const ProtectedEntityIds ids =
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) { return loadProtectedEntityIds(tx, true); });
    // part-2 is absent because op-1 contributes the parts under stock_lines, not those under
    // lines.
    const ProtectedEntityIds expected = {
        {"bikes", {"bike-1", "bike-2", "bike-3"}},
        {"business_operations", {"op-1", "op-2", "op-4", "op-5"}},
        {"cash_operations", {"cash-1", "linked-1", "refund-1"}},
        {"clients", {"client-1", "opt-1"}},
        {"parts", {"part-1", "part-9"}},
        {"payroll_advances", {"op-5"}},
        {"rental_items", {"item-1", "item-2", "item-3"}},
        {"rentals", {"r1"}},
        {"repair_parts", {"rp-1"}},
        {"repairs", {"p1"}},
        {"cash_shifts", {"s2"}},
    };
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(store->runEntityCacheTransaction([&](SqliteDatabase& tx) { return loadProtectedEntityIds(tx, false); })
                    .empty());
}

// A pulled page reads the protection through indexed lookups; for every
// entity of the page it must answer as the full read does, also for rows
// that only a scan would find: tombstoned children, optimistic rows and
// rows whose derived columns are not projected yet.
TEST_F(PulledChangesTest, PageProtectionAgreesWithTheFullRead) {
    // r1, p1 and op-1 belong to the pending event below. Rows that point at r2 or op-9, or carry
    // another time, like refund-2, must stay unprotected.
    cacheLocal("rentals", "r1", {{"client_id", "client-1"}});
    cacheLocal("rental_items", "item-1", {{"rental_id", " r1 "}, {"bike_id", "bike-1"}});
    cacheLocal("rental_items", "item-2", {{"rental_id", "r2"}, {"bike_id", "bike-2"}});
    cacheLocal("repair_services", "rs-1", {{"repair_id", "p1"}});
    cacheLocal("repair_parts", "rp-1", {{"repair_id", "p1"}, {"part_id", "part-1"}});
    cacheLocal("cash_operations", "linked-1", {{"entity_id", " op-1 "}});
    cacheLocal("cash_operations", "refund-1",
               {{"entity_type", "rental_refund"}, {"entity_id", "r1"}, {"occurred_at", "2025-12-01T10:00:00Z"}});
    cacheLocal("cash_operations", "refund-2",
               {{"entity_type", "rental_refund"}, {"entity_id", "r1"}, {"occurred_at", "2025-12-02T10:00:00Z"}});
    // The operation id appears in capitals here, then with a leading space and last in plain form;
    // a lookup by exact text would find only the plain one.
    cacheLocal("parts", "part-opt", {{"optimistic_operation_id", "OP-1"}});
    cacheLocal("clients", "client-opt", {{"optimistic_operation_id", " op-1"}});
    cacheLocal("clients", "client-other", {{"optimistic_operation_id", "op-9"}});
    cacheLocal("bikes", "bike-opt", {{"optimistic_operation_id", "op-1"}});
    // Deleted children still lead on to what they referred to: item-9 to bike-9, and rp-9 to
    // part-9.
    store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        EntityCacheWriteOptions options;
        store->writeEntityCacheRecord(tx, "2026-01-01T00:00:00.000Z", "item-9", "rental_items", "delete",
                                      {{"rental_id", "r1"}, {"bike_id", "bike-9"}}, options);
        store->writeEntityCacheRecord(tx, "2026-01-01T00:00:00.000Z", "rp-9", "repair_parts", "delete",
                                      {{"repair_id", "p1"}, {"part_id", "part-9"}}, options);
    });
    cacheLocal("rental_items", "item-stale", {{"rental_id", "r1"}, {"bike_id", "bike-stale"}});
    // With parent_id empty and version 0, this row cannot be found by its parent column, only
    // through its payload, so the page lookup needs a way to reach unprojected rows.
    db().execute(
        "UPDATE next_entity_cache SET parent_id = NULL, timeline_projection_version = 0 WHERE entity_id = "
        "'item-stale'");
    insertEvent("ev-1", "business_operations", "op-1", "Pending",
                {{"kind", "partial_rental_return"},
                 {"rental_id", "r1"},
                 {"repair_id", "p1"},
                 {"occurred_at", "2025-12-01T10:00:00Z"}});

    const ProtectedEntityIds full =
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) { return loadProtectedEntityIds(tx, true); });
    // Checked on the full read first, because two reads that both miss a row would agree as well.
    EXPECT_TRUE(full.at("bikes").count("bike-9") > 0);
    EXPECT_TRUE(full.at("parts").count("part-9") > 0);
    EXPECT_TRUE(full.at("bikes").count("bike-stale") > 0);

    const std::vector<std::pair<std::string, std::string>> entities = {
        {"rentals", "r1"},
        {"rentals", "r2"},
        {"clients", "client-1"},
        {"clients", "client-opt"},
        {"clients", "client-other"},
        {"rental_items", "item-1"},
        {"rental_items", "item-2"},
        {"rental_items", "item-9"},
        {"rental_items", "item-stale"},
        {"bikes", "bike-1"},
        {"bikes", "bike-2"},
        {"bikes", "bike-9"},
        {"bikes", "bike-stale"},
        {"bikes", "bike-opt"},
        {"repair_services", "rs-1"},
        {"repair_parts", "rp-1"},
        {"repair_parts", "rp-9"},
        {"parts", "part-1"},
        {"parts", "part-9"},
        {"parts", "part-opt"},
        {"parts", "part-2"},
        {"cash_operations", "linked-1"},
        {"cash_operations", "refund-1"},
        {"cash_operations", "refund-2"},
        {"business_operations", "op-1"},
    };
    std::vector<PulledEntityChange> changes;
    for (const auto& [type, id] : entities) {
        PulledEntityChange c;
        c.entity_type = type;
        c.entity_id = id;
        changes.push_back(c);
    }
    const ProtectedEntityIds page = store->runEntityCacheTransaction(
        [&](SqliteDatabase& tx) { return loadProtectedEntityIdsForChanges(tx, true, changes); });
    const auto holds = [](const ProtectedEntityIds& ids, const std::string& type, const std::string& id) {
        // A type without protected ids may be absent from the map, so at() could throw here.
        const auto found = ids.find(type);
        return found != ids.end() && found->second.count(id) > 0;
    };
    int protectedCount = 0;
    for (const auto& [type, id] : entities) {
        EXPECT_EQ(holds(page, type, id), holds(full, type, id)) << type << " " << id;
        protectedCount += holds(full, type, id) ? 1 : 0;
    }
    // Of the 25 entities, r2, client-other, item-2, bike-2, part-2 and refund-2 are free, which
    // leaves 19. The fixed number keeps the comparison above from passing with nothing protected.
    EXPECT_EQ(protectedCount, 19);

    // The pull itself keeps every protected row and writes the others.
    Json pulled = Json::array();
    // Revision 9 is newer than the cached 5, so protection alone decides, and the six free
    // entities are written.
    for (const auto& [type, id] : entities) pulled.push_back(change(type, id, 9, {{"v", "server"}}));
    EXPECT_EQ(pull(pulled, 1).written, static_cast<int>(entities.size()) - protectedCount);
}

TEST_F(PulledChangesTest, MarkerIsClearedOnlyWhileItHoldsTheValueRead) {
    store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // Marking takes the scope before the value, clearing takes the value before the scope. The
        // second call for * replaces t1 with t2.
        markCashDrawerRefreshPending(tx, "  ", "t1|pull|1");
        markCashDrawerRefreshPending(tx, "*", "t1|pull|1");
        markCashDrawerRefreshPending(tx, "*", "t2|pull|2");
    });
    // "?" and a blank scope share this key without a scope suffix, which is why the last clear
    // below finds the value stored under blanks.
    EXPECT_EQ(cashDrawerRefreshMarkerKey(" ? "), "next_cash_drawer_refresh_pending_v1");
    // The marker has moved on to t2 since t1 was read, and clearing it now would lose the newer
    // request. A blank value clears nothing.
    EXPECT_FALSE(clearCashDrawerRefreshMarker(*store, "t1|pull|1", "*"));
    EXPECT_FALSE(clearCashDrawerRefreshMarker(*store, "   ", "*"));
    EXPECT_TRUE(clearCashDrawerRefreshMarker(*store, " t2|pull|2 ", " * "));
    EXPECT_TRUE(clearCashDrawerRefreshMarker(*store, "t1|pull|1", "?"));
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'next_cash_drawer_refresh_pending%'"), 0);
}

}  // namespace
}  // namespace nurv
