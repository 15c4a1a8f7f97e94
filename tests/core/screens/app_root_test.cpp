#include "core/screens/app_root.h"
#include "core/screens/qt_window_manager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "support/recording_window_manager.h"
#include "support/screenshot_path.h"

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
    scale.set(1.0);
}

// Every view under the application content sits below a style sheet, which
// cuts a widget's font off from its parents': the family must be the
// application's own. A label made bold before it has a parent, then put under
// a styled box of the root, is drawn in Manrope (the fallbacks when the font
// is not installed) at the scaled size, as is a dialog of its own.
TEST(AppRootTest, TheApplicationFontReachesAWidgetStyledBeforeItsParent) {
    const QFont platform = QApplication::font();
    {
        ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
        ValueNotifier<double> scale(1.1);
        RecordingWindowManager window;
        AppRoot root(AppSection::home, theme, scale, window, [] { return false; });
        auto* label = new QLabel(QStringLiteral("Прокат"));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        auto* styled = new QWidget(&root);
        styled->setStyleSheet(QStringLiteral("QLabel { color: #102A43; }"));
        (new QVBoxLayout(styled))->addWidget(label);
        QWidget dialog;
        EXPECT_EQ(label->font().families(), AppRoot::fontFamilies());
        EXPECT_EQ(dialog.font().families(), AppRoot::fontFamilies());
        EXPECT_TRUE(label->font().bold());
        EXPECT_NEAR(label->font().pointSizeF(), platform.pointSizeF() * 1.1, 0.01);
        if (QFontDatabase::hasFamily(QStringLiteral("Manrope"))) {
            EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("Manrope"));
        }
        scale.set(1.0);
    }
    QApplication::setFont(platform);
}

// A view made and styled before the root exists (a start-up view, a
// widget of the host), then put under it: drawn in Manrope once the root has
// set the application font, as are the root and a window of its own.
TEST(AppRootTest, AWidgetStyledBeforeTheRootTakesTheApplicationFont) {
    const QFont platform = QApplication::font();
    {
        auto* early = new QLabel(QStringLiteral("Прокат"));
        early->setStyleSheet(QStringLiteral("color: #102A43;"));
        early->ensurePolished();
        auto* plain = new QLabel(QStringLiteral("Касса"));
        plain->ensurePolished();
        ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
        ValueNotifier<double> scale(1.2);
        RecordingWindowManager window;
        AppRoot root(AppSection::home, theme, scale, window, [] { return false; });
        auto* styled = new QWidget(&root);
        styled->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; }"));
        auto* column = new QVBoxLayout(styled);
        column->addWidget(early);
        column->addWidget(plain);
        QWidget popup;
        // At once: nothing shown, no event loop.
        EXPECT_DOUBLE_EQ(root.font().pointSizeF(), QApplication::font().pointSizeF());
        EXPECT_DOUBLE_EQ(early->font().pointSizeF(), QApplication::font().pointSizeF());
        if (QFontDatabase::hasFamily(QStringLiteral("Manrope"))) {
            EXPECT_EQ(QFontInfo(root.font()).family(), QStringLiteral("Manrope"));
            EXPECT_EQ(QFontInfo(early->font()).family(), QStringLiteral("Manrope"));
            EXPECT_EQ(QFontInfo(plain->font()).family(), QStringLiteral("Manrope"));
            EXPECT_EQ(QFontInfo(popup.font()).family(), QStringLiteral("Manrope"));
        }
        EXPECT_EQ(early->font().families(), AppRoot::fontFamilies());
        EXPECT_EQ(plain->font().families(), AppRoot::fontFamilies());
        scale.set(1.0);
    }
    QApplication::setFont(platform);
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
    EXPECT_TRUE(root->grab().save(testing::screenshotPath(QStringLiteral("app_root_light"))));
    theme.set(AppThemeChoice::dark);
    EXPECT_EQ(host.palette().color(QPalette::Window), QColor(0x0F, 0x16, 0x1D));
    EXPECT_TRUE(root->grab().save(testing::screenshotPath(QStringLiteral("app_root_dark"))));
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
