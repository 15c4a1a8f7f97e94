#pragma once
// A real main database in a temporary folder, a fake clock and a business
// operation store over them; plus reading the file with the sqlite3 tool.

#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/json/canonical_json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

// The output of the sqlite3 tool for one query over a database file.
inline std::string sqlite3Output(const std::filesystem::path& file, const std::string& sql) {
    const std::string command = "sqlite3 '" + file.string() + "' \"" + sql + "\"";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "<sqlite3 failed>";
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class OperationsDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(location());
        store = std::make_unique<BusinessOperationStore>(
            *database, [this] { return actorId; }, BusinessOperationStore::PreOperationRefresh{}, clock);
        store->openPreparedDatabase();
    }
    void TearDown() override {
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    AppDataLocation location() const { return testing::dataLocationIn(tempDir()); }
    SqliteDatabase& db() { return *database->open(); }
    std::filesystem::path file() { return db().path(); }

    // Writes one cache row directly, as the change feed would have.
    void seedRow(const std::string& type, const std::string& id, const Json& payload, std::int64_t revision = 1,
                 const std::string& operation = "upsert") {
        EntityCacheWriteOptions options;
        options.revision = revision;
        store->entityCache().writeEntityCacheRecord(db(), "2026-01-01T00:00:00.000Z", id, type, operation, payload,
                                                    options);
    }
    // The rows of the types as a file of an older version holds them: their
    // derived timeline columns (parent, status, lifecycle) never filled.
    void forgetDerivedColumns(std::initializer_list<const char*> types) {
        for (const char* type : types) {
            db().execute(
                "UPDATE next_entity_cache SET timeline_at = '', status_key = '', lifecycle_key = '', parent_id = "
                "NULL, timeline_projection_version = 0, lifecycle_projection_version = 0 WHERE entity_type = ?",
                {std::string(type)});
        }
    }
    Json payloadOf(const std::string& type, const std::string& id) {
        return Json::parse(
            db().queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?",
                            {type, id})
                .get<std::string>());
    }

    FakeClock clock;
    std::optional<std::string> actorId = std::string("actor-1");
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<BusinessOperationStore> store;
};

}  // namespace nurv::testing
