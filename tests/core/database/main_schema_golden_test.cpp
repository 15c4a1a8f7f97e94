// A fresh main database holds exactly the schema written out by hand: every
// table with its columns in order, every index with its columns and
// condition, every trigger with its body.

#include "core/database/main_database_open.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "main_schema_golden.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <map>
#include <regex>

namespace nurv {
namespace {

// The SQL of an object with its layout taken out: white space runs become
// one blank, no blank stays next to a parenthesis or before a comma, and the
// IF NOT EXISTS clause is dropped.
std::string normalisedSql(const Json& sql) {
    if (!sql.is_string()) return "(made by SQLite)";
    std::string text = std::regex_replace(sql.get<std::string>(), std::regex(R"(\s+)"), " ");
    text = std::regex_replace(text, std::regex(R"(\s*\(\s*)"), "(");
    text = std::regex_replace(text, std::regex(R"(\s*\)\s*)"), ")");
    text = std::regex_replace(text, std::regex(R"(\s*,\s*)"), ", ");
    text = std::regex_replace(text, std::regex(R"( IF NOT EXISTS )", std::regex::icase), " ");
    return text;
}

// Every schema object by type and name, with its table and SQL.
std::map<std::string, std::string> schemaObjects(SqliteDatabase& db) {
    std::map<std::string, std::string> objects;
    for (const Json& row : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master")) {
        objects[row["type"].get<std::string>() + " " + row["name"].get<std::string>()] =
            "on " + row["tbl_name"].get<std::string>() + ": " + normalisedSql(row["sql"]);
    }
    return objects;
}

class MainSchemaGoldenTest : public nurv::testing::TempDirTest {
protected:
    nurv::testing::FakeClock clock;
};

TEST_F(MainSchemaGoldenTest, FreshDatabaseHoldsTheSchemaWrittenOutByHand) {
    auto golden = SqliteDatabase::open(":memory:");
    golden->executeScript(nurv::testing::kMainSchemaGoldenSql);
    const std::map<std::string, std::string> expected = schemaObjects(*golden);

    auto fresh = SqliteDatabase::open(tempPath("karisto_next.db"));
    runMainDatabaseOpenSequence(*fresh, clock);
    const std::map<std::string, std::string> actual = schemaObjects(*fresh);

    std::size_t tables = 0, indexes = 0, triggers = 0;
    for (const auto& [name, sql] : expected) {
        tables += name.starts_with("table ");
        indexes += name.starts_with("index ") && !name.starts_with("index sqlite_autoindex_");
        triggers += name.starts_with("trigger ");
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing " << name;
        } else {
            EXPECT_EQ(found->second, sql) << name;
        }
    }
    for (const auto& [name, sql] : actual) {
        if (!expected.contains(name)) ADD_FAILURE() << "not in the written-out schema: " << name << " " << sql;
    }
    EXPECT_EQ(tables, 30u);
    EXPECT_EQ(indexes, 53u);
    EXPECT_EQ(triggers, 6u);
}

}  // namespace
}  // namespace nurv
