// The shell screen offscreen over the real service set, a temporary main
// database and the fake server: the first show starts the shell, the demo
// epoch header of a later answer raises the overlay over the content, and
// F5 starts a manual sync only on the signed-in shell with nothing above it.

#include "core/screens/demo_epoch_overlay.h"
#include "session/records/session_texts.h"
#include "shell/state/server_health_requests.h"
#include "shell/state/startup_bootstrap.h"

#include "app_shell_view_fixture.h"
#include "support/clock_drive.h"
#include "support/text_contrast.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {

using namespace std::chrono_literals;

inline constexpr const char* kFirstEpoch = "20261216-0a1b2c3d";
inline constexpr const char* kNextEpoch = "20261217-4e5f6a7b";

class AppShellEpochTest : public AppShellViewTest {
protected:
    void checkApiWithEpoch(const std::string& epoch) {
        server.route("GET", "/health",
                     FakeResponse::json(200, Json{{"status", "ok"}}).withHeader(kDemoEpochHeader, epoch));
        AppShellServices& set = view->runtime().services;
        settleOnClock(
            clock, checkApiConnection(&view->state(),
                                      healthRequestFor(BackendKind::next, &set.healthApi.get(), &set.legacyApi.get())));
    }
    QWidget* overlay() const { return view->findChild<QWidget*>(QStringLiteral("nurv-demo-epoch-overlay")); }
};

TEST_F(AppShellViewTest, TheFirstShowStartsTheShellOnce) {
    EXPECT_EQ(view->objectName(), QStringLiteral("appShell"));
    EXPECT_EQ(view->property("initialSection").toString(), QStringLiteral("rental"));
    EXPECT_TRUE(log.empty()) << "nothing starts before the shell is shown";
    showAndStart();
    EXPECT_EQ(view->state().selectedSection, AppSection::rental);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "initialize login_ready=false hasApiKey=false");
    EXPECT_EQ(statusText(), QString::fromUtf8(kEnterLoginNotice));
    view->hide();
    view->show();
    turnUntilQuiet();
    EXPECT_EQ(std::count(log.begin(), log.end(), log.front()), 1);
}

TEST_F(AppShellEpochTest, ANewDemoEpochFromTheServerRaisesTheOverlay) {
    showAndStart();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->isVisible());
    auto* banner = view->findChild<DemoBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    // The content lies inside the tour layer: compared in the view's coordinates.
    EXPECT_LT(banner->geometry().bottom(), view->content()->mapTo(view.get(), QPoint(0, 0)).y() + 1)
        << "the banner is above the content";

    // The first epoch of the run becomes the current one.
    checkApiWithEpoch(kFirstEpoch);
    EXPECT_EQ(epoch.currentDemoEpoch(), std::optional<std::string>(kFirstEpoch));
    EXPECT_FALSE(overlay()->isVisible());
    checkApiWithEpoch(kFirstEpoch);
    EXPECT_FALSE(overlay()->isVisible());

    checkApiWithEpoch(kNextEpoch);
    EXPECT_TRUE(overlay()->isVisible());
    EXPECT_EQ(overlay()->geometry(), view->content()->rect());
    EXPECT_EQ(epoch.currentDemoEpoch(), std::optional<std::string>(kFirstEpoch));
    saveShots(QStringLiteral("app_shell_demo_epoch_overlay"));

    auto* restart = overlay()->findChild<QPushButton*>(QStringLiteral("nurv-demo-epoch-restart"));
    ASSERT_NE(restart, nullptr);
    QTest::mouseClick(restart, Qt::LeftButton);
    EXPECT_EQ(steps, std::vector<std::string>{"restart"});
}

// The stand-in reset before sign-in: the section mounted afterwards lies
// below the veil, which stays over the whole content.
TEST_F(AppShellEpochTest, TheVeilStaysAboveASectionMountedAfterIt) {
    showAndStart();
    checkApiWithEpoch(kFirstEpoch);
    checkApiWithEpoch(kNextEpoch);
    ASSERT_TRUE(overlay()->isVisible());
    view->state().session.loginRecord = LoginRecord{1, "admin", "Админ", "super_admin", std::nullopt, std::nullopt, ""};
    view->state().applyChange([] {});
    ASSERT_TRUE(runUntil([this] { return view->workspaceFrame() != nullptr && view->workspaceFrame()->isVisible(); }));
    spinPending();
    const auto veiled = [this] {
        QWidget* content = view->content();
        QWidget* hit = content->childAt(content->rect().center());
        return hit != nullptr && (hit == overlay() || overlay()->isAncestorOf(hit));
    };
    EXPECT_TRUE(veiled());
    saveShots(QStringLiteral("app_shell_demo_epoch_over_section"));
    EXPECT_TRUE(veiled()) << "the veil lies over the restyled frame";
    // The card reads in both modes.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        spinPending();
        auto* card = overlay()->findChild<QWidget*>(QStringLiteral("nurv-demo-epoch-card"));
        ASSERT_NE(card, nullptr);
        const QImage image = card->grab().toImage();
        for (const auto& finding : lowContrastTexts(*card, image))
            ADD_FAILURE() << (dark ? "dark " : "light ") << finding;
    }
}

TEST_F(AppShellViewTest, F5SyncsOnlyOnTheSignedInShellWithNothingAboveIt) {
    showAndStart();
    std::vector<std::string> errors;
    view->state().showErrorDialog = [&errors](std::string message, std::string title) -> QCoro::Task<void> {
        errors.push_back(title + ": " + message);
        co_return;
    };
    const std::int64_t notices = view->state().statusChangeCount();
    // The login view: the key passes and nothing starts.
    QTest::keyClick(view.get(), Qt::Key_F5);
    turnUntilQuiet();
    EXPECT_EQ(view->state().statusChangeCount(), notices);
    EXPECT_FALSE(view->runtime().sync.syncFields().manualSyncInProgress);

    view->state().session.loginRecord = LoginRecord{};
    // A dialog above the shell takes the key.
    {
        QDialog dialog(view.get());
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        QTest::keyClick(view.get(), Qt::Key_F5);
        turnUntilQuiet();
        EXPECT_EQ(view->state().statusChangeCount(), notices);
        EXPECT_FALSE(view->runtime().sync.syncFields().manualSyncInProgress);
    }

    // While the pull after the login runs the key passes too.
    view->state().signIn.pullAfterLoginRunning = true;
    QTest::keyClick(view.get(), Qt::Key_F5);
    turnUntilQuiet();
    EXPECT_FALSE(view->runtime().sync.syncFields().manualSyncInProgress);
    EXPECT_EQ(view->state().statusChangeCount(), notices);
    view->state().signIn.pullAfterLoginRunning = false;

    // Signed in with nothing above: the key runs a manual sync, which without
    // a session of the server's API ends at once with its own notice.
    QTest::keyClick(view.get(), Qt::Key_F5);
    ASSERT_TRUE(runUntil([this] { return !view->runtime().sync.syncFields().manualSyncInProgress; }));
    EXPECT_GT(view->state().statusChangeCount(), notices);
    EXPECT_EQ(statusText(), QString::fromUtf8(kSignInToNextApiText));
}

// A widget that counts the F5 presses reaching it, repeated ones included.
class F5KeyProbe final : public QWidget {
public:
    using QWidget::QWidget;
    int reached = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F5) ++reached;
        QWidget::keyPressEvent(event);
    }
};

TEST_F(AppShellViewTest, F5IsConsumedOnlyWhenItStartsOneSync) {
    showAndStart();
    view->state().showErrorDialog = [](std::string, std::string) -> QCoro::Task<void> { co_return; };
    const auto syncEnded = [this] { return !view->runtime().sync.syncFields().manualSyncInProgress; };
    F5KeyProbe probe;
    probe.resize(80, 40);
    probe.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&probe));

    // Signed out: the key reaches its target and nothing starts.
    const std::int64_t signedOutNotices = view->state().statusChangeCount();
    QTest::keyClick(&probe, Qt::Key_F5);
    EXPECT_EQ(probe.reached, 1);
    EXPECT_EQ(view->state().statusChangeCount(), signedOutNotices);

    // Under a dialog the key reaches the dialog's own widget.
    view->state().session.loginRecord = LoginRecord{};
    {
        QDialog dialog(view.get());
        dialog.setModal(true);
        auto* inDialog = new F5KeyProbe(&dialog);
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        QTest::keyClick(inDialog, Qt::Key_F5);
        EXPECT_EQ(inDialog->reached, 1);
        EXPECT_TRUE(syncEnded());
    }

    // One press with nothing above: consumed, one sync with its notices.
    const std::int64_t before = view->state().statusChangeCount();
    QTest::keyClick(&probe, Qt::Key_F5);
    EXPECT_EQ(probe.reached, 1) << "consumed";
    ASSERT_TRUE(runUntil(syncEnded));
    const std::int64_t perSync = view->state().statusChangeCount() - before;
    ASSERT_GT(perSync, 0);

    // Held down: the first press syncs, the repeats pass through, each after
    // the sync before it has ended.
    const std::int64_t held = view->state().statusChangeCount();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&probe, &press);
    ASSERT_TRUE(runUntil(syncEnded));
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&probe, &repeated);
        ASSERT_TRUE(runUntil(syncEnded));
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&probe, &release);
    EXPECT_EQ(probe.reached, 4);
    EXPECT_EQ(view->state().statusChangeCount() - held, perSync) << "one sync";
}

}  // namespace nurv::testing
