// The fleet's categories and a category's active units, read from the bike
// rows of the entity cache.

#include "rentals/tariffs/fleet_category_options.h"

#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace nurv::testing {
namespace {

class FleetCategoryOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = SqliteDatabase::open(":memory:");
        db->executeScript(
            "CREATE TABLE next_entity_cache (entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, payload_json TEXT "
            "NOT NULL, operation TEXT NOT NULL DEFAULT 'upsert', revision INTEGER NOT NULL DEFAULT 1)");
    }
    void bike(const std::string& id, const std::string& payload, int revision = 1, const char* operation = "upsert",
              const char* type = "bikes") {
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision) "
            "VALUES (?, ?, ?, ?, ?)",
            {type, id, payload, operation, revision});
    }
    std::shared_ptr<SqliteDatabase> db;
};

TEST_F(FleetCategoryOptionsTest, EachCodeTakesItsMostUsedNameAndTheListIsOrderedByName) {
    bike("b1", R"({"category": "adult", "category_name": "Взрослые"})");
    bike("b2", R"({"category": "adult", "category_name": "Взрослые"})");
    bike("b3", R"({"category": "adult", "category_name": "Городские"})");
    bike("b4", R"({"category": " child ", "price_group": "Детские"})");
    bike("b5", R"({"category": "sup"})");
    bike("b6", R"({"category": "tie", "category_name": "бета"})");
    bike("b7", R"({"category": "tie", "category_name": "Альфа"})");
    bike("b8", R"({"category": "gone", "category_name": "Удалённые"})", 1, "delete");
    bike("b9", "not json");
    bike("b10", R"({"category": ""})");
    bike("s1", R"({"category": "other"})", 1, "upsert", "services");
    // Latin names sort before Cyrillic ones.
    EXPECT_EQ(
        loadFleetCategoryOptions(*db),
        (std::vector<IdTitleOption>{{"sup", "sup"}, {"tie", "Альфа"}, {"adult", "Взрослые"}, {"child", "Детские"}}));
}

TEST_F(FleetCategoryOptionsTest, ActiveUnitsOfACategoryByInventoryNumber) {
    bike("b1", R"({"category": "adult", "name": "Третий", "inventory_number": 3})");
    bike("B2", R"({"category": "adult", "name": "Первый", "inventory_number": "1"})");
    bike("b3", R"({"category": "adult", "name": "Без номера"})");
    bike("b4", R"({"category": "adult", "name": "Продан", "status": "sold", "inventory_number": 2})");
    bike("b5", R"({"category": "adult", "name": "Списан", "status": "written_off"})");
    bike("b6", R"({"category": "adult", "name": "Удалён", "deleted_at": "2026-01-01"})");
    bike("b7", R"({"category": "child", "name": "Детский", "inventory_number": 4})");
    // The newest row of a unit decides: its id in another case is the same unit.
    bike("b7", R"({"category": "adult", "name": "Был взрослым"})", 1);
    bike("B7", R"({"category": "child", "name": "Стал детским"})", 2);
    bike("b8", "[]");
    const std::vector<ActiveCategoryBike> bikes = listActiveBikesInCategory(*db, "adult");
    EXPECT_EQ(bikes, (std::vector<ActiveCategoryBike>{
                         {"b2", "Первый", 1}, {"b1", "Третий", 3}, {"b3", "Без номера", std::nullopt}}));
    EXPECT_EQ(listActiveBikesInCategory(*db, "child").size(), 1u);
}

}  // namespace
}  // namespace nurv::testing
