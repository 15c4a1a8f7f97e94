/*
 * Tests blacklisting a client, deleting one and judging whether a client card is empty, against
 * the fixture's database. The staging tests start from a record that seeded() stores in the entity
 * cache and reads back; the staging call then changes the cached row and queues an outbox event,
 * and SQL reads show both sides. Refused calls are checked by comparing row counts before and
 * after. The last test works on the legacy tables, clients and outbox_operations, where deletion
 * removes the row instead of marking it.
 */
#include "clients/blacklist/client_blacklist_change.h"
#include "clients/blacklist/client_deletion.h"

#include "cache/legacy/legacy_queue_readers.h"
#include "cache/records/projections/client_projection.h"
#include "clients/legacy/legacy_client_writer.h"
#include "clients/photos/client_photo_queue_reads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "clients_fixture.h"
#include "support/failure_text.h"

namespace nurv::testing {
namespace {

class ClientBlacklistTest : public ClientsDatabaseTest {
protected:
    // The record is projected from the stored row, so it matches what the staging functions will
    // find under its id. It is a snapshot: later changes to the row do not reach it, which the
    // tests use by passing the same record twice.
    ClientRecord seeded(const std::string& id, std::int64_t revision = 1) {
        seedRow("clients", id, {{"id", id}, {"full_name", "Петров Пётр"}, {"phone", "+79161234567"}}, revision);
        return projectClientRecord(*store->entityCache().findCachedEntityById("clients", id));
    }
};

TEST_F(ClientBlacklistTest, ChangeIsTheRowAndOneCommandWithTheExpectedRevision) {
    const ClientRecord client = seeded("c-1");
    const ClientBlacklistChangeResult first =
        stageClientBlacklistChange(*store, true, client, " point-1 ", "  долг за прокат  ");
    EXPECT_EQ(first.revision, 2);
    // json_type gives the text 'null' for a key present with a JSON null, but SQL NULL for a
    // missing key, which would turn the whole concatenation into NULL. So the author's key must be
    // written even when there is no user. The reason comes back trimmed.
    EXPECT_EQ(sql("SELECT revision || '|' || json_extract(payload_json, '$.is_blacklisted') || '|' || "
                  "json_extract(payload_json, '$.blacklist_reason') || '|' || json_extract(payload_json, "
                  "'$.local_state') || '|' || json_type(payload_json, '$.blacklist_updated_by_user_id') FROM "
                  "next_entity_cache WHERE entity_type = 'clients'"),
              "2|1|долг за прокат|pending_blacklist_change|null");
    // The snapshot still says revision 1, yet the second event must expect 2: the expected
    // revision is taken from the cached row, not from the record passed in. The reason is exactly
    // at the 500 character limit.
    stageClientBlacklistChange(*store, false, client, "point-1", std::string(500, 'x'));
    // Two events may share a created_at, so rowid breaks the tie and keeps the order of staging.
    EXPECT_EQ(sql("SELECT group_concat(json_extract(payload_json, '$.kind') || ':' || json_extract(payload_json, "
                  "'$.contract_version') || ':' || json_extract(payload_json, '$.expected_revision') || ':' || "
                  "json_extract(payload_json, '$.blacklisted') || ':' || json_extract(payload_json, '$.point_id'), "
                  "' ') FROM (SELECT payload_json FROM next_outbox_events ORDER BY created_at, rowid)"),
              "client_blacklist_change:client_blacklist_change.v1:1:1:point-1 "
              "client_blacklist_change:client_blacklist_change.v1:2:0:point-1");
    // Each of the two changes also leaves its own business_operations entity in the cache.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'business_operations'"), "2");
}

TEST_F(ClientBlacklistTest, RefusalsWriteNothing) {
    const ClientRecord client = seeded("c-1");
    // Three ways a record can fail to lead to a usable row: no local id, an id with no cached row,
    // and a cached row still at revision 0.
    ClientRecord withoutId = client;
    withoutId.local_client_id.reset();
    ClientRecord unknown = client;
    unknown.local_client_id = "nobody";
    seedRow("clients", "c-0", {{"id", "c-0"}, {"full_name", "Ноль"}}, 0);
    ClientRecord revisionZero = client;
    revisionZero.local_client_id = "c-0";
    const struct {
        const ClientRecord* client;
        const char* point;
        std::string reason;
        const char* error;
    } cases[] = {
        {&withoutId, "p", "причина", "Client does not have a new API entity id"},
        {&client, " ", "причина", "Выберите точку для изменения чёрного списка."},
        {&client, "p", "  аб  ", "Причина для чёрного списка должна быть не короче 3 символов."},
        {&client, "p", std::string(501, 'x'), "Причина для чёрного списка должна быть не длиннее 500 символов."},
        {&unknown, "p", "причина", "Client is not available for blacklist change"},
        {&revisionZero, "p", "причина", "Client revision is not available for blacklist change"},
    };
    // Counted after the seeding above, so any difference later comes from the refused calls.
    const std::string before = rowCounts();
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { stageClientBlacklistChange(*store, true, *c.client, c.point, c.reason); }),
                  c.error);
    }
    EXPECT_EQ(rowCounts(), before);
    // The length is measured after trimming and in characters: "аб" takes 4 bytes in UTF-8 but is
    // still shorter than 3. Both ends of the range, 3 and 500, are accepted.
    EXPECT_FALSE(isAcceptableBlacklistReason("  аб "));
    EXPECT_TRUE(isAcceptableBlacklistReason(" абв "));
    EXPECT_TRUE(isAcceptableBlacklistReason(std::string(500, 'x')));
}

TEST_F(ClientBlacklistTest, DeletionIsASoftDeleteWithItsOwnEvent) {
    const ClientRecord client = seeded("c-1", 3);
    const std::string eventId = stageClientDeletion(*store, client);
    // The row stays in the cache as a tombstone: revision 3 becomes 4, the operation is delete and
    // deleted_at is filled.
    EXPECT_EQ(sql("SELECT operation || '|' || revision || '|' || (json_extract(payload_json, '$.deleted_at') IS NOT "
                  "NULL) FROM next_entity_cache WHERE entity_type = 'clients'"),
              "delete|4|1");
    // The event carries the same new revision as the row. Keys starting with an underscore are
    // left out of the count, so the payload proper has three fields, id among them.
    EXPECT_EQ(sql("SELECT event_id || '|' || operation || '|' || revision || '|' || json_extract(payload_json, "
                  "'$.id') || '|' || (SELECT COUNT(*) FROM json_each(payload_json) WHERE substr(key, 1, 1) <> '_')"
                  " FROM next_outbox_events"),
              eventId + "|delete|4|c-1|3");
    const std::string before = rowCounts();
    // The old snapshot still looks alive, so this refusal has to come from the state of the cached
    // row.
    EXPECT_EQ(failureText([&] { stageClientDeletion(*store, client); }), "Client is not available for deletion");
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(ClientBlacklistTest, EmptinessReadsThePhotoTableAndTheBalances) {
    ClientRecord client = seeded("c-1");
    // Queued photos are tied to the client by this numeric id, not by the local id "c-1".
    client.id = 7;
    // 100 newer photos of other clients push this client's only photo out of
    // the capped listing; the check still sees it.
    db().execute(
        "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
        "updated_at) VALUES ('old', 7, 'a.jpg', 'image/jpeg', 'data:', 'Pending', '2025-01-01T00:00:00.000Z', "
        "'2025-01-01T00:00:00.000Z')");
    for (int i = 0; i < 100; ++i) {
        char created[32];
        // One photo per second, from 00:00:00 to 00:01:39 for i = 99, all later than the 2025
        // photo of client 7.
        std::snprintf(created, sizeof created, "2026-01-01T00:%02d:%02d.000Z", i / 60, i % 60);
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at) VALUES (?, 8, 'b.jpg', 'image/jpeg', 'data:', 'Pending', ?, ?)",
            {"p" + std::to_string(i), std::string(created), std::string(created)});
    }
    bool listed = false;
    for (const ClientPhotoOutboxRow& row : listLegacyClientPhotoOutbox(*database)) listed |= row.client_id == 7;
    EXPECT_FALSE(listed);
    EXPECT_TRUE(clientHasQueuedPhotos(db(), 7));
    // No traces are passed, so the queued photo alone is enough to make the card not empty.
    EXPECT_FALSE(isClientCardEmpty(client, {}, clientHasQueuedPhotos(db(), 7)));
    EXPECT_FALSE(clientHasQueuedPhotos(db(), 9));
    // The card lists its client's rows uncapped.
    ClientPhotoOutboxReads reads;
    const std::vector<ClientPhotoOutboxRow> own = reads.of(database->open(), 7);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.front().local_id, "old");
    EXPECT_EQ(reads.of(database->open(), 8).size(), 100u);

    // Amounts far below a kopeck, such as 0.0000005, count as zero, while one kopeck of either
    // sign keeps the card from being empty. Each trace flag is tried alone, so none can hide
    // behind another.
    const struct {
        double balance;
        double bonus;
        ClientCardTraces traces;
        bool empty;
    } cases[] = {
        {0, 0.0000005, {}, true},
        {0.01, 0, {}, false},
        {0, -0.01, {}, false},
        {0, 0, {true, false, false}, false},
        {0, 0, {false, true, false}, false},
        {0, 0, {false, false, true}, false},
        {-0.0000009, 0, {}, true},
    };
    for (const auto& c : cases) {
        client.balance = Money::fromRoubles(c.balance);
        client.bonus_balance = Money::fromRoubles(c.bonus);
        EXPECT_EQ(isClientCardEmpty(client, c.traces, false), c.empty) << c.balance << " " << c.bonus;
    }
}

TEST_F(ClientBlacklistTest, LegacyDeletionOfAnOfflineClientLeavesNoOperation) {
    LegacyClientWriter writer(*database, clock);
    const std::int64_t offline = writer.saveLegacyClient(
        "device-1", {{"last_name", "Новый"}, {"phone", "89161234567"}, {"local_client_id", "vantle_client_1"}});
    // Inserted directly, so client 42 is present under a known id without an operation queued by
    // the insert itself.
    db().execute(
        "INSERT INTO clients (id, last_name, phone, phone_normalized, cached_at) VALUES (42, 'Старый', "
        "'+79990001122', '+79990001122', 'x')");
    writer.queueLegacyClientUpdate(42, "device-1", {{"last_name", "Старый"}, {"phone", "+79990001122"}});
    db().execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
        "created_at, updated_at) VALUES ('patch', 'd', 'table.patch', 'clients', '42', '{}', 'Pending', 'a', 'a')");

    // Built by hand with the id returned by the save, the local id and the phone in its normalized
    // form: the saved 89161234567 corresponds to +79161234567.
    ClientRecord offlineClient;
    offlineClient.id = offline;
    offlineClient.local_client_id = "vantle_client_1";
    offlineClient.phone_normalized = "+79161234567";
    deleteLegacyClient(*database, clock, offlineClient, "device-1");
    ClientRecord known;
    known.id = 42;
    deleteLegacyClient(*database, clock, known, "device-1");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM clients"), "0");
    // For client 42 the earlier upsert stays queued and the deletion is added beside it. Sorting
    // by operation_type fixes the order of the text.
    EXPECT_EQ(sql("SELECT group_concat(operation_type || ':' || json_extract(payload_json, '$.id'), ' ') FROM "
                  "(SELECT * FROM outbox_operations ORDER BY operation_type)"),
              "client.upsert:42 table.delete:42");
}

}  // namespace
}  // namespace nurv::testing
