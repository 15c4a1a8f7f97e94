/*
 * Fills the cache tables of an in-memory database by hand and checks the maps from id to display
 * name that are read from them for users, employees and points. Where an older table and the
 * entity cache both name the same id, the entity cache wins. Blank names, deleted rows and
 * unreadable payloads must leave no entry. The last test covers payload decoding and the counter
 * that moves with writes to the entity cache.
 */
#include "analytics/workbook/analytics_name_directories.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_database_open.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

#include <memory>
#include <string>

namespace nurv {
namespace {

class AnalyticsNameDirectoriesTest : public ::testing::Test {
protected:
    // Runs on the empty database before each test, since the inserts below need the tables it sets
    // up.
    void SetUp() override { runMainDatabaseOpenSequence(*db, clock); }

    // The payload is stored as raw text, so a test can also put in something that isn't JSON.
    void cacheRow(const std::string& type, const std::string& id, const std::string& payload,
                  const std::string& operation = "upsert") {
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, cached_at) "
            "VALUES (?, ?, ?, ?, '2026-01-01T00:00:00Z')",
            {type, id, payload, operation});
    }

    nurv::testing::FakeClock clock;
    std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(":memory:");
};

TEST_F(AnalyticsNameDirectoriesTest, UsersAreNamedByFullNameElseUserName) {
    // The blank full name gives way to the user name. The local reference becomes a second key for
    // the same name, so the user can be found by either.
    db->execute(
        "INSERT INTO users_cache (id, username, fullname, local_ref, cached_at) VALUES (1, 'ivanov', '  ', "
        "'u-local-1', 'x')");
    db->execute(
        "INSERT INTO users_cache (id, username, fullname, cached_at) VALUES (2, 'petrov', ' Пётр Петров ', 'x')");
    // With both names blank the user gets no entry instead of an empty name.
    db->execute("INSERT INTO users_cache (id, username, fullname, cached_at) VALUES (3, ' ', '', 'x')");
    EXPECT_EQ(loadUserDisplayNames(*db),
              (NameDirectory{{"1", "ivanov"}, {"2", "Пётр Петров"}, {"u-local-1", "ivanov"}}));
}

TEST_F(AnalyticsNameDirectoriesTest, TheEntityCacheNamesEmployeesOverTheOlderCache) {
    // The entity cache replaces the name under id 5 only. The local reference still leads to the
    // older name, so the two keys of one employee can differ.
    db->execute("INSERT INTO employees_cache (id, name, local_ref, cached_at) VALUES (5, 'Иванов', 'emp-loc-5', 'x')");
    db->execute("INSERT INTO employees_cache (id, name, cached_at) VALUES (6, '  ', 'x')");
    cacheRow("employees", "5", R"({"full_name": "Иванов Иван"})");
    // The name is joined as last, first, middle, and a blank part leaves no extra space behind.
    cacheRow("employees", "e-7", R"({"last_name": "Сидоров", "first_name": "Олег", "middle_name": " "})");
    cacheRow("employees", "e-8", R"({"full_name": "Удалённый"})", "Удалено");
    // Valid JSON that isn't an object, and text that isn't JSON at all, are passed over without
    // failing the whole load.
    cacheRow("employees", "e-9", R"(["a", "b"])");
    cacheRow("employees", "e-10", "не JSON");
    EXPECT_EQ(loadEmployeeNames(*db),
              (NameDirectory{{"5", "Иванов Иван"}, {"e-7", "Сидоров Олег"}, {"emp-loc-5", "Иванов"}}));
}

TEST_F(AnalyticsNameDirectoriesTest, PointsKeepTheEntityCacheNameBeforeTheLegacyTable) {
    cacheRow("rental_points", "p1", R"({"name": " Центр "})");
    // point_name is used here because name is missing. For p3 below, name is present but blank,
    // and point_name does not step in.
    cacheRow("rental_points", "p2", R"({"point_name": "Парк"})");
    cacheRow("rental_points", "p3", R"({"name": "  ", "point_name": "Набережная"})");  // a blank name is skipped
    // The deletion mark is recognised despite the capitals and the spaces around it.
    cacheRow("rental_points", "p4", R"({"name": "Старая"})", " DELETED ");
    db->execute("INSERT INTO points (id, name, cached_at) VALUES (7, 'Вокзал', 'x')");
    db->execute("INSERT INTO points (id, name, cached_at) VALUES (8, ' ', 'x')");
    cacheRow("rental_points", "7", R"({"name": "Вокзальная"})");
    EXPECT_EQ(loadPointNames(*db), (NameDirectory{{"7", "Вокзальная"}, {"p1", "Центр"}, {"p2", "Парк"}}));
}

TEST_F(AnalyticsNameDirectoriesTest, PayloadsAndTheReportSourceGeneration) {
    // Absent, non-object and broken payloads all become an empty object, so a caller can look up
    // keys without checking first.
    EXPECT_EQ(decodePayloadMap(std::nullopt), Json::object());
    EXPECT_EQ(decodePayloadMap("[1, 2]"), Json::object());
    EXPECT_EQ(decodePayloadMap("{broken"), Json::object());
    EXPECT_EQ(decodePayloadMap(R"({"a": 1})"), (Json{{"a", 1}}));

    // One insert into the entity cache raises the number by exactly one, and a missing row reads
    // as 0 instead of failing.
    const std::int64_t before = readReportSourceGeneration(*db);
    cacheRow("settings", "s1", "{}");
    EXPECT_EQ(readReportSourceGeneration(*db), before + 1);
    db->execute("DELETE FROM app_meta WHERE key = 'next_report_source_generation'");
    EXPECT_EQ(readReportSourceGeneration(*db), 0);
}

}  // namespace
}  // namespace nurv
