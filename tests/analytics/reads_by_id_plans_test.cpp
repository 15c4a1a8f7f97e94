// The plans of the entity cache's reads of a few rows by id (the cache's
// lists, the rental operations' store, the pulled pages and the analytics
// sources; this executable links all of them). Each read is run on a seeded
// file while the connection's trace records its statements; every statement
// that asks for ids must reach its rows through the ids (the primary key),
// not walk the rows of the type on an index of the type alone.

#include "analytics/projection/analytics_source_reads.h"
#include "cache/lists/cached_cash_reads.h"
#include "cache/store/pulled_changes.h"
#include "projection/projection_fixture.h"
#include "rentals/operations/store/load_entity_payloads.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>

namespace nurv::testing {
namespace {

// SQLite walks a type on its changed_at index from five ids upwards; the
// reads ask for some tens.
constexpr int kClients = 300;
constexpr int kUsers = 40;
constexpr int kAsked = 40;

class ReadsByIdPlansTest : public ProjectionDatabaseTest {
protected:
    void SetUp() override {
        ProjectionDatabaseTest::SetUp();
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            for (int i = 0; i < kClients; ++i) {
                const std::string id = "cl-" + std::to_string(i);
                store->upsertEntityCacheRow(tx, "2026-05-01T10:00:00Z", id, "clients",
                                            {{"first_name", "Имя " + id}, {"phone", "+7900" + std::to_string(i)}}, 1);
                store->upsertEntityCacheRow(
                    tx, "2026-05-02T10:00:00Z", "op-" + std::to_string(i), "cash_operations",
                    {{"type", "income"}, {"amount", 100}, {"entity_type", "rentals"}, {"entity_id", "rent-1"}}, 1);
            }
            for (int i = 0; i < kUsers; ++i) {
                store->upsertEntityCacheRow(tx, "2026-05-01T10:00:00Z", "u-" + std::to_string(i), "users",
                                            {{"full_name", "Кассир " + std::to_string(i)}}, 1);
            }
            store->upsertEntityCacheRow(tx, "2026-05-01T10:00:00Z", "rent-1", "rentals",
                                        {{"client_id", "cl-1"}, {"status", "active"}}, 1);
        });
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at) VALUES ('ev-1', 'business_operations', 'bo-1', '{\"rental_id\": \"rent-1\"}', "
            "'h', 'Pending', '2026-05-01T10:00:00Z', '2026-05-01T10:00:00Z')");
    }

    // The statements `read` ran that name ids in a list.
    std::set<std::string> statementsOf(const std::function<void()>& read) {
        std::set<std::string> statements;
        sqlite3_trace_v2(
            db().handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* seen, void* statement, void*) {
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (sql != nullptr && std::string(sql).find("entity_id IN (") != std::string::npos)
                    static_cast<std::set<std::string>*>(seen)->insert(sql);
                return 0;
            },
            &statements);
        read();
        sqlite3_trace_v2(db().handle(), 0, nullptr, nullptr);
        return statements;
    }

    // The plan's steps on the entity cache, joined.
    std::string cacheSteps(const std::string& sql) {
        const SqlParams unbound(
            std::vector<Json>(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')), Json()));
        std::string steps;
        for (const Json& step : db().query("EXPLAIN QUERY PLAN " + sql, unbound)) {
            const std::string detail = step.value("detail", std::string());
            if (detail.find("next_entity_cache") != std::string::npos) steps += detail + "; ";
        }
        return steps;
    }
};

TEST_F(ReadsByIdPlansTest, EveryReadOfAFewIdsReachesThemThroughTheIds) {
    std::vector<std::string> clientIds;
    std::vector<std::string> userIds;
    std::vector<std::string> operationIds;
    std::vector<PulledEntityChange> page = {{"rentals", "rent-1"}};
    for (int i = 0; i < kAsked; ++i) {
        clientIds.push_back("cl-" + std::to_string(i * 7));
        userIds.push_back("u-" + std::to_string(i));
        operationIds.push_back("op-" + std::to_string(i * 7));
        page.push_back({"clients", clientIds.back()});
    }
    const std::size_t asked = kAsked;
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"clients by ids", [&] { EXPECT_EQ(loadCachedEntitiesByIds(*store, "clients", clientIds).size(), asked); }},
        {"users by ids", [&] { EXPECT_EQ(loadCachedEntitiesByIds(*store, "users", userIds).size(), asked); }},
        {"cash operations by ids",
         [&] { EXPECT_EQ(loadCachedEntitiesByIds(*store, "cash_operations", operationIds).size(), asked); }},
        {"payloads by ids", [&] { EXPECT_EQ(loadEntityPayloadsByIds(db(), "clients", clientIds).size(), asked); }},
        {"revisions of a page", [&] { EXPECT_EQ(loadCachedRevisions(db(), page).size(), asked + 1); }},
        {"rows protecting a page", [&] { loadProtectedEntityIdsForChanges(db(), true, page); }},
        {"a rental's cash", [&] { EXPECT_FALSE(loadRentalCashOperations(db(), "rent-1").empty()); }},
    };
    for (const auto& [name, read] : reads) {
        const std::set<std::string> statements = statementsOf(read);
        EXPECT_FALSE(statements.empty()) << name << ": no read by ids was seen";
        for (const std::string& sql : statements) {
            const std::string steps = cacheSteps(sql);
            // The type's rows walked: a whole scan, or a search on the type
            // alone.
            const bool walksTheType = steps.find("SCAN next_entity_cache") != std::string::npos ||
                                      steps.find("entity_id=?") == std::string::npos;
            EXPECT_FALSE(walksTheType) << name << "\n  " << sql << "\n  " << steps;
        }
    }
}

}  // namespace
}  // namespace nurv::testing
