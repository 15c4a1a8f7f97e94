// A client row's menu open while the frame builds the section anew (a
// point switched, for one): the entry chosen afterwards still runs, over the
// section's new screen.

#include "clients_section_fixture.h"

#include "support/shown_widget.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace nurv::testing {
namespace {

TEST_F(ClientsSectionWindowTest, ARowMenusChoiceRunsAfterTheSectionWasBuiltAgainUnderIt) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // The QPointer turns null when the old screen is destroyed, which is how the test sees the
    // rebuild.
    QPointer<ClientsListScreen> before(screen());
    ASSERT_FALSE(before.isNull());
    // Copied now, because the rows go away with the old screen.
    const std::string name = before->rows().front().last_name;
    DataListView* table = before->table();
    // An item view takes mouse events on its viewport, so the click goes there, at the height of
    // the first row's centre.
    QTest::mouseClick(table->viewport(), Qt::RightButton, {},
                      QPoint(120, table->visualRect(table->listModel()->index(0)).center().y()));
    QMenu* menu = shownWidget<QMenu>(QStringLiteral("row-context-menu"));
    ASSERT_NE(menu, nullptr);
    AppShellState* state = &view->state();
    // Raising the generation inside applyChange() is what makes the frame build the section anew.
    state->applyChange([state] { ++state->pointGeneration; });
    // Both halves matter: the old screen is gone and a new one stands in its place before the
    // entry is chosen.
    ASSERT_TRUE(runUntil([&] { return before.isNull() && screen() != nullptr; }))
        << "the section is built anew while the menu is open";
    ASSERT_TRUE(menu->isVisible());
    auto* open = menu->findChild<QAction*>(QStringLiteral("context-action-open"));
    ASSERT_NE(open, nullptr);
    open->trigger();
    // trigger() runs the action without closing the popup, so the menu is closed by hand.
    menu->close();
    ASSERT_TRUE(runUntil([] { return card() != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Редактирование клиента"));
    auto* lastName = inCard<QLineEdit>(QStringLiteral("client-card-last-name"));
    ASSERT_NE(lastName, nullptr);
    EXPECT_EQ(lastName->text().toStdString(), name) << "the card of the row the menu was opened on";
}

}  // namespace
}  // namespace nurv::testing
