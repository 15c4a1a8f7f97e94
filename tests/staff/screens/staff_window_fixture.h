#pragma once
// The staff sections' window tests: the shell screen on the next backend,
// opened on the home section with the test's section screens, a
// super-administrator «boss» signed in by keyboard against the fake server
// (login, the account, the device registration, the expense categories and
// the token refresh answered), and the small widget finders the tests share.

#include "core/database/ui_preference_store.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"

#include "app_shell_view_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include "support/async_test.h"

namespace nurv::testing {

// The sign-in's sync steps done at once; the last one marks the sign-in's
// background work finished.
class StaffWindowSyncSteps final : public SignInSyncSteps {
public:
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

class StaffWindowTest : public AppShellViewTest {
protected:
    // The shell with `registerScreens`'s sections, the boss's account tied
    // to `bossEmployee` and a device registered at `point`.
    void buildBossShell(const std::function<void(SectionScreenRegistry&)>& registerScreens, const char* bossEmployee,
                        const char* point, const std::string& deviceNumber) {
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        registerScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser boss;
        boss.id = "41";
        boss.login = "boss";
        boss.role = "super_admin";
        boss.fullName = "Егоров Павел";
        boss.employeeText = bossEmployee;
        boss.employeeNumber = employeeNumberOfText(bossEmployee);
        boss.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(boss)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-" + deviceNumber},
                                                  {"api_key", "device-key-" + deviceNumber},
                                                  {"point_id", point},
                                                  {"scope_all", true}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
    }
    // A server that applies every pushed event, as the organization's does:
    // what a screen stores goes out at once.
    void applyEveryPush() {
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        // What the case's last action started (a send at once and the
        // workspace load after it) ends on the window's own clock first.
        static_cast<void>(runUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; }));
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }
    // Shows the window, runs `seed` once the start-up is done and signs the
    // boss in by keyboard; returns when the workspace frame is up.
    void signInBoss(const std::function<void()>& seed) {
        host->resize(1500, 940);
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("boss"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
    }
    // A shown top-level window, or a shown widget inside one, by name.
    template <typename T = QWidget>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }

    StaffWindowSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

}  // namespace nurv::testing
