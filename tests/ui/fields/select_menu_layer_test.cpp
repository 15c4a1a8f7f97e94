/*
 * Checks the parts of the select menu's look that need no click: the fade and size curves, the
 * recolouring of the default border, and opening and closing without motion. The curves are plain
 * functions of the animation's position and direction, so they are tested with numbers and no
 * clock. Dark mode and the reduced-motion property belong to the whole process, and each test that
 * sets one puts it back at the end.
 */
#include "ui/fields/select_menu_panel.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>

namespace nurv {
namespace {

TEST(SelectMenuLayerTest, FadeAndSizeFollowTheDirectionFromRest) {
    // Opening runs the value from 0 to 1, and 55 / 220 = 0.25 is where the fade starts. Closing
    // runs it from 1 to 0, so 64 / 160 = 0.4 of the way stands at 1 - 0.4 = 0.6.
    struct Case {
        double value;
        bool forward;
        double fade;
    };
    const std::vector<Case> cases = {
        {0.0, true, 0.0},  {0.2, true, 0.0},   {0.25, true, 0.0}, {1.0, true, 1.0},
        {1.0, false, 1.0}, {0.61, false, 1.0}, {0.6, false, 1.0}, {0.0, false, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(selectMenuFade(c.value, c.forward), c.fade, 1e-9) << c.value << c.forward;
    // 55 ms into the 220 ms opening the panel is still transparent; just after, it shows.
    EXPECT_GT(selectMenuFade(0.3, true), 0.0);
    // 64 ms into the 160 ms closing the controller stands at 0.6: still opaque, then fading.
    EXPECT_LT(selectMenuFade(0.5, false), 1.0);
    EXPECT_GT(selectMenuFade(0.5, false), 0.0);
    EXPECT_NEAR(selectMenuSize(1.0, true), 1.0, 1e-9);
    EXPECT_NEAR(selectMenuSize(0.0, false), 0.0, 1e-9);
    // Ease-out grows fast first, ease-in shrinks slowly first.
    EXPECT_GT(selectMenuSize(0.5, true), 0.5);
    EXPECT_LT(selectMenuSize(0.5, false), 0.5);
}

TEST(SelectMenuLayerTest, OnlyTheExactDefaultBorderIsRecolouredInTheDarkScheme) {
    const SelectMenuBorder standard;
    // Each variant departs from the default in a single property, which is enough for the border
    // to come back unchanged in both modes.
    SelectMenuBorder wide;
    wide.width = 2;
    SelectMenuBorder red;
    red.color = QColor(200, 0, 0);
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        EXPECT_EQ(adaptSelectMenuBorder(standard).color, dark ? QColor(0x36, 0x46, 0x55) : QColor(0xD5, 0xDD, 0xE6));
        EXPECT_EQ(adaptSelectMenuBorder(wide), wide);
        EXPECT_EQ(adaptSelectMenuBorder(red), red);
    }
    setAppDarkMode(false);
}

TEST(SelectMenuLayerTest, ReducedMotionOpensAtOnceAndClosesAtOnce) {
    // Must be set before the panel is built, as the opacity is checked right after construction.
    qApp->setProperty("reducedMotion", true);
    QWidget overlay;
    overlay.resize(600, 400);
    overlay.show();
    // QPointer turns null when the panel is destroyed, so the test can see the deletion without
    // touching a dead object.
    QPointer<SelectMenuPanel> panel = new SelectMenuPanel(
        &overlay, QRect(20, 20, 200, 40), std::nullopt, {{1, QStringLiteral("Один")}, {2, QStringLiteral("Два")}},
        SelectMenuStyle{}, [](int) {}, [] {});
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(panel->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->opacity(), 1.0);
    panel->closeSelectMenuOverlay();
    // No event loop runs here, so a deferred deletion has to be delivered by hand before the
    // pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    // Setting an invalid QVariant removes the dynamic property altogether.
    qApp->setProperty("reducedMotion", QVariant());
}

}  // namespace
}  // namespace nurv
