// Blocks ordered and sized by the layout scope, the editor's drags on them,
// and the custom section page built from them.

#include "navigation/frame/editable_block_group.h"

#include "../../ui/ui_screenshots.h"
#include "navigation/frame/custom_section_view.h"
#include "support/pointer_drags.h"
#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

TEST(EditableBlockSizes, DisplayedAndDraggedSizes) {
    // 5000 of 1000 px less the 12 px spacing; whole rows take everything;
    // never below 24 px.
    EXPECT_EQ(displayedBlockWidth(5000, 1000, 12), 488);
    EXPECT_EQ(displayedBlockWidth(10000, 1000, 12), 1000);
    // 100 basis points of 1000 px is 10 px, and 10 - 12 is below zero, so the 24 px floor decides.
    EXPECT_EQ(displayedBlockWidth(100, 1000, 12), 24);
    // An empty optional leaves the block at its own height. It comes back without an override and
    // also, below, for a stored height of 10000, so 10000 does not mean the full window height.
    EXPECT_FALSE(displayedBlockHeight(std::nullopt, 800));
    PanelOverride panel{"p", "cash", NurvLayoutBreakpoint::standard, 100, true, 10000, 10000};
    EXPECT_FALSE(displayedBlockHeight(panel, 800));
    panel.heightBasisPoints = 5000;
    // Half of an 800 px window is 400 px; unlike the width, no spacing comes off.
    EXPECT_EQ(displayedBlockHeight(panel, 800), 400);
    panel.heightBasisPoints = 100;
    // 100 basis points of 800 px would be 8 px, so the floor for heights, 48 px, applies.
    EXPECT_EQ(displayedBlockHeight(panel, 800), 48);

    // A drag reverses the display: the new width plus the spacing, as a share of the available
    // 1000 px. In the first row 488 + 512 + 12 = 1012 goes past the row and is capped at 10000; in
    // the third 488 - 600 + 12 = -100 is raised to the lowest stored value, 100.
    const struct {
        double current, dx;
        int widthBasisPoints, stored;
    } widths[] = {
        {488, 512, 5000, 10000},    // to the full width (spacing added back)
        {488, -480, 5000, 200},     // 8 + 12 of 1000
        {488, -600, 5000, 100},     // below 1 %
        {1000, -500, 10000, 5000},  // a whole-width block adds no spacing
    };
    // The block's present basis points decide whether the 12 px is added back: at 10000 the result
    // is (1000 - 500) / 1000 = 5000, not 5120.
    for (const auto& c : widths)
        EXPECT_EQ(draggedBlockWidth(c.current, c.dx, 1000, 12, c.widthBasisPoints), c.stored) << c.dx;
    // 400 + 1000 = 1400 px is more than the 800 px window, but the cap is 9999: 10000 would mean
    // the block's own height again, and the dragged height would be lost.
    EXPECT_EQ(draggedBlockHeight(400, 1000, 800), 9999);
    EXPECT_EQ(draggedBlockHeight(400, 0, 800), 5000);
    // 100 - 99 = 1 px is about 12 basis points of 800, so the lowest stored value, 100, is saved.
    EXPECT_EQ(draggedBlockHeight(100, -99, 800), 100);
}

// Takes the parts of the default Windows profile and replaces only the panel overrides, so
// profiles built here agree in everything else.
UiLayoutProfile profileWith(std::vector<PanelOverride> overrides) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.panelOverrides = std::move(overrides);
    return UiLayoutProfile(parts);
}

// Builds an override for the section and breakpoint that the "reports" scopes use. The default
// sizes of 10000 and the visible flag let a test spell out only the values it is about.
PanelOverride at(const std::string& id, int order, int width = 10000, int height = 10000, bool visible = true) {
    return {id, "reports", NurvLayoutBreakpoint::standard, order, visible, width, height};
}

TEST(EditableBlockOrder, SortKeysAndReorder) {
    // Order 100 sorts as if there were no override.
    const WorkspaceLayoutScope scope(true, "reports", NurvLayoutBreakpoint::standard,
                                     profileWith({at("b", 100, 5000), at("c", 150)}), {});
    // The result holds indexes into the given list, not ids. c with order 150 goes ahead of the
    // panels that count as having no order, then a and b keep their given sequence, which yields
    // 2, 0, 1.
    EXPECT_EQ(sortPanelsByOverride(&scope, {"a", "b", "c"}), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(sortPanelsByOverride(nullptr, {"a", "b", "c"}), (std::vector<std::size_t>{0, 1, 2}));

    std::vector<PanelOverride> saved;
    WorkspaceLayoutScope editing(true, "reports", NurvLayoutBreakpoint::standard, profileWith({at("b", 100, 5000)}),
                                 [&](const PanelOverride& p) { saved.push_back(p); });
    // Neither call may save anything: the first drops c on itself, the second moves an id that is
    // not in the list.
    reorderPanels(editing, "c", {"a", "b", "c"}, "c");
    reorderPanels(editing, "x", {"a", "b", "c"}, "a");
    EXPECT_TRUE(saved.empty());
    // Moving c before a gives c, a, b, and the whole sequence is saved with orders from 200
    // upwards, not just the moved panel.
    reorderPanels(editing, "c", {"a", "b", "c"}, "a");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], at("c", 200));
    EXPECT_EQ(saved[1], at("a", 201));
    // Saving an order must not lose a stored width, so b carries its 5000 along, while a and c,
    // which have no override, are written with 10000.
    EXPECT_EQ(saved[2], at("b", 202, 5000));

    // With the widths the panels show, those without an override keep theirs.
    saved.clear();
    WorkspaceLayoutScope shown(true, "reports", NurvLayoutBreakpoint::standard, profileWith({at("b", 100, 5000)}),
                               [&](const PanelOverride& p) { saved.push_back(p); });
    // The callback would answer 7800 for b too, but b has an override and its stored 5000 wins.
    // The callback's widths go only into the overrides made for c and a.
    reorderPanels(shown, "c", {"a", "b", "c"}, "a", [](const std::string& id) { return id == "a" ? 2200 : 7800; });
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], at("c", 200, 7800));
    EXPECT_EQ(saved[1], at("a", 201, 2200));
    EXPECT_EQ(saved[2], at("b", 202, 5000));
}

// A section's blocks under a scope whose saves go through the shell's rule
// into a working profile, as the section frame wires them.
struct GroupFixture {
    // Holds the profile after the accepted saves. show() builds the scope from it, so a test that
    // needs stored overrides assigns it first.
    UiLayoutProfile working = profileWith({});
    // Records what the save callback receives, in order of arrival, before the rule has decided
    // whether to accept it.
    std::vector<PanelOverride> saved;
    bool editing = true;
    // Owns the widget tree. It is declared after working and saved, which the save callback
    // reaches through this, so the widgets are destroyed before them.
    std::unique_ptr<LayoutPanelScopeHost> host;
    // Not owning: the group sits in the host's layout and is deleted with the host, so the pointer
    // holds from show() until the host is replaced or destroyed.
    EditableBlockGroup* group = nullptr;

    void show(int width = 1000) {
        auto scope = std::make_shared<WorkspaceLayoutScope>(
            editing, "reports", NurvLayoutBreakpoint::standard, working, [this](const PanelOverride& p) {
                saved.push_back(p);
                // An empty answer from the rule leaves the working profile as it was; otherwise
                // the answer replaces the profile as a whole.
                if (auto next = layoutBlockSizeRule(working, p, true, true)) working = *next;
            });
        host = std::make_unique<LayoutPanelScopeHost>(scope);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        std::vector<EditableBlock> blocks;
        // The group joins its own id and the lower-cased block id into the panel id, so A becomes
        // reports_sections_a in the overrides and in the object names.
        for (const char* id : {"A", "B", "C"}) {
            auto* card = new QLabel(QStringLiteral("Блок ") + QString::fromLatin1(id));
            card->setMinimumHeight(60);
            blocks.push_back({id, std::string("Блок ") + id, card, 5000});
        }
        group = new EditableBlockGroup("reports_sections", std::move(blocks), 12, 10);
        // Heights are measured against this 800 px and not the host's 600, so a stored 5000 comes
        // out as 400 px.
        group->setWindowHeightForTest(800);
        column->addWidget(group);
        column->addStretch(1);
        host->resize(width, 600);
        host->show();
        // The tests read positions and sizes straight after show(), so pending layout events have
        // to run first.
        QApplication::processEvents();
    }
    // Searches the whole tree under the host, hidden widgets included, and gives null when the
    // name is not there.
    QWidget* find(const QString& key) const { return host->findChild<QWidget*>(key); }
};

using testing::dragWidget;
const auto editableBlockGroupDropOn = testing::dropOnWidget;

TEST(EditableBlockGroup, DroppingABlockOnAnotherMovesItBefore) {
    GroupFixture f;
    f.show();
    EXPECT_EQ(f.group->orderedPanelIds(),
              (std::vector<std::string>{"reports_sections_a", "reports_sections_b", "reports_sections_c"}));
    // Two half-width blocks share a row, the third wraps.
    QWidget* a = f.find("windows_internal_block_reports_sections_a");
    QWidget* b = f.find("windows_internal_block_reports_sections_b");
    QWidget* c = f.find("windows_internal_block_reports_sections_c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->y(), b->y());
    EXPECT_GT(c->y(), a->y());
    // 1000 / 2 - 12 = 488. Two such blocks and the spacing take 988 px of the 1000; a third would
    // need 1488.
    EXPECT_EQ(a->width(), 488);

    editableBlockGroupDropOn(f.find("drag_windows_block_reports_sections_c"), a);
    EXPECT_EQ(f.group->orderedPanelIds(),
              (std::vector<std::string>{"reports_sections_c", "reports_sections_a", "reports_sections_b"}));
    ASSERT_EQ(f.saved.size(), 3u);
    EXPECT_EQ(f.saved[0].order, 200);
    EXPECT_EQ(f.saved[2].order, 202);
    // c was looked up before the drop, so this also shows that the group moves its existing
    // widgets instead of building new ones.
    EXPECT_EQ(c->pos(), QPoint(0, 0));
    // Each block keeps its default width: two still share the first row.
    for (const PanelOverride& panel : f.saved) EXPECT_EQ(panel.widthBasisPoints, 5000) << panel.id;
    for (QWidget* block : {a, b, c}) EXPECT_EQ(block->width(), 488) << block->objectName().toStdString();
    EXPECT_EQ(a->y(), c->y());
    EXPECT_GT(b->y(), c->y());
    // A drop on itself changes nothing.
    editableBlockGroupDropOn(f.find("drag_windows_block_reports_sections_c"), c);
    EXPECT_EQ(f.saved.size(), 3u);
}

TEST(EditableBlockGroup, WidthDragThenDoubleClickReturnsDefaultSizeAndPlace) {
    GroupFixture f;
    f.show();
    // The move comes first so that c has an order of 200; the double click below then has both a
    // place and a size to undo.
    editableBlockGroupDropOn(f.find("drag_windows_block_reports_sections_c"),
                             f.find("windows_internal_block_reports_sections_a"));
    dragWidget(f.find("resize_windows_block_reports_sections_c"), QPoint(512, 0));
    ASSERT_FALSE(f.saved.empty());
    EXPECT_EQ(f.saved.back().widthBasisPoints, 10000);
    EXPECT_EQ(f.saved.back().heightBasisPoints, 10000);
    // A resize saves a complete override, so the order from the drop has to travel along with the
    // new width.
    EXPECT_EQ(f.saved.back().order, 200);
    EXPECT_EQ(f.find("windows_internal_block_reports_sections_c")->width(), 1000);
    dragWidget(f.find("resize_windows_block_height_reports_sections_c"), QPoint(0, 5000));
    EXPECT_EQ(f.saved.back().heightBasisPoints, 9999);
    EXPECT_EQ(f.saved.back().widthBasisPoints, 10000);

    QWidget* handle = f.find("resize_windows_block_reports_sections_c");
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    QApplication::processEvents();
    // The reset goes through the same save callback, as an override with order 100 and both sizes
    // 10000.
    EXPECT_EQ(f.saved.back(), at("reports_sections_c", 100));
    // The shell's rule removed the override; the block is back at its place.
    for (const PanelOverride& panel : f.working.panelOverrides()) EXPECT_NE(panel.id, "reports_sections_c");
    // a and b still hold orders 201 and 202 from the drop, so c, now without an override, sorts
    // after them.
    EXPECT_EQ(f.group->orderedPanelIds().back(), "reports_sections_c");
    // The width returns to the block's own 5000, not to the 10000 in the saved reset, because no
    // override for c is left in the profile.
    EXPECT_EQ(f.find("windows_internal_block_reports_sections_c")->width(), 488);
}

TEST(EditableBlockGroup, AHeightDragKeepsTheDefaultWidth) {
    GroupFixture f;
    f.show();
    dragWidget(f.find("resize_windows_block_height_reports_sections_b"), QPoint(0, 100));
    ASSERT_FALSE(f.saved.empty());
    // The override created by a height drag also fixes a width. Were 10000 written here, the drag
    // would widen the block from 488 to 1000 px.
    EXPECT_EQ(f.saved.back().widthBasisPoints, 5000);
    EXPECT_LT(f.saved.back().heightBasisPoints, 10000);
    EXPECT_EQ(f.find("windows_internal_block_reports_sections_b")->width(), 488);
}

TEST(EditableBlockGroup, OutsideTheEditorStoredOverridesStillApply) {
    GroupFixture f;
    f.editing = false;
    f.working = profileWith({at("reports_sections_b", 200, 10000, 5000), at("reports_sections_a", 201)});
    f.show();
    EXPECT_EQ(f.group->orderedPanelIds(),
              (std::vector<std::string>{"reports_sections_b", "reports_sections_a", "reports_sections_c"}));
    QWidget* b = f.find("windows_internal_block_reports_sections_b");
    // The stored width of 10000 takes the full 1000 px, and the stored height of 5000 is half of
    // the 800 px set in show().
    EXPECT_EQ(b->geometry(), QRect(0, 0, 1000, 400));
    // The handles are in the tree outside the editor as well, so find() returns them; they are
    // only hidden.
    EXPECT_FALSE(f.find("drag_windows_block_reports_sections_a")->isVisible());
    EXPECT_FALSE(f.find("resize_windows_block_reports_sections_a")->isVisible());
}

TEST(EditableBlockGroup, NoScopeKeepsDefaults) {
    std::vector<EditableBlock> blocks{{"x", "X", new QLabel(QStringLiteral("x")), 5000}};
    // This group has no LayoutPanelScopeHost above it, so it works from the defaults in its
    // blocks: 600 / 2 - 12 = 288 px.
    EditableBlockGroup group("export_cards", std::move(blocks), 12, 12);
    group.resize(600, 200);
    group.show();
    QApplication::processEvents();
    EXPECT_EQ(group.findChild<QWidget*>("windows_internal_block_export_cards_x")->width(), 288);
    EXPECT_FALSE(group.findChild<QWidget*>("drag_windows_block_export_cards_x")->isVisible());
}

// One section serves several checks: the heading has no icon, the block with the empty title needs
// a fallback label, and the warning is labelled with its own title.
CustomSection memoSection() {
    return {"custom_memo",
            "Памятка кассира",
            "Памятки",
            {{"open", NurvCustomBlockType::heading, "Открытие смены", "Проверьте кассу и терминал."},
             {"steps", NurvCustomBlockType::instruction, "", "1. Пересчитать наличные.\n2. Распечатать X-отчёт."},
             {"careful", NurvCustomBlockType::warning, "Важно", "Не выдавайте велосипед без залога."}}};
}

TEST(CustomSectionView, ShowsTitleGroupAndBlocksInTheirGroup) {
    auto scope = std::make_shared<WorkspaceLayoutScope>(false, "custom_memo", NurvLayoutBreakpoint::standard,
                                                        profileWith({}), nullptr);
    LayoutPanelScopeHost host(scope);
    auto* column = new QVBoxLayout(&host);
    auto* view = new CustomSectionView(memoSection());
    column->addWidget(view);
    host.resize(900, 600);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(view->objectName(), QStringLiteral("custom_layout_view_custom_memo"));
    // The group's id is custom_ followed by the section id, which itself begins with custom_,
    // hence the doubled word here and in the block names.
    EXPECT_NE(host.findChild<QWidget*>("windows_editable_group_custom_custom_memo"), nullptr);
    // The untitled block is labelled "Блок раздела" for dragging.
    auto* label = host.findChild<QLabel*>("drag_windows_block_custom_custom_memo_steps");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), QStringLiteral("Перетащите блок «Блок раздела»"));
    // Each block but a heading draws its icon, no font sign.
    EXPECT_TRUE(customBlockIcon(NurvCustomBlockType::heading).isNull());
    for (const NurvCustomBlockType type : {NurvCustomBlockType::text, NurvCustomBlockType::instruction,
                                           NurvCustomBlockType::warning, NurvCustomBlockType::knowledge})
        EXPECT_FALSE(customBlockIcon(type).isNull());
    int drawn = 0;
    for (const QLabel* icon : host.findChildren<QLabel*>(QStringLiteral("custom_layout_block_icon")))
        drawn += icon->pixmap().isNull() ? 0 : 1;
    EXPECT_EQ(drawn, 2) << "the instruction and the warning draw their icons, the heading its letter";
}

// The editing strips name what they change in words, with drawn arrows the
// way they drag; the drag label is the block's title alone.
TEST(CustomSectionView, TheEditingStripsGiveWordsAndDrawTheirArrows) {
    // The save callback is null, which is enough here because the strips are inspected but not
    // dragged.
    auto scope = std::make_shared<WorkspaceLayoutScope>(true, "custom_memo", NurvLayoutBreakpoint::standard,
                                                        profileWith({}), nullptr);
    LayoutPanelScopeHost host(scope);
    auto* column = new QVBoxLayout(&host);
    column->addWidget(new CustomSectionView(memoSection()));
    host.resize(900, 600);
    host.show();
    QApplication::processEvents();
    const QString key = QStringLiteral("custom_custom_memo_careful");
    auto* label = host.findChild<QLabel*>(QStringLiteral("drag_windows_block_") + key);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Важно"));
    auto* height =
        dynamic_cast<ResizeStrip*>(host.findChild<QWidget*>(QStringLiteral("resize_windows_block_height_") + key));
    auto* width = dynamic_cast<ResizeStrip*>(host.findChild<QWidget*>(QStringLiteral("resize_windows_block_") + key));
    auto* corner =
        dynamic_cast<ResizeStrip*>(host.findChild<QWidget*>(QStringLiteral("resize_windows_block_corner_") + key));
    // dynamic_cast gives null both for a missing widget and for one of another type, so this check
    // covers the two cases before the strips are used.
    ASSERT_TRUE(height != nullptr && width != nullptr && corner != nullptr);
    EXPECT_EQ(height->caption(), QStringLiteral("ВЫСОТА"));
    EXPECT_TRUE(height->drawsCaptionArrows());
    EXPECT_EQ(width->caption(), QStringLiteral("ШИРИНА"));
    EXPECT_TRUE(corner->caption().isEmpty());
}

// The arrows are drawn beside the caption, in its colour, along a strip of
// either direction.
TEST(ResizeStripTest, CaptionArrowsAreDrawnBesideTheWords) {
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "along a vertical strip" : "along a horizontal strip");
        // Renders a strip to an image without showing it. Two calls differ only in captionArrows,
        // so the pixels that differ between the images come from turning the arrows on.
        const auto grabbed = [vertical](bool arrows) {
            ResizeStripOptions options;
            options.caption = QStringLiteral("ВЫСОТА");
            options.verticalCaption = vertical;
            options.captionArrows = arrows;
            ResizeStrip strip(std::move(options));
            strip.resize(vertical ? QSize(24, 200) : QSize(200, 24));
            return strip.grab().toImage();
        };
        const QImage plain = grabbed(false);
        const QImage drawn = grabbed(true);
        const QRgb ink = currentAppColors().primaryStrong.rgb();
        int beside = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == plain.pixel(x, y)) continue;
                const QColor shown(drawn.pixel(x, y));
                // Only the ends of the strip change, and towards the ink.
                const int along = vertical ? y : x;
                // The strip is 200 px long, so 80 to 120 is its middle. A change there would mean
                // that the arrows had moved or covered the caption.
                EXPECT_TRUE(along < 80 || along > 120) << x << "," << y;
                // The distance is summed over the three channels, which lets softened edges count:
                // differences of 30, 40 and 20 make 90 and pass, while 50, 50 and 30 make 130 and
                // do not.
                if (qAbs(shown.red() - qRed(ink)) + qAbs(shown.green() - qGreen(ink)) +
                        qAbs(shown.blue() - qBlue(ink)) <
                    120)
                    ++beside;
            }
        }
        EXPECT_GT(beside, 10);
    }
}

TEST(CustomSectionView, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const bool editing : {false, true}) {
            UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
            parts.customSections = {memoSection()};
            // Order 100 sorts as no override, so these two entries leave the sequence alone and
            // only halve the widths of the blocks.
            parts.panelOverrides = {
                {"custom_custom_memo_careful", "custom_memo", NurvLayoutBreakpoint::standard, 100, true, 5000, 10000},
                {"custom_custom_memo_steps", "custom_memo", NurvLayoutBreakpoint::standard, 100, true, 5000, 10000}};
            const UiLayoutProfile profile(parts);
            auto scope = std::make_shared<WorkspaceLayoutScope>(editing, "custom_memo", NurvLayoutBreakpoint::standard,
                                                                profile, nullptr);
            LayoutPanelScopeHost host(scope);
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new CustomSectionView(memoSection()));
            host.resize(960, 560);
            host.show();
            QApplication::processEvents();
            // Both flags go into the name, so the four passes save four separate pictures, for
            // example custom_section_view_editing_dark.
            EXPECT_TRUE(testing::saveScreenshot(host, QStringLiteral("custom_section_view") +
                                                          (editing ? QStringLiteral("_editing") : QString()) +
                                                          (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
    }
    // The theme setting outlives this test, so the light one is put back for tests that run later
    // in the same process.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
