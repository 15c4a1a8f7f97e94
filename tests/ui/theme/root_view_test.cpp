/*
 * Runs the application root with its theme hooks wired to the real dark flag and content wrapper,
 * and with a window manager that records its calls. A change of the theme notifier goes through
 * the root, which follows the platform callback for the system choice, and the result is read back
 * from the flag, the palettes and the content's properties.
 */
#include "core/screens/app_root.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/application_content.h"
#include "ui_screenshots.h"

#include "support/recording_window_manager.h"

#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are static, so they are set before a test builds its root and cleared in
        // TearDown() for the tests that follow.
        AppRoot::setThemeHooks({[](bool dark) { setAppDarkMode(dark); },
                                [](QWidget* content) -> QWidget* { return wrapApplicationContent(content); }});
    }
    void TearDown() override {
        AppRoot::setThemeHooks({});
        setAppDarkMode(false);
        workspaceCompactMode().set(true);
    }
    // The roots are locals of the test bodies, so these fields outlive them.
    ValueNotifier<AppThemeChoice> theme{AppThemeChoice::light};
    ValueNotifier<double> scale{1.0};
    testing::RecordingWindowManager window;
};

TEST_F(RootViewTest, TheRootDecidesTheDarkFlagAndTheContentFollows) {
    AppRoot root(AppSection::home, theme, scale, window, [] { return true; });
    auto* content = root.findChild<ApplicationContent*>(QStringLiteral("appContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(appDarkMode().value());
    EXPECT_EQ(&appPaletteOf(root.shell()), &lightAppPalette());
    theme.set(AppThemeChoice::system);  // the platform reports dark
    EXPECT_TRUE(appDarkMode().value());
    EXPECT_EQ(&currentAppColors(), &darkAppColors());
    EXPECT_EQ(&appPaletteOf(root.shell()), &darkAppPalette());
    EXPECT_EQ(window.calls.back(), "background 255,15,22,29");
    EXPECT_EQ(content->property("visualDensity").toInt(), -2);
    workspaceCompactMode().set(false);
    EXPECT_EQ(content->property("visualDensity").toInt(), 0);
    // An explicit choice wins over the platform callback, which still reports dark.
    theme.set(AppThemeChoice::light);
    EXPECT_FALSE(appDarkMode().value());
}

TEST_F(RootViewTest, ScreenshotsLightAndDark) {
    for (AppThemeChoice choice : {AppThemeChoice::light, AppThemeChoice::dark}) {
        // Set before the root exists, so the root must take the choice at its start and not from a
        // change.
        theme.set(choice);
        AppRoot root(AppSection::home, theme, scale, window, [] { return false; });
        root.resize(900, 560);
        root.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&root));
        EXPECT_TRUE(
            testing::saveScreenshot(root, choice == AppThemeChoice::dark ? "root_view_dark" : "root_view_light"));
    }
}

}  // namespace
}  // namespace nurv
