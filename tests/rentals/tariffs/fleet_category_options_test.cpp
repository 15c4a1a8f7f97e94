// The fleet's categories and a category's active units, read from the bike
// rows of the entity cache.

#include "rentals/tariffs/fleet_category_options.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace nurv::testing {
namespace {

// Fills an in-memory entity cache with bike rows and reads back the category options and the
// active units of a category. The bike helper writes one cache row per call, and the functions
// under test then query the same database. Special cases are written out by hand in two tests. The
// last one generates 240 rows and compares the result with plainActiveBikes, a slower and simpler
// reading of the same rules. Both readings have to agree on the order too, not just on the units.
class FleetCategoryOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An in-memory database lives as long as its connection, so each test starts with an empty
        // table.
        db = SqliteDatabase::open(":memory:");
        // The table has no unique key, so several rows of one unit can stand side by side, as the
        // tests of newest rows need.
        db->executeScript(
            "CREATE TABLE next_entity_cache (entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, payload_json TEXT "
            "NOT NULL, operation TEXT NOT NULL DEFAULT 'upsert', revision INTEGER NOT NULL DEFAULT 1)");
    }
    // Adds a row and replaces none: calling it twice with one id leaves two rows, and the revision
    // tells which is newer.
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
    // "Взрослые" is used twice and "Городские" once, so the code "adult" takes the first.
    bike("b1", R"({"category": "adult", "category_name": "Взрослые"})");
    bike("b2", R"({"category": "adult", "category_name": "Взрослые"})");
    bike("b3", R"({"category": "adult", "category_name": "Городские"})");
    // The code is trimmed, and the price group serves as the name when there is no category name.
    // Where both are missing, as in the next row, the code itself is the name.
    bike("b4", R"({"category": " child ", "price_group": "Детские"})");
    bike("b5", R"({"category": "sup"})");
    // Two names with one use each: the tie goes to "Альфа", although its row was added second.
    bike("b6", R"({"category": "tie", "category_name": "бета"})");
    bike("b7", R"({"category": "tie", "category_name": "Альфа"})");
    // This row and the three after it must leave no trace: a deleted bike, unreadable JSON, an
    // empty category and a row of another entity type.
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
    // The number is a string here and is still read as 1, which puts this unit ahead of number 3.
    // The id comes back in lower case, as "b2".
    bike("B2", R"({"category": "adult", "name": "Первый", "inventory_number": "1"})");
    // A unit without a number is kept and goes to the end of the list.
    bike("b3", R"({"category": "adult", "name": "Без номера"})");
    // Sold, written-off and deleted units are not active, whatever their number.
    bike("b4", R"({"category": "adult", "name": "Продан", "status": "sold", "inventory_number": 2})");
    bike("b5", R"({"category": "adult", "name": "Списан", "status": "written_off"})");
    bike("b6", R"({"category": "adult", "name": "Удалён", "deleted_at": "2026-01-01"})");
    bike("b7", R"({"category": "child", "name": "Детский", "inventory_number": 4})");
    // The newest row of a unit decides: its id in another case is the same unit.
    bike("b7", R"({"category": "adult", "name": "Был взрослым"})", 1);
    // Revision 2 moves the unit to "child", so the older "adult" row must not bring it back into
    // the list above. The last check counts it once there.
    bike("B7", R"({"category": "child", "name": "Стал детским"})", 2);
    // Valid JSON but not an object, so it is skipped like an unreadable row.
    bike("b8", "[]");
    const std::vector<ActiveCategoryBike> bikes = listActiveBikesInCategory(*db, "adult");
    EXPECT_EQ(bikes, (std::vector<ActiveCategoryBike>{
                         {"b2", "Первый", 1}, {"b1", "Третий", 3}, {"b3", "Без номера", std::nullopt}}));
    EXPECT_EQ(listActiveBikesInCategory(*db, "child").size(), 1u);
}

// The plain read the single pass replaces: every row newest first, the first
// readable row of each unit deciding, then the order by number.
std::vector<ActiveCategoryBike> plainActiveBikes(SqliteDatabase& db, const std::string& categoryId) {
    // Units whose deciding row has been seen. Rows come newest first, so later rows of these units
    // are older and are passed over.
    std::set<std::string> decided;
    std::vector<ActiveCategoryBike> bikes;
    db.forEachStatementRow(
        "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'bikes' AND operation <> "
        "'delete' ORDER BY revision DESC",
        {}, [&](const SqliteStatement& row) {
            // Ids that differ only in letter case are one unit.
            const std::string id = toLowerText(row.columnText(0));
            const std::optional<Json> payload = tryParseJson(row.columnText(1));
            // An unreadable row does not settle its unit, so the next older readable one gets its
            // turn. Rows with the delete operation are filtered out by the query and settle
            // nothing either.
            if (id.empty() || decided.count(id) > 0 || !payload || !payload->is_object()) return;
            // Must come before the filters below. If the newest row says "sold", the unit is
            // settled and an older "available" row may not list it again.
            decided.insert(id);
            // A deletion date of null counts as not deleted.
            const Json* deleted = findMember(*payload, "deleted_at");
            const std::string status = trimText(payload->value("status", std::string()));
            if (trimText(payload->value("category", std::string())) != categoryId ||
                (deleted != nullptr && !deleted->is_null()) || status == "sold" || status == "written_off")
                return;
            std::optional<std::int64_t> number;
            // Takes integers only, whereas the function under test also reads a number written as
            // a string. The generated rows therefore write integers or leave the number out.
            if (const Json* n = findMember(*payload, "inventory_number"); n != nullptr && n->is_number_integer())
                number = n->get<std::int64_t>();
            bikes.push_back({id, payload->value("name", std::string()), number});
        });
    // The sort is stable, so units with equal numbers, or with none, keep the newest-first order
    // of the query.
    std::stable_sort(bikes.begin(), bikes.end(), [](const ActiveCategoryBike& a, const ActiveCategoryBike& b) {
        // Numbered units go before unnumbered ones; two without a number compare as equal.
        if (a.inventoryNumber.has_value() != b.inventoryNumber.has_value()) return a.inventoryNumber.has_value();
        return a.inventoryNumber && *a.inventoryNumber < *b.inventoryNumber;
    });
    return bikes;
}

TEST_F(FleetCategoryOptionsTest, ActiveUnitsAreThoseOfThePlainNewestFirstRead) {
    // Every row has its own revision, so that the plain read's order is
    // defined; ids repeat in other cases, newer and older rows mixed in the
    // table's order, some rows unreadable, some numbers shared or missing.
    const char* categories[] = {"adult", "child", " adult "};
    const char* statuses[] = {"available", "sold", "written_off", "rented"};
    for (int i = 0; i < 240; ++i) {
        // 7 and 60 share no factor, so the 240 rows spread evenly: four for each of 60 units.
        const int unit = (i * 7) % 60;
        const std::string id = (i % 3 == 0 ? "B" : "b") + std::to_string(unit);
        // 241 is prime and i stays below it, so the remainders are all different. Odd rows get
        // 1000 on top and are newer than all even ones: i = 0, 1, 2 give 0, 1037, 74.
        const int rev = (i * 37) % 241 + 1000 * (i % 2);
        std::string payload;
        if (i % 11 == 5) {
            payload = "not json";
        } else {
            Json p = {{"category", categories[i % 3]},
                      {"status", statuses[(i / 3) % 4]},
                      {"name", "Велосипед " + std::to_string(i)}};
            // The remainder by 17 gives numbers from 0 to 16, far fewer than the rows, so ties
            // occur and their order is tested. Each fourth row has no number.
            if (i % 4 != 0) p["inventory_number"] = (i * 13) % 17;
            if (i % 13 == 0) p["deleted_at"] = "2026-01-01";
            payload = p.dump();
        }
        bike(id, payload, rev, i % 19 == 0 ? "delete" : "upsert");
    }
    for (const char* category : {"adult", "child"}) {
        const std::vector<ActiveCategoryBike> expected = plainActiveBikes(*db, category);
        // Two empty lists would also be equal, so this makes sure that the comparison below has
        // something to compare.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(listActiveBikesInCategory(*db, category), expected) << category;
    }
}

}  // namespace
}  // namespace nurv::testing
