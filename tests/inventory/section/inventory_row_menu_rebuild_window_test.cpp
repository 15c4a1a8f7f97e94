// A unit row's menu open while the frame builds the section anew (a point
// switched, for one): the entry chosen afterwards still runs, and its dialog
// opens over the section's new screen.

#include "inventory_section_fixture.h"

#include <QAction>
#include <QPointer>

namespace nurv::testing {
namespace {

class InventoryRowMenuRebuildWindowTest : public InventorySectionFixture {
protected:
    void SetUp() override {
        InventorySectionFixture::SetUp();
        InventorySectionHooks hooks;
        hooks.openBikeEditDialog = [this](AppShellRuntime&, QPointer<QWidget> context, InventoryItemRecord unit) {
            opened.push_back(unit.name);
            contexts.push_back(context);
        };
        mountSection(std::move(hooks));
    }

    std::vector<std::string> opened;
    std::vector<QPointer<QWidget>> contexts;
};

TEST_F(InventoryRowMenuRebuildWindowTest, ARowMenusChoiceRunsAfterTheSectionWasBuiltAgainUnderIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    QPointer<InventoryListScreen> before(screen());
    ASSERT_FALSE(before.isNull());
    const std::string name = before->rows().front().name;
    QMenu* menu = rowMenu(0);
    ASSERT_NE(menu, nullptr);
    AppShellState* state = &view->state();
    state->applyChange([state] { ++state->pointGeneration; });
    ASSERT_TRUE(runUntil([&] { return before.isNull() && screen() != nullptr; }))
        << "the section is built anew while the menu is open";
    ASSERT_TRUE(menu->isVisible());
    auto* open = menu->findChild<QAction*>(QStringLiteral("context-action-open"));
    ASSERT_NE(open, nullptr);
    open->trigger();
    menu->close();
    ASSERT_TRUE(runUntil([this] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{name});
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts.front().data(), static_cast<QWidget*>(screen())) << "over the section's shown screen";
}

}  // namespace
}  // namespace nurv::testing
