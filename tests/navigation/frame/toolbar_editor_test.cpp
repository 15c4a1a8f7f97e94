// A toolbar under the layout editor: removing and bringing back buttons,
// moving elements by their drag labels, and element sizes.

#include "navigation/frame/toolbar_editor.h"

#include "../../ui/ui_screenshots.h"
#include "navigation/frame/section_toolbar_box.h"
#include "support/pointer_drags.h"
#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// Plays the part of the application around a toolbar: it keeps the working profile, answers the
// dialog for adding a button and owns the window. Set editing, working and choice before the step
// that reads them; toolbar, box and host are null until show() has run.
struct ToolbarFixture {
    UiLayoutProfile working = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    bool editing = true;
    std::optional<std::string> choice;
    // One entry for each time the dialog was asked for, holding the labels it was offered.
    std::vector<std::vector<std::string>> offered;
    std::unique_ptr<LayoutPanelScopeHost> host;
    ToolbarEditor* toolbar = nullptr;
    SectionToolbarBox* box = nullptr;

    void show() {
        // The scope starts from the profile as it is now, so a stored layout must be put into
        // working before show(). Later edits come back through the callback, and an edit for which
        // the rule gives no new profile leaves working as it was.
        auto scope = std::make_shared<WorkspaceLayoutScope>(
            editing, "shop", NurvLayoutBreakpoint::standard, working, [this](const PanelOverride& p) {
                if (auto next = layoutBlockSizeRule(working, p, true, true)) working = *next;
            });
        host = std::make_unique<LayoutPanelScopeHost>(scope);
        host->setObjectName(QStringLiteral("toolbar_host"));
        // The selector names the host alone, so the background does not spread to the child
        // widgets as an unqualified style would. The colour is read once, here, which is why the
        // theme must be chosen before show().
        host->setStyleSheet(
            QStringLiteral("QWidget#toolbar_host { background: %1; }").arg(currentAppColors().surface.name()));
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(16, 24, 16, 16);
        auto* search = new QLineEdit;
        search->setPlaceholderText(QStringLiteral("Поиск товара"));
        search->setMinimumWidth(200);
        std::vector<ToolbarElement> elements{{{ToolbarElementKind::button, "Продать"}, new QPushButton("Продать")},
                                             {{ToolbarElementKind::button, "Вернуть"}, new QPushButton("Вернуть")},
                                             {{ToolbarElementKind::search, ""}, search}};
        // Stands in for the dialog. It notes which removed buttons were offered and answers with
        // choice, where an empty value means that the user cancelled.
        toolbar = new ToolbarEditor("shop_toolbar_items", std::move(elements),
                                    [this](QWidget*, const std::vector<ToolbarEntry>& hidden) {
                                        std::vector<std::string> labels;
                                        for (const ToolbarEntry& e : hidden) labels.push_back(e.label);
                                        offered.push_back(labels);
                                        return choice;
                                    });
        // Both the editor and the box get a fixed window height of 800, so heights stored as
        // shares give the same pixels on any screen.
        toolbar->setWindowHeightForTest(800);
        box = new SectionToolbarBox("shop_toolbar", toolbar);
        box->setWindowHeightForTest(800);
        column->addWidget(box);
        column->addStretch(1);
        host->resize(800, 220);
        host->show();
        QApplication::processEvents();
    }
    QWidget* find(const QString& key) const { return host->findChild<QWidget*>(key); }
    std::string panel(const char* label) const {
        return toolbarElementPanelId("shop_toolbar_items", {ToolbarElementKind::button, label}, 0);
    }
};

// A failed assertion leaves this helper but not the test that called it. The events are processed
// after the click so that the resulting rearrangement is done when the caller looks at it.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
}

// An element that asks for more room once shown (its minimum set later, as
// a restyle or an enabled item's look sets it) gets it: its block is placed
// again around it, and nothing of it lies outside the block.
TEST(ToolbarEditor, AnElementThatGrowsOnceShownIsPlacedAgain) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "working");
        ToolbarFixture f;
        f.editing = editing;
        f.show();
        QPushButton* sell = nullptr;
        for (QPushButton* button : f.host->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Продать")) sell = button;
        ASSERT_NE(sell, nullptr);
        QWidget* block = sell->parentWidget();
        // The starting point matters: a block already 60 pixels high would hold the grown button
        // without being placed again, and the test would prove nothing.
        ASSERT_LT(block->height(), 60);
        sell->setMinimumHeight(60);
        // A changed minimum size reaches the parent as a posted event, so the block keeps its old
        // geometry until the events are processed.
        QApplication::processEvents();
        EXPECT_GE(sell->height(), 60);
        EXPECT_TRUE(block->rect().contains(sell->geometry()))
            << "the element " << sell->height() << " px high in a block of " << block->height();
    }
}

TEST(ToolbarEditor, RemovedButtonComesBackThroughAddButton) {
    ToolbarFixture f;
    f.show();
    const QString sell = QString::fromStdString(f.panel("Продать"));
    EXPECT_EQ(f.find("add_windows_toolbar_button_shop_toolbar_items")->isVisible(), false);
    click(f.find("remove_windows_toolbar_button_" + sell));
    EXPECT_FALSE(f.find("windows_internal_block_" + sell)->isVisible());
    // Removing a button does not delete it: one override with visible set to false is stored, and
    // the add button appears since there is now something to bring back.
    ASSERT_EQ(f.working.panelOverrides().size(), 1u);
    EXPECT_FALSE(f.working.panelOverrides()[0].visible);
    QWidget* add = f.find("add_windows_toolbar_button_shop_toolbar_items");
    ASSERT_TRUE(add->isVisible());
    // "Отмена" in the dialog changes nothing.
    click(add);
    EXPECT_EQ(f.offered, (std::vector<std::vector<std::string>>{{"Продать"}}));
    EXPECT_EQ(f.working.panelOverrides().size(), 1u);
    f.choice = f.panel("Продать");
    click(add);
    EXPECT_TRUE(f.find("windows_internal_block_" + sell)->isVisible());
    // Bringing the button back removes its override and does not store a visible one, as the
    // element is again just what the default says. It also returns to its old first place.
    EXPECT_TRUE(f.working.panelOverrides().empty());
    EXPECT_EQ(f.toolbar->shownPanelIds().front(), f.panel("Продать"));
}

TEST(ToolbarEditor, DragLabelMovesAnElementAndSizesStayExplicit) {
    ToolbarFixture f;
    f.show();
    // The number is the element's position in the list given to the editor, so item_2 is the
    // search field.
    QWidget* label = f.find("drag_windows_internal_block_shop_toolbar_items_item_2");
    QWidget* first = f.find("windows_internal_block_" + QString::fromStdString(f.panel("Продать")));
    ASSERT_TRUE(label && first);
    // The label is the element's name alone, no font sign before it.
    const QString named = qobject_cast<QLabel*>(label)->text();
    EXPECT_FALSE(named.isEmpty());
    EXPECT_TRUE(named.at(0).isLetter()) << named.toStdString();
    testing::dropOnWidget(label, first);
    const std::vector<std::string> shown = f.toolbar->shownPanelIds();
    ASSERT_EQ(shown.size(), 3u);
    // The search field is now shown first, yet its id still ends from position 2. Ids must survive
    // a move, or a stored override would attach itself to another element.
    EXPECT_EQ(shown[0], toolbarElementPanelId("shop_toolbar_items", {ToolbarElementKind::search, ""}, 2));
    EXPECT_EQ(shown[1], f.panel("Продать"));

    // Dragged to the full width, an element stores 9999.
    QWidget* strip = f.find("resize_windows_internal_width_shop_toolbar_items_item_0");
    ASSERT_NE(strip, nullptr);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The move is built by hand so that it carries the left button as held down, which makes it
    // part of a drag. Its 2000 pixels go far beyond the 800 pixel host, so the width must be
    // limited.
    QMouseEvent wide(QEvent::MouseMove, QPointF(2005, 5), QPointF(strip->mapToGlobal(QPoint(2005, 5))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &wide);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(2005, 5));
    const auto sell = std::find_if(f.working.panelOverrides().begin(), f.working.panelOverrides().end(),
                                   [&](const PanelOverride& p) { return p.id == f.panel("Продать"); });
    ASSERT_NE(sell, f.working.panelOverrides().end());
    // The value stops one short of 10000, the figure that stands for an untouched size, so a full
    // width chosen by hand can be told from the default. The height was not dragged and keeps
    // 10000.
    EXPECT_EQ(sell->widthBasisPoints, 9999);
    EXPECT_EQ(sell->heightBasisPoints, 10000);
}

TEST(ToolbarEditor, OutsideTheEditorOnlyTheStoredLayoutShows) {
    ToolbarFixture f;
    f.editing = false;
    // The stored layout is prepared before show() because the scope takes the profile from there.
    // The removed button is described by an override that differs from the default in visibility.
    f.working = UiLayoutProfile([&] {
        UiLayoutProfileParts parts = f.working.parts();
        parts.panelOverrides = {{f.panel("Вернуть"), "shop", NurvLayoutBreakpoint::standard, 100, false, 10000, 10000}};
        return parts;
    }());
    f.show();
    EXPECT_FALSE(f.find("windows_internal_block_" + QString::fromStdString(f.panel("Вернуть")))->isVisible());
    EXPECT_FALSE(f.find("add_windows_toolbar_button_shop_toolbar_items")->isVisible());
    EXPECT_FALSE(f.find("drag_windows_internal_block_shop_toolbar_items_item_0")->isVisible());
    EXPECT_FALSE(f.find("remove_windows_toolbar_button_" + QString::fromStdString(f.panel("Продать")))->isVisible());
}

TEST(SectionToolbarBox, WholeToolbarSizeDragsAndReset) {
    ToolbarFixture f;
    f.show();
    // Without an override: the full width and the natural height.
    const int available = f.box->width();
    // A failed cast gives null as well as a missing widget does, so the check below covers both
    // before the strip is used.
    auto* widthStrip = dynamic_cast<ResizeStrip*>(f.find("resize_windows_toolbar_shop_toolbar"));
    ASSERT_NE(widthStrip, nullptr);
    EXPECT_EQ(widthStrip->caption(), QStringLiteral("ШИРИНА"));
    EXPECT_TRUE(widthStrip->drawsCaptionArrows());
    EXPECT_EQ(f.box->boxGeometry().width(), available);
    const int natural = f.box->boxGeometry().height();
    // Half the width to the left must leave half the toolbar. If available is 768, the drag is 384
    // pixels and 5000 basis points are stored.
    testing::dragWidget(f.find("resize_windows_toolbar_shop_toolbar"), QPoint(-available / 2, 0));
    // Looks the override up anew on each call and returns a copy, because every drag may replace
    // the working profile. An empty result means the toolbar is at its default size.
    const auto own = [&]() -> std::optional<PanelOverride> {
        for (const PanelOverride& p : f.working.panelOverrides())
            if (p.id == "shop_toolbar") return p;
        return std::nullopt;
    };
    ASSERT_TRUE(own());
    EXPECT_EQ(own()->widthBasisPoints, 5000);
    EXPECT_EQ(own()->heightBasisPoints, 10000);
    EXPECT_EQ(own()->order, 100);
    EXPECT_EQ(f.box->boxGeometry().width(), available / 2);
    // Back to the full width: the whole toolbar stores 10000 (its elements 9999).
    testing::dragWidget(f.find("resize_windows_toolbar_shop_toolbar"), QPoint(available, 0));
    // The drag started from half the width and went a whole width to the right, so it is cut at
    // 10000. That equals the default, and the override disappears.
    EXPECT_FALSE(own());
    testing::dragWidget(f.find("resize_windows_toolbar_height_shop_toolbar"), QPoint(0, 2000));
    ASSERT_TRUE(own());
    // The height follows the elements' rule and not that of the toolbar's width: 2000 pixels in a
    // window of 800 stop at 9999. Reaching 10000 would mean the natural height, so a full height
    // has to be stored as a different number.
    EXPECT_EQ(own()->heightBasisPoints, 9999);
    EXPECT_EQ(f.box->boxGeometry().height(), 800);  // 9999 of 800, rounded
    QWidget* height = f.find("resize_windows_toolbar_height_shop_toolbar");
    // A double click drops the override, and with it the box returns to the natural height
    // measured before the first drag.
    QTest::mouseDClick(height, Qt::LeftButton, Qt::NoModifier, height->rect().center());
    EXPECT_FALSE(own());
    EXPECT_EQ(f.box->boxGeometry().height(), natural);
}

TEST(ToolbarEditor, Screenshots) {
    for (const bool dark : {false, true}) {
        // Chosen before the fixture is shown, since show() writes the current surface colour into
        // the host's style. A new fixture for each theme keeps the dark picture free of light
        // colours.
        setAppDarkMode(dark);
        ToolbarFixture f;
        f.working = UiLayoutProfile([&] {
            UiLayoutProfileParts parts = f.working.parts();
            parts.panelOverrides = {
                {f.panel("Вернуть"), "shop", NurvLayoutBreakpoint::standard, 100, false, 10000, 10000}};
            return parts;
        }());
        f.show();
        EXPECT_TRUE(testing::saveScreenshot(
            *f.host, dark ? QStringLiteral("toolbar_editor_dark") : QStringLiteral("toolbar_editor_light")));
    }
    // Puts the shared theme back, so that tests run after this one start from the light look.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
