// Launch at startup over the window channel: the read and the write as the
// host is called, the switch's message of each value, a refused write that
// puts the previous value back under its error dialog, and the settings
// screen that keeps the card hidden.
#include "settings/screens/sections/launch_at_startup.h"

#include "app_window_channel.h"
#include "settings/screens/workspace/settings_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// A host that answers on the event loop, as the real one does.
class ScriptedWindowChannel final : public AppWindowChannel {
public:
    // The answer is filled in before a write is applied, so a write reports the value that was
    // there before it. With stored true, "setLaunchAtStartup false" answers "true" and leaves
    // stored at false; the switch must therefore not take its new state from a write's answer.
    void invokeMethod(const std::string& method, const std::string& argumentJson, ResultCallback onResult) override {
        // Recorded ahead of the refusal check, so refused calls appear in the list as well.
        calls.push_back(method + " " + argumentJson);
        AppWindowCallResult result;
        result.ok = !refuse;
        result.resultJson = stored ? "true" : "false";
        if (refuse) {
            result.errorCode = "failed";
            result.errorMessage = "Нет доступа к параметрам запуска";
        } else if (method == kSetLaunchAtStartupMethod) {
            // Only the exact text "true" turns the flag on; any other argument stores false.
            stored = argumentJson == "true";
        }
        // The callback and the result are copied into the lambda because this call has returned,
        // and its locals are gone, by the time the timer fires.
        QTimer::singleShot(0, [onResult, result] { onResult(result); });
    }
    QWidget* contentHost() override { return nullptr; }
    void setMethodCallHandler(MethodCallHandler) override {}

    std::vector<std::string> calls;
    bool stored = false;
    bool refuse = false;
};

// The page holds raw pointers to context, clock and control, and control was built on the channel.
// Members are destroyed in reverse order, so page stays declared last and channel first.
class LaunchAtStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        control = windowChannelLaunchAtStartup(&channel);
        context.resize(800, 600);
        // A child of a hidden window reports isVisible() as false, so without this show() snack()
        // would return an empty text even with the bar up.
        context.show();
        page = std::make_shared<LaunchAtStartupSwitch>();
        page->context = &context;
        page->clock = &clock;
        page->control = control.get();
    }
    // The search for dialogs covers the whole application. One left open by a failed test would be
    // found by shownDialog() in the next test, so visible ones are rejected here and the loop then
    // runs what that set off.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        testing::spinPending();
    }
    static QDialog* shownDialog() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) return dialog;
        return nullptr;
    }
    // Answers the next dialog once it shows, polling on the event loop (a
    // host answer may be waiting on the same loop turn).
    void whenDialogShows(std::function<void(QDialog*)> act) {
        // Owned by context, so a poll whose dialog doesn't appear goes away with the fixture.
        auto* poll = new QTimer(&context);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            if (QDialog* dialog = shownDialog()) {
                // Stopped before act runs, so act is called once even if it spins the event loop.
                // Deletion is deferred because this code runs inside the timer's own signal.
                poll->stop();
                poll->deleteLater();
                act(dialog);
            }
        });
        poll->start();
    }
    QString snack() const {
        auto* bar = context.findChild<QWidget*>(QStringLiteral("settings_snack_bar"));
        if (bar == nullptr || !bar->isVisible()) return {};
        return bar->findChild<QLabel*>()->text();
    }

    ScriptedWindowChannel channel;
    std::unique_ptr<LaunchAtStartupControl> control;
    testing::FakeClock clock;
    QWidget context;
    LaunchAtStartupHandle page;
};

TEST_F(LaunchAtStartupTest, ReadAndWriteGoThroughTheChannel) {
    channel.stored = true;
    testing::runTask(refreshAutostartState(page));
    EXPECT_EQ(page->enabled, true);
    EXPECT_FALSE(page->busy);
    testing::runTask(toggleLaunchAtStartup(page, false));
    EXPECT_EQ(page->enabled, false);
    EXPECT_FALSE(channel.stored);
    EXPECT_EQ(snack(), QStringLiteral("Автозапуск NURV отключён на этом компьютере"));
    testing::runTask(toggleLaunchAtStartup(page, true));
    EXPECT_EQ(snack(), QStringLiteral("NURV будет запускаться вместе с Windows в фоне"));
    // The exact list also shows that neither write is followed by a read to confirm it.
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"getLaunchAtStartup null", "setLaunchAtStartup false",
                                                       "setLaunchAtStartup true"}));
}

TEST_F(LaunchAtStartupTest, ARefusedWriteRestoresThePreviousValue) {
    page->enabled = false;
    channel.refuse = true;
    QString title;
    // Armed before the toggle starts, since runTask returns only once the toggle has finished and
    // that includes the error dialog.
    whenDialogShows([&title](QDialog* dialog) {
        title = dialog->findChild<QLabel*>(QStringLiteral("branded-dialog-title"))->text();
        dialog->accept();
    });
    testing::runTask(toggleLaunchAtStartup(page, true));
    EXPECT_EQ(page->enabled, false);
    EXPECT_FALSE(page->busy);
    EXPECT_EQ(title, QStringLiteral("Не удалось изменить автозапуск"));
    // Not read yet: the previous value counts as on.
    page->enabled.reset();
    // The first poll removed itself after its dialog, so the second refusal needs one of its own.
    whenDialogShows([](QDialog* dialog) { dialog->accept(); });
    testing::runTask(toggleLaunchAtStartup(page, false));
    EXPECT_EQ(page->enabled, true);
}

TEST_F(LaunchAtStartupTest, TheSettingsScreenKeepsTheSwitchHidden) {
    SettingsScreenInputs in;
    in.clock = &clock;
    auto screen = std::make_unique<SettingsScreen>(std::move(in));
    screen->resize(1280, 800);
    screen->show();
    screen->makeCurrent(SettingsSection::updates, false);
    testing::spinPending();
    // Finding the maintenance widget first proves that the section was built, which gives the
    // missing switch on the next line its meaning.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("settings_maintenance")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("settings-launch-at-startup-switch")), nullptr);
    EXPECT_TRUE(channel.calls.empty());
}

}  // namespace
}  // namespace nurv
