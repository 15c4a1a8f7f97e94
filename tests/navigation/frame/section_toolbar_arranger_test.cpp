// Section toolbars built by the toolbar kit follow the workspace layout once
// the arranger is installed: elements identified by their kind and text,
// removed buttons left out, the box scrolling when the layout makes it low.

#include "navigation/frame/section_toolbar_arranger.h"

#include "navigation/frame/section_toolbar_box.h"
#include "navigation/frame/toolbar_editor.h"
#include "ui/kit/section_toolbar.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_card_toggle.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// Returns a button without a parent, to be handed straight to a toolbar. The press handler does
// nothing, as these tests look at the arrangement and not at the actions.
ToolbarActionItem* button(const char* label) {
    ToolbarActionItemOptions options;
    options.label = QString::fromUtf8(label);
    options.onPressed = [] {};
    return new ToolbarActionItem(options);
}

// The position is passed as 0 wherever the button stands. This works because a button is
// identified by its label: the id made here also matches the second button of a toolbar.
std::string buttonPanel(const char* label) {
    return toolbarElementPanelId("shop_toolbar_items", {ToolbarElementKind::button, label}, 0);
}

// Builds a toolbar inside a layout scope in the order the arranger needs. The profile comes first,
// then the arranger, then the host that carries the scope, and last the toolbar placed within that
// host.
struct ArrangedToolbar {
    UiLayoutProfile working = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    std::unique_ptr<LayoutPanelScopeHost> host;
    SectionToolbar* toolbar = nullptr;

    explicit ArrangedToolbar(std::vector<PanelOverride> overrides, std::vector<QWidget*> items, int width = 800) {
        UiLayoutProfileParts parts = working.parts();
        parts.panelOverrides = std::move(overrides);
        working = UiLayoutProfile(parts);
        // Has to precede the creation of the toolbar, because a toolbar built with no arranger
        // installed puts its elements in a plain row and has no editor.
        installWorkspaceToolbarArranger();
        // Editing is off and the change callback is empty, so the toolbar shows the stored layout
        // and nothing is written back to the profile.
        auto scope = std::make_shared<WorkspaceLayoutScope>(false, "shop", NurvLayoutBreakpoint::standard, working,
                                                            [](const PanelOverride&) {});
        host = std::make_unique<LayoutPanelScopeHost>(scope);
        auto* column = new QVBoxLayout(host.get());
        toolbar = new SectionToolbar(std::move(items), QStringLiteral("shop_toolbar"));
        column->addWidget(toolbar);
        column->addStretch(1);
        host->resize(width, 800);
        host->show();
        QApplication::processEvents();
    }
    // The arranger is installed for the whole program, not for this object. An empty one is put
    // back so that toolbars built by later tests are not arranged by accident.
    ~ArrangedToolbar() { installSectionToolbarArranger({}); }

    // Gives null when the items area is a plain row, so a test has to check the result before
    // using it.
    ToolbarEditor* editor() const { return dynamic_cast<ToolbarEditor*>(toolbar->itemsArea()); }
};

TEST(SectionToolbarArranger, ElementsKeepTheirIdentitiesAndARemovedButtonStaysAway) {
    auto* caption = new ToolbarCaption(QStringLiteral("Период"));
    auto* divider = new ToolbarDivider;
    auto* toggle = new ToolbarCardToggle(false, [] {});
    ArrangedToolbar f({{buttonPanel("Вернуть"), "shop", NurvLayoutBreakpoint::standard, 100, false, 10000, 10000}},
                      {button("Продать"), button("Вернуть"), divider, caption, toggle});
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_EQ(f.editor()->objectName(), QStringLiteral("shop_toolbar_items"));
    // Elements without a label of their own kind to go by, such as the divider, carry their
    // position in the id. Positions are counted over all items passed in, the removed button at 1
    // included, which is why the divider is 2 and not 1.
    const std::vector<std::string> expected{
        buttonPanel("Продать"),
        toolbarElementPanelId("shop_toolbar_items", {ToolbarElementKind::divider, ""}, 2),
        toolbarElementPanelId("shop_toolbar_items", {ToolbarElementKind::label, "Период"}, 3),
        toolbarElementPanelId("shop_toolbar_items", {ToolbarElementKind::toggle, ""}, 4),
    };
    EXPECT_EQ(f.editor()->shownPanelIds(), expected);
    EXPECT_NE(expected[3].find("_toggle_"), std::string::npos) << expected[3];
    EXPECT_EQ(describeToolbarWidget(new QWidget(f.host.get())).kind, ToolbarElementKind::block);
}

TEST(SectionToolbarArranger, ALowToolbarScrollsItsElements) {
    std::vector<QWidget*> items;
    // The label is a temporary string, valid until the end of this statement. That is long enough,
    // since button() copies the text into a QString.
    for (int i = 0; i < 12; ++i) items.push_back(button(("Кнопка " + std::to_string(i)).c_str()));
    // 1000 of an 800 pixel window: 80 pixels for rows of twelve buttons in 320.
    ArrangedToolbar f({{"shop_toolbar", "shop", NurvLayoutBreakpoint::standard, 100, true, 10000, 1000}},
                      std::move(items), 320);
    auto* box = dynamic_cast<SectionToolbarBox*>(
        f.host->findChild<QWidget*>(QStringLiteral("section_toolbar_box_shop_toolbar")));
    ASSERT_NE(box, nullptr);
    // Fixes the height that the share is taken from, so the result does not depend on the screen:
    // 1000 basis points of 800 are 80 pixels. The refresh then applies it to the box.
    box->setWindowHeightForTest(800);
    box->refresh();
    QApplication::processEvents();
    EXPECT_EQ(box->boxGeometry().height(), 80);
    // A maximum above 0 means the rows are taller than the visible part, so the elements are
    // scrolled and not squeezed.
    EXPECT_GT(box->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST(SectionToolbarArranger, WithoutTheArrangerTheElementsStandInAPlainRow) {
    // Clears the arranger explicitly, so the test holds whatever ran before it.
    installSectionToolbarArranger({});
    SectionToolbar toolbar({button("Продать")}, QStringLiteral("plain_toolbar"));
    EXPECT_EQ(toolbar.itemsArea()->objectName(), QStringLiteral("plain_toolbar_items"));
    EXPECT_EQ(dynamic_cast<ToolbarEditor*>(toolbar.itemsArea()), nullptr);
    // One row of 46 px while the elements fit.
    EXPECT_EQ(toolbar.heightForWidth(400), kToolbarItemHeight);
}

}  // namespace
}  // namespace nurv
