#include "navigation/rail/task_navigation_menu.h"

#include "navigation/rail/sliding_title.h"

#include "../../ui/ui_screenshots.h"
#include "preference_store_fixture.h"
#include "support/fake_clock.h"
#include "support/stepped_animation_driver.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace nurv {
namespace {

NavigationGroup entry(const std::string& key, const std::string& title, int badge = 0, bool selected = false) {
    NavigationGroup group;
    group.key = key;
    group.title = title;
    group.badge = badge;
    group.selected = selected;
    return group;
}

std::vector<std::string> rowKeys(const std::vector<NavigationRailRow>& rows) {
    std::vector<std::string> keys;
    for (const NavigationRailRow& row : rows) keys.push_back(row.key);
    return keys;
}

TEST(NavigationGroups, FoldersAreReplacedByTheirMembers) {
    NavigationGroup folder = entry("folder_1", "Новая папка");
    NavigationGroup inner = entry("folder_2", "Вложенная");
    inner.members = {entry("shop", "Магазин")};
    folder.members = {entry("parts", "Запчасти"), inner};
    const auto flat = flattenNavigationGroups({entry("home", "Главная"), folder, entry("cash", "Касса")});
    std::vector<std::string> keys;
    for (const auto& e : flat) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"home", "parts", "shop", "cash"}));
}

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
        EXPECT_EQ(rowKeys(navigationEntriesWithGaps(entries)), c.rows);
    }
    EXPECT_EQ(navigationRailGroup("super_admin_center"), "admin");
    EXPECT_EQ(navigationRailGroup("activity_log"), "custom");
    EXPECT_EQ(navigationRailIcon("custom_rules"), "");
    EXPECT_FALSE(navigationRailIcon("home").empty());
}

class TaskNavigationMenuTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        store->bindPreferenceUser(std::string("7"));
        window.resize(800, 600);
    }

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
        menu->setGeometry(0, 0, menu->width(), 600);
        window.show();
        menu->show();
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
    EXPECT_NE(menu->findChild<QWidget*>("navigation_gap_cash"), nullptr);
    EXPECT_NE(menu->findChild<QWidget*>("navigation_gap_custom_rules"), nullptr);
    EXPECT_EQ(menu->findChild<QWidget*>("navigation_gap_clients"), nullptr);
    auto* badge = menu->findChild<QLabel*>("navigation_badge_label_bookings");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "3");
    EXPECT_EQ(menu->findChild<QWidget*>("navigation_badge_label_home"), nullptr);
    QTest::mouseClick(menu->findChild<QWidget*>("navigation_label_clients"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"clients"}));
    EXPECT_EQ(menu->findChild<QToolButton*>("navigation_toggle")->toolTip(), "Свернуть меню");
}

TEST_F(TaskNavigationMenuTest, CollapseStoresThePreferenceAndNarrowsTo56) {
    auto menu = makeMenu();
    QTest::mouseClick(menu->findChild<QToolButton*>("navigation_toggle"), Qt::LeftButton);
    EXPECT_FALSE(menu->expanded());
    EXPECT_EQ(menu->width(), 56);
    EXPECT_EQ(store->readUserViewPreference("navigation.expanded"), "false");
    EXPECT_NE(menu->findChild<QWidget*>("navigation_icon_home"), nullptr);
    EXPECT_EQ(menu->findChild<QToolButton*>("navigation_toggle")->toolTip(), "Закрепить меню с названиями");
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 56);
    // A new rail of the same user starts collapsed.
    auto again = makeMenu();
    EXPECT_FALSE(again->expanded());
}

TEST_F(TaskNavigationMenuTest, FailedSaveKeepsTheFlagAndShowsTheMessage) {
    store->bindPreferenceUser(std::nullopt);
    auto menu = makeMenu();
    menu->toggleNavigationExpanded();
    EXPECT_TRUE(menu->expanded());
    EXPECT_FALSE(menu->saving());
    EXPECT_EQ(messages, (std::vector<std::string>{"Не удалось сохранить вид меню. Попробуй ещё раз."}));
}

TEST_F(TaskNavigationMenuTest, TitlesHide180MillisecondsAfterLeaving) {
    auto menu = makeMenu();
    menu->toggleNavigationExpanded();
    ASSERT_FALSE(menu->expanded());
    QWidget* row = menu->findChild<QWidget*>("navigation_icon_bookings");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(menu->labelsShown());
    EXPECT_EQ(menu->hoveredKey(), "bookings");
    auto* label = menu->labelsPanel()->findChild<QLabel*>("navigation_label_bookings");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Брони  3");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(menu.get(), &leave);
    clock.advance(std::chrono::milliseconds(179));
    EXPECT_TRUE(menu->labelsShown());
    // Entering the panel within the delay keeps it open.
    QEnterEvent enterPanel(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->labelsPanel(), &enterPanel);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(menu->labelsShown());
    QApplication::sendEvent(menu->labelsPanel(), &leave);
    clock.advance(std::chrono::milliseconds(180));
    EXPECT_FALSE(menu->labelsShown());
}

TEST_F(TaskNavigationMenuTest, TitlesFadeInOver100Milliseconds) {
    testing::SteppedAnimationDriver driver;
    auto menu = makeMenu();
    menu->toggleNavigationExpanded();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_bookings"), &enter);
    ASSERT_TRUE(menu->labelsShown());
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 0.0);
    driver.advanceMs(48);
    EXPECT_GT(menu->labelsPanelOpacity(), 0.2);
    EXPECT_LT(menu->labelsPanelOpacity(), 0.8);
    driver.advanceMs(64);
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 1.0);
    // Moving to another entry while shown does not fade again.
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_icon_cash"), &enter);
    EXPECT_DOUBLE_EQ(menu->labelsPanelOpacity(), 1.0);
    // Shown again after hiding, it fades in from transparent again.
    menu->hideNavigationLabels();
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
    auto* title = dynamic_cast<SlidingTitle*>(row->findChild<QLabel*>("navigation_title"));
    ASSERT_NE(title, nullptr);
    const double end = -0.02 * title->width();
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
    driver.advanceMs(112);
    EXPECT_DOUBLE_EQ(title->offset(), 0.0);
}

TEST_F(TaskNavigationMenuTest, ExpandedRailNeverShowsTheLabels) {
    auto menu = makeMenu();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(menu->findChild<QWidget*>("navigation_label_cash"), &enter);
    EXPECT_EQ(menu->hoveredKey(), "cash");
    EXPECT_FALSE(menu->labelsShown());
}

TEST_F(TaskNavigationMenuTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        store->bindPreferenceUser(std::string(dark ? "8" : "9"));
        auto menu = makeMenu();
        menu->resize(menu->width(), 400);
        EXPECT_TRUE(testing::saveScreenshot(*menu, QStringLiteral("navigation_rail_expanded") + suffix));
        menu->toggleNavigationExpanded();
        menu->resize(menu->width(), 400);
        EXPECT_TRUE(testing::saveScreenshot(*menu, QStringLiteral("navigation_rail_collapsed") + suffix));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
