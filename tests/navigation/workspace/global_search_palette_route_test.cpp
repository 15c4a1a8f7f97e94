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
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit();
        field->setObjectName(QStringLiteral("topBarSearch"));
        field->setFixedWidth(400);
        layout->addWidget(field, 0, Qt::AlignTop | Qt::AlignLeft);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
        host.anchor = field;
        host.sections = {AppSection::clients, AppSection::repair, AppSection::users, AppSection::superAdminCenter};
        host.buildGlobalSearchPaletteContent = [this](QPoint anchor, int width,
                                                      const std::vector<AppSection>& sections) {
            builtAt = anchor;
            builtWidth = width;
            offered = sections;
            auto* palette = new QLabel(QStringLiteral("Поиск"));
            palette->setObjectName(QStringLiteral("globalSearchPalette"));
            palette->setMinimumHeight(200);
            return palette;
        };
    }
    GlobalSearchPaletteRoute* route() const { return window->findChild<GlobalSearchPaletteRoute*>(); }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    GlobalSearchPaletteHost host;
    QPoint builtAt;
    int builtWidth = 0;
    std::vector<AppSection> offered;
};

TEST_F(GlobalSearchPaletteRouteTest, OpensAtTheHostWithTheOfferedSections) {
    ASSERT_TRUE(openGlobalSearchPaletteIfAllowed(host));
    GlobalSearchPaletteRoute* open = route();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accessibleName(), "Закрыть поиск");
    EXPECT_EQ(open->geometry(), window->rect());
    EXPECT_EQ(builtAt, field->mapTo(window.get(), QPoint(0, 0)));
    EXPECT_EQ(builtWidth, 400);
    EXPECT_EQ(offered, (std::vector<AppSection>{AppSection::clients, AppSection::superAdminCenter}));

    // The transition starts small and transparent and ends at full size.
    auto* palette = open->findChild<QLabel*>(QStringLiteral("globalSearchPalette"));
    ASSERT_NE(palette, nullptr);
    EXPECT_DOUBLE_EQ(open->contentScale(), 0.985);
    auto* animation = open->findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 120);
    animation->setCurrentTime(120);
    EXPECT_DOUBLE_EQ(open->contentScale(), 1.0);
    EXPECT_EQ(palette->geometry().topLeft(), builtAt);
    EXPECT_EQ(palette->width(), 400);
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(palette->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);
}

TEST_F(GlobalSearchPaletteRouteTest, HalfwayTheEasingIsAheadOfLinear) {
    ASSERT_TRUE(openGlobalSearchPaletteIfAllowed(host));
    auto* animation = route()->findChild<QVariantAnimation*>();
    animation->setCurrentTime(60);
    // The decelerating curve has covered most of the way at half time.
    EXPECT_GT(route()->contentScale(), 0.985 + 0.015 * 0.7);
    EXPECT_LT(route()->contentScale(), 1.0);
}

TEST_F(GlobalSearchPaletteRouteTest, ClickOnTheBarrierCloses) {
    ASSERT_TRUE(openGlobalSearchPaletteIfAllowed(host));
    route()->findChild<QVariantAnimation*>()->setCurrentTime(120);
    auto* palette = route()->findChild<QLabel*>(QStringLiteral("globalSearchPalette"));
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(route()->isVisible());
    QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(850, 550));
    EXPECT_TRUE(route() == nullptr || !route()->isVisible());
}

TEST_F(GlobalSearchPaletteRouteTest, BusyHostOrNoSectionOpensNothing) {
    host.busy = true;
    EXPECT_FALSE(openGlobalSearchPaletteIfAllowed(host));
    host.busy = false;
    host.sections.clear();
    EXPECT_FALSE(openGlobalSearchPaletteIfAllowed(host));
    EXPECT_EQ(route(), nullptr);
}

TEST_F(GlobalSearchPaletteRouteTest, ScreenshotsLightAndDark) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        testing::fillWithPageBackground(*window);
        ASSERT_TRUE(openGlobalSearchPaletteIfAllowed(host));
        route()->findChild<QVariantAnimation*>()->setCurrentTime(120);
        EXPECT_TRUE(
            testing::saveScreenshot(*window, dark ? "search_palette_route_dark" : "search_palette_route_light"));
        route()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
