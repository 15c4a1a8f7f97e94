/*
 * Puts category settings into the cache database as global settings rows, loads them, and looks at
 * what reached the shell. A recording shell stands in for the application: it keeps what was
 * stored, what is current and which catalog sections were cached. The expense list passes through
 * the shell's write first and becomes current only afterwards, while service and part lists go
 * straight to the sections. The tests therefore compare writes with the current list to see both
 * the order and the cases in which nothing may change.
 */
#include "cache/lists/settings_categories.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

// A refused write throws before it is recorded, so writes holds completed stores only. Storing and
// making current are recorded apart, which lets a test see one happen without the other.
class RecordingCategoriesShell : public SettingsCategoriesShell {
public:
    bool signedCatalog = false;
    bool failWrite = false;
    std::vector<std::string> current;
    std::vector<std::vector<std::string>> writes;
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;

    bool expenseCategoriesFromSignedCatalog() override { return signedCatalog; }
    std::vector<std::string> currentExpenseCategories() override { return current; }
    void storeExpenseCategories(const std::vector<std::string>& names) override {
        if (failWrite) throw StateError("запись не удалась");
        writes.push_back(names);
    }
    void setExpenseCategories(const std::vector<std::string>& names) override { current = names; }
    void cacheCatalogSectionList(const std::string& kind, const std::vector<std::string>& names) override {
        sections.emplace_back(kind, names);
    }
};

class SettingsCategoriesTest : public CacheDatabaseTest {
protected:
    // The id names the cache row, while the "key" inside the payload decides which list the row
    // belongs to. Each call commits its own transaction, so the row is there before the load
    // starts.
    void setting(const std::string& id, const Json& payload) {
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            store->upsertEntityCacheRow(tx, std::nullopt, id, "global_settings", payload, std::nullopt);
        });
    }
    RecordingCategoriesShell shell;
};

TEST(ExpenseCategoryOptionsTest, BuiltInsFirstThenCleanNames) {
    // Of the five names two are added. Blanks inside a name shrink to one, "реклама" and the empty
    // name add no entry, 61 characters are too many and 60 just fit. Nine built-in names plus two
    // make 11, so the added ones stand at 9 and 10.
    const std::vector<std::string> options =
        expenseCategoryOptions({"  Запчасти   склад ", "реклама", "", std::string(61, 'x'), std::string(60, 'y')});
    ASSERT_EQ(options.size(), 11u);
    EXPECT_EQ(options.front(), "Расходы");
    EXPECT_EQ(options[9], "Запчасти склад");
    EXPECT_EQ(options[10], std::string(60, 'y'));
    std::vector<std::string> many;
    for (int i = 0; i < 80; ++i) many.push_back("Статья " + std::to_string(i));
    // The limit of 50 counts the built-in names too: nine of those leave room for 41 of the 80.
    EXPECT_EQ(expenseCategoryOptions(many).size(), 50u);
}

TEST_F(SettingsCategoriesTest, AllThreeListsLoad) {
    setting("gs-expense", {{"key", " cash_expense_categories:v1 "}, {"value", {{"categories", {"Бензин", 5}}}}});
    setting("gs-services", {{"key", "service_categories:v1"}, {"value", {{"categories", {"Колёса"}}}}});
    setting("gs-parts", {{"key", "part_categories:v1"}, {"value", {{"categories", {"Цепи"}}}}});
    // A row with an unknown key is passed over, which the count of two sections below shows.
    setting("gs-other", {{"key", "something_else"}, {"value", {{"categories", {"x"}}}}});
    loadGlobalSettingsCategories(shell, *store);
    ASSERT_EQ(shell.writes.size(), 1u);
    EXPECT_EQ(shell.current.back(), "5");  // a number element becomes its text
    EXPECT_EQ(shell.current[shell.current.size() - 2], "Бензин");
    ASSERT_EQ(shell.sections.size(), 2u);
    // The order of the two sections is left open, so the services list is picked by its kind.
    EXPECT_EQ(shell.sections[0].first == "services" ? shell.sections[0].second : shell.sections[1].second,
              std::vector<std::string>{"Колёса"});

    // The same categories again write nothing.
    loadGlobalSettingsCategories(shell, *store);
    EXPECT_EQ(shell.writes.size(), 1u);
}

TEST_F(SettingsCategoriesTest, AnExpenseValueThatIsNoObjectStopsTheLoad) {
    // The value is a bare string instead of an object with categories. The services row beside it
    // is well formed, yet its section stays uncached, because the load ends at the expense row.
    setting("gs-expense", {{"key", "cash_expense_categories:v1"}, {"value", "Бензин"}});
    setting("gs-services", {{"key", "service_categories:v1"}, {"value", {{"categories", {"Колёса"}}}}});
    loadGlobalSettingsCategories(shell, *store);
    EXPECT_TRUE(shell.writes.empty());
    EXPECT_TRUE(shell.sections.empty());
}

TEST_F(SettingsCategoriesTest, SignedCatalogAndFailingWrites) {
    // With a signed catalog the given names are neither stored nor made current.
    shell.signedCatalog = true;
    applyExpenseCategories(shell, {"Бензин"});
    EXPECT_TRUE(shell.writes.empty());
    EXPECT_TRUE(shell.current.empty());

    shell.signedCatalog = false;
    shell.failWrite = true;
    EXPECT_THROW(applyExpenseCategories(shell, {"Бензин"}), StateError);
    EXPECT_TRUE(shell.current.empty());  // the list changes only after the write
}

}  // namespace
}  // namespace nurv
