// The move of a unit to another point on the mounted inventory section: the
// administrator of every point moves unit 42 from «Центр» to «Северная»
// through its row menu and the move dialog; the cached bike carries the new
// point and the "inventory_transfer.v1" operation is staged with the
// revision it expects, a manual sync sends it, and a closed dialog moves
// nothing. The refusals before the dialog are shown under their
// titles with their texts.

#include "inventory/screens/transfer/inventory_point_transfer_dialog.h"
#include "inventory/transfer/inventory_point_transfer.h"
#include "ui/fields/select_field.h"

#include "inventory/inventory_window_support.h"
#include "inventory_section_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Walks the move from the row menu to the server through the section's widgets. The three tests
// sign in, search so that the wanted unit is the first row, and trigger the move entry through
// moveFirstRow(); then they read the result from the dialog, the shell's log, the workspace's
// lists and the database. Results arrive while the event loop turns, so the tests wait with
// runUntil() before they read what an action has changed. Where a second point is needed,
// allPoints is set before signIn().
class InventoryPointMoveWindowTest : public InventorySectionFixture {
protected:
    // The hooks are left empty, so no callback of the test stands between the menu entry and the
    // dialog that opens.
    void SetUp() override {
        InventorySectionFixture::SetUp();
        mountSection({});
    }
    // Looked up by object name at each call and null while no such dialog is shown, so the same
    // call serves as the condition for waiting on its opening and on its closing.
    static QDialog* moveDialog() { return shownDialog(QStringLiteral("inventory-point-transfer-dialog")); }
    // The row menu's "Переместить на другую точку" of the first shown row.
    void moveFirstRow() {
        // An ASSERT leaves this function alone and not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE. The entry is taken from row 0, whatever unit stands
        // there, so the search has to come first.
        QMenu* menu = rowMenu(0);
        ASSERT_NE(menu, nullptr);
        auto* move = menu->findChild<QAction*>(QStringLiteral("context-action-transfer"));
        ASSERT_NE(move, nullptr);
        // Qt does not run a disabled action on trigger(). Checked here, a disabled entry fails at
        // its cause and not later as a wait for a dialog that does not come.
        ASSERT_TRUE(move->isEnabled());
        move->trigger();
        // trigger() runs the action without a click on the menu, so the popup does not close by
        // itself.
        menu->close();
    }
    // The first error the shell showed, as "title|text".
    std::string shownError() const {
        // Returns an empty string while no error is logged, which lets the tests wait for a
        // non-empty one. The line "operation:error title=T error=X" leaves "T error=X" after its
        // prefix; the cut is at 1, and the result is "T|X".
        for (const std::string& line : log)
            if (line.rfind("operation:error title=", 0) == 0) {
                std::string rest = line.substr(std::string("operation:error title=").size());
                // The first " error=" divides the two parts, so the text may contain the same
                // words again but the title may not.
                const std::size_t cut = rest.find(" error=");
                return rest.substr(0, cut) + "|" + rest.substr(cut + std::string(" error=").size());
            }
        return "";
    }
    // One string per staged event, its eight fields joined by bars in the order of insertion. In
    // SQLite a NULL operand makes the whole joined string NULL, so a key missing from the payload
    // spoils the entire row and not just its own field.
    std::vector<std::string> outbox() {
        return rows(
            "SELECT entity_type || '|' || json_extract(payload_json,'$.contract_version') || '|' || "
            "json_extract(payload_json,'$.bike_id') || '|' || json_extract(payload_json,'$.point_id') || '|' || "
            "json_extract(payload_json,'$.target_point_id') || '|' || json_extract(payload_json,'$.expected_revision') "
            "|| '|' || json_extract(payload_json,'$.reason') || '|' || status FROM next_outbox_events ORDER BY rowid");
    }
};

TEST_F(InventoryPointMoveWindowTest, UnitFortyTwoMovesToTheNorthPointAndTheSyncSendsIt) {
    // Has to stand before signIn(). The last test leaves the flag alone, and there the same menu
    // entry ends in the refusal for want of a target point.
    allPoints = true;
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* button = screen()->findChild<QPushButton*>(QStringLiteral("inventory-move"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("042")));
    ASSERT_EQ(shownNumbers().front(), 42);

    ASSERT_NO_FATAL_FAILURE(moveFirstRow());
    // The dialog comes up during later turns of the loop, not inside trigger(). If it does not
    // come, the status line is printed, as the reason is likely to be there.
    ASSERT_TRUE(runUntil([] { return moveDialog() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = moveDialog();
    EXPECT_LE(dialog->width(), kInventoryPointTransferWidth);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("inventory-point-transfer-unit"))->text(),
              QStringLiteral("Merida Big Nine"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("inventory-point-transfer-source"))->text(),
              QStringLiteral("Откуда: Центр"));
    // findChild() checks the class as well as the name, so a stock combo box under the same object
    // name would give null here.
    auto* target = dialog->findChild<SelectField*>(QStringLiteral("inventory-point-transfer-target"));
    ASSERT_NE(target, nullptr) << "the program's own drop-down";
    target->openSelectFieldMenu();
    nurv::testing::spinPending();
    EXPECT_NE(dialog->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-0")), nullptr);
    EXPECT_EQ(dialog->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), nullptr)
        << "only the other point";
    target->openSelectFieldMenu();
    nurv::testing::spinPending();
    auto* reason = dialog->findChild<QLineEdit*>(QStringLiteral("inventory-point-transfer-reason"));
    auto* comment = dialog->findChild<QLineEdit*>(QStringLiteral("inventory-point-transfer-comment"));
    EXPECT_EQ(reason->placeholderText(), QStringLiteral("Например: пополнение точки"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("inventory-point-transfer-submit"));
    EXPECT_EQ(target->shownText(), QStringLiteral("Северная")) << "the first target is chosen";
    reason->setFocus();
    // Typed in two parts: "по" is two letters and falls below the minimum of three, and "полнение
    // точки" typed behind it later completes "пополнение точки", the reason expected in the cache
    // and the outbox.
    keys(reason, QStringLiteral("по"));
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_NE(moveDialog(), nullptr) << "a reason of two letters is refused";
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("inventory-point-transfer-error"))->text(),
              QStringLiteral("Укажите причину перемещения (не менее 3 символов)."));
    // The refused submit must leave no row behind; the count is taken while the dialog is still
    // open.
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
    keys(reason, QStringLiteral("полнение точки"));
    keys(comment, QStringLiteral("к выходным"));
    // The pictures: the dialog made anew in each mode, as it takes its
    // colours when it is made.
    const InventoryItemRecord unit = screen()->rows().front();
    // Copies, like the unit above: the loop turns many times below, and a list rebuilt meanwhile
    // must not change what the pictures are made from.
    const std::vector<RentalPoint> points = view->state().pointScope().points;
    RentalPoint center;
    for (const RentalPoint& point : points)
        if (point.name == "Центр") center = point;
    // The dialog under test stays open behind these. The extra ones are filled and shown but not
    // submitted, so they add nothing to the outbox.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        // A local object with a parent: it is destroyed at the end of the pass and leaves its
        // parent's children then, so the host does not delete it again.
        InventoryPointTransferDialog shown(unit, center, points, host.get());
        shown.findChild<QLineEdit*>(QStringLiteral("inventory-point-transfer-reason"))
            ->setText(QStringLiteral("пополнение точки"));
        shown.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&shown));
        EXPECT_TRUE(saveScreenshot(shown, QStringLiteral("inventory_move_dialog") +
                                              (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
    }
    // The mode belongs to the application and not to a dialog, so it is put back before the test
    // goes on.
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    // This is the first dialog's button, still enabled with the typed reason and comment in place.
    QTest::mouseClick(submit, Qt::LeftButton);

    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Перемещение поставлено в очередь: Merida Big Nine, Центр → Северная.";
    })) << view->state().statusMessage();
    EXPECT_EQ(moveDialog(), nullptr);
    // The point is stored twice, in the row's own column and in the payload, and both have to name
    // the new one. Revision 4 here goes with the expected revision 3 in the operation below, the
    // number the move started from.
    EXPECT_EQ(rows(std::string("SELECT point_id || '|' || json_extract(payload_json,'$.point_id') || '|' || revision "
                               "|| '|' || json_extract(payload_json,'$.point_name') || '|' || "
                               "json_extract(payload_json,'$._inventory_transfer.reason') || '|' || "
                               "json_extract(payload_json,'$._inventory_transfer.comment') FROM "
                               "next_entity_cache WHERE entity_id='") +
                   kBike42 + "'"),
              std::vector<std::string>{std::string(kInventoryNorthPoint) + "|" + kInventoryNorthPoint +
                                       "|4|Северная|пополнение точки|к выходным"});
    // The move goes out at once, with no sync asked for.
    ASSERT_TRUE(runUntil([this] {
        return outbox() ==
               std::vector<std::string>{"business_operations|inventory_transfer.v1|" + std::string(kBike42) + "|" +
                                        kInventoryPoint + "|" + kInventoryNorthPoint + "|3|пополнение точки|Applied"};
    })) << outbox().front();
    // The workspace works at «Центр»: the unit leaves its list, the search
    // stays.
    ASSERT_TRUE(runUntil([this] { return screen()->rows().empty(); })) << screen()->rows().front().point_name;
    // The count covers the workspace and not the search: the list for "042" is empty while three
    // of the four units remain at the point.
    EXPECT_EQ(view->state().lists.workspace.bikeCount, 3u);
    EXPECT_EQ(screen()->findChild<QLineEdit*>(QStringLiteral("inventory-search"))->text(), QStringLiteral("042"));

    // It went out once.
    std::vector<std::string> sent;
    // A push may carry several events, so they are filtered by the bike. A second sending of the
    // move would add a second entry and fail the comparison.
    for (const RecordedRequest& request : server.requests()) {
        if (request.path != "/api/sync/push") continue;
        const Json body = request.json();
        for (const Json& event : body["events"])
            if (event["payload"].value("bike_id", "") == kBike42)
                sent.push_back(event["payload"].value("target_point_id", ""));
    }
    EXPECT_EQ(sent, std::vector<std::string>{kInventoryNorthPoint});
    // The status is read again once nothing runs, so a later step of the sync that altered it
    // would show.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});

    // Unit 142's dialog closed by "Отмена" writes nothing.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("142")));
    ASSERT_EQ(shownNumbers().front(), 142);
    ASSERT_NO_FATAL_FAILURE(moveFirstRow());
    ASSERT_TRUE(runUntil([] { return moveDialog() != nullptr; }));
    QTest::mouseClick(moveDialog()->findChild<QPushButton*>(QStringLiteral("inventory-point-transfer-cancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return moveDialog() == nullptr; }));
    // The turns give a wrongly staged event time to reach the table. The one row counted is unit
    // 42's move from above.
    for (int turn = 0; turn < 3; ++turn) spinPending();
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"1"});
    EXPECT_FALSE(view->state().busy);
}

// Each refusal before the dialog, made in the workspace's lists: no dialog,
// the shell's error under its title, nothing written.
TEST_F(InventoryPointMoveWindowTest, RefusalsAreShownUnderTheirTitles) {
    allPoints = true;
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("142")));
    ASSERT_EQ(shownNumbers().front(), 142);
    // A copy, because the lists are replaced for each case below while the cases still compare
    // with this id.
    const InventoryItemRecord unit = screen()->rows().front();
    // A reference into the live state: what the cases change here is what the section reads on the
    // next refresh.
    WorkspaceLists& lists = view->state().lists.workspace;
    // One refusal: the name printed on failure, the change that brings it about, and the expected
    // "title|text" in the form shownError() returns.
    struct Row {
        const char* what;
        std::function<void()> change;
        std::string shown;
    };
    const std::vector<Row> table{
        {"an open rental of the unit",
         [&] {
             // The rental points at the unit by inventory_id. The unit's own status is not
             // touched, so its menu entry stays enabled and the refusal comes after the choice.
             RentalRecord rental;
             rental.id = 901;
             rental.inventory_id = unit.id;
             rental.inventory_name = unit.name;
             rental.status = "active";
             lists.rentalList.push_back(rental);
         },
         std::string(kInventoryNotMovedTitle) + "|" + kInventoryMoveActiveRentalText},
        {"an open booking of the unit",
         [&] {
             BookingRecord booking;
             booking.id = 902;
             booking.inventory_id = unit.id;
             booking.status = "reserved";
             lists.bookings.push_back(booking);
         },
         std::string(kInventoryNotMovedTitle) + "|" + kInventoryMoveActiveBookingText},
        {"a point the workspace does not know",
         [&] {
             for (InventoryItemRecord& bike : lists.bikes)
                 if (bike.id == unit.id) {
                     // The unit stays in the list under its id with just its point changed, so the
                     // row can still be chosen.
                     bike.point_id = 7777;
                     bike.point_name = "Закрытая точка";
                 }
         },
         std::string(kInventoryNotMovedTitle) + "|" + kInventoryMoveNoSourceText},
    };
    // Each case starts from this copy. Otherwise the first case's rental would still be there in
    // the second, and the text shown would depend on which check runs first.
    const WorkspaceLists kept = lists;
    for (const Row& row : table) {
        lists = kept;
        row.change();
        screen()->refresh();
        // shownError() returns the first error in the log, so the previous case's line would end
        // the wait below at once.
        log.clear();
        ASSERT_NO_FATAL_FAILURE(moveFirstRow()) << row.what;
        ASSERT_TRUE(runUntil([this] { return !shownError().empty(); })) << row.what;
        EXPECT_EQ(shownError(), row.shown) << row.what;
        EXPECT_EQ(moveDialog(), nullptr) << row.what;
        // Takes away the error window before the next case opens its menu.
        closeShownWindows();
    }
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
    // A rented unit is not offered the move at all.
    lists = kept;
    // Here the unit's own status says it is out, unlike the first case, where just a rental record
    // did. That disables the entry beforehand instead of refusing after the choice.
    for (InventoryItemRecord& bike : lists.bikes)
        if (bike.id == unit.id) bike.status = "rented";
    screen()->refresh();
    QMenu* menu = rowMenu(0);
    ASSERT_NE(menu, nullptr);
    auto* move = menu->findChild<QAction*>(QStringLiteral("context-action-transfer"));
    ASSERT_NE(move, nullptr);
    // The entry stays in the menu but disabled, so it is still found by name.
    EXPECT_FALSE(move->isEnabled());
    menu->close();
    EXPECT_FALSE(screen()->findChild<QPushButton*>(QStringLiteral("inventory-move"))->isEnabled());
}

// allPoints keeps its default here. moveFirstRow() asserts an enabled entry, so the refusal comes
// from the chosen action, and under a title of its own rather than the "not moved" one used above.
TEST_F(InventoryPointMoveWindowTest, WithoutAnotherPointTheMoveIsUnavailable) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("042")));
    ASSERT_NO_FATAL_FAILURE(moveFirstRow());
    ASSERT_TRUE(runUntil([this] { return !shownError().empty(); }));
    EXPECT_EQ(shownError(), std::string(kInventoryMoveUnavailableTitle) + "|" + kInventoryMoveNoTargetText);
    EXPECT_EQ(moveDialog(), nullptr);
}

}  // namespace
}  // namespace nurv::testing
