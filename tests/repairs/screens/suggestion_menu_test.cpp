// The suggestion menu of the service and part pickers: its place beside the
// field (right when it fits, else left, kept inside the overlay), and the
// menu itself: nothing for a disabled field or no choices, the chosen entry
// answered, a dismissal answering nothing, the picker's menu-open flag set
// while it shows.

#include "repairs/screens/pickers/suggestion_menu.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv {
namespace {

TEST(SuggestionMenu, ItsPlaceBesideTheField) {
    const struct {
        const char* name;
        QRect field;
        int overlay;
        QPoint at;
    } cases[] = {
        {"room on the right", QRect(100, 40, 200, 32), 800, QPoint(296, 40)},
        {"exactly fits on the right", QRect(100, 40, 200, 32), 536, QPoint(296, 40)},
        {"one pixel short: left", QRect(300, 70, 200, 32), 735, QPoint(68, 70)},
        {"near the right edge of the window", QRect(560, 10, 200, 32), 800, QPoint(328, 10)},
        {"left side kept at 0", QRect(100, 5, 600, 32), 720, QPoint(0, 5)},
        {"narrow overlay", QRect(0, 0, 100, 20), 120, QPoint(0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(suggestionMenuPosition(c.field, c.overlay), c.at) << c.name;
}

class SuggestionMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 400);
        field = new QLineEdit(&window);
        field->setGeometry(560, 40, 200, 32);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    }
    // Runs `step` on the menu from the event loop once it shows.
    void onMenu(std::function<void(QMenu*)> step) {
        auto* timer = new QTimer(&window);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, step, timer] {
            QMenu* menu = window.findChild<QMenu*>(QStringLiteral("suggestion-menu"));
            if (menu == nullptr || !menu->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            sawFlag = menuOpen;
            sawWidth = menu->width();
            sawLeft = menu->mapToGlobal(QPoint(0, 0)).x() - window.mapToGlobal(QPoint(0, 0)).x();
            step(menu);
        });
        timer->start();
    }

    QWidget window;
    QLineEdit* field = nullptr;
    bool menuOpen = false;
    bool sawFlag = false;
    int sawWidth = 0;
    int sawLeft = -1;
};

TEST_F(SuggestionMenuTest, ChoosingAnswersTheEntryAndDismissingNothing) {
    const std::vector<std::string> choices = {"Замена цепи", "Смазка цепи"};
    onMenu([](QMenu* menu) {
        menu->setActiveAction(menu->actions().at(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    EXPECT_EQ(showSuggestionMenu(field, &window, choices, &menuOpen, &window),
              std::optional<std::string>("Смазка цепи"));
    EXPECT_TRUE(sawFlag);
    EXPECT_FALSE(menuOpen);
    EXPECT_GE(sawWidth, kSuggestionMenuMinWidth);
    EXPECT_LE(sawWidth, kSuggestionMenuMaxWidth);
    // The field is near the window's right edge: the menu opens on its left.
    EXPECT_EQ(sawLeft, 560 - 232);

    sawFlag = false;
    onMenu([](QMenu* menu) { menu->close(); });
    EXPECT_EQ(showSuggestionMenu(field, &window, choices, &menuOpen, &window), std::nullopt);
    EXPECT_TRUE(sawFlag);
    EXPECT_FALSE(menuOpen);
}

TEST_F(SuggestionMenuTest, ADisabledFieldOrNoChoicesShowNoMenu) {
    // A menu that showed would be closed here and counted.
    bool shown = false;
    onMenu([&shown](QMenu* menu) {
        shown = true;
        menu->close();
    });
    EXPECT_EQ(showSuggestionMenu(field, &window, {}, &menuOpen, &window), std::nullopt);
    field->setEnabled(false);
    EXPECT_EQ(showSuggestionMenu(field, &window, {"Замена цепи"}, &menuOpen, &window), std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(menuOpen);
}

}  // namespace
}  // namespace nurv
