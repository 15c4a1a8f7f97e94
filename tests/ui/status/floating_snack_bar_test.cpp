/*
 * Drives the floating message bar through showing, expiry and closing by its action button, then
 * draws it in both themes. Time comes from a fake clock handed to the bar, so expiry is reached by
 * advancing that clock instead of waiting. One bar shows several messages in turn, which also
 * checks that nothing of an earlier message stays behind.
 */
#include "ui/status/floating_snack_bar.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include "support/fake_clock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The fullest kind of message: several lines of text, an action and a close icon. The 5 second
// duration is what the clock steps of the first test add up to.
SnackBarMessage registerMessage() {
    SnackBarMessage message;
    message.key = "kassa-shift-message";
    message.text = std::string("Смена на кассе открыта (№12).\n") + "На терминале 1500 ₽, " +
                   "в кассе NURV 1200 ₽. " +
                   "Изымите на терминале 300 ₽: " + "«Кассовые операции» " + "→ «Изъять».";
    message.duration = std::chrono::seconds(5);
    message.actionLabel = "Понятно";
    message.closeIcon = true;
    return message;
}

TEST(FloatingSnackBar, FoundByItsKeyAndGoneAfterItsDuration) {
    testing::FakeClock clock;
    QWidget host;
    host.resize(800, 400);
    auto* bar = new FloatingSnackBar(clock, &host);
    host.show();
    bar->showMessage(registerMessage());
    // The message key becomes the bar's object name, and its buttons add "-action" and "-close" to
    // it. Callers find the widgets by these names, so changing the scheme breaks the lookups.
    auto* shown = host.findChild<FloatingSnackBar*>(QStringLiteral("kassa-shift-message"));
    ASSERT_EQ(shown, bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->geometry().bottom(), host.height());
    auto* action = host.findChild<QPushButton*>(QStringLiteral("kassa-shift-message-action"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Понятно"));
    EXPECT_TRUE(host.findChild<QToolButton*>(QStringLiteral("kassa-shift-message-close"))->isVisible());
    // 4 s and then 1 s make exactly the 5 s duration: still visible just before the limit, gone on
    // reaching it.
    clock.advance(std::chrono::seconds(4));
    EXPECT_TRUE(bar->isVisible());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(bar->isVisible());

    // The action only closes it; a message without a hint has neither control.
    bar->showMessage(registerMessage());
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    SnackBarMessage plain;
    plain.key = "kassa-shift-message";
    plain.text = "Смена на кассе не открыта: Нет связи с сервером NURV.";
    plain.duration = std::chrono::seconds(20);
    bar->showMessage(plain);
    // The button found for the first message is used again here, so the controls have to be
    // hidden, not deleted, when a message has no action.
    EXPECT_FALSE(action->isVisible());
    EXPECT_FALSE(host.findChild<QToolButton*>(QStringLiteral("kassa-shift-message-close"))->isVisible());
    // The clicked message would have expired 5 s after it was shown. Still being visible at 19 s
    // shows that its timer does not close the message that followed.
    clock.advance(std::chrono::seconds(19));
    EXPECT_TRUE(bar->isVisible());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(bar->isVisible());
}

TEST(FloatingSnackBar, ScreenshotsLightAndDark) {
    testing::FakeClock clock;
    for (const bool dark : {false, true}) {
        // The mode is global, so it is set before the widgets are built and put back to light
        // after the loop for the tests that run later.
        setAppDarkMode(dark);
        QWidget page;
        registerAppPalette(&page, dark);
        testing::fillWithPageBackground(page);
        page.resize(760, 220);
        auto* bar = new FloatingSnackBar(clock, &page);
        page.show();
        bar->showMessage(registerMessage());
        EXPECT_TRUE(testing::saveScreenshot(
            page, dark ? QStringLiteral("floating_snack_bar_dark") : QStringLiteral("floating_snack_bar_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
