// The inventory section on the shell screen against the fake server: the
// signed-in administrator opens «Инвентарь», finds unit 42 by its padded
// number, writes it off from the row menu and sends the change with a
// manual sync.

#include "inventory/screens/card/inventory_workspace_selection.h"

#include "inventory_section_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QWidgetAction>

namespace nurv::testing {
namespace {

// Replaces the unit's edit dialog with a hook that only notes the unit's name, so opening a card
// can be checked without a dialog to close.
class InventorySectionWindowTest : public InventorySectionFixture {
protected:
    void SetUp() override {
        InventorySectionFixture::SetUp();
        InventorySectionHooks hooks;
        hooks.openBikeEditDialog = [this](AppShellRuntime&, QPointer<QWidget>, InventoryItemRecord unit) {
            opened.push_back(unit.name);
        };
        mountSection(std::move(hooks));
    }

    // One entry for each time the hook ran, in order, so a double opening would show as well.
    std::vector<std::string> opened;
};

// One long scenario in which each step builds on the one before: the search puts unit 42 in row 0,
// the write-off selects it, and the manual sync empties the queue of pending changes before the
// deletion adds its own. Reordering the steps changes what the later queries return.
TEST_F(InventorySectionWindowTest, TheAdministratorFindsUnit42WritesItOffAndSyncsIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_EQ(view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("section_placeholder_inventory")), nullptr);
    // The counters are the workspace's own.
    const WorkspaceLists& lists = view->state().lists.workspace;
    // Kept as text from before the search, because the same free count must reappear in the
    // filtered counter: filtering changes the number of rows shown, not the workspace's totals.
    const std::string free = std::to_string(lists.freeBikeCount);
    EXPECT_EQ(lists.bikeCount, 4u);
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("inventory-counter"))->text().toStdString(),
              "всего 4 · свободно " + free + " · занято " + std::to_string(lists.busyBikeCount));
    // The section's cards offer both the add dialog and the unit's card.
    EXPECT_NE(screen()->findChild<QPushButton*>(QStringLiteral("inventory-add")), nullptr);
    EXPECT_NE(screen()->findChild<QPushButton*>(QStringLiteral("inventory-open")), nullptr);
    saveShots(QStringLiteral("inventory_section"));

    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("042")));
    ASSERT_TRUE(runUntil([this] { return !screen()->rows().empty(); }));
    // Only the first row is checked for the padded form; the full order is checked with the plain
    // number below.
    EXPECT_EQ(shownNumbers().front(), 42);
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("42")));
    // The exact number comes first, then the one that starts with 42, then the one that merely
    // contains it. The cache was filled as 142, 420, 42, so insertion order cannot produce this
    // result.
    EXPECT_EQ(shownNumbers(), (std::vector<std::int64_t>{42, 420, 142}));
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("inventory-counter"))->text().toStdString(),
              "строк 3 из 4 · свободно " + free);
    // The filters are the user's view preferences.
    EXPECT_EQ(preferences->readUserViewPreference(kInventorySearchPreference), std::optional<std::string>("42"));
    saveShots(QStringLiteral("inventory_section_search"));

    // The row menu of unit 42: the right click selects it first.
    QMenu* menu = rowMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("context-action-new")), nullptr);
    auto* writeOff = menu->findChild<QAction*>(QStringLiteral("context-action-status:written_off"));
    ASSERT_NE(writeOff, nullptr);
    ASSERT_TRUE(writeOff->isEnabled());
    // Unit 42 is seeded as available, so making it free again is not offered.
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("context-action-status:free"))->isEnabled());
    // Triggering the action runs it without a click on the menu, so the menu is closed by hand
    // afterwards.
    writeOff->trigger();
    menu->close();
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Статус велосипеда поставлен в очередь нового API: Списан";
    })) << view->state().statusMessage();
    ASSERT_TRUE(view->state().selectedInventoryItem.has_value());
    EXPECT_EQ(view->state().selectedInventoryItem->name, "Merida Big Nine");
    // The query has no filter, so it also proves that the write-off queued exactly one event and
    // that signing in and searching queued none.
    EXPECT_EQ(rows("SELECT entity_type || '|' || entity_id || '|' || operation || '|' || "
                   "json_extract(payload_json,'$.status') || '|' || status FROM next_outbox_events"),
              std::vector<std::string>{std::string("bikes|") + kBike42 + "|upsert|written_off|Pending"});
    // The cached unit carries the new status before anything is sent: the change is made locally
    // and the queue follows up.
    EXPECT_EQ(
        rows(std::string("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_id='") +
             kBike42 + "'"),
        std::vector<std::string>{"written_off"});
    // The list shows the change in place, keeping the search.
    ASSERT_TRUE(
        runUntil([this] { return !screen()->rows().empty() && screen()->rows().front().status == "written_off"; }));
    EXPECT_EQ(screen()->findChild<QLineEdit*>(QStringLiteral("inventory-search"))->text(), QStringLiteral("42"));

    // The card opens through the section's hook, once the screen is drawn
    // after the write-off's reload.
    auto* open = screen()->findChild<QPushButton*>(QStringLiteral("inventory-open"));
    // A click on a disabled button is ignored, so the hook would never run if the test did not
    // wait here.
    ASSERT_TRUE(runUntil([open] { return open->isEnabled(); }));
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"Merida Big Nine"});

    // A manual sync pushes the status change.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    // The sync's task is settled on the same clock that the shell was mounted with.
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    bool pushed = false;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path != "/api/sync/push") continue;
        const Json body = request.json();
        // The status is looked for in the event's whole text, so the check does not depend on
        // where in the event the payload sits.
        for (const Json& event : body["events"])
            if (event.value("entity_type", "") == "bikes" && event.value("entity_id", "") == kBike42 &&
                event.dump().find("written_off") != std::string::npos)
                pushed = true;
    }
    EXPECT_TRUE(pushed);
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    // The server echoed the event's id, so the single queued row is now marked as applied. It
    // stays in the table, which matters for the deletion's query below.
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});

    // A free unit is deleted from its row menu after the question.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("142")));
    ASSERT_TRUE(runUntil([this] { return !screen()->rows().empty(); }));
    ASSERT_EQ(shownNumbers().front(), 142);
    QMenu* deleteMenu = rowMenu(0);
    ASSERT_NE(deleteMenu, nullptr);
    auto* remove = deleteMenu->findChild<QAction*>(QStringLiteral("context-action-delete"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    auto* removeEntry = qobject_cast<QWidgetAction*>(remove);
    // A menu entry drawn by its own widget is clicked in the middle of that widget; a plain action
    // is triggered and its menu closed by hand.
    if (removeEntry != nullptr && removeEntry->defaultWidget() != nullptr) {
        QTest::mouseClick(removeEntry->defaultWidget(), Qt::LeftButton, {},
                          removeEntry->defaultWidget()->rect().center());
    } else {
        remove->trigger();
        deleteMenu->close();
    }
    QWidget* question = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The question is a window of its own, so it is looked up by name among the top-level
        // windows instead of under the screen.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("deletionConfirmationDialog") && top->isVisible()) question = top;
        return question != nullptr;
    }));
    auto* confirm = question->findChild<QPushButton*>(QStringLiteral("deletionConfirm"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Велосипед удален локально для нового API, синхронизация поставлена в очередь";
    })) << view->state().statusMessage();
    // Filtered by unit, because the applied event of unit 42 is still in the table.
    EXPECT_EQ(rows(std::string("SELECT operation || '|' || status FROM next_outbox_events WHERE entity_id='") +
                   kBike142 + "'"),
              std::vector<std::string>{"delete|Pending"});
    // Unit 142 was the only match for the search still in force, so its removal leaves the list
    // empty, not one row shorter.
    ASSERT_TRUE(runUntil([this] { return screen()->rows().empty(); }));

    // A rental chosen in the bike card's history becomes the workspace's
    // selected rental in the rentals section.
    RentalRecord rental;
    // No rental with this id is cached, so the selection can only come from the record handed
    // over.
    rental.id = 77;
    rental.inventory_name = "Merida Big Nine";
    openRentalFromInventory(view->runtime(), rental);
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::rental; }));
    ASSERT_TRUE(view->state().selectedRental.has_value());
    EXPECT_EQ(view->state().selectedRental->id, 77);
    EXPECT_TRUE(inventoryUnitRentalLoader(view->runtime())(kBike42).empty());
}

}  // namespace
}  // namespace nurv::testing
