/*
 * Checks the title bar's text and colour rules by themselves, then a whole bar driven by clicks
 * and resizes. The fixture's inputs() supplies ready data, with handlers that append short names
 * to one shared list; a test may change it before show() builds the bar, then finds widgets by
 * object name and compares that list. The rail's width reaches the bar through a notifier the
 * fixture owns, so a test can change it while the bar is up. The last test saves pictures in both
 * themes and looks for text with too little contrast.
 */
#include "ui/window/window_title_bar.h"
#include "support/contrast_ratio.h"

#include "ui/controls/product_logo.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/theme/app_colors.h"
#include "ui/window/top_bar_menus.h"
#include "ui_screenshots.h"

#include "support/recording_window_manager.h"
#include "support/stepped_animation_driver.h"
#include "support/text_contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

TEST(WindowTitleBarRules, InitialsBadgesAndShiftFlag) {
    // Two or more words give the first letters of the first two, in capitals: "анна  мария
    // львовна" becomes "АМ", with the double spaces and the third word ignored. A single word
    // gives up to two letters, so "admin" becomes "AD" and "Я" stays "Я". An empty or blank name
    // falls back to "N".
    const struct {
        const char* name;
        const char* initials;
    } names[] = {{"Иван Петров", "ИП"},          {"admin", "AD"}, {"Ян", "ЯН"}, {"  ", "N"}, {"", "N"},
                 {"анна  мария  львовна", "АМ"}, {"Я", "Я"}};
    for (const auto& c : names) {
        EXPECT_EQ(accountInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
    }
    // Zero and negative counts give no text, and anything above 99 is capped: 99 stays "99", 100
    // becomes "99+".
    const struct {
        int count;
        const char* text;
    } badges[] = {{0, ""}, {-3, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {1234, "99+"}};
    for (const auto& c : badges) EXPECT_EQ(titleBarBadgeText(c.count), QString::fromUtf8(c.text)) << c.count;

    // Case and outer spaces don't matter, and a missing status counts as a closed shift.
    EXPECT_TRUE(isShiftOpen(std::string(" Active ")));
    EXPECT_FALSE(isShiftOpen(std::string("closed")));
    EXPECT_FALSE(isShiftOpen(std::nullopt));

    LoginRecord user;
    user.login = "kassa1";
    // A name made of spaces counts as missing, so the login is shown in its place.
    user.fullName = "  ";
    EXPECT_EQ(titleBarDisplayName(user), QStringLiteral("kassa1"));
    user.fullName = "Иван Петров";
    EXPECT_EQ(titleBarDisplayName(user), QStringLiteral("Иван Петров"));
}

TEST(WindowTitleBarRules, ConnectionStateTextsAndColours) {
    // The expected colours are the dark set's although no mode is chosen here, because the pill's
    // row is navy in the light theme too.
    const AppColors& colors = darkAppColors();
    const struct {
        ApiConnectionStatus status;
        const char* text;
        QColor colour;
    } cases[] = {{ApiConnectionStatus::unknown, "Не проверен", colors.textMuted},
                 {ApiConnectionStatus::checking, "Проверка", colors.warning},
                 {ApiConnectionStatus::online, "Онлайн", colors.success},
                 {ApiConnectionStatus::offline, "Офлайн", colors.danger}};
    for (const auto& c : cases) {
        const ConnectionStateLook look = connectionStateLook(c.status);
        EXPECT_EQ(look.text, QString::fromUtf8(c.text));
        EXPECT_EQ(look.colour, c.colour);
    }
}

TEST(WindowTitleBarRules, StatusPillTextIsReadableOnTheStatusRowInBothThemes) {
    // The pill's text and its 30/255 tint of the state colour lie on the
    // status row: the title bar's navy in the light theme, the subtle
    // surface in the dark one.
    for (const bool dark : {false, true}) {
        // The mode comes first, since currentAppColors() on the next line returns the set active
        // at that moment.
        setAppDarkMode(dark);
        const AppColors& set = currentAppColors();
        const QColor row = dark ? set.surfaceSubtle : set.titleBarBackground;
        for (const ApiConnectionStatus status : {ApiConnectionStatus::unknown, ApiConnectionStatus::checking,
                                                 ApiConnectionStatus::online, ApiConnectionStatus::offline}) {
            const QColor text = connectionStateLook(status).colour;
            // Flattens the tint onto the row, because contrast is measured against the colour that
            // ends up on screen. The share is about 0.118, so a text channel of 1.0 over a row
            // channel of 0.1 gives 0.118 + 0.088, about 0.206.
            const double a = 30.0 / 255.0;
            const QColor fill = QColor::fromRgbF(float(text.redF() * a + row.redF() * (1 - a)),
                                                 float(text.greenF() * a + row.greenF() * (1 - a)),
                                                 float(text.blueF() * a + row.blueF() * (1 - a)));
            // 4.5 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(testing::contrastRatio(text, fill), 4.5) << dark << " " << enumValueName(status);
        }
    }
    // This test has no fixture to put the mode back.
    setAppDarkMode(false);
}

class WindowTitleBarTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The bar goes first, while the rail and window manager it points to still exist.
        bar.reset();
        setAppDarkMode(false);
    }
    // Starting data for one bar: not busy and not the demo edition unless a test says so. The
    // handlers write to this fixture, so a bar built from it must not outlive the test.
    WindowTitleBarInputs inputs() {
        WindowTitleBarInputs in;
        in.user.login = "admin";
        in.user.fullName = "Иван Петров";
        in.connection = ApiConnectionStatus::online;
        in.connectionDetail = QStringLiteral("Сервер ответил за 120 мс");
        // The three counts differ so that each shows where it lands: 2 on tasks, and 2 + 0 + 5 = 7
        // on notifications. The 0 covers the case without a badge.
        in.openTasks = 2;
        in.unpaidRentals = 0;
        in.sendQueue = 5;
        in.points = {{1, "Набережная", std::nullopt}};
        in.selectedPoint = in.points.front();
        in.shiftStatus = "active";
        in.version = QStringLiteral("3.0.42");
        in.railWidth = &rail;
        in.windowManager = &windows;
        in.handlers.checkConnection = [this] { calls.push_back("check"); };
        in.handlers.openTasks = [this] { calls.push_back("tasks"); };
        in.handlers.openJournal = [this] { calls.push_back("journal"); };
        // Sections are recorded by enum name, which is where "settings" and "help" in the expected
        // lists come from.
        in.handlers.openSection = [this](AppSection s) { calls.emplace_back(enumValueName(s)); };
        in.handlers.switchPoint = [](std::optional<RentalPoint>) {};
        in.handlers.closeShift = [] {};
        in.handlers.signOut = [](bool) {};
        return in;
    }
    // A second call replaces the bar, and pointers found in the earlier one are then dangling. The
    // height is that of both rows together.
    WindowTitleBar& show(WindowTitleBarInputs in, int width) {
        bar = std::make_unique<WindowTitleBar>(std::move(in));
        bar->resize(width, kTitleBarTopRowHeight + kTitleBarStatusRowHeight);
        bar->show();
        // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a function that
        // returns a value.
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(bar.get()));
        return *bar;
    }
    // Matches type and name together and gives null if either is wrong. The default type is enough
    // for visibility, width and clicks.
    template <typename T = QWidget>
    T* find(const char* name) const {
        return bar->findChild<T*>(QString::fromLatin1(name));
    }

    // The bar holds pointers to these two, so they are declared before it and destroyed after it.
    ValueNotifier<double> rail{240};
    testing::RecordingWindowManager windows;
    std::vector<std::string> calls;
    std::unique_ptr<WindowTitleBar> bar;
};

TEST_F(WindowTitleBarTest, CompactBelow1500HidesKnowledgeBaseAndSettings) {
    // 1499 and 1500 are the two sides of the limit: the last compact width and the first wide one.
    show(inputs(), 1499);
    EXPECT_TRUE(bar->compact());
    EXPECT_FALSE(find("title-bar-help")->isVisible());
    EXPECT_FALSE(find("title-bar-settings")->isVisible());
    EXPECT_TRUE(find("title-bar-tasks")->isVisible());
    // The account button shows the initials only while compact.
    EXPECT_EQ(find("header-profile")->width(), 44);

    bar->resize(1500, bar->height());
    // Lets pending layout work finish before visibility and widths are read.
    QApplication::processEvents();
    EXPECT_FALSE(bar->compact());
    EXPECT_TRUE(find("title-bar-help")->isVisible());
    EXPECT_TRUE(find("title-bar-settings")->isVisible());
    EXPECT_EQ(find("header-profile")->width(), 170);
    QTest::mouseClick(find("title-bar-settings"), Qt::LeftButton);
    QTest::mouseClick(find("title-bar-help"), Qt::LeftButton);
    QTest::mouseClick(find("title-bar-tasks"), Qt::LeftButton);
    QTest::mouseClick(find("title-bar-status-pill"), Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"settings", "help", "tasks", "check"}));

    // Narrowing the same bar again shows that the switch works in both directions, not just from
    // the starting state.
    bar->resize(1499, bar->height());
    QApplication::processEvents();
    EXPECT_FALSE(find("title-bar-help")->isVisible());
    EXPECT_EQ(find("header-profile")->width(), 44);
}

// A compact bar keeps the knowledge base and settings reachable: the account
// menu offers them (not while busy), and a wide bar leaves them to its
// buttons.
TEST_F(WindowTitleBarTest, ACompactBarOffersKnowledgeBaseAndSettingsInTheAccountMenu) {
    testing::SteppedAnimationDriver driver;
    // Lists the labels of the open menu in item order, so a label's place in the list is also the
    // number in its item's object name. The lambda below relies on that.
    const auto menuLabels = [this] {
        QStringList labels;
        for (auto* panel : bar->findChildren<SelectMenuPanel*>()) {
            if (panel->closing()) continue;
            for (int i = 0;; ++i) {
                auto* item = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(i));
                if (item == nullptr) break;
                labels << item->text();
            }
        }
        return labels;
    };
    // Opens the account menu and clicks the entry with this label. The menu must be shut
    // beforehand, as toggleMenu would otherwise close it; the 300 ms at the end leave it ready for
    // the next call.
    const auto choose = [&](const QString& label) {
        auto* account = find<AccountMenuButton>("header-profile");
        account->toggleMenu();
        const int index = menuLabels().indexOf(label);
        // This returns from the lambda alone and the test goes on, so a missing entry also leaves
        // the list of calls short.
        ASSERT_GE(index, 0) << label.toStdString();
        for (auto* panel : bar->findChildren<SelectMenuPanel*>()) {
            if (auto* item = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(index)))
                QTest::mouseClick(item, Qt::LeftButton);
        }
        driver.advanceMs(300);
    };
    show(inputs(), 1280);
    ASSERT_TRUE(bar->compact());
    find<AccountMenuButton>("header-profile")->toggleMenu();
    EXPECT_EQ(menuLabels(), (QStringList{QStringLiteral("Закрыть смену"), QStringLiteral("База знаний"),
                                         QStringLiteral("Настройки"), QStringLiteral("Выйти")}));
    // A second toggle closes the menu without a choice, so nothing is added to the calls.
    find<AccountMenuButton>("header-profile")->toggleMenu();
    driver.advanceMs(300);
    choose(QStringLiteral("Настройки"));
    choose(QStringLiteral("База знаний"));
    EXPECT_EQ(calls, (std::vector<std::string>{"settings", "help"}));

    // The same bar, now wide: its next menu must be the short one, so the entries follow the
    // current width and not the width at creation.
    bar->resize(1600, bar->height());
    QApplication::processEvents();
    find<AccountMenuButton>("header-profile")->toggleMenu();
    EXPECT_EQ(menuLabels(), (QStringList{QStringLiteral("Закрыть смену"), QStringLiteral("Выйти")}));
    find<AccountMenuButton>("header-profile")->toggleMenu();
    driver.advanceMs(300);

    WindowTitleBarInputs busy = inputs();
    busy.busy = true;
    // Shown at a compact width, so the settings entry can be missing only because the bar is busy.
    show(std::move(busy), 1280);
    find<AccountMenuButton>("header-profile")->toggleMenu();
    EXPECT_FALSE(menuLabels().contains(QStringLiteral("Настройки")));
    find<AccountMenuButton>("header-profile")->toggleMenu();
    driver.advanceMs(300);
}

TEST_F(WindowTitleBarTest, BadgesStatusAndNotificationsDialog) {
    show(inputs(), 1600);
    EXPECT_EQ(bar->notificationTotal(), 7);
    EXPECT_EQ(find<TitleBarButton>("title-bar-notifications")->badgeText(), QStringLiteral("7"));
    EXPECT_EQ(find<TitleBarButton>("title-bar-tasks")->badgeText(), QStringLiteral("2"));
    // Qt treats a null and an empty string as equal, so either one passes as no badge.
    EXPECT_EQ(find<TitleBarButton>("title-bar-journal")->badgeText(), QString());
    EXPECT_EQ(find<QLabel>("title-bar-status-text")->text(), QStringLiteral("Онлайн"));
    EXPECT_EQ(find<QLabel>("title-bar-version")->text(), QStringLiteral("3.0.42"));
    EXPECT_EQ(find("title-bar-status-pill")->toolTip(), QStringLiteral("Сервер ответил за 120 мс"));
    EXPECT_EQ(find("app-window-brand-drag-area")->width(), 240);
    EXPECT_EQ(find("title-bar-brand-subtitle"), nullptr);  // not the demo edition
    EXPECT_NE(find("app-window-controls"), nullptr);

    QTest::mouseClick(find("title-bar-notifications"), Qt::LeftButton);
    // The click has returned with the dialog still up, so the dialog must not run a blocking loop
    // of its own; the test would hang in the click.
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Уведомления"));
    EXPECT_EQ(dialog->width(), 360);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("notifications-open-tasks"))->text(), QStringLiteral("2"));
    auto* unpaid = dialog->findChild<QLabel*>(QStringLiteral("notifications-unpaid-rentals"));
    EXPECT_EQ(unpaid->text(), QStringLiteral("0"));
    // The number's colour tells its state: 0 unpaid is in the success colour, the queue of 5 below
    // in the danger colour.
    EXPECT_EQ(unpaid->palette().color(QPalette::WindowText), currentAppColors().success);
    EXPECT_EQ(
        dialog->findChild<QLabel*>(QStringLiteral("notifications-send-queue"))->palette().color(QPalette::WindowText),
        currentAppColors().danger);
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("notifications-close")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowTitleBarTest, BusyWithholdsEveryHandlerButKeepsTooltips) {
    auto in = inputs();
    in.busy = true;
    // Wide enough that help and settings are on the bar, so all five buttons can be tried.
    show(std::move(in), 1600);
    for (const char* name :
         {"title-bar-tasks", "title-bar-journal", "title-bar-notifications", "title-bar-help", "title-bar-settings"}) {
        auto* button = find<TitleBarButton>(name);
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_FALSE(button->toolTip().isEmpty()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The pill is not among the disabled buttons above, yet its connection check must be withheld
    // as well while its tooltip stays.
    QTest::mouseClick(find("title-bar-status-pill"), Qt::LeftButton);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(find("title-bar-status-pill")->toolTip(), QStringLiteral("Сервер ответил за 120 мс"));
}

TEST_F(WindowTitleBarTest, RailWidthAndDemoSubtitle) {
    auto in = inputs();
    in.demoEdition = true;
    in.connection = ApiConnectionStatus::checking;
    show(std::move(in), 1600);
    ASSERT_NE(find<QLabel>("title-bar-brand-subtitle"), nullptr);
    EXPECT_EQ(find<QLabel>("title-bar-brand-subtitle")->text(), QStringLiteral("Демо"));
    // Both labels use the dark set's warning colour although the application is in light mode.
    EXPECT_EQ(find<QLabel>("title-bar-status-text")->palette().color(QPalette::WindowText), darkAppColors().warning);
    EXPECT_EQ(find<QLabel>("title-bar-version")->palette().color(QPalette::WindowText), darkAppColors().warning);
    auto* logo = find("app-window-brand-drag-area")->findChild<ProductLogo*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_DOUBLE_EQ(logo->wordScale(), 1.0);
    // The notifier reaches the bar at once: the block's width is checked on the next line without
    // processing events, while the logo inside it is checked after a layout pass.
    rail.set(56);
    EXPECT_EQ(find("app-window-brand-drag-area")->width(), 56);
    // The collapsed rail's block holds the mark alone, no sliver of the word.
    QApplication::processEvents();
    EXPECT_LE(logo->width(), 56);
    EXPECT_DOUBLE_EQ(logo->wordScale(), 0.0);
}

TEST_F(WindowTitleBarTest, Screenshots) {
    testing::SteppedAnimationDriver driver;
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto in = inputs();
        in.demoEdition = true;
        // Brings the total to 2 + 120 + 5 = 127, beyond the 99 where badge text is capped, so the
        // picture shows the widest kind of badge.
        in.unpaidRentals = 120;
        show(std::move(in), 1600);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        EXPECT_TRUE(testing::saveScreenshot(*bar, QStringLiteral("window_title_bar") + suffix));
        // Under the collapsed rail: the logo's mark alone, the status row's
        // left block narrowed with it (its 120 ms run to the end).
        rail.set(56);
        // 160 ms is more than the 120 ms the collapse takes, so the grab shows its end and not a
        // step on the way.
        driver.advanceMs(160);
        QApplication::processEvents();
        // One grab serves both the file and the contrast check, so a reported text can be looked
        // up in the saved picture.
        const QImage collapsed = bar->grab().toImage();
        EXPECT_TRUE(
            collapsed.save(testing::screenshotPath(QStringLiteral("window_title_bar_collapsed_rail") + suffix)));
        // Not fatal, so every finding is reported and the rail is still put back below.
        for (const auto& finding : testing::lowContrastTexts(*bar, collapsed)) ADD_FAILURE() << finding;
        // The rail belongs to the fixture and outlives this bar: left at 56, it would make the
        // next theme's first picture a collapsed one.
        rail.set(240);
        driver.advanceMs(160);
    }
}

}  // namespace
}  // namespace nurv
