// The list panel: the counter and the empty states, the actions that need a
// visible selection, busy, and the filters kept per user.

#include "staff/screens/staff_list_view.h"

#include "core/database/main_database.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/toolbar/toolbar_action_item.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

// Gives each test its own database in a temporary directory, with preferences bound to one user,
// so a stored search cannot leak from one test into another.
class StaffListViewTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The database needs the directory made by the base class, and the preference store is
        // built on the database, which fixes this order.
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
        store->bindPreferenceUser(std::string("u-1"));
    }
    void TearDown() override {
        // Teardown runs in reverse: the store goes before the database it was built on, and the
        // connection is closed before the base class finishes with the directory.
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    static StaffListDescription description() {
        StaffListDescription s;
        // The prefix leads the object names the tests look up: "employees" gives employees_count,
        // employees_search and employees_empty.
        s.prefix = QStringLiteral("employees");
        // The last check of the stored search reads through restoreEmployeesListFilters, so this
        // key has to match the one used there.
        s.searchPreference = "employees.search";
        s.filterPreference = "employees.point";
        s.emptyTitle = QStringLiteral("Сотрудники еще не загружены");
        s.columns = {{QStringLiteral("Сотрудник"), 4}};
        return s;
    }
    // Two rows of which the first is the selection unless the search hides it.
    static StaffListConfig config(bool busy, int* opened) {
        StaffListConfig c;
        c.busy = busy;
        c.rows = [](const std::string& search, const std::string&) {
            StaffListRows rows;
            // The total stays 2 however many rows the search leaves, which is what lets the
            // counter read "строк 1 из 2".
            rows.total = 2;
            rows.filterOptions = {"Центр"};
            for (const char* name : {"Анна", "Борис"}) {
                if (!search.empty() && QString::fromUtf8(name).indexOf(QString::fromStdString(search)) < 0) continue;
                DataListRow row;
                row.title = QString::fromUtf8(name);
                rows.rows.push_back(row);
            }
            // The callback itself reports whether the selected row survived the search: true for
            // an empty text or "Ан", false for "Бор".
            rows.visibleSelection = search.empty() || search == "Ан";
            return rows;
        };
        // The two actions differ in the flag before the callback: opening a card needs a visible
        // selection, refreshing does not.
        c.actions = {{QStringLiteral("employees_open"), QStringLiteral("Открыть карточку"), QIcon(), false, false, true,
                      true, [opened] { ++*opened; }},
                     {QStringLiteral("employees_refresh"), QStringLiteral("Обновить"), QIcon(), false, false, true,
                      false, [] {}}};
        return c;
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
};

TEST_F(StaffListViewTest, TheCounterTheSelectionActionsAndTheStoredSearch) {
    int opened = 0;
    {
        // This view lives in an inner block and is destroyed before the second one is built, so
        // the second can get the text from the store alone.
        StaffListView view(description(), *store, clock);
        view.setConfig(config(false, &opened));
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("employees_count"))->text(), QStringLiteral("всего 2"));
        auto* open = view.findChild<ToolbarActionItem*>(QStringLiteral("employees_open"));
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isEnabled());
        auto* search = view.findChild<QLineEdit*>(QStringLiteral("employees_search"));
        search->setText(QStringLiteral("Бор"));
        clock.advance(std::chrono::seconds(1));  // the field's pause after typing
        ASSERT_EQ(view.searchText(), "Бор");
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("employees_count"))->text(), QStringLiteral("строк 1 из 2"));
        // The selection is filtered out: open is disabled, refresh is not.
        open = view.findChild<ToolbarActionItem*>(QStringLiteral("employees_open"));
        EXPECT_FALSE(open->isEnabled());
        // Refresh stays enabled under the same search, which shows that the missing selection, not
        // the search, switched the other action off.
        EXPECT_TRUE(view.findChild<ToolbarActionItem*>(QStringLiteral("employees_refresh"))->isEnabled());
    }
    // A new panel of the same user starts with the stored search.
    StaffListView again(description(), *store, clock);
    again.setConfig(config(false, &opened));
    EXPECT_EQ(again.searchText(), "Бор");
    EXPECT_EQ(restoreEmployeesListFilters(*store).search, "Бор");
}

TEST_F(StaffListViewTest, BusyDisablesTheWholeToolbar) {
    int opened = 0;
    StaffListView view(description(), *store, clock);
    view.setConfig(config(true, &opened));
    // Refresh needs no selection, so finding it disabled as well shows that busy overrides the
    // rule for single actions.
    for (const char* name : {"employees_open", "employees_refresh"})
        EXPECT_FALSE(view.findChild<ToolbarActionItem*>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("employees_reset"))->isEnabled());
}

TEST_F(StaffListViewTest, EmptyListsShowTheirPlaceholders) {
    StaffListView view(description(), *store, clock);
    StaffListConfig none;
    // Default rows mean nothing to list and no filter text, the case for the empty placeholder.
    none.rows = [](const std::string&, const std::string&) { return StaffListRows{}; };
    view.setConfig(none);
    auto* body = view.findChild<QWidget*>(QStringLiteral("employees_empty"));
    ASSERT_NE(body, nullptr);
    // The view itself is not shown, so isVisible() would be false here; isVisibleTo() asks whether
    // the placeholder would appear once the view does.
    EXPECT_TRUE(body->isVisibleTo(&view));
}

}  // namespace
}  // namespace nurv::testing
