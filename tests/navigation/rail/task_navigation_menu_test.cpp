/*
 * Drives the navigation rail with synthetic Qt events and checks row keys, widths, titles, badges,
 * scroll positions and pixels. The first two tests call the pure list functions; the others share
 * a fixture whose window, fake clock and preference store every menu is built on. Time has two
 * sources: the delay before the floating titles hide runs on the fake clock, while fades and
 * slides run on the stepped driver, so a test has to move the right one. Widgets are found by
 * object name, a prefix such as navigation_label_ (expanded) or navigation_icon_ (collapsed)
 * joined to the entry key.
 */
#include "navigation/rail/task_navigation_menu.h"

#include "navigation/rail/sliding_title.h"

#include "../../ui/ui_screenshots.h"
#include "preference_store_fixture.h"
#include "support/fake_clock.h"
#include "support/legibility_check.h"
#include "support/stepped_animation_driver.h"
#include "support/text_contrast.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace nurv {
namespace {

// Leaves the action and the members unset; a test that needs a click handler or a folder fills
// them in on the returned value.
NavigationGroup entry(const std::string& key, const std::string& title, int badge = 0, bool selected = false) {
    NavigationGroup group;
    group.key = key;
    group.title = title;
    group.badge = badge;
    group.selected = selected;
    return group;
}

// Keeps the gap rows, so one vector comparison checks both which gaps exist and where they stand.
std::vector<std::string> rowKeys(const std::vector<NavigationRailRow>& rows) {
    std::vector<std::string> keys;
    for (const NavigationRailRow& row : rows) keys.push_back(row.key);
    return keys;
}

// Folders at both depths vanish and their members take their place in order: home, [parts,
// [shop]], cash becomes home, parts, shop, cash.
TEST(NavigationGroups, FoldersAreReplacedByTheirMembers) {
    NavigationGroup folder = entry("folder_1", "Новая папка");
    NavigationGroup inner = entry("folder_2", "Вложенная");
    inner.members = {entry("shop", "Магазин")};
    // This list copies inner, so shop has to be in it already; added later, it would be missing
    // from the tree under test.
    folder.members = {entry("parts", "Запчасти"), inner};
    const auto flat = flattenSidebarEntries({entry("home", "Главная"), folder, entry("cash", "Касса")});
    std::vector<std::string> keys;
    for (const auto& e : flat) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"home", "parts", "shop", "cash"}));
}

// A gap row goes before an entry whose group differs from the one before it, and takes that
// entry's key. For cash, settings, users the gap falls before settings, and users follows without
// one because it shares that group. The first row gets no gap, and an empty list gives no rows.
TEST(NavigationGroups, GapsBetweenRailGroups) {
    const struct {
        std::vector<std::string> keys;
        std::vector<std::string> rows;
    } cases[] = {
        {{"home", "clients"}, {"home", "clients"}},
        {{"home", "parts"}, {"home", "navigation_gap_parts", "parts"}},
        {{"analytics", "custom_rules"}, {"analytics", "navigation_gap_custom_rules", "custom_rules"}},
        {{"custom_a", "custom_b", "tasks"}, {"custom_a", "custom_b", "tasks"}},
        {{"cash", "settings", "users"}, {"cash", "navigation_gap_settings", "settings", "users"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<NavigationGroup> entries;
        for (const auto& key : c.keys) entries.push_back(entry(key, key));
        EXPECT_EQ(rowKeys(listSidebarEntries(entries)), c.rows);
    }
    EXPECT_EQ(navigationRailGroup("super_admin_center"), "admin");
    // The custom_ prefix alone does not decide the group: this key lacks it and still belongs to
    // custom.
    EXPECT_EQ(navigationRailGroup("activity_log"), "custom");
    // An empty icon name is a valid answer, so callers have to cope with an entry that has no icon
    // of its own.
    EXPECT_EQ(navigationRailIcon("custom_rules"), "");
    EXPECT_FALSE(navigationRailIcon("home").empty());
}

class TaskNavigationMenuTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        // The flag is stored per user, so one has to be bound before a menu is built. The id also
        // ends the rail's object name, here task_navigation_7.
        store->bindPreferenceUser(std::string("7"));
        // Wider than the rail, which leaves space beside it for the floating titles.
        window.resize(800, 600);
    }

    // An empty list stands for the default entries, so a rail without entries cannot be requested
    // here. The defaults cover a selected row, a row with an action, a badge of 3 and two group
    // changes, at cash and at custom_rules. The returned pointer owns the menu although the window
    // is its parent; held as a test local, it is destroyed before the fixture's window, clock and
    // store.
    std::unique_ptr<TaskNavigationMenu> makeMenu(std::vector<NavigationGroup> entries = {}) {
        if (entries.empty()) {
            NavigationGroup clients = entry("clients", "Клиенты");
            clients.action = [this] { opened.push_back("clients"); };
            entries = {entry("home", "Главная", 0, true), clients, entry("bookings", "Брони", 3),
                       entry("cash", "Касса"), entry("custom_rules", "Правила")};
        }
        TaskNavigationMenuOptions options;
        options.entries = std::move(entries);
        options.expandedWidth = 240;
        options.showTransientMessage = [this](const std::string& m) { messages.push_back(m); };
        auto menu = std::make_unique<TaskNavigationMenu>(std::move(options), *store, clock, &window);
        // Takes the width from the menu itself, since a user with a stored collapsed flag gets 56
        // rather than 240; forcing the expanded width would hide that.
        menu->setGeometry(0, 0, menu->width(), 600);
        window.show();
        menu->show();
        // Lets pending layout and show events run, so that tests read settled geometry.
        QApplication::processEvents();
        return menu;
    }

    QWidget window;
    testing::FakeClock clock;
    std::vector<std::string> opened;
    std::vector<std::string> messages;
};

TEST_F(TaskNavigationMenuTest, ExpandedRowsBadgesAndClicks) {
    auto menu = makeMenu();
    EXPECT_EQ(menu->objectName(), "task_navigation_7");
    EXPECT_TRUE(menu->expanded());
    EXPECT_EQ(menu->width(), 240);
    EXPECT_NE(menu->findChild<QWidget*>("navigation_label_home"), nullptr);
    // Among the defaults, cash and custom_rules each start a new group, while clients stays in the
    // group of home and gets no gap.
    EXPECT_NE(menu->findChild<QWidget*>("navigation_gap_cash"), nullptr);
    EXPECT_NE(menu->findChild<QWidget*>("navigation_gap_custom_rules"), nullptr);
    EXPECT_EQ(menu->findChild<QWidget*>("navigation_gap_clients"), nullptr);
    auto* badge = menu->findChild<QLabel*>("navigation_badge_label_bookings");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "3");
    // A badge of 0 creates no label at all, rather than one showing "0".
    EXPECT_EQ(menu->findChild<QWidget*>("navigation_badge_label_home"), nullptr);
    QTest::mouseClick(menu->findChild<QWidget*>("navigation_label_clients"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"clients"}));
    // The tooltip names what a click will do, so the expanded rail offers to collapse.
    EXPECT_EQ(menu->findChild<QToolButton*>("navigation_toggle")->toolTip(), "Свернуть меню");
    // Each row's icon is a drawn one, never a sign of a font.
    EXPECT_EQ(testing::iconFindingWidgets(window), std::vector<QString>{});
}

TEST_F(TaskNavigationMenuTest, CollapseStoresThePreferenceAndNarrowsTo56) {
    auto menu = makeMenu();
    // Clicks the real button instead of calling toggleNavigationExpanded, which also checks that
    // the two are connected.
    QTest::mouseClick(menu->findChild<QToolButton*>("navigation_toggle"), Qt::LeftButton);
    EXPECT_FALSE(menu->expanded());
    EXPECT_EQ(menu->width(), 56);
    // The flag is stored as text, and the second rail below starts from this value.
    EXPECT_EQ(store->readUserViewPreference("navigation.expanded"), "false");
    EXPECT_NE(menu->findChild<QWidget*>("navigation_icon_home"), nullptr);
    EXPECT_EQ(menu->findChild<QToolButton*>("navigation_toggle")->toolTip(), "Закрепить меню с названиями");
    // The menu's own width is checked right after the click, the shared rail width after a pass of
    // the event loop.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 56);
    // The selected fill is the 48 px icon cell inside the row's margins, its
    // rounded right edge inside the rail.
    QWidget* home = menu->findChild<QWidget*>("navigation_icon_home");
    QWidget* face = home->findChild<QWidget*>("navigation_face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->width(), 48);
    // A right edge at 52 with a face 48 wide puts the left edge at 4, so 4 px stay free on each
    // side of the 56 px rail.
    EXPECT_EQ(face->mapTo(menu.get(), QPoint(face->width(), 0)).x(), 52);
    // A new rail of the same user starts collapsed.
    auto again = makeMenu();
    EXPECT_FALSE(again->expanded());
}

TEST_F(TaskNavigationMenuTest, FailedSaveKeepsTheFlagAndShowsTheMessage) {
    // Replaces the user bound in SetUp, so the save has nobody to store the flag for and fails.
    store->bindPreferenceUser(std::nullopt);
    auto menu = makeMenu();
    menu->toggleNavigationExpanded();
    EXPECT_TRUE(menu->expanded());
    // A failed save also has to end the saving state, besides leaving the rail expanded and
    // reporting one message.
    EXPECT_FALSE(menu->saving());
    EXPECT_EQ(messages, (std::vector<std::string>{"Не удалось сохранить вид меню. Попробуй ещё раз."}));
}

TEST_F(TaskNavigationMenuTest, TitlesHide180MillisecondsAfterLeaving) {
    auto menu = makeMenu();
    menu->toggleNavigationExpanded();
    ASSERT_FALSE(menu->expanded());
    QWidget* row = menu->findChild<QWidget*>("navigation_icon_bookings");
    // One point serves as local, scene and global position; the row is chosen by the receiver of
    // the event, not by these coordinates.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(menu->labelsShown());
    EXPECT_EQ(menu->hoveredKey(), "bookings");
    // Searched from the panel, because the floating titles use the same navigation_label_ names as
    // expanded rows. The text joins title and badge with two spaces.
    auto* label = menu->labelsPanel()->findChild<QLabel*>("navigation_label_bookings");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Брони  3");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(menu.get(), &leave);
    // One millisecond short of the delay, which pins the limit from below; the full 180 further
    // down pins it from above.
    clock.advance(std::chrono::milliseconds(179));
    EXPECT_TRUE(menu->labelsShown());
    // Entering the panel within the delay keeps it open.
    QEnterEvent enterPanel(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->labelsPanel(), &enterPanel);
    // Now 279 ms after the first leave. The hide due at 180 would have fired by now, so entering
    // the panel must have cancelled it.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(menu->labelsShown());
    // Leaving the panel starts a full new delay instead of resuming the old one.
    QApplication::sendEvent(menu->labelsPanel(), &leave);
    clock.advance(std::chrono::milliseconds(180));
    EXPECT_FALSE(menu->labelsShown());
}

TEST_F(TaskNavigationMenuTest, TitlesFadeInOver100Milliseconds) {
    // Declared before the menu, so it is in place when animations start and outlives the widgets
    // that run them.
    testing::SteppedAnimationDriver driver;
    auto menu = makeMenu();
    menu->toggleNavigationExpanded();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_bookings"), &enter);
    ASSERT_TRUE(menu->labelsShown());
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 0.0);
    driver.advanceMs(48);
    // About halfway through the fade. The wide bounds accept different easing curves but reject a
    // jump to either end.
    EXPECT_GT(menu->labelsPanelOpacity(), 0.2);
    EXPECT_LT(menu->labelsPanelOpacity(), 0.8);
    // 48 + 64 = 112 ms, past the 100 ms fade, so the end value can be compared exactly.
    driver.advanceMs(64);
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 1.0);
    // Moving to another entry while shown does not fade again.
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_cash"), &enter);
    // Read without advancing the driver: a restarted fade would show 0.0 here.
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 1.0);
    // Shown again after hiding, it fades in from transparent again.
    menu->hideNavigationLabels();
    // The direct hide needs no step of the fake clock, so this enter already counts as a new
    // showing.
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_bookings"), &enter);
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 0.0);
    driver.advanceMs(112);
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 1.0);
}

TEST_F(TaskNavigationMenuTest, HoveredTitleSlidesLeftByTwoPercentOver100Milliseconds) {
    testing::SteppedAnimationDriver driver;
    auto menu = makeMenu();
    QWidget* row = menu->findChild<QWidget*>("navigation_label_cash");
    ASSERT_NE(row, nullptr);
    // Found as a plain label by name; the cast then proves that the row uses the sliding kind.
    auto* title = dynamic_cast<SlidingTitle*>(row->findChild<QLabel*>("navigation_title"));
    ASSERT_NE(title, nullptr);
    const double end = -0.02 * title->width();
    // Demands a title wider than 50 px, so the slide exceeds one pixel and its midpoint differs
    // clearly from both ends. A width of 100 would give -2.
    ASSERT_LT(end, -1.0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_DOUBLE_EQ(title->offset(), 0.0);
    driver.advanceMs(48);
    EXPECT_LT(title->offset(), 0.0);
    EXPECT_GT(title->offset(), end);
    driver.advanceMs(64);
    EXPECT_DOUBLE_EQ(title->offset(), end);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    // The way back is animated too and needs the same time as the way out.
    driver.advanceMs(112);
    EXPECT_DOUBLE_EQ(title->offset(), 0.0);
}

// The ink of a title drawn into an image of its own size.
int titleInk(SlidingTitle& title) {
    // On a transparent image the alpha of a pixel is exactly what the title painted there,
    // whatever the text colour.
    QImage image(title.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without the window background flag the box itself is not filled, which would otherwise swamp
    // the text in the sum.
    title.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Each pixel adds at most 255, so an int holds over eight million opaque pixels, far more than
    // a title has.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y));
    return ink;
}

// The slide keeps the whole title inside its box: the first letter of
// "Брони" is not cut at the left edge while the row is hovered.
TEST_F(TaskNavigationMenuTest, TheSlidTitleKeepsItsFirstLetter) {
    testing::SteppedAnimationDriver driver;
    auto menu = makeMenu();
    QWidget* row = menu->findChild<QWidget*>("navigation_label_bookings");
    auto* title = dynamic_cast<SlidingTitle*>(row->findChild<QLabel*>("navigation_title"));
    ASSERT_NE(title, nullptr);
    const int atRest = titleInk(*title);
    // With no ink at rest the final comparison would hold for an empty title and prove nothing.
    ASSERT_GT(atRest, 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    driver.advanceMs(112);
    ASSERT_DOUBLE_EQ(title->offset(), -0.02 * title->width());
    // The box reserves room on the left for the shift: a title 100 wide moves by 2 and needs at
    // least 2 px there.
    EXPECT_GE(title->slideRoom() + title->offset(), 0.0);
    // A clipped letter would lower the alpha sum, so an equal sum means the whole text is still
    // painted.
    EXPECT_EQ(titleInk(*title), atRest) << "a part of the text slid out of the box";
}

// Scrolling the rail under a pointer that stays put: the title that moved
// away slides back and the one now under the pointer slides out, without an
// enter or leave event.
TEST_F(TaskNavigationMenuTest, ScrollingUnderAStillPointerMovesTheSlide) {
    testing::SteppedAnimationDriver driver;
    std::vector<NavigationGroup> entries;
    // The test relies on rental and bookings being neighbours with no gap row between them;
    // otherwise one row pitch would not swap them under the pointer.
    for (const char* key : {"home", "clients", "rental", "bookings"}) entries.push_back(entry(key, key));
    // Enough extra rows to overflow the 240 px height set below and make the list scroll.
    for (int i = 0; i < 12; ++i) entries.push_back(entry("custom_" + std::to_string(i), "Раздел " + std::to_string(i)));
    auto menu = makeMenu(entries);
    menu->resize(menu->width(), 240);
    QApplication::processEvents();
    auto* list = menu->findChild<QScrollArea*>("navigation_main_list");
    ASSERT_NE(list, nullptr);
    // A shorter range would clamp the scroll value, and the next row would not reach the pointer.
    ASSERT_GE(list->verticalScrollBar()->maximum(), kNavigationRowPitch);
    QWidget* rental = menu->findChild<QWidget*>("navigation_label_rental");
    const auto titleOf = [](QWidget* row) { return row->findChild<SlidingTitle*>("navigation_title"); };
    // After the scroll no event names a row, so the real pointer has to lie over it. The enter
    // event below only starts the first hover.
    QCursor::setPos(rental->mapToGlobal(rental->rect().center()));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(rental, &enter);
    driver.advanceMs(112);
    ASSERT_TRUE(titleOf(rental)->slidOut());

    // One row on: the content moves up by a row, "bookings" comes under the pointer.
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    list->verticalScrollBar()->setValue(kNavigationRowPitch);
    QWidget* bookings = menu->findChild<QWidget*>("navigation_label_bookings");
    // Checked before any further event or animation step: the hover has to change during the
    // scroll itself.
    EXPECT_TRUE(titleOf(bookings)->slidOut());
    EXPECT_EQ(menu->hoveredKey(), "bookings");
    EXPECT_FALSE(titleOf(rental)->slidOut());
    // Time for the old title to travel back; slidOut turns false at once, the offset follows.
    driver.advanceMs(112);
    EXPECT_DOUBLE_EQ(titleOf(rental)->offset(), 0.0);
}

// The collapsed rail scrolled down: the floating title of the hovered icon
// stands beside that icon, when it first shows, when the pointer moves on to
// another icon (the panel is rebuilt) and when the rail scrolls under it.
TEST_F(TaskNavigationMenuTest, TheFloatingTitleFollowsTheScrolledRail) {
    std::vector<NavigationGroup> entries;
    // All keys share the custom group, so no gap rows disturb the even row pitch.
    for (int i = 0; i < 16; ++i) entries.push_back(entry("custom_" + std::to_string(i), "Раздел " + std::to_string(i)));
    auto menu = makeMenu(entries);
    menu->toggleNavigationExpanded();
    menu->resize(menu->width(), 300);
    QApplication::processEvents();
    // Parks the real pointer right of the rail, so that only the sent events decide which icon is
    // hovered.
    QCursor::setPos(window.mapToGlobal(QPoint(700, 500)));
    auto* list = menu->findChild<QScrollArea*>("navigation_main_list");
    ASSERT_NE(list, nullptr);
    // The last step scrolls to four pitches; a smaller maximum would clamp it and leave that step
    // untested.
    ASSERT_GE(list->verticalScrollBar()->maximum(), 4 * kNavigationRowPitch);
    list->verticalScrollBar()->setValue(3 * kNavigationRowPitch);
    // Compares the vertical centres in global coordinates because icon and label have different
    // parents. A missing widget or hidden label gives false; a distance above 2 px also reports
    // both positions.
    const auto besideItsIcon = [&](const std::string& key) {
        auto* icon = menu->findChild<QWidget*>(QString::fromStdString("navigation_icon_" + key));
        auto* label = menu->labelsPanel()->findChild<QLabel*>(QString::fromStdString("navigation_label_" + key));
        if (icon == nullptr || label == nullptr || !label->isVisible()) return false;
        const int iconY = icon->mapToGlobal(icon->rect().center()).y();
        const int labelY = label->mapToGlobal(label->rect().center()).y();
        EXPECT_NEAR(labelY, iconY, 2) << key;
        return std::abs(labelY - iconY) <= 2;
    };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_custom_4"), &enter);
    ASSERT_TRUE(menu->labelsShown());
    QApplication::processEvents();
    EXPECT_TRUE(besideItsIcon("custom_4"));
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_custom_5"), &enter);
    QApplication::processEvents();
    // Rebuilding the panel for another icon must not move the list.
    EXPECT_EQ(list->verticalScrollBar()->value(), 3 * kNavigationRowPitch) << "the rail jumped";
    EXPECT_TRUE(besideItsIcon("custom_5"));
    // No enter event follows, so the label has to move because of the scroll alone.
    list->verticalScrollBar()->setValue(4 * kNavigationRowPitch);
    QApplication::processEvents();
    EXPECT_TRUE(besideItsIcon("custom_5"));
}

TEST_F(TaskNavigationMenuTest, ExpandedRailNeverShowsTheLabels) {
    auto menu = makeMenu();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_label_cash"), &enter);
    // Hover is tracked in the expanded form as well; only the floating panel is withheld, since
    // the rows already carry their titles.
    EXPECT_EQ(menu->hoveredKey(), "cash");
    EXPECT_FALSE(menu->labelsShown());
}

TEST_F(TaskNavigationMenuTest, ThePanelKeepsItsOwnColourUnderEveryTheme) {
    for (const bool dark : {false, true}) {
        // Set before the menu is built, so the whole widget is created under the theme being
        // checked.
        setAppDarkMode(dark);
        auto menu = makeMenu({entry("home", "Главная")});
        const QImage image = menu->grab().toImage();
        // Below the one entry: only the panel shows there.
        EXPECT_EQ(image.pixelColor(menu->width() / 2, 300), QColor(0x10, 0x2E, 0x4A)) << dark;
    }
    // The theme applies to the whole application, so it is put back for the tests that run
    // afterwards.
    setAppDarkMode(false);
}

TEST_F(TaskNavigationMenuTest, Screenshots) {
    testing::SteppedAnimationDriver driver;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Each theme gets its own user because the pass ends with a stored collapsed flag. With a
        // shared user the second rail would start at 56 px, without the expanded row that is
        // hovered below.
        store->bindPreferenceUser(std::string(dark ? "8" : "9"));
        auto menu = makeMenu();
        menu->resize(menu->width(), 400);
        EXPECT_TRUE(testing::saveScreenshot(*menu, QStringLiteral("navigation_rail_expanded") + suffix));
        // "Брони" hovered, its title slid all the way.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(menu->findChild<QWidget*>("navigation_label_bookings"), &enter);
        driver.advanceMs(112);
        const QImage hovered = menu->grab().toImage();
        EXPECT_TRUE(hovered.save(testing::screenshotPath(QStringLiteral("navigation_rail_hover") + suffix)));
        // Each finding is a non-fatal failure, so one run lists them all for both themes.
        for (const auto& finding : testing::lowContrastTexts(*menu, hovered)) ADD_FAILURE() << finding;
        menu->toggleNavigationExpanded();
        menu->resize(menu->width(), 400);
        EXPECT_TRUE(testing::saveScreenshot(*menu, QStringLiteral("navigation_rail_collapsed") + suffix));
        // Collapsed and hovered: the floating title beside the icon.
        QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_bookings"), &enter);
        // Completes the fade first; half-transparent titles would distort the contrast check.
        driver.advanceMs(112);
        ASSERT_TRUE(menu->labelsShown());
        testing::fillWithPageBackground(window);
        window.resize(320, 400);
        // Grabs the window rather than the menu, because the floating title lies outside the
        // rail's own 56 px.
        const QImage labels = window.grab().toImage();
        EXPECT_TRUE(labels.save(testing::screenshotPath(QStringLiteral("navigation_rail_collapsed_hover") + suffix)));
        for (const auto& finding : testing::lowContrastTexts(window, labels)) ADD_FAILURE() << finding;
        menu->hideNavigationLabels();
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
