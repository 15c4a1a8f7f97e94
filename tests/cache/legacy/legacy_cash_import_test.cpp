// The cash tables import: one request for four tables, lenient reading,
// categories replaced wholesale, pending changes and deletions kept.

#include "cache/legacy/legacy_cash_cache.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

class LegacyCashImportTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        cash.emplace(*database, api, clock);
    }

    std::optional<LegacyCashCache> cash;
};

// Follows each kind of row through one import: edited, deleted or created offline, and
// unprotected. Income 3 has no queued change and is missing from the answer, so it disappears.
TEST_F(LegacyCashImportTest, FourTablesInOneRequestWithTheirProtections) {
    seed("income_cache", {{"id", 1}, {"amount", 100.0}, {"comment", "local edit"}});
    seed("income_cache", {{"id", 2}, {"amount", 200.0}, {"comment", "deleted offline"}});
    seed("income_cache", {{"id", 3}, {"amount", 300.0}});
    seed("expense_cache", {{"id", -1}, {"local_expense_id", "E-1"}, {"local_state", "pending_create"}});
    seed("expense_cache", {{"id", -2}, {"local_expense_id", "E-2"}, {"local_state", "pending_create"}});
    seed("expense_categories_cache", {{"id", 9}, {"name", "old"}});
    queue("income", "table.patch", "1", Json{{"id", 1}});
    queue("income", "table.delete", "2", Json{{"id", 2}});
    // An offline creation has no server row id yet, hence the null, and is identified by the
    // references in its payload. The second one carries only local_ref.
    queue("expense", "table.create", Json(), Json{{"local_ref", "E-1"}, {"local_expense_id", "E-1"}});
    queue("expense", "table.create", Json(), Json{{"local_ref", "E-2"}});
    // The server copies of incomes 1 and 2 must both be ignored, because a patch and a deletion
    // are queued for them. Income 4 is new, and its amount, text with a decimal comma, is read as
    // 40.5.
    legacyExport.setTableItems("income", Json::array({{{"id", 1}, {"amount", 1}, {"comment", "server"}},
                                                      {{"id", 2}, {"amount", 2}},
                                                      {{"id", 4}, {"amount", "40,5"}, {"point_name", "Центр"}}}));
    legacyExport.setTableItems("expense", Json::array({{{"id", 5}, {"amount", 10}, {"local_expense_id", "E-1"}},
                                                       {{"id", 6}, {"amount", 20}}}));
    legacyExport.setTableItems(
        "shifts",
        Json::array({{{"id", 1}, {"status", "active"}}, {{"id", 2}, {"status", "closed"}}, {{"id", 3}}, {{"id", 4}}}));

    // Counts entries received, not rows written: 3 incomes, 2 expenses, no categories and 4
    // shifts. Incomes 1 and 2 are included although they are skipped.
    EXPECT_EQ(runTask(cash->importLegacyCashTables()), 9);

    EXPECT_EQ(legacyExport.snapshotRequests().at(0),
              (Json{{"tables", {"income", "expense", "expense_categories", "shifts"}}, {"limit", 10000}}));
    // The income deleted offline does not come back into the totals.
    EXPECT_EQ(sqlite3("SELECT id, amount, comment FROM income_cache ORDER BY id"),
              (Lines{"1|100.0|local edit", "4|40.5|"}));
    // Expense 5 carries E-1 and replaces the offline row -1, which would otherwise be a duplicate.
    // E-2 is not in the answer, so row -2 stays.
    EXPECT_EQ(sqlite3("SELECT id, COALESCE(local_expense_id, ''), local_state FROM expense_cache ORDER BY id"),
              (Lines{"-2|E-2|pending_create", "5|E-1|", "6||"}));
    EXPECT_EQ(sqlite3("SELECT COUNT(*) FROM expense_categories_cache"), (Lines{"0"}));
    EXPECT_EQ(idsOf("shifts_cache"), (Lines{"1", "2", "3", "4"}));
}

TEST_F(LegacyCashImportTest, CategoriesAreReplacedAsReceived) {
    seed("expense_categories_cache", {{"id", 9}, {"name", "old"}});
    // Ids are read leniently: the text "2" is accepted and 3.7 becomes 3. Entries with an
    // unreadable id, a blank name or no name are skipped, yet all six are counted.
    legacyExport.setTableItems("expense_categories", Json::array({{{"id", 1}, {"name", "  Хоз  "}},
                                                                  {{"id", "2"}, {"name", "Аренда"}},
                                                                  {{"id", 3.7}, {"name", "Реклама"}},
                                                                  {{"id", "x"}, {"name", "no id"}},
                                                                  {{"id", 5}, {"name", "   "}},
                                                                  {{"id", 6}}}));
    EXPECT_EQ(runTask(cash->importLegacyCashTables()), 6);
    // The brackets make the spaces visible: a name is tested for being blank but saved untrimmed.
    // The old category 9 is gone.
    EXPECT_EQ(sqlite3("SELECT id, '[' || name || ']' FROM expense_categories_cache ORDER BY id"),
              (Lines{"1|[  Хоз  ]", "2|[Аренда]", "3|[Реклама]"}));
}

TEST_F(LegacyCashImportTest, AnEmptyAnswerClearsWhatNothingProtects) {
    seed("shifts_cache", {{"id", 1}});
    seed("shifts_cache", {{"id", 2}});
    seed("expense_categories_cache", {{"id", 9}, {"name", "old"}});
    queue("shifts", "table.patch", "2", Json{{"id", 2}});
    // An answer without the expected tables is read as empty tables and not as an error, so the
    // import goes on to clear them. Shift 2 survives only because of its queued patch.
    legacyExport.setRawSnapshotAnswer(Json{{"unexpected", true}});
    EXPECT_EQ(runTask(cash->importLegacyCashTables()), 0);
    EXPECT_EQ(idsOf("shifts_cache"), (Lines{"2"}));
    EXPECT_EQ(sqlite3("SELECT COUNT(*) FROM expense_categories_cache"), (Lines{"0"}));
}

TEST_F(LegacyCashImportTest, AnIncomeTableAtTheLimitClearsNothing) {
    seed("income_cache", {{"id", 50000}, {"amount", 1.0}});
    seed("expense_cache", {{"id", 1}, {"amount", 1.0}});
    // With 10000 rows, the request limit, the answer may have been cut short, so a row missing
    // from it can't be taken as deleted. Income 50000 therefore stays, making 10001 rows. The
    // limit is judged for each table: the expense answer is empty, and its old row is cleared.
    legacyExport.setTableItems("income", FakeLegacyExport::rows(10000, [](int i) {
                                   return Json{{"id", i}, {"amount", 1}};
                               }));
    EXPECT_EQ(runTask(cash->importLegacyCashTables()), 10000);
    EXPECT_EQ(sqlite3("SELECT COUNT(*), MAX(id) FROM income_cache"), (Lines{"10001|50000"}));
    EXPECT_EQ(sqlite3("SELECT COUNT(*) FROM expense_cache"), (Lines{"0"}));
}

}  // namespace
}  // namespace nurv::testing
