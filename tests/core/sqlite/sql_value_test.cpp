/*
 * Values are bound to SQLite statements in their many C++ forms and read back, to show that each
 * listed form arrives as the same value wrapped in Json would. The read goes through one statement
 * that returns both the storage type and the value. Other tests cover values that must be refused,
 * text that must be moved rather than copied, and the statement cache, which has to go by the text
 * of a statement.
 */
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace nurv {
namespace {

class SqlValueTest : public nurv::testing::TempDirTest {
protected:
    std::shared_ptr<SqliteDatabase> open() { return SqliteDatabase::open(tempPath("values.db")); }
    // What a value binds as: SQLite's type and the value read back.
    static Json boundAs(SqliteDatabase& db, const SqlParams& params) {
        // ?1 appears twice, so a single bound value fills both columns and typeof reports the
        // storage class of the very value returned.
        return db.queryOne("SELECT typeof(?1) AS type, ?1 AS value", params).value();
    }
};

enum class Shade { light, dark };

TEST_F(SqlValueTest, EveryFormOfAValueBindsAsItsJsonBinds) {
    auto db = open();
    const std::string text = "Велосипед";
    // made goes through the constructors of SqlValue and json through the Json form of the same
    // value; type is the storage class expected of both.
    struct Case {
        const char* name;
        SqlParams made;
        Json json;
        const char* type;
    };
    // The string view case cuts after four bytes, which is two whole Cyrillic letters, so the text
    // stays valid UTF-8. Shade::dark binds as its number, 1.
    const std::vector<Case> cases = {
        {"int", {42}, 42, "integer"},
        {"negative long long", {-7LL}, -7, "integer"},
        {"int64 max", {std::numeric_limits<std::int64_t>::max()}, std::numeric_limits<std::int64_t>::max(), "integer"},
        {"int64 min", {std::numeric_limits<std::int64_t>::min()}, std::numeric_limits<std::int64_t>::min(), "integer"},
        {"unsigned at the signed edge",
         {static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())},
         std::numeric_limits<std::int64_t>::max(),
         "integer"},
        {"size_t", {std::size_t{3}}, 3, "integer"},
        {"char", {'A'}, 'A', "integer"},
        {"bool true", {true}, true, "integer"},
        {"bool false", {false}, false, "integer"},
        {"double", {1234.5}, 1234.5, "real"},
        {"negative zero", {-0.0}, -0.0, "real"},
        {"float", {0.25F}, 0.25F, "real"},
        {"literal", {"городской"}, "городской", "text"},
        {"empty literal", {""}, "", "text"},
        {"null pointer text", {static_cast<const char*>(nullptr)}, nullptr, "null"},
        {"string lvalue", {text}, text, "text"},
        {"string moved", {std::string(300, 'x')}, std::string(300, 'x'), "text"},
        {"string view", {std::string_view(text).substr(0, 4)}, text.substr(0, 4), "text"},
        {"nullptr", {nullptr}, nullptr, "null"},
        {"enumeration", {Shade::dark}, Shade::dark, "integer"},
        {"blob", {Json::binary({0x00, 0xFF, 0x10})}, Json::binary({0x00, 0xFF, 0x10}), "blob"},
        {"empty blob", {Json::binary({})}, Json::binary({}), "blob"},
        {"json text", {Json("текст")}, "текст", "text"},
        {"json null", {Json()}, nullptr, "null"},
        {"json unsigned", {Json(std::uint64_t{9})}, 9, "integer"},
    };
    for (const Case& c : cases) {
        // The Json form through the same statement: the old binding of every value.
        const Json expected = boundAs(*db, SqlParams(std::vector<Json>{c.json}));
        // The type is checked on the Json side only; the equality below includes the type column
        // and so carries it over to the other form.
        EXPECT_EQ(expected["type"], c.type) << c.name;
        EXPECT_EQ(boundAs(*db, c.made), expected) << c.name;
    }
}

TEST_F(SqlValueTest, ObjectsArraysAndUnsignedPastTheSignedRangeAreRefusedWithTheStatement) {
    auto db = open();
    const std::string sql = "SELECT ?1 AS value";
    // The unsigned maximum is past the signed 64-bit range of an SQLite integer. It is refused
    // both as a plain number and inside Json, not wrapped to a negative value.
    const std::vector<SqlParams> refused = {
        {Json::object({{"a", 1}})},
        {Json::array({1, 2})},
        {std::numeric_limits<std::uint64_t>::max()},
        {Json(std::numeric_limits<std::uint64_t>::max())},
    };
    for (const SqlParams& params : refused) {
        try {
            db->query(sql, params);
            // A non-fatal failure, so the remaining values are still tried.
            ADD_FAILURE() << "bound";
        } catch (const ArgumentError& error) {
            EXPECT_NE(std::string(error.what()).find(sql), std::string::npos) << error.what();
        }
        // The statement is usable again at once.
        EXPECT_EQ(db->queryValue(sql, {5}), 5);
    }
}

TEST_F(SqlValueTest, AMovedTextKeepsItsBuffer) {
    // At 500 characters the text lives on the heap, so a move hands over the same address. A short
    // string could sit inside the object and change address even when moved.
    std::string payload(500, 'p');
    const char* buffer = payload.data();
    const SqlParams params{1, std::move(payload), "rental"};
    EXPECT_EQ(params[1].bytes().data(), buffer);
    Json json = std::string(500, 'j');
    const char* jsonBuffer = json.get_ref<const std::string&>().data();
    const SqlValue fromJson(std::move(json));
    EXPECT_EQ(fromJson.bytes().data(), jsonBuffer);
}

TEST_F(SqlValueTest, AStatementIsFoundByItsTextNotByWhereTheTextLives) {
    auto db = open();
    // One buffer holding two statements of the same length in turn.
    std::string sql = "SELECT 1 AS v";
    EXPECT_EQ(db->queryValue(sql), 1);
    // Index 7 is the digit after "SELECT ". Address and length stay the same, so a cache that
    // compared those instead of the text would return 1 again.
    sql[7] = '2';
    EXPECT_EQ(db->queryValue(sql), 2);
    sql[7] = '1';
    EXPECT_EQ(db->queryValue(sql), 1);
    // Past the cache's limit the kept statements are let go, the last one
    // looked up with them.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(db->queryValue("SELECT " + std::to_string(i) + " AS v"), i);
    // Repeats the loop's last statement, to show that a lookup after the cache was emptied does
    // not reach a statement already let go.
    EXPECT_EQ(db->queryValue("SELECT 299 AS v"), 299);
    EXPECT_EQ(db->queryValue(sql), 1);
}

}  // namespace
}  // namespace nurv
