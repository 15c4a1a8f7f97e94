#pragma once
// A real main database (full schema) in a temporary folder, a fake clock and
// an entity cache store over them.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

class CacheDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(location());
        store = std::make_unique<EntityCacheStore>(*database, clock);
    }
    void TearDown() override {
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    AppDataLocation location() const { return testing::dataLocationIn(tempDir()); }
    SqliteDatabase& db() { return *database->open(); }

    // One column of one cache row.
    Json cacheColumn(const std::string& type, const std::string& id, const std::string& column) {
        return db().queryValue("SELECT " + column + " FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?",
                               {type, id});
    }
    std::int64_t cacheRowCount() {
        return db().queryValue("SELECT COUNT(*) FROM next_entity_cache").get<std::int64_t>();
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> store;
};

}  // namespace nurv::testing
