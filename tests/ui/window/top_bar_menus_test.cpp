/*
 * Opens the menus of the top bar's filter chips, more button and account button with mouse clicks
 * and checks labels, panel size and the choices reported. A test places a button on the fixture's
 * window, clicks it, finds the panel among that window's children and clicks an item by its object
 * name; the button's callback then records the choice in a local list or counter. Menu animations
 * run on a stepped driver, so time passes for them when a test calls advanceMs. The last test
 * draws the buttons in both themes and saves the pictures.
 */
#include "ui/window/top_bar_menus.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/window/window_control_buttons.h"
#include "ui_screenshots.h"

#include "support/recording_window_manager.h"
#include "support/stepped_animation_driver.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

// Holds one shown window for the buttons under test. Panels are looked for under this window, so a
// button placed elsewhere would open a menu that panel() can't see.
class TopBarMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(760, 420);
        window->show();
        // A fatal failure here makes gtest skip the test body, so no test clicks into a window
        // that was not exposed. TearDown still runs.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The order matters: the menu is dismissed while its button still exists, the clock is
        // stepped for the closing animation, and then the window is deleted with the buttons in
        // it.
        dismissActiveDropdownMenu();
        driver.advanceMs(300);
        window.reset();
        // The mode belongs to the whole application and would carry over into the next test.
        setAppDarkMode(false);
    }
    // Hands the widget to the window, which deletes it in TearDown, and returns it with its own
    // type. The show() is needed because setParent hides a widget, and a child added to a visible
    // window stays hidden until shown.
    template <typename T>
    T* place(T* widget, QPoint at) {
        widget->setParent(window.get());
        widget->move(at);
        widget->show();
        return widget;
    }
    // Returns the first panel that isn't closing, or null. A dismissed panel can still be a child
    // of the window while it animates, and its items would otherwise be mistaken for those of the
    // menu opened after it.
    SelectMenuPanel* panel() const {
        for (auto* p : window->findChildren<SelectMenuPanel*>()) {
            if (!p->closing()) return p;
        }
        return nullptr;
    }
    // Counts up select-menu-item-0, -1 and so on until a name is missing, so the numbering must
    // have no gaps. A disabled item gets " (off)" added, which lets one list comparison cover
    // text, order and enabled state. Without an open panel the list is empty.
    QStringList menuLabels() const {
        QStringList labels;
        if (panel() == nullptr) return labels;
        for (int i = 0;; ++i) {
            auto* item = panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(i));
            if (item == nullptr) break;
            labels << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return labels;
    }
    // QTest delivers the event straight to the widget it is given, so the click goes to the child
    // that lies under (10, 10), as a real pointer's would. childAt gives null where no visible
    // child lies, so a button must be shown and laid out before this call.
    void click(TopBarMenuButton* button) {
        QTest::mouseClick(button->childAt(10, 10), Qt::LeftButton, {}, QPoint(10, 10));
    }

    // Declared before the window and so destroyed after it.
    testing::SteppedAnimationDriver driver;
    std::unique_ptr<QWidget> window;
    // Ids run one ahead of the list positions: item 1 must report id 2, so a mix-up of position
    // and id shows.
    std::vector<RentalPoint> points{{1, "Набережная", std::nullopt}, {2, "Парк Победы", std::nullopt}};
};

TEST_F(TopBarMenusTest, PointFilterLabelsOptionsAndChoice) {
    std::vector<std::optional<RentalPoint>> changes;
    auto* chip = place(new PointFilterChip(points, std::nullopt, false, false,
                                           [&](std::optional<RentalPoint> p) { changes.push_back(p); }),
                       {20, 20});
    EXPECT_EQ(chip->label(), QStringLiteral("Точка"));
    click(chip);
    EXPECT_TRUE(chip->menuOpen());
    EXPECT_TRUE(chip->face()->open());
    EXPECT_EQ(menuLabels(), (QStringList{QStringLiteral("Набережная"), QStringLiteral("Парк Победы")}));
    // The labels are there right after the click, but the panel's place is read after its opening
    // animation has had 200 ms.
    driver.advanceMs(200);
    EXPECT_EQ(panel()->placement().width, 190);
    // Chip top 20, chip height 44 and the gap of 9 put the panel's top at 73.
    EXPECT_EQ(panel()->geometry().top(), 20 + 44 + 9);  // 9 px under the chip
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->id, 2);
    // The menu counts as shut at once, before any time is stepped; the 240 ms below are for the
    // panel that is still animating.
    EXPECT_FALSE(chip->menuOpen());
    driver.advanceMs(240);

    // With the third argument true the menu starts with an entry for all points. Item 0 then means
    // no filter and reaches the callback as nullopt, not as a point.
    auto* all = place(new PointFilterChip(points, points[0], true, false,
                                          [&](std::optional<RentalPoint> p) { changes.push_back(p); }),
                      {300, 20});
    EXPECT_EQ(all->label(), QStringLiteral("Набережная"));
    click(all);
    EXPECT_EQ(menuLabels().front(), QStringLiteral("Все точки"));
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-0")), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1].has_value());
}

TEST_F(TopBarMenusTest, ABusyChipStaysShutAndASecondClickClosesWithoutAChoice) {
    // Both chips raise the same counter, so a stray callback from either one breaks the final
    // check for 0.
    int changes = 0;
    auto* busy = place(new CategoryFilterChip({QStringLiteral("Горные")}, std::nullopt, true,
                                              [&](std::optional<QString>) { ++changes; }),
                       {20, 20});
    // Without a selection this chip names all categories, where the point chip above falls back to
    // a plain "Точка".
    EXPECT_EQ(busy->face()->label(), QStringLiteral("Все категории"));
    click(busy);
    EXPECT_FALSE(busy->menuOpen());
    EXPECT_FALSE(selectMenuIsOpen());

    auto* chip =
        place(new CategoryFilterChip({QStringLiteral("Горные"), QStringLiteral("Детские")}, QStringLiteral("Детские"),
                                     false, [&](std::optional<QString>) { ++changes; }),
              {300, 20});
    click(chip);
    // Fatal on purpose: toggleMenu on a menu that was shut would open it, and the checks after it
    // would mislead.
    ASSERT_TRUE(chip->menuOpen());
    chip->toggleMenu();  // a second click while open
    EXPECT_FALSE(chip->menuOpen());
    EXPECT_FALSE(chip->face()->open());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(chip->face()->label(), QStringLiteral("Детские"));
}

TEST_F(TopBarMenusTest, MoreButtonWithoutOptionsDoesNothing) {
    std::vector<QString> selected;
    // With no options there is nothing to show, so the click must not open even an empty panel.
    auto* empty = place(new MoreMenuButton({}, false, [&](const QString& v) { selected.push_back(v); }), {20, 20});
    click(empty);
    EXPECT_FALSE(selectMenuIsOpen());
    auto* more = place(new MoreMenuButton({{QStringLiteral("deposit"), QStringLiteral("Внести депозит")},
                                           {QStringLiteral("encash"), QStringLiteral("Инкассация"), false}},
                                          false, [&](const QString& v) { selected.push_back(v); }),
                       {300, 20});
    click(more);
    driver.advanceMs(200);
    EXPECT_EQ(panel()->placement().width, 240);
    EXPECT_TRUE(more->face()->open());
    // Unlike the point chip, whose face joins its open panel, this face stays detached while open.
    EXPECT_FALSE(more->face()->looksAttached());
    // The callback gets the option's value, "deposit", and not the label the user sees.
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-0")), Qt::LeftButton);
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("deposit")});
}

TEST_F(TopBarMenusTest, AccountMenuOptionsAndChoices) {
    int toggles = 0, passwords = 0;
    std::vector<bool> signOuts;
    // The two buttons take opposite values for the three flags: false, true, true gives the 170
    // wide one with a disabled "Закрыть смену", and true, false, false the 44 px square with
    // "Открыть смену". The first has no password handler and lists no password entry; the second
    // has both.
    auto* busy = place(new AccountMenuButton(QStringLiteral("ИП"), QStringLiteral("Иван Петров"), false, true, true,
                                             {[&] { ++toggles; }, [&](bool named) { signOuts.push_back(named); }, {}}),
                       {20, 20});
    EXPECT_EQ(busy->size(), QSize(170, 44));
    EXPECT_EQ(busy->objectName(), QStringLiteral("header-profile"));
    click(busy);  // the account menu opens even while busy
    EXPECT_EQ(menuLabels(), (QStringList{QStringLiteral("Закрыть смену (off)"), QStringLiteral("Выйти")}));
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), Qt::LeftButton);
    EXPECT_EQ(signOuts, std::vector<bool>{false});
    driver.advanceMs(240);

    auto* compact = place(new AccountMenuButton(QStringLiteral("ИП"), QStringLiteral("Иван Петров"), true, false, false,
                                                {[&] { ++toggles; }, {}, [&] { ++passwords; }}),
                          {300, 20});
    EXPECT_EQ(compact->size(), QSize(44, 44));
    click(compact);
    EXPECT_EQ(menuLabels(), (QStringList{QStringLiteral("Открыть смену"), QStringLiteral("Сменить пароль"),
                                         QStringLiteral("Выйти")}));
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-0")), Qt::LeftButton);
    // The same button is opened again below, so its first menu gets time to finish closing.
    driver.advanceMs(240);
    click(compact);
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(passwords, 1);
}

// A bar rebuilt while one of its menus is open deletes the open button: its
// menu closes, and neither the button's face nor its choice is reached
// (the subclass is already gone when the base closes the menu).
TEST_F(TopBarMenusTest, DeletingAButtonWithItsMenuOpenClosesTheMenu) {
    int choices = 0;
    // Makers instead of ready buttons: each button is created just before its click, so one at a
    // time sits at (20, 20).
    const std::function<TopBarMenuButton*()> makers[] = {
        [&] {
            return new MoreMenuButton({{QStringLiteral("shift"), QStringLiteral("Открыть смену")}}, false,
                                      [&](const QString&) { ++choices; });
        },
        [&] {
            return new AccountMenuButton(QStringLiteral("ИП"), QStringLiteral("Иван Петров"), false, false, false,
                                         {[&] { ++choices; }, [&](bool) { ++choices; }, {}});
        },
        [&] {
            return new PointFilterChip(points, points[0], true, false, [&](std::optional<RentalPoint>) { ++choices; });
        },
    };
    for (const auto& make : makers) {
        TopBarMenuButton* button = place(make(), {20, 20});
        click(button);
        ASSERT_TRUE(button->menuOpen());
        ASSERT_TRUE(selectMenuIsOpen());
        // A child deleted directly takes itself off its parent's list, so the window won't delete
        // it again.
        delete button;
        // The menu must be shut before any time is stepped. The 300 ms after it would let a late
        // callback reach the deleted button, if one were still bound to it.
        EXPECT_FALSE(selectMenuIsOpen());
        driver.advanceMs(300);
        EXPECT_EQ(panel(), nullptr);
    }
    EXPECT_EQ(choices, 0);
}

TEST_F(TopBarMenusTest, ScreenshotsOfWindowButtonsAndFaces) {
    testing::RecordingWindowManager manager;
    window->resize(1000, 300);
    for (const bool dark : {false, true}) {
        // Set before anything is built: the page and the strip copy colours from
        // currentAppColors() into their palettes and would not follow a later change.
        setAppDarkMode(dark);
        auto* page = new QWidget(window.get());
        registerAppPalette(page, dark);
        testing::fillWithPageBackground(*page);
        page->setGeometry(0, 0, 1000, 300);
        auto* column = new QVBoxLayout(page);
        auto* bar = new QHBoxLayout;
        auto* point = new PointFilterChip(points, points[0], true, false, [](std::optional<RentalPoint>) {});
        auto* category =
            new CategoryFilterChip({QStringLiteral("Горные")}, std::nullopt, false, [](std::optional<QString>) {});
        auto* more =
            new MoreMenuButton({{QStringLiteral("a"), QStringLiteral("Внести депозит")}}, false, [](const QString&) {});
        auto* account =
            new AccountMenuButton(QStringLiteral("ИП"), QStringLiteral("Иван Петров"), false, false, false, {});
        auto* accountOpen =
            new AccountMenuButton(QStringLiteral("ИП"), QStringLiteral("Иван Петров"), true, false, false, {});
        bar->addWidget(point);
        bar->addWidget(category);
        bar->addWidget(more);
        bar->addStretch(1);
        bar->addWidget(accountOpen);
        bar->addWidget(account);
        bar->addWidget(new WindowControlButtons(manager, true));
        column->addLayout(bar);
        auto* darkBar = new QWidget;
        // A plain child widget doesn't paint its palette's Window colour without this.
        darkBar->setAutoFillBackground(true);
        QPalette barPal = darkBar->palette();
        barPal.setColor(QPalette::Window, currentAppColors().titleBarBackground);
        darkBar->setPalette(barPal);
        auto* darkRow = new QHBoxLayout(darkBar);
        darkRow->setContentsMargins(0, 0, 0, 0);
        darkRow->addStretch(1);
        auto* titleButtons = new WindowControlButtons(manager, false);
        darkRow->addWidget(titleButtons);
        column->addWidget(darkBar);
        column->addStretch(1);
        page->show();
        // Lets the layouts run, since the hover position and the click's childAt below depend on
        // final geometry.
        QCoreApplication::processEvents();
        // The close button hovered, the point menu open.
        auto* close = titleButtons->findChild<WindowControlButton*>(QStringLiteral("window-close-button"));
        // Hover is sent by hand, as no real pointer enters the button. The three points are the
        // local, window and global position.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), close->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(close, &enter);
        click(point);
        driver.advanceMs(300);
        EXPECT_TRUE(point->face()->looksAttached());
        EXPECT_TRUE(testing::saveScreenshot(*window, dark ? QStringLiteral("window_buttons_faces_dark")
                                                          : QStringLiteral("window_buttons_faces_light")));
        dismissActiveDropdownMenu();
        driver.advanceMs(300);
        // The page goes after its menu was dismissed and before this function ends, because its
        // window buttons refer to the local manager. It also leaves the window empty for the next
        // theme.
        delete page;
    }
}

}  // namespace
}  // namespace nurv
