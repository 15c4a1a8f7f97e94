#include "core/screens/app_root.h"
#include "core/screens/qt_window_manager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>

#include "support/recording_window_manager.h"

namespace nurv {
namespace {

using nurv::testing::RecordingWindowManager;

TEST(AppRootTest, ShowsTheShellWithTheFirstSectionAndTheTheme) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
    ValueNotifier<double> scale(1.0);
    RecordingWindowManager window;
    AppRoot root(AppSection::cash, theme, scale, window, [] { return false; });
    EXPECT_EQ(root.windowTitle(), QStringLiteral("NURV"));
    EXPECT_EQ(root.font().families(), AppRoot::fontFamilies());
    EXPECT_EQ(AppRoot::fontFamilies(), (QStringList{"Manrope", "Segoe UI", "Arial"}));
    ASSERT_NE(root.shell(), nullptr);
    EXPECT_EQ(root.shell()->property("initialSection").toString(), QStringLiteral("cash"));
    EXPECT_EQ(root.palette().color(QPalette::Window), QColor(0xF4, 0xF7, 0xFA));
    EXPECT_EQ(window.calls, std::vector<std::string>{"background 255,244,247,250"});
}

TEST(AppRootTest, SwitchingToDarkKeepsTheShellAndRepaintsAtOnce) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
    ValueNotifier<double> scale(1.0);
    RecordingWindowManager window;
    AppRoot root(AppSection::rental, theme, scale, window, [] { return false; });
    QWidget* shellBefore = root.shell();
    shellBefore->setProperty("formState", 42);

    theme.set(AppThemeChoice::dark);
    EXPECT_TRUE(root.dark());
    EXPECT_EQ(root.shell(), shellBefore);
    EXPECT_EQ(root.shell()->property("formState").toInt(), 42);
    EXPECT_EQ(window.calls.back(), "background 255,15,22,29");
    EXPECT_EQ(root.palette().color(QPalette::Window), QColor(0x0F, 0x16, 0x1D));

    // system on a light desktop is light again; the same flag paints nothing new.
    theme.set(AppThemeChoice::system);
    EXPECT_FALSE(root.dark());
    const auto calls = window.calls.size();
    theme.set(AppThemeChoice::light);
    EXPECT_EQ(window.calls.size(), calls);
}

TEST(AppRootTest, ScaleNotifierScalesTheFont) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
    ValueNotifier<double> scale(1.0);
    RecordingWindowManager window;
    AppRoot root(AppSection::home, theme, scale, window, [] { return false; });
    const qreal base = root.font().pointSizeF();
    scale.set(1.25);
    EXPECT_DOUBLE_EQ(root.font().pointSizeF(), base * 1.25);
}

TEST(AppRootTest, ScreenshotsOfLightAndDarkRoots) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
    ValueNotifier<double> scale(1.0);
    QWidget host;
    host.resize(640, 400);
    QtWindowManager window(&host);
    auto* root = new AppRoot(
        AppSection::home, theme, scale, window, [] { return false; }, &host);
    root->resize(640, 400);
    const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(root->grab().save(folder + "/app_root_light.png"));
    theme.set(AppThemeChoice::dark);
    EXPECT_EQ(host.palette().color(QPalette::Window), QColor(0x0F, 0x16, 0x1D));
    EXPECT_TRUE(root->grab().save(folder + "/app_root_dark.png"));
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(AppRootTest, FollowsThePlatformBrightnessWhileTheChoiceIsSystem) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::system);
    ValueNotifier<double> scale(1.0);
    testing::RecordingWindowManager window;
    bool platformDark = true;
    AppRoot root(AppSection::home, theme, scale, window, [&] { return platformDark; });
    root.show();
    EXPECT_TRUE(root.dark());
    const auto calls = window.calls.size();
    theme.set(AppThemeChoice::dark);  // already dark: nothing is painted again
    EXPECT_EQ(window.calls.size(), calls);
    theme.set(AppThemeChoice::system);
    platformDark = false;
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&root, &change);
    EXPECT_FALSE(root.dark());
    EXPECT_EQ(window.calls.back(), "background 255,244,247,250");
}

}  // namespace
}  // namespace nurv
