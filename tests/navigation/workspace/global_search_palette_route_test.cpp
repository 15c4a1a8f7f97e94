/*
 * Opens the search palette over a real, exposed window and checks its placement, opening
 * transition and dismissal. The fixture builds a window with a search field, and open() passes the
 * field's position and width to showGlobalSearchPalette, which puts a route widget under that
 * window. Tests then find the route, the palette and the animation as child objects. They set the
 * animation's time by hand instead of waiting, so the results do not depend on the clock.
 */
#include "navigation/workspace/global_search_palette_route.h"

#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

class GlobalSearchPaletteRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        // The layout belongs to the window and reparents the field to it, so the raw field pointer
        // stays valid as long as window does.
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit();
        field->setObjectName(QStringLiteral("topBarSearch"));
        field->setFixedWidth(400);
        layout->addWidget(field, 0, Qt::AlignTop | Qt::AlignLeft);
        window->show();
        // Positions and clicks need a window that is really on screen. A fatal failure here makes
        // the test body be skipped.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    // Opens the palette over the search field, as the top bar does.
    GlobalSearchPaletteRoute* open() {
        auto* palette = new QLabel(QStringLiteral("Поиск"));
        palette->setObjectName(QStringLiteral("globalSearchPalette"));
        palette->setMinimumHeight(200);
        return showGlobalSearchPalette(field, palette, builtAt(), field->width());
    }
    QPoint builtAt() const { return field->mapTo(window.get(), QPoint(0, 0)); }
    // Searches the children anew on each call, so it returns null once the route has been deleted.
    GlobalSearchPaletteRoute* route() const { return window->findChild<GlobalSearchPaletteRoute*>(); }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
};

TEST_F(GlobalSearchPaletteRouteTest, CoversTheWindowAndPlacesThePaletteAtTheField) {
    GlobalSearchPaletteRoute* shown = open();
    ASSERT_EQ(shown, route());
    EXPECT_EQ(shown->accessibleName(), "Закрыть поиск");
    EXPECT_EQ(shown->geometry(), window->rect());

    // The transition starts small and transparent and ends at full size.
    auto* palette = shown->findChild<QLabel*>(QStringLiteral("globalSearchPalette"));
    ASSERT_NE(palette, nullptr);
    EXPECT_DOUBLE_EQ(shown->contentScale(), 0.985);
    auto* animation = shown->findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 120);
    // Jumps to the end of the 120 ms transition, where scale and opacity must both be exactly 1.
    animation->setCurrentTime(120);
    EXPECT_DOUBLE_EQ(shown->contentScale(), 1.0);
    EXPECT_EQ(palette->geometry().topLeft(), builtAt());
    EXPECT_EQ(palette->width(), 400);
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(palette->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);
}

TEST_F(GlobalSearchPaletteRouteTest, HalfwayTheEasingIsAheadOfLinear) {
    ASSERT_NE(open(), nullptr);
    auto* animation = route()->findChild<QVariantAnimation*>();
    animation->setCurrentTime(60);
    // The decelerating curve has covered most of the way at half time.
    EXPECT_GT(route()->contentScale(), 0.985 + 0.015 * 0.7);
    EXPECT_LT(route()->contentScale(), 1.0);
}

TEST_F(GlobalSearchPaletteRouteTest, ClickOnTheBarrierCloses) {
    ASSERT_NE(open(), nullptr);
    route()->findChild<QVariantAnimation*>()->setCurrentTime(120);
    auto* palette = route()->findChild<QLabel*>(QStringLiteral("globalSearchPalette"));
    // A click inside the palette must not reach the barrier and close the route.
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(route()->isVisible());
    // The palette starts near the left edge and is 400 wide, so x = 850 hits the barrier beside
    // it.
    QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(850, 550));
    // Closing may delete the route or just hide it; the null test comes first so that a deleted
    // route is not dereferenced.
    EXPECT_TRUE(route() == nullptr || !route()->isVisible());
}

TEST_F(GlobalSearchPaletteRouteTest, ScreenshotsLightAndDark) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        testing::fillWithPageBackground(*window);
        ASSERT_NE(open(), nullptr);
        route()->findChild<QVariantAnimation*>()->setCurrentTime(120);
        EXPECT_TRUE(
            testing::saveScreenshot(*window, dark ? "search_palette_route_dark" : "search_palette_route_light"));
        route()->close();
        // Deferred deletions normally wait for the event loop. Running them now keeps a closed
        // route from being found by route() in the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Dark mode is set through a free function, not on the window, so it is put back for the tests
    // that follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
