/*
 * Drives the outbox against a database: enqueue() stores events, setColumn() and raw SQL force
 * rows into states that enqueueing alone does not give, and record(), column(), status() and
 * rowCount() read the outcome back. The first group pins how storing an event merges, supersedes,
 * stamps, hashes and numbers; the second how a numeric key leads back to a client id. Time moves
 * by clock.advance(), so timestamps can be compared as exact strings.
 */
#include "cache/store/entity_cache_store.h"
#include "core/crypto/digests.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "sync/outbox/outbox_payload_hash.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace nurv {
namespace {

using testing::OutboxDatabaseTest;

class OutboxEventStoreTest : public OutboxDatabaseTest {};

TEST_F(OutboxEventStoreTest, TwoUpsertsBeforeAnySyncMergeIntoTheFirstEvent) {
    const std::string first = enqueue("clients", "c1", "e1", {{"name", "A"}});
    clock.advance(std::chrono::seconds(3));
    // The merged row takes the newer payload, hash and revision 2, but keeps the id, sequence and
    // created_at of e1. No row e2 exists afterwards, so a caller has to go on with the returned
    // id.
    const std::string second = enqueue("clients", "c1", "e2", {{"name", "B"}}, 2);
    EXPECT_EQ(first, "e1");
    EXPECT_EQ(second, "e1");
    EXPECT_EQ(rowCount(), 1);
    const OutboxEventRecord event = record("e1");
    EXPECT_EQ(event.payload, (Json{{"name", "B"}}));
    EXPECT_EQ(event.revision, 2);
    EXPECT_EQ(event.local_sequence, 1);
    EXPECT_EQ(column("e1", "created_at"), "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(column("e1", "updated_at"), "2026-01-01T00:00:03.000Z");
    EXPECT_EQ(event.payload_hash, outboxPayloadHash(Json{{"name", "B"}}));
}

TEST_F(OutboxEventStoreTest, AnEventOnItsWayIsNeverMergedInto) {
    enqueue("clients", "c1", "e1", {{"name", "A"}});
    setColumn("e1", "status", "Sending");
    setColumn("e1", "first_sent_at", "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(enqueue("clients", "c1", "e2", {{"name", "B"}}), "e2");
    EXPECT_EQ(record("e2").local_sequence, 2);
    EXPECT_EQ(status("e1"), "Sending");
    EXPECT_EQ(status("e2"), "Pending");
}

TEST_F(OutboxEventStoreTest, RejectedEventsAreSupersededOnlyWhenCoalescing) {
    struct Case {
        bool coalesce;
        std::string rejectedAfter;
    };
    for (const Case& c : {Case{true, "Superseded"}, Case{false, "Rejected"}}) {
        SCOPED_TRACE(c.coalesce);
        // Both passes use the ids r1 and n1 for the same bike, so rows left by the first would
        // take part in the second.
        db().execute("DELETE FROM next_outbox_events");
        enqueue("bikes", "b1", "r1", {{"v", 1}});
        setColumn("r1", "status", "Rejected");
        setColumn("r1", "first_sent_at", "2026-01-01T00:00:00.000Z");
        enqueue("bikes", "b1", "n1", {{"v", 2}}, 1, OutboxEnqueueOptions{c.coalesce, "upsert"});
        EXPECT_EQ(status("r1"), c.rejectedAfter);
        EXPECT_EQ(status("n1"), "Pending");
    }
}

TEST_F(OutboxEventStoreTest, WithoutCoalescingEveryCallInsertsARow) {
    // Same entity, same payload and nothing sent yet: with coalescing on, the second call would
    // merge into e1.
    enqueue("business_operations", "op1", "e1", {{"kind", "x"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op1", "e2", {{"kind", "x"}}, 1, {false, "upsert"});
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(record("e2").local_sequence, 2);
}

TEST_F(OutboxEventStoreTest, TheSignedInUserIsStampedOnPayloadsThatNameNoActor) {
    struct Case {
        std::optional<std::string> signedIn;
        Json payload;
        Json storedActor;  // null: no stamp
    };
    // Ids are trimmed and a blank one counts as missing, on both sides: " u7 " signed in over a
    // payload actor of two spaces stores "u7". An actor the payload already names wins over the
    // signed-in user.
    const std::vector<Case> cases = {
        {"u7", {{"a", 1}}, "u7"},
        {" u7 ", {{"a", 1}, {"_offline_actor_user_id", "  "}}, "u7"},
        {"u7", {{"a", 1}, {"_offline_actor_user_id", "u1"}}, "u1"},
        {std::nullopt, {{"a", 1}}, nullptr},
        {"   ", {{"a", 1}}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        actor = c.signedIn;
        const std::string id = "e" + std::to_string(n);
        // A client of its own for each case, c0 to c4, keeps a case from merging into the one
        // before. The counter rises only here, after the trace and the event id have used it.
        enqueue("clients", "c" + std::to_string(n++), id, c.payload);
        const OutboxEventRecord event = record(id);
        const Json* stored = findMember(event.payload, "_offline_actor_user_id");
        if (c.storedActor.is_null()) {
            EXPECT_EQ(event.payload, c.payload);
        } else {
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(*stored, c.storedActor);
        }
        // The hash covers the stamped payload.
        EXPECT_EQ(event.payload_hash, outboxPayloadHash(event.payload));
    }
}

TEST_F(OutboxEventStoreTest, PayloadHashIgnoresKeyOrderButNotListOrder) {
    // b reorders the keys of a at both depths, including the object inside the list; c also swaps
    // the two list elements, which changes the meaning and so the hash.
    const Json a = Json::parse(R"({"b":{"y":1,"x":[1,{"q":2,"p":3}]},"a":"т"})");
    const Json b = Json::parse(R"({"a":"т","b":{"x":[1,{"p":3,"q":2}],"y":1}})");
    const Json c = Json::parse(R"({"a":"т","b":{"x":[{"p":3,"q":2},1],"y":1}})");
    EXPECT_EQ(outboxPayloadHash(a), outboxPayloadHash(b));
    EXPECT_NE(outboxPayloadHash(a), outboxPayloadHash(c));
    EXPECT_EQ(outboxPayloadHash(a), sha256HexOfText(R"({"a":"т","b":{"x":[1,{"p":3,"q":2}],"y":1}})"));
    EXPECT_EQ(outboxPayloadHash(a).size(), 64u);
}

TEST_F(OutboxEventStoreTest, ADuplicateEventIdRollsBackTheCallersTransaction) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    EXPECT_ANY_THROW(db().transaction([&] {
        db().execute("INSERT INTO app_meta (key, value) VALUES ('marker', '1')");
        // Here the entity id comes before the entity type, the reverse of the fixture's enqueue().
        // c2 has no event to merge into, so the insert itself collides on e1, and the exception
        // must also undo the marker row written before it.
        outbox->enqueueOutboxEvent(db(), "c2", "clients", "e1", {{"a", 2}}, 1);
    }));
    EXPECT_TRUE(db().queryValue("SELECT value FROM app_meta WHERE key = 'marker'").is_null());
    EXPECT_EQ(rowCount(), 1);
    // The number of the failed store was given back.
    EXPECT_EQ(enqueue("clients", "c3", "e3", {{"a", 3}}), "e3");
    EXPECT_EQ(record("e3").local_sequence, 2);
}

TEST_F(OutboxEventStoreTest, ANonObjectPayloadIsRefused) {
    EXPECT_THROW(enqueue("clients", "c1", "e1", Json::array()), ArgumentError);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OutboxEventStoreTest, EventsWithoutASequenceAreNumberedAfterTheHighestInUse) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    clock.advance(std::chrono::seconds(1));
    enqueue("clients", "c2", "e2", {{"a", 1}});
    enqueue("clients", "c3", "e3", {{"a", 1}});
    // An older file: two events without numbers, a counter that lags.
    setColumn("e2", "local_sequence", 0);
    // Zero and negative numbers both count as missing.
    setColumn("e3", "local_sequence", -1);
    // With the counter at 0 while e1 holds 1, counting on from it alone would hand out 1 again.
    // The next enqueue first numbers e2 and e3 from the highest value in use, giving 2 and 3, and
    // only then gives e4 its 4.
    db().execute("UPDATE next_outbox_sequence SET last_value = 0");
    enqueue("clients", "c4", "e4", {{"a", 1}});
    EXPECT_EQ(record("e1").local_sequence, 1);
    // Both have the same created_at: event id decides.
    EXPECT_EQ(record("e2").local_sequence, 2);
    EXPECT_EQ(record("e3").local_sequence, 3);
    EXPECT_EQ(record("e4").local_sequence, 4);
}

TEST_F(OutboxEventStoreTest, EventsOfAFileBeforeTransportsAreNeverMergedInto) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    // Without this marker the next enqueue takes the stored rows for older ones: e1 gets the
    // legacy transport and its created_at as first_sent_at. It then counts as already sent, which
    // is why e2 becomes a row of its own.
    db().execute("DELETE FROM next_outbox_schema_meta WHERE key = 'submit_transport_v1_initialized'");
    EXPECT_EQ(enqueue("clients", "c1", "e2", {{"a", 2}}), "e2");
    EXPECT_EQ(column("e1", "submit_transport"), "legacy_sync");
    EXPECT_EQ(column("e1", "first_sent_at"), column("e1", "created_at"));
}

TEST_F(OutboxEventStoreTest, CountsPendingEventsAndPhotos) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    enqueue("clients", "c2", "e2", {{"a", 1}});
    enqueue("clients", "c3", "e3", {{"a", 1}});
    // An event whose receipt was verified absent still counts as pending, a dead letter does not:
    // two of the three remain.
    setColumn("e2", "status", "ReceiptVerifiedAbsent");
    setColumn("e3", "status", "DeadLetter");
    EXPECT_EQ(outbox->countPendingOutboxEvents(), 2);
    db().execute(
        "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
        "updated_at) VALUES ('p1', 1, 'a.jpg', 'image/jpeg', 'data:', 'Pending', 'x', 'x'), "
        "('p2', 1, 'b.jpg', 'image/jpeg', 'data:', 'Uploaded', 'x', 'x')");
    EXPECT_EQ(outbox->countPendingClientPhotos(), 1);
}

// Supplies the two sources a key is looked up in: cacheClient() writes a cached client,
// appliedResolve() leaves a finished operation that asked for a client id.
class ResolveClientIdTest : public OutboxDatabaseTest {
protected:
    // Two ids whose 31-bit keys are equal.
    static constexpr const char* kTwinA = "client-42702";
    static constexpr const char* kTwinB = "client-77027";
    static constexpr std::int64_t kTwinKey = 971708897;

    void cacheClient(const std::string& id) {
        EntityCacheStore cache(*database, clock);
        cache.runEntityCacheTransaction([&](SqliteDatabase& tx) {
            cache.upsertEntityCacheRow(tx, std::nullopt, id, "clients", {{"id", id}, {"name", "N"}}, 1);
        });
    }
    void appliedResolve(const std::string& eventId, const Json& requested) {
        // The padded kind checks that the lookup trims before comparing. Coalescing is off and the
        // event id doubles as the entity id, so each call leaves its own row.
        enqueue("business_operations", eventId, eventId,
                {{"kind", " client_resolve_or_create "}, {"requested_client_id", requested}}, 1, {false, "upsert"});
        setColumn(eventId, "status", "Applied");
    }
};

TEST_F(ResolveClientIdTest, ACachedClientIsFoundByItsKey) {
    cacheClient("c-1");
    cacheClient("c-2");
    EXPECT_EQ(outbox->resolveClientIdByNumericKey(stablePositiveHash31("c-2")), "c-2");
    EXPECT_EQ(outbox->resolveClientIdByNumericKey(5), std::nullopt);
}

TEST_F(ResolveClientIdTest, TwoCachedClientsWithTheSameKeyGiveNothing) {
    // An unknown key also gives nothing, so without these two checks a changed hash would let the
    // test pass for the wrong reason.
    ASSERT_EQ(stablePositiveHash31(kTwinA), kTwinKey);
    ASSERT_EQ(stablePositiveHash31(kTwinB), kTwinKey);
    cacheClient(kTwinA);
    cacheClient(kTwinB);
    // The operation names just one of the twins, yet must not break the tie: an ambiguous cache
    // ends the lookup without trying the fallback.
    appliedResolve("op1", kTwinA);
    EXPECT_EQ(outbox->resolveClientIdByNumericKey(kTwinKey), std::nullopt);
}

TEST_F(ResolveClientIdTest, RequestedIdsOfAppliedOperationsAreTheFallback) {
    // Trimmed, both requests name c-9. Repeats of one id are no conflict, unlike two different ids
    // with the same key.
    appliedResolve("op1", " c-9 ");
    appliedResolve("op2", "c-9");
    enqueue("business_operations", "bad", "bad", {{"kind", "other"}, {"requested_client_id", "c-9"}}, 1,
            {false, "upsert"});
    EXPECT_EQ(outbox->resolveClientIdByNumericKey(stablePositiveHash31("c-9")), "c-9");
}

TEST_F(ResolveClientIdTest, TwoDifferentRequestedIdsWithTheSameKeyGiveNothing) {
    // Nothing is cached here, so the clash arises among the requested ids themselves.
    appliedResolve("op1", kTwinA);
    appliedResolve("op2", kTwinB);
    EXPECT_EQ(outbox->resolveClientIdByNumericKey(kTwinKey), std::nullopt);
}

}  // namespace
}  // namespace nurv
