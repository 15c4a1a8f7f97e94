#pragma once
// The analytics projection's tests: source rows made from payloads, a real
// main database with the projection hook of the analytics engine on its
// entity cache store, and readers of the three projection tables.

#include "analytics/projection/incremental_projection.h"
#include "cache/records/values/analytics_source_rows.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/main_database.h"
#include "core/errors/errors_compute.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>
#include <QCoroTask>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

inline AnalyticsSourceRow sourceRow(const std::string& id, Json payload, std::string parentId = std::string()) {
    AnalyticsSourceRow row;
    row.entityId = id;
    row.payload = std::move(payload);
    row.parentId = std::move(parentId);
    return row;
}

// The facts of the contribution with the fact key; fails the test when
// there is none.
inline std::map<std::string, std::int64_t> factsOf(const std::vector<AnalyticsContribution>& contributions,
                                                   const std::string& factKey) {
    for (const AnalyticsContribution& contribution : contributions) {
        if (contribution.factKey == factKey) return contribution.facts;
    }
    ADD_FAILURE() << "no contribution " << factKey;
    return {};
}

class ProjectionDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        store = std::make_unique<EntityCacheStore>(*database, clock, analyticsProjectionHook(clock));
        store->openPrepared();
    }
    void TearDown() override {
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }

    void write(const std::string& type, const std::string& id, const Json& payload,
               const std::string& operation = "upsert") {
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            store->upsertEntityCacheRow(tx, std::nullopt, id, type, payload, std::nullopt, operation);
        });
    }
    // A current projection at the present generation, without rows: the
    // state a full rebuild over an empty cache leaves.
    void makeBaseline() {
        db().execute("DELETE FROM next_analytics_contributions");
        db().execute("DELETE FROM next_analytics_daily");
        db().execute(
            "UPDATE next_analytics_projection_state SET dirty = 0, dirty_reason = NULL, last_rebuilt_at = "
            "'2026-01-01T00:00:00.000Z', projected_generation = source_generation, projection_version = " +
            std::to_string(kAnalyticsProjectionVersion));
    }
    Json state() { return db().queryOne("SELECT * FROM next_analytics_projection_state").value_or(Json()); }
    // Every daily row as "date|point" to its non-zero facts.
    std::map<std::string, std::map<std::string, std::int64_t>> dailyRows() {
        std::map<std::string, std::map<std::string, std::int64_t>> rows;
        for (Json row : db().query("SELECT * FROM next_analytics_daily")) {
            auto& facts = rows[row["business_date"].get<std::string>() + "|" + row["point_id"].get<std::string>()];
            for (auto& [key, value] : row.items()) {
                if (key == "business_date" || key == "point_id" || key == "updated_at") continue;
                if (value.is_number_integer() && value.get<std::int64_t>() != 0) facts[key] = value.get<std::int64_t>();
            }
        }
        return rows;
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> store;
};

// A rebuild's checkpoint that cancels at its `cancelAt`-th call.
inline QCoro::Task<void> cancelAtCall(int* calls, int cancelAt) {
    if (++*calls == cancelAt) throw WorkerTaskCancelled();
    co_return;
}

}  // namespace nurv::testing
