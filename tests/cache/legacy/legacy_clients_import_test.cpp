// The clients import: the table is never cleared, offline clients give way
// to the server's copy, a family member's phone does not drop a client still
// waiting to be sent, and a local referral source survives.

#include "cache/legacy/legacy_clients_cache.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

class LegacyClientsImportTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        clients.emplace(*database, api, clock);
    }

    // Seeds a client created offline, with a negative id; -3 gets the name "Offline3". The phone
    // is stored in both columns because the import compares phone_normalized. The referral source
    // is null unless given.
    void placeholder(int id, const std::string& localId, const std::string& phone, Json referral = Json()) {
        seed("clients", {{"id", id},
                         {"last_name", "Offline" + std::to_string(-id)},
                         {"phone", phone},
                         {"phone_normalized", phone},
                         {"local_client_id", localId},
                         {"local_state", "pending_create"},
                         {"referral_source", referral}});
    }

    std::optional<LegacyClientsCache> clients;
};

TEST_F(LegacyClientsImportTest, ClientsStayAndPlaceholdersResolve) {
    seed("clients", {{"id", 40}, {"last_name", "Deleted on server"}});
    seed("clients", {{"id", 41}, {"last_name", "Local edit"}, {"local_state", "pending_update"}});
    seed("clients", {{"id", 42}, {"last_name", "Deleted offline"}});
    placeholder(-1, "C-1", "+79990000001");               // the server now has C-1
    placeholder(-2, "C-2", "+79990000002", "Инстаграм");  // same phone, its upsert already sent
    placeholder(-3, "C-3", "+79990000003");               // a family member shares the phone
    placeholder(-4, "C-4", "+79990000004");               // resolved by an entry without id
    // An upsert names its client only inside the payload, while the deletion below also has a row
    // id. The import has to understand both forms.
    queue("clients", "client.upsert", Json(), Json{{"id", 41}});
    queue("clients", "table.delete", "42", Json{{"id", 42}});
    queue("clients", "client.upsert", Json(), Json{{"id", -3}, {"local_client_id", "C-3"}});
    // Clients 41 and 42 test protection by a queued change. Entry 51 has no local id and can match
    // C-2 only by phone; its blank referral source must not overwrite the local one. Entry 52
    // shares a phone with C-3, whose upsert is still queued, so that offline client has to stay.
    legacyExport.setTableItems(
        "clients",
        Json::array({
            {{"id", 41}, {"last_name", "Server copy"}},
            {{"id", 42}, {"last_name", "Still on server"}},
            {{"id", 50}, {"last_name", "Server C-1"}, {"local_client_id", "C-1"}, {"referral_source", "Сайт"}},
            {{"id", 51}, {"last_name", "Server C-2"}, {"phone_normalized", "+79990000002"}, {"referral_source", " "}},
            {{"id", 52}, {"last_name", "Mother"}, {"phone_normalized", "+79990000003"}},
            {{"last_name", "No id"}, {"local_client_id", "C-4"}},
            "junk",
        }));

    // All seven entries are counted, including the string and the client without an id, neither of
    // which is stored.
    EXPECT_EQ(runTask(clients->importLegacyClients()), 7);

    // Client 40 is missing from the answer but stays. Row -4 is gone, since an entry naming C-4
    // resolves it even without an id, and no row takes its place.
    EXPECT_EQ(sqlite3("SELECT id, last_name, COALESCE(referral_source, '-'), local_state FROM clients ORDER BY id"),
              (Lines{"-3|Offline3|-|pending_create", "40|Deleted on server|-|", "41|Local edit|-|pending_update",
                     "42|Deleted offline|-|", "50|Server C-1|Сайт|", "51|Server C-2|Инстаграм|", "52|Mother|-|"}));
    // The deletion queued offline stays queued: the row is not rewritten.
    EXPECT_EQ(sqlite3("SELECT cached_at FROM clients WHERE id = 42"), (Lines{"2025-05-01T00:00:00Z"}));
}

TEST_F(LegacyClientsImportTest, ANegativeUpsertIdProtectsNothingById) {
    // The lambda queues the operations first and then scans, so the result can be const. An upsert
    // with a negative id belongs with the placeholders, the id "x" is ignored, and the deletion
    // with an empty row id falls back to the 8 in its payload.
    const PendingLegacyClientIds none = [&] {
        queue("clients", "client.upsert", Json(), Json{{"id", -7}});
        queue("clients", "client.upsert", Json(), Json{{"id", "x"}});
        queue("clients", "table.delete", "", Json{{"id", 8}});
        return LegacyClientsCache::scanPendingLegacyClientRows(db());
    }();
    EXPECT_TRUE(none.upsertedIds.empty());
    EXPECT_EQ(none.deletedIds, (std::set<std::int64_t>{8}));
    EXPECT_EQ(none.pendingPlaceholderIds, (std::set<std::int64_t>{-7}));
}

TEST_F(LegacyClientsImportTest, AMalformedAnswerChangesNothing) {
    seed("clients", {{"id", 1}, {"last_name", "kept"}});
    legacyExport.setRawSnapshotAnswer(Json{{"tables", {{"clients", {{"items", Json::object()}}}}}});
    // Caught by hand because the exact message is checked too; ADD_FAILURE covers the case where
    // nothing is thrown. The items are an object instead of a list, and the import must stop
    // before it changes the table.
    try {
        runTask(clients->importLegacyClients());
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        EXPECT_EQ(std::string(error.what()), "API не вернул список клиентов");
    }
    EXPECT_EQ(sqlite3("SELECT id, last_name FROM clients"), (Lines{"1|kept"}));
}

}  // namespace
}  // namespace nurv::testing
