// The login window driven by keyboard and mouse offscreen: the fields, the
// enabled state of "Войти", Enter in both fields, the busy state, and
// screenshots in the light and the dark set.

#include "session/screens/login_window.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "../../ui/ui_screenshots.h"
#include "support/drawn_icon.h"
#include "support/recording_window_manager.h"
#include "support/text_contrast.h"

#include <memory>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Drives a login window inside a themed 900 by 640 host and watches what it reports through its
// callbacks: the latest login and password, the changes of the check box and a count of sign-in
// requests. SetUp() opens the light set; a test that needs a new window calls open() again, which
// replaces host and window but not the recorded values. For colours and screenshots, render()
// paints the host into an image.
class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override { open(false); }
    void TearDown() override {
        // The window is a child of the host, so it is dropped first; a host deleted before it
        // would take the window along and leave `window` pointing at freed memory.
        window.reset();
        host.reset();
        setAppDarkMode(false);
    }
    void open(bool dark) {
        window.reset();
        host = std::make_unique<QWidget>();
        setAppDarkMode(dark);
        // The themed host of the real window: palette and component styles.
        applyAppTheme(host.get(), applyThemeModeRefinements(buildAppTheme(currentAppColors()), dark, false));
        fillWithPageBackground(*host);
        host->resize(900, 640);
        window = std::make_unique<LoginWindow>(nullptr, manager, host.get());
        window->resize(host->size());
        // The text callbacks keep just the latest value, while the check box and sign-in callbacks
        // accumulate, so a test can also tell that something was reported twice or not at all.
        window->onLoginEdited = [this](const QString& text) { login = text; };
        window->onPasswordEdited = [this](const QString& text) { password = text; };
        window->onRememberLoginChanged = [this](bool value) { remembered.push_back(value); };
        window->onSignIn = [this] { ++signIns; };
        host->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(host.get()));
    }
    template <typename W>
    W* find(const char* name) {
        auto* widget = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QImage render() {
        QImage image(host->size(), QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so it is filled first; otherwise a spot the
        // host leaves unpainted would give random colours to the pixel and contrast checks.
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        host->render(&painter);
        painter.end();
        return image;
    }
    void save(const QString& name) {
        const QImage image = render();
        EXPECT_TRUE(image.save(screenshotPath(name)));
        // Low contrast is searched for here in the dark set; TextsFollowAThemeSwitch searches both
        // sets.
        if (currentAppColors().isDark) {
            for (const auto& finding : lowContrastTexts(*host, image)) ADD_FAILURE() << finding;
        }
    }

    RecordingWindowManager manager;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<LoginWindow> window;
    QString login;
    QString password;
    std::vector<bool> remembered;
    int signIns = 0;
};

TEST_F(LoginWindowTest, KeyboardSignInAndBlankFieldsSendNothing) {
    auto* loginField = find<QLineEdit>("login-window-login");
    auto* passwordField = find<QLineEdit>("login-window-password");
    auto* submit = find<QPushButton>("login-window-submit");
    ASSERT_TRUE(loginField && passwordField && submit);
    EXPECT_EQ(passwordField->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(submit->isEnabled());

    loginField->setFocus();
    QTest::keyClicks(loginField, QStringLiteral("   "));
    QTest::keyClick(loginField, Qt::Key_Tab);
    EXPECT_TRUE(passwordField->hasFocus());
    QTest::keyClicks(passwordField, QStringLiteral("secret"));
    // The password is filled in by now, so the login of three blanks is all that holds the sign-in
    // back: blanks count as an empty login.
    QTest::keyClick(passwordField, Qt::Key_Return);
    EXPECT_EQ(signIns, 0);  // a login of blanks
    EXPECT_FALSE(submit->isEnabled());

    loginField->clear();
    passwordField->clear();
    // The Tab above left the focus in the password field. It has to go back, or the focus check
    // after Enter would pass without Enter having moved anything.
    loginField->setFocus();
    QTest::keyClicks(loginField, QStringLiteral("anna"));
    QTest::keyClick(loginField, Qt::Key_Return);  // Enter moves on
    EXPECT_TRUE(passwordField->hasFocus());
    EXPECT_EQ(signIns, 0);
    QTest::keyClick(passwordField, Qt::Key_Return);  // no password yet
    EXPECT_EQ(signIns, 0);
    QTest::keyClicks(passwordField, QStringLiteral("secret"));
    EXPECT_TRUE(submit->isEnabled());
    // Key_Enter is the keypad key, where the presses above used Key_Return. The count of 1 also
    // shows that none of those earlier presses was kept and sent later.
    QTest::keyClick(passwordField, Qt::Key_Enter);
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(login, QStringLiteral("anna"));
    EXPECT_EQ(password, QStringLiteral("secret"));
}

TEST_F(LoginWindowTest, BusyWindowIgnoresButtonEnterAndCheckBox) {
    // Both fields are filled, so that the busy state alone can be what disables the button further
    // down.
    window->setLogin(QStringLiteral("anna"));
    window->setPassword(QStringLiteral("secret"));
    auto* remember = find<QCheckBox>("login-window-remember");
    auto* submit = find<QPushButton>("login-window-submit");
    auto* passwordField = find<QLineEdit>("login-window-password");
    ASSERT_TRUE(remember && submit && passwordField);
    // Clicks 8 px from the left edge, on the box itself. Without a point QTest aims at the middle
    // of the widget, which need not lie on the box or its text.
    QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(8, remember->height() / 2));
    EXPECT_EQ(remembered, std::vector<bool>{true});

    window->setBusy(true);
    EXPECT_FALSE(submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    passwordField->setFocus();
    QTest::keyClick(passwordField, Qt::Key_Return);
    QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(8, remember->height() / 2));
    EXPECT_EQ(signIns, 0);
    // Still the single entry from before the busy state: the second click neither added a change
    // nor took the first one back.
    EXPECT_EQ(remembered, std::vector<bool>{true});

    window->setBusy(false);
    // The same click works once the busy state ends, and a count of 1 instead of 2 or 3 shows that
    // the ignored presses were not queued.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(signIns, 1);
}

// A theme switch while the window is shown (the content applies the other
// theme to its host): "Запомнить логин", the status and the logo's word take
// the new colours, so every text still reads.
TEST_F(LoginWindowTest, TextsFollowAThemeSwitch) {
    window->setRememberLogin(true);
    window->setStatusMessage(QStringLiteral("Введите логин и пароль"));
    // SetUp() opened the light set, so dark followed by light switches the same window in both
    // directions.
    for (const bool dark : {true, false}) {
        setAppDarkMode(dark);
        applyAppTheme(host.get(), applyThemeModeRefinements(buildAppTheme(currentAppColors()), dark, false));
        fillWithPageBackground(*host);
        // Lets pending style, layout and paint events run, so that the image shows the new theme.
        QApplication::processEvents();
        const QImage image = render();
        auto* remember = find<QCheckBox>("login-window-remember");
        // The image covers the whole host, so the check box's rectangle is translated into the
        // host's coordinates before its contrast is measured.
        const QRect box(remember->mapTo(host.get(), QPoint(0, 0)), remember->size());
        EXPECT_GE(measuredTextContrast(image, box), 4.5) << dark;
        EXPECT_EQ(find<QLabel>("login-window-status")->palette().color(QPalette::WindowText),
                  appPaletteOf(window.get()).textMuted)
            << dark;
        for (const auto& finding : lowContrastTexts(*host, image)) ADD_FAILURE() << dark << " " << finding;
        // Without a password "Войти" is disabled, and looks it: the border
        // colour instead of the primary fill.
        auto* submit = find<QPushButton>("login-window-submit");
        ASSERT_FALSE(submit->isEnabled());
        // One pixel stands for the fill: 8 px in from the left edge, clear of the outline, and at
        // half the height.
        const QColor fill = image.pixelColor(submit->mapTo(host.get(), QPoint(8, submit->height() / 2)));
        EXPECT_EQ(fill, currentAppColors().border) << dark;
        // Its icon is recoloured too: muted, as its text.
        const QImage mark = submit->icon().pixmap(submit->iconSize(), QIcon::Disabled).toImage();
        QColor ink;
        // Takes the first fully opaque pixel in row order as the icon's colour. Smoothed edge
        // pixels have a lower alpha and are passed over; the isValid() tests end both loops at the
        // first hit.
        for (int y = 0; y < mark.height() && !ink.isValid(); ++y)
            for (int x = 0; x < mark.width() && !ink.isValid(); ++x)
                if (mark.pixelColor(x, y).alpha() == 255) ink = mark.pixelColor(x, y);
        EXPECT_EQ(ink.rgb(), currentAppColors().textMuted.rgb()) << dark;
    }
}

// "Войти" carries the drawn sign-in icon, not a desktop's icon.
TEST_F(LoginWindowTest, TheSubmitShowsADrawnIconInBothThemes) {
    for (const bool dark : {false, true}) {
        open(dark);
        EXPECT_TRUE(showsDrawnIcon(find<QPushButton>("login-window-submit")));
    }
}

TEST_F(LoginWindowTest, StripCardAndScreenshots) {
    for (const bool dark : {false, true}) {
        open(dark);
        window->setLogin(QStringLiteral("anna"));
        window->setRememberLogin(true);
        window->setStatusMessage(QStringLiteral("Логин подставлен. Введите пароль"));
        // The layout has to settle before the sizes and positions below are read.
        QApplication::processEvents();
        auto* drag = find<QWidget>("login-window-drag-area");
        auto* controls = find<QWidget>("login-window-controls");
        auto* card = find<QWidget>("login-window-card");
        auto* status = find<QLabel>("login-window-status");
        ASSERT_TRUE(drag && controls && card && status);
        EXPECT_EQ(drag->height(), kLoginDragStripHeight);
        EXPECT_EQ(controls->width(), kLoginWindowControlsWidth);
        EXPECT_EQ(controls->mapTo(window.get(), QPoint(controls->width(), 0)).x(), window->width());
        // Together with the check above, this shows that the strip and the controls fill the width
        // side by side, with neither gap nor overlap.
        EXPECT_EQ(drag->width() + controls->width(), window->width());
        EXPECT_LE(card->width(), kLoginCardMaxWidth);
        const int cardCentre = card->mapTo(window.get(), card->rect().center()).x();
        // The tolerance absorbs integer rounding. A 400 px card at x = 250 in a 900 px window has
        // its rect centre at 199, which maps to 449, while half the window is 450.
        EXPECT_NEAR(cardCentre, window->width() / 2, 2);
        EXPECT_EQ(status->palette().color(QPalette::WindowText), appPaletteOf(window.get()).textMuted);
        save(dark ? QStringLiteral("login_window_dark") : QStringLiteral("login_window_light"));
    }
}

// Every test executable, however deep it lies in the build folder, writes
// its screenshots into the build folder's one screenshots/.
TEST(Screenshots, GoToTheBuildFoldersOneScreenshotsFolder) {
    QDir folder = QFileInfo(screenshotPath(QStringLiteral("any"))).absoluteDir();
    EXPECT_EQ(folder.dirName(), QStringLiteral("screenshots"));
    ASSERT_TRUE(folder.cdUp());
    // CMake writes CMakeCache.txt into the top folder of a build, so its presence shows that the
    // parent is the build folder and not a subfolder of it.
    EXPECT_TRUE(folder.exists(QStringLiteral("CMakeCache.txt"))) << folder.absolutePath().toStdString();
}

}  // namespace
}  // namespace nurv::testing
