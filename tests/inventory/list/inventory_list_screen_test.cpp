/*
 * Builds the real list screen on callbacks and drives it as a person would, finding its controls
 * by object name. The screen gets its units, counters, selection and abilities through `read`, so
 * a test changes `data` and then either builds a screen or calls `refresh`. Setting a text or an
 * index in code does not send the signals Qt keeps for user input, so the tests emit `textEdited`
 * and `activated` themselves. A second fixture adds a database in a temporary folder to follow the
 * filters from one screen to the next.
 */
#include "inventory/screens/list/inventory_list_screen.h"

#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "support/application_font_scope.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nurv {
namespace {

// Even ids are "Горные" and odd ones "Городские", so the ids a test picks decide which categories
// the drop-down offers.
InventoryItemRecord screenUnit(std::int64_t id, const std::string& name, std::int64_t number,
                               const std::string& status = "free") {
    InventoryItemRecord unit;
    unit.id = id;
    unit.name = name;
    unit.inventory_number = number;
    unit.status = status;
    unit.category_name = id % 2 == 0 ? "Горные" : "Городские";
    unit.local_ref = "bike-" + std::to_string(id);
    return unit;
}

class InventoryListScreenTest : public ::testing::Test {
protected:
    // The callbacks hold the fixture and its clock by pointer, so a screen must not outlive the
    // test body. Handlers left empty, such as adding and moving, stand for operations the user
    // lacks; `withCard` decides whether opening is one of them.
    InventoryListActions actions(bool withCard) {
        InventoryListActions a;
        a.read = [this] { return data; };
        a.clock = &clock;
        // Plays the owner's part: the choice is written into `data`, and the screen learns of it
        // on its next read. Without this line a tap would leave the buttons disabled.
        a.onSelect = [this](const InventoryItemRecord& unit) {
            selected.push_back(unit.name);
            data.selected = unit;
        };
        if (withCard) a.row.onOpen = [this](const InventoryItemRecord& unit) { opened.push_back(unit.name); };
        a.row.onDelete = [this](const InventoryItemRecord& unit) { deleted.push_back(unit.name); };
        // These two do nothing but must be set, because an entry is offered only when its handler
        // exists.
        a.row.onStatus = [](const InventoryItemRecord&, const std::string&) {};
        a.row.onRefresh = [] {};
        return a;
    }
    template <typename T>
    static T* child(QWidget& screen, const char* name) {
        // Gives null when there is no such control, which is how a test sees that a button was not
        // offered.
        return screen.findChild<T*>(QString::fromLatin1(name));
    }
    testing::FakeClock clock;
    InventoryListData data;
    std::vector<std::string> selected;
    std::vector<std::string> opened;
    std::vector<std::string> deleted;
};

TEST_F(InventoryListScreenTest, ControlsWithoutAnOperationAreNotOfferedAndTheSelectionEnablesTheRest) {
    data.units = {screenUnit(1, "Stels", 1), screenUnit(2, "Forward", 2, "rented")};
    data.totalCount = 2;
    data.availableCount = 1;
    data.unavailableCount = 1;
    InventoryListScreen screen(actions(false));
    EXPECT_EQ(child<QPushButton>(screen, "inventory-add"), nullptr);
    EXPECT_EQ(child<QPushButton>(screen, "inventory-open"), nullptr);
    EXPECT_EQ(child<QPushButton>(screen, "inventory-move"), nullptr);
    EXPECT_EQ(child<QPushButton>(screen, "inventory-transfer-identity"), nullptr);
    EXPECT_EQ(child<QPushButton>(screen, "inventory-history"), nullptr);
    ASSERT_NE(child<QPushButton>(screen, "inventory-delete"), nullptr);
    // Deleting has a handler, so its button exists, but it stays off until a unit is selected. A
    // control without a handler is not created at all.
    EXPECT_FALSE(child<QPushButton>(screen, "inventory-delete")->isEnabled()) << "nothing selected";
    EXPECT_EQ(child<QLabel>(screen, "inventory-counter")->text(), QStringLiteral("всего 2 · свободно 1 · занято 1"));

    // The row's menu has no entry without an operation either.
    const DataListRow* row = screen.table()->listModel()->rowAt(0);
    ASSERT_NE(row, nullptr);
    std::vector<QString> ids;
    for (const RowContextAction& action : row->contextActions) ids.push_back(action.id);
    // These are exactly the row handlers that `actions(false)` fills. The choices nested under
    // "status" are not collected.
    EXPECT_EQ(ids,
              (std::vector<QString>{QStringLiteral("delete"), QStringLiteral("status"), QStringLiteral("refresh")}));

    // The tap alone shows the row selected and enables its buttons.
    row->onTap();
    // Lets events queued by the tap run before the screen is checked. The row is then fetched from
    // the model again, so the check reads its present state and not the pointer taken before the
    // tap.
    QCoreApplication::processEvents();
    EXPECT_EQ(selected, std::vector<std::string>{"Stels"});
    EXPECT_TRUE(screen.table()->listModel()->rowAt(0)->selected);
    EXPECT_TRUE(child<QPushButton>(screen, "inventory-delete")->isEnabled());
    child<QPushButton>(screen, "inventory-delete")->click();
    EXPECT_EQ(deleted, std::vector<std::string>{"Stels"});
    // A rented unit is never deleted from the toolbar.
    data.selected = data.units[1];
    screen.refresh();
    EXPECT_FALSE(child<QPushButton>(screen, "inventory-delete")->isEnabled());
}

// The longest usual category name and the longest the units have read
// whole, over the child seat line too, in the application's own font (the
// window's: a fraction of a pixel past the rounded width cut it there), at
// the list widths of the 1 280 and 1 600 px windows, and the heading stands
// over the cell's room.
TEST_F(InventoryListScreenTest, ACategorysLongestUsualNameIsNotCut) {
    // Declared before any screen is built so that the texts are measured in this font; it stays in
    // force until the test ends.
    const testing::ApplicationFontScope font;
    for (const char* name : {"Электровелосипеды", "Взрослые велосипеды"}) {
        SCOPED_TRACE(name);
        // The two rows differ in the child seat, which adds a line to the cell, so the name is
        // measured both with and without it.
        InventoryItemRecord seat = screenUnit(1, "Eltreco Ultra", 1);
        seat.category_name = name;
        seat.has_child_seat = true;
        InventoryItemRecord plain = screenUnit(2, "Eltreco Storm", 2);
        plain.category_name = name;
        data.units = {seat, plain};
        data.totalCount = 2;
        InventoryListScreen screen(actions(true));
        screen.show();
        for (const int width : {900, 1000, 1230, 1600}) {
            SCOPED_TRACE(width);
            screen.resize(width, 600);
            // The resize reaches the columns through events. Without this the rectangles below
            // could still belong to the previous width.
            QCoreApplication::processEvents();
            DataListView* list = screen.table();
            ASSERT_EQ(list->listModel()->rowCount(), 2);
            for (int row = 0; row < 2; ++row) {
                const DataListRow* shown = list->listModel()->rowAt(row);
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->cells.at(2).content.text, QString::fromUtf8(name));
                const QRect rect = list->visualRect(list->listModel()->index(row, 0));
                // Checks the row in the rectangle it really has on screen. Cuts in other columns
                // are ignored, as only cell 2, the category, is promised to fit.
                for (const DataListCutWord& cut : dataListCutTexts(*shown, rect, list->font(), list))
                    if (cut.cell == 2)
                        ADD_FAILURE() << "row " << row << " needs " << cut.needed << ", has " << cut.room;
            }
            auto* heading = screen.findChild<QWidget*>(QStringLiteral("windows_table_header_cell_inventory_2"));
            ASSERT_NE(heading, nullptr);
            // Two pixels of difference are allowed between the heading and the cells under it.
            EXPECT_NEAR(heading->width(), list->cellRect(0, 2).width(), 2);
        }
    }
}

// A category name a person typed long grows the column only to its bound;
// past it the name is cut and its cell's hover hint shows it whole.
TEST_F(InventoryListScreenTest, AVeryLongCategoryNameGrowsTheColumnOnlyToItsBound) {
    InventoryItemRecord unit = screenUnit(1, "Eltreco Ultra", 1);
    // Forty of the widest letters need far more room than the bound gives, so the limit is what
    // decides the width.
    unit.category_name = std::string(40, 'W');
    data.units = {unit};
    InventoryListScreen screen(actions(true));
    screen.show();
    screen.resize(1600, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.table()->listModel()->rowAt(0)->cells.at(2).minimumWidth, kInventoryCategoryColumnMostWidth);
    auto* heading = screen.findChild<QWidget*>(QStringLiteral("windows_table_header_cell_inventory_2"));
    ASSERT_NE(heading, nullptr);
    // The bound caps the minimum the cell asks for, not the final width: in a wide window the
    // column may still end up wider, hence "at least".
    EXPECT_GE(heading->width(), kInventoryCategoryColumnMostWidth);
}

TEST_F(InventoryListScreenTest, WhileBusyTheToolbarIsOffAndRowsAreDimmedButKeepTheirMenu) {
    data.units = {screenUnit(1, "Stels", 1)};
    data.abilities.busy = true;
    InventoryListScreen screen(actions(true));
    // The search, both drop-downs and the buttons are looked up as plain widgets, since only their
    // enabled state matters here.
    for (const char* name : {"inventory-search", "inventory-status", "inventory-category", "inventory-reset",
                             "inventory-refresh", "inventory-open"})
        EXPECT_FALSE(child<QWidget>(screen, name)->isEnabled()) << name;
    const DataListRow* row = screen.table()->listModel()->rowAt(0);
    EXPECT_FALSE(row->enabled);
    // The handlers are removed, not merely ignored, so a busy row can be neither selected nor
    // opened by a tap. The menu stays because it decides for each entry whether it is available.
    EXPECT_FALSE(static_cast<bool>(row->onTap));
    EXPECT_FALSE(static_cast<bool>(row->onDoubleTap));
    ASSERT_FALSE(row->contextActions.empty());
    row->onContextAction(QStringLiteral("open"));
    EXPECT_EQ(opened, std::vector<std::string>{"Stels"}) << "the menu answers while busy";
}

TEST_F(InventoryListScreenTest, ThePlaceholderTellsAnEmptyListFromAnEmptyFilter) {
    // `data` is still untouched here, so this screen has no units at all and says that nothing was
    // loaded.
    InventoryListScreen empty(actions(true));
    auto* placeholder = child<QWidget>(empty, "inventory-placeholder");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->accessibleName(), QStringLiteral("Инвентарь еще не загружен"));

    data.units = {screenUnit(1, "Stels", 1)};
    InventoryListScreen screen(actions(true));
    auto* search = child<QLineEdit>(screen, "inventory-search");
    search->setText(QStringLiteral("Merida"));
    // `setText` sends `textChanged` but not `textEdited`, so without this line the filter would
    // not hear of the new text.
    emit search->textEdited(search->text());
    EXPECT_TRUE(screen.rows().empty());
    // A replaced placeholder waits for deletion and can still be found by its name until then.
    // Sending the deferred deletes now makes sure the lookup below finds the new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    placeholder = child<QWidget>(screen, "inventory-placeholder");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->accessibleName(), QStringLiteral("По фильтрам ничего не найдено"));
    // The free count comes from `data.availableCount`, which this test leaves at zero, and not
    // from the one free unit.
    EXPECT_EQ(child<QLabel>(screen, "inventory-counter")->text(), QStringLiteral("строк 0 из 1 · свободно 0"));
    child<QPushButton>(screen, "inventory-reset")->click();
    EXPECT_EQ(screen.rows().size(), 1u);
    EXPECT_EQ(search->text(), QString());
}

TEST_F(InventoryListScreenTest, TheCategoryDropDownFollowsTheUnitsAndForgetsNone) {
    data.units = {screenUnit(1, "Stels", 1), screenUnit(2, "Forward", 2)};
    InventoryListScreen screen(actions(true));
    auto* category = child<QComboBox>(screen, "inventory-category");
    // Three entries: the one for every category and the two the units have, sorted, so "Горные" is
    // at index 1.
    ASSERT_EQ(category->count(), 3);
    EXPECT_EQ(category->itemText(1), QStringLiteral("Горные"));
    category->setCurrentIndex(1);
    // Changing the index in code does not send `activated`, which Qt emits for a choice by the
    // user.
    emit category->activated(1);
    EXPECT_EQ(screen.rows().size(), 1u);
    // The mountain bikes are gone: every unit shows, the filter stays stored.
    data.units = {screenUnit(1, "Stels", 1), screenUnit(3, "Merida", 3)};
    screen.refresh();
    EXPECT_EQ(screen.rows().size(), 2u);
    // The box falls back to its first entry because the stored category is no longer among the
    // options. The stored filter is kept, so it can apply again once such a unit returns.
    EXPECT_EQ(category->currentIndex(), 0);
    EXPECT_EQ(screen.filters().categoryFilter, "Горные");
}

class InventoryListPreferencesTest : public testing::TempDirTest {
protected:
    // The folder comes first, then the database in it, then the store, which is built on the
    // database.
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
    }
    void TearDown() override {
        // Goes in the reverse order: the store must not outlive the database, and the database is
        // closed before the base class clears up the folder.
        store.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    InventoryListActions actions(const std::string& initialStatus) {
        InventoryListActions a;
        a.read = [this] { return data; };
        a.preferences = store.get();
        // An empty text means that the opener asks for no status, so the stored one applies.
        a.initialStatusFilter = initialStatus;
        return a;
    }
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    InventoryListData data;
};

TEST_F(InventoryListPreferencesTest, TheFiltersAreStoredPerUserAndAWorkspaceStatusWinsOverTheStoredOne) {
    data.units = {screenUnit(1, "Stels", 1), screenUnit(2, "Forward", 2, "repair")};
    // Without a signed-in user nothing is stored.
    {
        // Each screen lives in its own block and is gone before the next one opens, so a filter
        // can pass between them through the store alone.
        InventoryListScreen screen(actions(""));
        auto* search = screen.findChild<QLineEdit*>(QStringLiteral("inventory-search"));
        search->setText(QStringLiteral("Stels"));
        emit search->textEdited(search->text());
    }
    store->bindPreferenceUser(std::string("31"));
    // Read after binding user "31": the text typed while nobody was signed in must not turn up as
    // this user's filter.
    EXPECT_EQ(store->readUserViewPreference(kInventorySearchPreference), std::nullopt);
    {
        InventoryListScreen screen(actions(""));
        auto* status = screen.findChild<QComboBox*>(QStringLiteral("inventory-status"));
        // The index is looked up by the status key and not by its label, so the test does not
        // depend on the order or wording of the options.
        const int repair = status->findData(QStringLiteral("repair"));
        ASSERT_GE(repair, 0);
        status->setCurrentIndex(repair);
        emit status->activated(repair);
        auto* search = screen.findChild<QLineEdit*>(QStringLiteral("inventory-search"));
        search->setText(QStringLiteral("For"));
        emit search->textEdited(search->text());
        // Both filters apply together: "Forward" is the only unit in repair and its name contains
        // "For".
        EXPECT_EQ(screen.rows().size(), 1u);
    }
    EXPECT_EQ(store->readUserViewPreference(kInventoryStatusPreference), std::optional<std::string>("repair"));
    // A new screen takes the stored filters back.
    {
        InventoryListScreen screen(actions(""));
        EXPECT_EQ(screen.filters().statusFilter, "repair");
        EXPECT_EQ(screen.filters().searchText, "For");
        EXPECT_EQ(screen.findChild<QLineEdit*>(QStringLiteral("inventory-search"))->text(), QStringLiteral("For"));
    }
    // The home screen's "free" wins and is not written back on opening.
    {
        InventoryListScreen screen(actions("free"));
        EXPECT_EQ(screen.filters().statusFilter, "free");
        EXPECT_EQ(screen.filters().searchText, "For");
        // "free" comes from the opener and "For" from the store. "Forward" is in repair and
        // "Stels" does not match the text, so no row is left.
        EXPECT_TRUE(screen.rows().empty());
    }
    // Reading "repair" again proves that opening with "free" did not overwrite the user's own
    // choice.
    EXPECT_EQ(store->readUserViewPreference(kInventoryStatusPreference), std::optional<std::string>("repair"));
}

}  // namespace
}  // namespace nurv
