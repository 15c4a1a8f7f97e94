// Sign-in and sign-out on the shell screen by keyboard against the fake
// server: the login window while nobody is signed in, the server's login,
// user and device registration requests, the sync steps after the login in
// order, the status texts, and what the main database keeps after sign-out;
// over a seeded cache the signed-in workspace with its rentals list, quick
// actions, search and work desk.

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/shellhooks/signed_in_administrator.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/database/main_database_recovery.h"
#include "core/database/ui_preference_store.h"
#include "core/errors/person_error_text.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/next_frame/global_search_palette.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/shell_account_menu.h"
#include "navigation/next_frame/shell_search_field.h"
#include "navigation/sections/workspace_sections.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "session/access/quick_actions.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/signin/legacy_login.h"
#include "session/store/auth_session_store.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/password_change_dialog.h"
#include "shell/screens/quick_actions_button.h"
#include "shell/state/login_failure_text.h"
#include "shell/state/shell_local_projection.h"
#include "shell/state/shell_pilot.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/refresh/scoped_refresh_plan.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/window/window_drag_area.h"

#include "app_shell_view_fixture.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/settings/signed_settings_fixture.h"
#include "seeded_entity_cache.h"
#include "support/clock_drive.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// The sync engine's steps after a login, recorded.
class RecordingSyncSteps final : public SignInSyncSteps {
public:
    std::vector<std::string> steps;
    QCoro::Task<int> importReferenceBootstrap() override {
        steps.push_back("import");
        co_return 3;
    }
    QCoro::Task<void> pushOutboxEvents() override {
        steps.push_back("push");
        co_return;
    }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override {
        steps.push_back("scope-snapshot");
        co_return;
    }
    bool isAuthoritativeSnapshotDue() override { return true; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override {
        steps.push_back("snapshot");
        co_return;
    }
    QCoro::Task<void> syncThenRefreshCashDrawer() override {
        steps.push_back("pull");
        co_return;
    }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        steps.push_back("learning");
        co_return;
    }
};

class AppShellSignInTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        view->runtime().session.syncOverride = &sync;
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        serving::ServerUser anna;
        anna.id = "17";
        anna.login = "anna";
        anna.role = "admin";
        anna.fullName = "Анна";
        anna.active = true;
        server.route("POST", "/api/auth/login", FakeResponse::json(200, serving::tokenAnswer("access-1", "refresh-1")));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, serving::currentUserAnswer(anna)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(
                         200, serving::deviceRegistrationAnswer("windows-desk-1", "device-key-1", "pt-center", false)));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, serving::categoryNamesAnswer({"Хоз", "Канцелярия"})));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, serving::tokenAnswer("access-2", "refresh-2")));
    }

    LoginWindow* login() const { return view->loginWindow(); }
    QLineEdit* field(const char* name) const { return login()->findChild<QLineEdit*>(QString::fromUtf8(name)); }
    // Types into whatever has the keyboard focus.
    void type(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, text);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
    }
    void showActive() {
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    }
    // The requests of the session and the device, in order.
    std::vector<std::string> sessionRequests() const {
        std::vector<std::string> lines;
        for (const RecordedRequest& r : server.requests())
            if (r.path.starts_with("/api/auth/") || r.path.starts_with("/api/sync/register-device"))
                lines.push_back(r.method + " " + r.path);
        return lines;
    }
    std::string meta(const std::string& key) {
        const std::vector<std::string> lines =
            sqlite3Lines(*database->filePath(), "SELECT value FROM app_meta WHERE key = '" + key + "'");
        return lines.empty() ? std::string("<absent>") : lines.front();
    }
    bool backgroundDone() const {
        return std::find(sync.steps.begin(), sync.steps.end(), "learning") != sync.steps.end() &&
               view->state().statusMessage() == backgroundRefreshDoneNotice(3);
    }

    // The list tests' seeded rows in the shell's own entity cache, with two
    // running rentals at "Центр": one overdue, one due within the hour.
    void seedCache() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            seedCatalogAndStaffRows(cache, db);
            seedClientsAndOperationsRows(cache, db);
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rentals", "rent-late",
                {{"client_id", "cl-ivanov"},
                 {"point_id", "pt-center"},
                 {"start_time", "2025-12-31T21:30:00Z"},
                 {"planned_end_time", "2025-12-31T22:00:00Z"},
                 {"total_amount", 900},
                 {"status", "Started"}});
            put("rental_items", "ri-late", {{"rental_id", "rent-late"}, {"bike_id", "bike-zircon"}, {"price", 900}});
            put("rentals", "rent-soon",
                {{"client_id", "cl-petrova"},
                 {"point_id", "pt-center"},
                 {"start_time", "2025-12-31T23:00:00Z"},
                 {"planned_end_time", "2026-01-01T00:40:00Z"},
                 {"total_amount", 600},
                 {"status", "Started"}});
            put("rental_items", "ri-soon-1", {{"rental_id", "rent-soon"}, {"bike_id", "bike-city"}, {"price", 300}});
            put("rental_items", "ri-soon-2", {{"rental_id", "rent-soon"}, {"bike_id", "bike-seat"}, {"price", 300}});
        });
    }
    // Signs in as anna by keyboard and waits for the background refresh.
    void signInByKeyboard() {
        type(QStringLiteral("anna"));
        press(Qt::Key_Tab);
        type(QStringLiteral("secret"));
        press(Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return backgroundDone(); })) << view->state().statusMessage();
    }
    // Types any text, Cyrillic included, as key presses.
    static void typeInto(QWidget* widget, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    RentalsScreen* rentalsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        return frame->findChild<RentalsScreen*>(QStringLiteral("rentals_list_screen"));
    }
    // The rentals screen on screen: one the frame has replaced may still wait
    // for its deletion.
    RentalsScreen* shownRentals() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        for (RentalsScreen* screen : frame->findChildren<RentalsScreen*>(QStringLiteral("rentals_list_screen")))
            if (screen->isVisible()) return screen;
        return nullptr;
    }

    void TearDown() override {
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }

    void signInAndOut(bool remember);

    RecordingSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

// Signs in by keyboard, ticking "Запомнить логин" when asked, then out.
void AppShellSignInTest::signInAndOut(bool remember) {
    {
        showActive();
        ASSERT_NE(view->findChild<QWidget*>(QStringLiteral("login-window-drag-area")), nullptr);
        ASSERT_TRUE(login()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field("login-window-login"));

        // Enter with a blank field sends nothing: both blank, then the password.
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), field("login-window-password"));
        press(Qt::Key_Backtab);
        type(QStringLiteral("anna"));
        press(Qt::Key_Tab);
        press(Qt::Key_Return);
        turnUntilQuiet();
        EXPECT_TRUE(sessionRequests().empty());
        EXPECT_FALSE(view->state().loginRecord().has_value());
        EXPECT_FALSE(isSignedInAdministrator());

        type(QStringLiteral("secret"));
        if (remember) {
            press(Qt::Key_Tab);
            press(Qt::Key_Space);
            EXPECT_TRUE(login()->findChild<QCheckBox*>(QStringLiteral("login-window-remember"))->isChecked());
            press(Qt::Key_Backtab);
            saveShots(QStringLiteral("shell_login_window"));
        }
        press(Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return backgroundDone(); })) << view->state().statusMessage();

        // Then the shared token refresh of the category request.
        const std::vector<std::string> requests = sessionRequests();
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ(
            std::vector<std::string>(requests.begin(), requests.begin() + 3),
            (std::vector<std::string>{"POST /api/auth/login", "GET /api/auth/me", "POST /api/sync/register-device"}));
        for (std::size_t i = 3; i < requests.size(); ++i)
            EXPECT_TRUE(requests[i] == "POST /api/auth/refresh" || requests[i] == "GET /api/auth/me") << requests[i];
        ASSERT_EQ(server.requestCount("/api/cash/expense-categories"), 1u);
        EXPECT_EQ(server.requests().front().json(), (Json{{"login", "anna"}, {"password", "secret"}}));
        EXPECT_EQ(sync.steps,
                  (std::vector<std::string>{"import", "push", "scope-snapshot", "snapshot", "pull", "learning"}));
        ASSERT_TRUE(view->state().loginRecord().has_value());
        EXPECT_EQ(view->state().loginRecord()->login, "anna");
        EXPECT_EQ(view->state().apiStatusText, kNextOnlineApiText);
        // anna's role is "admin": the client form may offer its catalog editor.
        EXPECT_TRUE(isSignedInAdministrator());
        const std::vector<std::string>& categories = view->state().workspace.expenseCategories;
        EXPECT_NE(std::find(categories.begin(), categories.end(), "Канцелярия"), categories.end());
        EXPECT_FALSE(login()->isVisible());
        EXPECT_EQ(statusText(), QString::fromStdString(backgroundRefreshDoneNotice(3)));
        EXPECT_TRUE(view->state().session.deviceRegistered);
        EXPECT_NE(meta(kAuthSessionKey), "<absent>");
        // The workspace frame takes the content around the open section; from
        // home it opens the first group's section after the first frame.
        ASSERT_TRUE(runUntil([&] { return rentalsScreen() != nullptr; }));
        EXPECT_NE(view->state().selectedSection, AppSection::home);
        EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("appShellStatus"))->isVisible());
        // The frame's theme button switches to the other theme and stores it.
        QWidget* theme = view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("nurv3-theme-toggle"));
        ASSERT_NE(theme, nullptr);
        const bool wasDark = appDarkMode().value();
        QTest::mouseClick(theme, Qt::LeftButton);
        EXPECT_EQ(themeChoice.value(), wasDark ? AppThemeChoice::light : AppThemeChoice::dark);
        const std::string stored = wasDark ? "light" : "dark";
        ASSERT_TRUE(runUntil([&] { return meta("ui.app.theme") == stored; })) << meta("ui.app.theme");
        if (remember) saveShots(QStringLiteral("signed_in_workspace"));

        // Sign-out: the login window again, the session gone, the offline
        // cache and the remembered login kept.
        const std::int64_t passes = view->state().fullRefresh.passCounter;
        settleOnClock(clock, view->runtime().session.signOut());
        EXPECT_FALSE(view->state().loginRecord().has_value());
        EXPECT_FALSE(isSignedInAdministrator());
        // The quick actions are the six defaults again, and a full refresh
        // pass of the old login applies nothing.
        EXPECT_EQ(view->state().quickActions, defaultQuickActions());
        EXPECT_GT(view->state().fullRefresh.passCounter, passes);
        EXPECT_TRUE(login()->isVisible());
        EXPECT_EQ(view->workspaceFrame(), nullptr);
        EXPECT_EQ(login()->password(), QString());
        EXPECT_EQ(meta(kAuthSessionKey), "<absent>");
        EXPECT_NE(meta(kOfflineAuthCacheKey), "<absent>");
        const std::string remembered = meta(kRememberedLoginKey);
        if (remember) {
            EXPECT_TRUE(remembered.starts_with("dpapi:v1:")) << remembered;
            EXPECT_EQ(remembered.find("anna"), std::string::npos) << "the login is stored protected";
        } else {
            EXPECT_EQ(remembered, "<absent>");
        }
    }
}

// «Выйти» while actions wait to be sent says how many and that they stay on
// this computer: «Остаться» keeps the user signed in, «Выйти» signs out.
TEST_F(AppShellSignInTest, SigningOutWithQueuedActionsAsksFirst) {
    showActive();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return view->workspaceFrame() != nullptr; }));
    view->state().applyChange([this] { view->state().pendingOperationsCount = 2; });
    const auto question = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("signOutConfirmationDialog")) return top;
        return static_cast<QWidget*>(nullptr);
    };
    for (const char* answer : {"signOutStay", "signOutConfirm"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(runUntil([&] { return view->workspaceFrame() != nullptr; }));
        handleAccountMenuChoice(view->workspaceFrame()->model(), "logout");
        ASSERT_TRUE(runUntil([&] { return question() != nullptr; }));
        auto* text = question()->findChild<QLabel*>(QStringLiteral("signOutQueueMessage"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains(QStringLiteral("2 действия"))) << text->text().toStdString();
        QTest::mouseClick(question()->findChild<QPushButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return question() == nullptr; }));
        if (std::string(answer) == "signOutStay") {
            QApplication::processEvents();
            EXPECT_TRUE(view->state().loginRecord().has_value());
        } else {
            EXPECT_TRUE(runUntil([&] { return !view->state().loginRecord().has_value(); }));
        }
    }
}

TEST_F(AppShellSignInTest, SignsInByKeyboardAndOutWithTheLoginRemembered) { signInAndOut(true); }

// The server refused the session and the frame asks to sign in again: once
// the person has signed out and in, the chip says so no more, before any
// sync has run.
TEST_F(AppShellSignInTest, TheSignInAgainChipGoesWithTheNextSignIn) {
    showActive();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return view->workspaceFrame() != nullptr; }));
    view->runtime().sync.rebuild([this] { view->runtime().sync.syncFields().sessionRefused = true; });
    ASSERT_TRUE(runUntil([&] {
        return view->workspaceFrame() != nullptr &&
               view->workspaceFrame()->model().connection == Nurv3ShellConnection::signInRequired;
    }));

    settleOnClock(clock, view->runtime().session.signOut());
    ASSERT_TRUE(login()->isVisible());
    field("login-window-login")->setFocus();
    field("login-window-login")->clear();
    field("login-window-password")->clear();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return view->workspaceFrame() != nullptr; }));
    EXPECT_NE(view->workspaceFrame()->model().connection, Nurv3ShellConnection::signInRequired);
}

// The window verifies signed settings with the test key.
class AppShellSignedSettingsTest : public AppShellSignInTest {
protected:
    void SetUp() override {
        settingsKeyring = [this]() -> std::optional<PinnedRuleKeyring> { return signer.keyring(); };
        AppShellSignInTest::SetUp();
    }
    QWidget* navEntry(const char* groupId) const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        return frame->findChild<QWidget*>(QStringLiteral("nurv3-nav-") + QString::fromLatin1(groupId));
    }

    SettingsDeliverySigner signer;
};

TEST_F(AppShellSignedSettingsTest, AForcedRefreshAppliesAPublishedLayoutThatHidesASection) {
    showActive();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return navEntry("grp_clients") != nullptr; }));
    // The sign-in's own refresh found nothing published.
    runUntil([&] { return server.requestCount("/api/nurv-settings/distribution/windows/history") >= 1; });
    EXPECT_EQ(view->state().workspace.commonRevision, std::nullopt);

    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.hiddenSections = {"clients"};
    UiLayoutBundle bundle;
    bundle.profiles.push_back(UiLayoutProfile(parts));
    SettingsHistoryServer common;
    common.deliveries = signer.chain("common", {Json{{"layout", uiLayoutBundleToJson(bundle)}}});
    common.serverTime = canonicalSettingsTimeText(clock.now());
    common.serveOn(server, "common");
    SettingsHistoryServer windows;
    windows.serverTime = common.serverTime;
    windows.serveOn(server, "windows");
    server.clearRequests();

    static_cast<void>(view->runtime().session.refreshSignedCommonSettings(view->state().loginGeneration(), true));
    ASSERT_TRUE(runUntil([&] { return navEntry("grp_clients") == nullptr; }));
    EXPECT_NE(navEntry("grp_rental"), nullptr);
    EXPECT_EQ(view->state().workspace.commonRevision, std::optional<std::int64_t>(1));
    EXPECT_TRUE(view->state().shadowSampling.shadowSettingsPresent);
    EXPECT_TRUE(view->runtime().session.ruleShadowEvaluationEnabled());
    // The copy in the main database, and the request with the device's headers.
    const Json copy = Json::parse(meta("nurv.windows_settings_lkg.common.v1"));
    EXPECT_EQ(copy["revision"], 1);
    EXPECT_EQ(copy["canonical_envelope"], common.deliveries[0]);
    const auto asked = std::find_if(server.requests().begin(), server.requests().end(), [](const RecordedRequest& r) {
        return r.path == "/api/nurv-settings/distribution/common/history";
    });
    ASSERT_NE(asked, server.requests().end());
    EXPECT_EQ(asked->target, "/api/nurv-settings/distribution/common/history?after_revision=0&limit=64");
    EXPECT_EQ(asked->header("x-device-id"), "windows-desk-1");
    saveShots(QStringLiteral("signed_layout_hides_clients"));
}

// The mounted section's row menu offers the rental changes whose flows the
// shell hands over, and choosing one runs its flow under its protected
// action: the window's guard observes "rental.close".
TEST_F(AppShellSignInTest, TheRowMenuRunsAHandedOverFlowUnderItsProtectedAction) {
    std::vector<std::string> runs;
    rentalChangeFlows = [&runs](AppShellRuntime&) {
        RentalChangeFlows flows;
        flows.close = [&runs](std::vector<RentalRecord> rows,
                              ProtectedActionAppliedMarker* applied) -> QCoro::Task<void> {
            runs.push_back("close " + std::to_string(rows.size()));
            markProtectedActionApplied(applied);
            co_return;
        };
        return flows;
    };
    showActive();
    seedCache();
    signInByKeyboard();
    RentalsScreen* rentals = nullptr;
    ASSERT_TRUE(runUntil([&] {
        rentals = shownRentals();
        return rentals != nullptr && rentals->list()->listModel()->rowCount() == 2;
    }));
    const DataListRow* row = rentals->list()->listModel()->rowAt(0);
    ASSERT_NE(row, nullptr);
    QStringList ids;
    for (const RowContextAction& action : row->contextActions) ids << action.id;
    EXPECT_TRUE(ids.contains(QStringLiteral("close"))) << ids.join(QLatin1Char(',')).toStdString();
    for (const char* absent : {"partial_close", "open", "edit", "reopen", "club_card", "payment", "delete"})
        EXPECT_FALSE(ids.contains(QLatin1String(absent))) << absent;
    const std::size_t observed = view->runtime().services.protectedActionGuard.get().observations().size();
    // The flow takes the row's whole rental, all its items.
    const std::size_t items = rentals->shownGroups().front().records.size();
    row->onContextAction(QStringLiteral("close"));
    ASSERT_TRUE(runUntil([&] { return !runs.empty(); }));
    EXPECT_EQ(runs, std::vector<std::string>{"close " + std::to_string(items)});
    const std::deque<Json>& observations = view->runtime().services.protectedActionGuard.get().observations();
    ASSERT_EQ(observations.size(), observed + 1);
    EXPECT_EQ(observations.back().at("action"), "rental.close");
}

// Every entry of the mounted rentals section, the toolbars' buttons and each
// row menu's entries, does something when a signed-in user chooses it: a
// notice, a request, a window, another section, a filter or a selection.
TEST_F(AppShellSignInTest, TheMountedRentalsSectionOffersNoEntryThatDoesNothing) {
    showActive();
    seedCache();
    signInByKeyboard();
    RentalsScreen* rentals = nullptr;
    ASSERT_TRUE(runUntil([&] {
        rentals = shownRentals();
        return rentals != nullptr && rentals->list()->listModel()->rowCount() == 2;
    }));
    const auto windows = [] {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) names << w->objectName();
        names.sort();
        return names;
    };
    const auto footprint = [&] {
        const AppShellState& shell = view->state();
        const RentalsScreen* shown = shownRentals();
        const RentalsScreenState list = shown != nullptr ? shown->state() : RentalsScreenState{};
        return QStringList{QString::number(shell.statusChangeCount()),
                           QString::number(server.requests().size()),
                           QString::fromLatin1(enumValueName(shell.selectedSection).data()),
                           QString::number(shell.selectedRental ? shell.selectedRental->id : -1),
                           QString::number(shell.syncRunning),
                           windows().join(QLatin1Char(',')),
                           toQString(list.searchText + "|" + list.statusFilter + "|" + list.dateFrom + "|" +
                                     list.dateTo + "|" + list.viewMode)}
            .join(QLatin1Char(';'))
            .toStdString();
    };
    const QStringList startWindows = windows();
    // The events an entry queued, without moving the clock: a timer of the
    // shell must not pass for the entry's own doing.
    const auto settleEvents = [] {
        for (int turn = 0; turn < 5; ++turn) spinPending();
    };
    // The same until the entry's doing shows (at most 30 s): a request it
    // sends crosses the loopback, which a loaded machine holds back.
    const auto settleUntilChanged = [&](const std::string& before) {
        static_cast<void>(spinForAtMost([&] { return footprint() != before; }, std::chrono::seconds(30)));
    };
    // A widget of that name on screen, in any top-level window.
    const auto shownNamed = [](const QString& name) -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (top->objectName() == name) return top;
            if (QWidget* found = top->findChild<QWidget*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    };
    // Closes what an entry opened, as a user does, and lets a started sync
    // end. The new-rental form asks before it closes.
    const auto settleAfter = [&] {
        if (QWidget* form = shownNamed(QStringLiteral("new-rental-form"))) {
            QTest::keyClick(form, Qt::Key_Escape);
            QWidget* discard = nullptr;
            ASSERT_TRUE(
                runUntil([&] { return (discard = shownNamed(QStringLiteral("confirmDiscardClose"))) != nullptr; }));
            QTest::mouseClick(discard, Qt::LeftButton);
            ASSERT_TRUE(runUntil([&] { return shownNamed(QStringLiteral("new-rental-form")) == nullptr; }));
        }
        ASSERT_TRUE(runUntil([&] { return !view->state().syncRunning && !view->state().busy; }));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !startWindows.contains(w->objectName())) w->close();
        settleEvents();
    };

    // The row menus, every enabled entry at any depth.
    std::vector<std::pair<int, RowContextAction>> entries;
    const std::function<void(int, const std::vector<RowContextAction>&)> collect =
        [&](int row, const std::vector<RowContextAction>& actions) {
            for (const RowContextAction& action : actions) {
                if (!action.enabled) continue;
                if (action.nested.empty()) entries.emplace_back(row, action);
                collect(row, action.nested);
            }
        };
    for (int row = 0; row < rentals->list()->listModel()->rowCount(); ++row) {
        const DataListRow* shown = rentals->list()->listModel()->rowAt(row);
        ASSERT_NE(shown, nullptr);
        collect(row, shown->contextActions);
    }
    ASSERT_FALSE(entries.empty());
    for (const auto& [row, action] : entries) {
        SCOPED_TRACE("row " + std::to_string(row) + " " + action.id.toStdString());
        ASSERT_TRUE(runUntil([&] { return shownRentals() != nullptr; }));
        const std::string before = footprint();
        shownRentals()->list()->listModel()->rowAt(row)->onContextAction(action.id);
        settleUntilChanged(before);
        EXPECT_NE(footprint(), before);
        settleAfter();
    }

    // The toolbars' buttons on screen. The quick filters each clear the
    // search first, so a search is typed before each of them.
    ASSERT_TRUE(runUntil([&] { return shownRentals() != nullptr; }));
    QStringList names;
    for (const char* bar : {"active_rentals_actions_toolbar", "active_rentals_filters_toolbar"})
        for (QAbstractButton* b :
             shownRentals()->findChild<QWidget*>(QString::fromLatin1(bar))->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->objectName().isEmpty()) names << b->objectName();
    EXPECT_TRUE(names.contains(QStringLiteral("rentals_new_rental"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_GE(names.size(), 10);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(runUntil([&] { return shownRentals() != nullptr; }));
        auto* button = shownRentals()->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr);
        if (!button->isEnabled()) {
            // "Занятость" waits for a selected rental: the first row is chosen.
            ASSERT_EQ(name, QStringLiteral("rentals_occupancy"));
            shownRentals()->list()->listModel()->rowAt(0)->onTap();
            ASSERT_TRUE(runUntil([&] { return button->isEnabled(); }));
        }
        if (name.startsWith(QStringLiteral("rentals_quick_"))) {
            auto* search = shownRentals()->findChild<QLineEdit*>(QStringLiteral("rentals_search"));
            search->setText(QStringLiteral("zz"));
            clock.advance(std::chrono::seconds(1));
            ASSERT_TRUE(runUntil([&] { return shownRentals() && shownRentals()->state().appliedSearch == "zz"; }));
        }
        const std::string before = footprint();
        QTest::mouseClick(button, Qt::LeftButton);
        settleUntilChanged(before);
        EXPECT_NE(footprint(), before);
        settleAfter();
    }
}

// Choosing a rental is the first audited view: the window's guard queues
// its observation in the real file, and a flush sends it with the device's
// headers.
TEST_F(AppShellSignInTest, ChoosingARentalQueuesItsViewObservationAndAFlushSendsIt) {
    showActive();
    seedCache();
    signInByKeyboard();
    RentalsScreen* rentals = nullptr;
    ASSERT_TRUE(runUntil([&] {
        rentals = shownRentals();
        return rentals != nullptr && rentals->list()->listModel()->rowCount() == 2;
    }));
    DataListView* list = rentals->list();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    ASSERT_TRUE(runUntil([&] { return view->state().selectedRental.has_value(); }));
    // The observation is written on the loop's next turn, after the click.
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(sqlite3Lines(
                  *database->filePath(),
                  "SELECT action || '|' || classification || '|' || legacy_outcome || '|' || "
                  "legacy_only_reason || '|' || ifnull(candidate_status, 'null') FROM nurv_shadow_observation_outbox"),
              (std::vector<std::string>{"rental.view|legacyOnly|allow|candidateUnavailable|null"}));

    server.route("POST", "/api/nurv-rules/shadow-observations", [](const RecordedRequest& request) {
        Json ids = Json::array();
        const Json body = request.json();
        for (const Json& observation : body.at("observations")) ids.push_back(observation.at("operation_id"));
        return FakeResponse::json(200, Json{{"format", "nurv.shadow_observation_ack.v1"},
                                            {"acknowledged_operation_ids", ids},
                                            {"accepted_count", ids.size()},
                                            {"duplicate_count", 0},
                                            {"server_time", "2026-01-01T00:00:00Z"}});
    });
    const std::optional<DeviceSession> device = view->runtime().services.authSessions.get().loadDeviceSession();
    ASSERT_TRUE(device.has_value());
    testing::StartedTask<void> flush(view->runtime().services.shadowOutbox.get().flushShadowObservations(
        &view->runtime().services.mainApi.get(), device->deviceId, device->deviceKey));
    ASSERT_TRUE(runUntil([&] { return flush.done(); }));
    ASSERT_EQ(server.requestCount("/api/nurv-rules/shadow-observations"), 1u);
    for (const RecordedRequest& r : server.requests()) {
        if (r.path != "/api/nurv-rules/shadow-observations") continue;
        EXPECT_EQ(r.header("x-device-id"), "windows-desk-1");
        EXPECT_EQ(r.header("x-device-key"), "device-key-1");
        EXPECT_EQ(r.json().at("observations").at(0).at("action"), "rental.view");
    }
    EXPECT_TRUE(sqlite3Lines(*database->filePath(), "SELECT operation_id FROM nurv_shadow_observation_outbox").empty());
}

// The desk's refresh reads the running rentals and the open cash shifts of
// the cache again only after a cache row changed: an unchanged refresh runs
// no statement on them, a rental that a pull brings in and a rental closed
// show at the next refresh.
TEST_F(AppShellSignInTest, TheDeskReadsTheRunningRentalsAgainOnlyAfterACacheWrite) {
    showActive();
    seedCache();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return rentalsScreen() != nullptr; }));
    EntityCacheStore& cache = view->runtime().services.entityCache.get();
    const std::shared_ptr<SqliteDatabase> db = cache.openPrepared();
    int rowReads = 0;
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* reads, void* statement, void*) {
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            const std::string text = sql != nullptr ? sql : "";
            sqlite3_free(sql);
            if (text.find("next_entity_cache") != std::string::npos &&
                (text.find("'rentals'") != std::string::npos || text.find("'cash_shifts'") != std::string::npos))
                ++*static_cast<int*>(reads);
            return 0;
        },
        &rowReads);
    std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
    const auto shownRentals = [&] {
        rowReads = 0;
        EXPECT_TRUE(refreshSectionScreen(desk.get()));
        std::set<std::string> ids;
        for (const auto& groups : {desk->model().overdueGroups, desk->model().dueWithinHour})
            for (const auto& group : groups)
                for (const RentalRecord& item : group.items) ids.insert(item.group_id.value_or("?"));
        return std::pair{ids, rowReads > 0};
    };
    using Shown = std::pair<std::set<std::string>, bool>;
    EXPECT_EQ(shownRentals(), (Shown{{"rent-late", "rent-soon"}, false})) << "nothing written: the kept rows";
    EXPECT_EQ(shownRentals(), (Shown{{"rent-late", "rent-soon"}, false}));
    const auto write = [&](const std::string& id, std::string_view type, Json payload) {
        payload["id"] = id;
        cache.runEntityCacheTransaction(
            [&](SqliteDatabase& into) { cache.upsertEntityCacheRow(into, std::nullopt, id, type, payload, 2); });
    };
    write("rent-new", "rentals",
          {{"client_id", "cl-ivanov"},
           {"point_id", "pt-center"},
           {"start_time", "2025-12-31T23:30:00Z"},
           {"planned_end_time", "2026-01-01T00:30:00Z"},
           {"total_amount", 300},
           {"status", "Started"}});
    write("ri-new", "rental_items", {{"rental_id", "rent-new"}, {"bike_id", "bike-city"}});
    EXPECT_EQ(shownRentals(), (Shown{{"rent-late", "rent-new", "rent-soon"}, true})) << "a rental pulled";
    EXPECT_EQ(shownRentals(), (Shown{{"rent-late", "rent-new", "rent-soon"}, false}));
    write("rent-late", "rentals",
          {{"client_id", "cl-ivanov"},
           {"point_id", "pt-center"},
           {"start_time", "2025-12-31T21:30:00Z"},
           {"planned_end_time", "2025-12-31T22:00:00Z"},
           {"closed_at", "2025-12-31T23:50:00Z"},
           {"total_amount", 900},
           {"status", "Closed"}});
    EXPECT_EQ(shownRentals(), (Shown{{"rent-new", "rent-soon"}, true})) << "a rental closed";
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

TEST_F(AppShellSignInTest, TheSignedInWorkspaceShowsTheSeededCache) {
    showActive();
    // The start-up bootstrap keeps the device id in the host's database.
    EXPECT_FALSE(view->state().legacyDeviceId.empty());
    EXPECT_EQ(meta(kLegacyDeviceIdKey), view->state().legacyDeviceId);
    seedCache();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return rentalsScreen() != nullptr; }));
    MainWindowFrame* frame = view->workspaceFrame();
    EXPECT_TRUE(frame->findChild<QWidget*>(QStringLiteral("nurv3-top-bar"))->isVisible());
    for (const char* group : {"nurv3-nav-grp_rental", "nurv3-nav-grp_cash", "nurv3-nav-grp_clients",
                              "nurv3-nav-grp_workshop", "nurv3-nav-grp_admin"})
        EXPECT_NE(frame->findChild<QWidget*>(QString::fromLatin1(group)), nullptr) << group;

    // The rentals list shows the running rentals of the workspace's point.
    RentalsScreen* rentals = rentalsScreen();
    std::vector<std::string> groups;
    for (const RentalGroup& group : rentals->shownGroups())
        groups.push_back(group.records.front().group_id.value_or("?"));
    EXPECT_EQ(groups, (std::vector<std::string>{"rent-soon", "rent-late"}));
    EXPECT_EQ(frame->model().queueCounters, (SendQueueCounters{0, 0}));
    // A rental that a pull brings in reaches the open list after the scoped
    // pass, in the same view (its filters and search stay as they are).
    {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(db, std::nullopt, "rent-new", "rentals",
                                       Json{{"id", "rent-new"},
                                            {"client_id", "cl-ivanov"},
                                            {"point_id", "pt-center"},
                                            {"start_time", "2025-12-31T22:30:00Z"},
                                            {"planned_end_time", "2026-01-01T03:00:00Z"},
                                            {"total_amount", 300},
                                            {"status", "Started"}},
                                       1, "upsert");
            cache.upsertEntityCacheRow(db, std::nullopt, "ri-new", "rental_items",
                                       Json{{"id", "ri-new"}, {"rental_id", "rent-new"}, {"bike_id", "bike-city"}}, 1,
                                       "upsert");
        });
        testing::StartedTask<void> pass(view->runtime().lists.runScopedRefreshPass(planScopedRefresh({"rentals"})));
        ASSERT_TRUE(runUntil([&] { return pass.done(); }));
        pass.result();
        ASSERT_TRUE(runUntil([&] { return rentals->shownGroups().size() == 3; }));
        EXPECT_EQ(rentalsScreen(), rentals);
    }
    // The tour list greets a new learner over the workspace; "Не сейчас"
    // closes it.
    QWidget* later = nullptr;
    ASSERT_TRUE(runUntil([&] { return (later = view->findChild<QWidget*>(QStringLiteral("nurv-guide-list-later"))); }));
    EXPECT_TRUE(tours.pickerOpen());
    QTest::mouseClick(later, Qt::LeftButton);
    EXPECT_FALSE(tours.pickerOpen());
    host->resize(1500, 860);
    turnUntilQuiet();
    saveShots(QStringLiteral("signed_in_workspace_wide"));

    // The quick actions of an administrator, then "Обновить экран" by mouse.
    auto* quick = frame->findChild<QuickActionsButton*>(QStringLiteral("nurv3-quick-actions"));
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isEnabled());
    std::vector<QString> entries;
    for (QAction* action : quick->menu()->actions())
        if (!action->isSeparator()) entries.push_back(action->text());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), QStringLiteral("База знаний"));
    EXPECT_NE(std::find(entries.begin(), entries.end(), QStringLiteral("Журнал действий")), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), QStringLiteral("Задачи")), entries.end());
    EXPECT_EQ(quick->badge(), nullptr) << "nothing waits";
    // The title strip moves the window and carries the window buttons.
    EXPECT_NE(frame->findChild<WindowDragArea*>(), nullptr);
    EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("window-close-button")), nullptr);

    // Typed into the top bar's search field: the seeded client is suggested.
    TopBarSearchField* search = frame->searchField();
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
    typeInto(search->lineEdit(), QStringLiteral("иванов"));
    ASSERT_TRUE(runUntil([&] {
        for (const ShellSearchResult& r : search->results())
            if (r.kind == Nurv3SearchKind::client && r.title.find("Иванов") != std::string::npos) return true;
        return false;
    }));
    search->lineEdit()->clear();

    // Ctrl+K: the palette finds the client and Enter opens the first hit,
    // which counts the search text for the signed-in user.
    search->lineEdit()->clearFocus();
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    GlobalSearchPalette* palette = nullptr;
    ASSERT_TRUE(runUntil([&] { return (palette = view->window()->findChild<GlobalSearchPalette*>()) != nullptr; }));
    typeInto(palette->field(), QStringLiteral("Иванов"));
    ASSERT_TRUE(runUntil([&] { return !palette->searching() && !palette->results().empty(); }));
    QTest::keyClick(palette->field(), Qt::Key_Return);
    const std::string key =
        "ui.user." + std::to_string(view->state().loginRecord()->id) + ".global_search.frequency.v1";
    ASSERT_TRUE(runUntil([&] { return meta(key) != "<absent>"; }));
    const Json stored = Json::parse(meta(key));
    ASSERT_TRUE(stored.contains("Иванов")) << stored.dump();
    EXPECT_EQ(stored["Иванов"]["count"], 1);
    ASSERT_TRUE(runUntil([&] { return view->state().selectedSection == AppSection::clients; }));

    // A point task added in the shell's guard: the badge counts it; then
    // "Новый ремонт" chosen by keyboard opens the repair section.
    const RentalPoint center = *view->state().selectedPoint;
    EmployeeRecord anna;
    anna.name = "Анна";
    anna.local_ref = "emp-anna";
    ASSERT_TRUE(view->runtime().runDashboardTaskStep([&](const LoginRecord* who, DashboardTaskRepository& tasks) {
        return addDashboardTaskStep(who, tasks, NewTaskRequest{"Смазать цепи", "repair", center, anna, clock.now()});
    })) << view->state().statusMessage();
    // The task goes out at once; its send's start and end rebuild the frame,
    // so the button is looked up once the send has ended.
    ASSERT_TRUE(runUntil([&] {
        return sqlite3Lines(*database->filePath(),
                            "SELECT COUNT(*) FROM next_outbox_events WHERE status = 'Sending'") ==
                   std::vector<std::string>{"0"} &&
               !view->state().syncRunning;
    }));
    EXPECT_EQ(sqlite3Lines(*database->filePath(), "SELECT COUNT(*) FROM next_outbox_events"),
              std::vector<std::string>{"1"});
    for (int turn = 0; turn < 3; ++turn) spinPending();
    ASSERT_TRUE(runUntil([&] {
        frame = view->workspaceFrame();
        quick = frame->findChild<QuickActionsButton*>(QStringLiteral("nurv3-quick-actions"));
        return quick != nullptr && quick->badge() != nullptr;
    }));
    EXPECT_EQ(quick->badge()->text(), QStringLiteral("1"));
    bool tasksEntry = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Задачи · 1")) tasksEntry = true;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Новый ремонт")) menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(quick, Qt::LeftButton);
    EXPECT_TRUE(tasksEntry);
    ASSERT_TRUE(runUntil([&] { return view->state().selectedSection == AppSection::repair; }));
    frame = view->workspaceFrame();

    // The work desk over the same workspace: the late rental needs attention,
    // the other one is due within the hour. It takes its colours when built.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
        desk->resize(1200, 640);
        desk->show();
        EXPECT_TRUE(desk->model().administrator);
        ASSERT_EQ(desk->model().overdueGroups.size(), 1u);
        EXPECT_EQ(desk->model().overdueGroups.front().items.front().group_id, "rent-late");
        ASSERT_EQ(desk->model().dueWithinHour.size(), 1u);
        EXPECT_EQ(desk->model().dueWithinHour.front().items.size(), 2u);
        registerAppPalette(desk.get(), dark);
        fillWithPageBackground(*desk);
        turnUntilQuiet();
        desk->repaint();
        EXPECT_TRUE(saveScreenshot(*desk, QStringLiteral("home_work_desk") + (dark ? "_dark" : "_light")));
    }
}

// The account menu's password change: a short new password is refused in
// the dialog and sends nothing; a good one is sent once, the dialog closes
// and the notice appears; no password reaches the log.
// A section chosen in the sidebar replaces the screen alone: the frame's
// sidebar, top bar and what sits in it stay the same widgets, the title and
// the selected group follow the section and the account button stays whole.
TEST_F(AppShellSignInTest, ASectionChosenInTheSidebarKeepsTheFrameAndShowsItsTitle) {
    // The window's own size: the title has room beside the bar's buttons.
    host->resize(1600, 1000);
    showActive();
    seedCache();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return rentalsScreen() != nullptr; }));
    MainWindowFrame* frame = view->workspaceFrame();
    ASSERT_NE(frame, nullptr);
    const auto child = [frame](const char* name) { return frame->findChild<QWidget*>(QString::fromLatin1(name)); };
    const auto title = [frame] { return frame->findChild<QLabel*>(QStringLiteral("nurv3-title"))->text(); };
    ASSERT_TRUE(runUntil([&] { return title() == QStringLiteral("Прокат"); }));
    std::vector<std::pair<const char*, QPointer<QWidget>>> kept;
    for (const char* name : {"nurv3-sidebar", "nurv3-nav-list", "nurv3-nav-grp_rental", "nurv3-nav-grp_cash",
                             "nurv3-top-bar", "nurv3-title", "nurv3-search", "nurv3-account", "nurv3-content"}) {
        kept.emplace_back(name, child(name));
        ASSERT_FALSE(kept.back().second.isNull()) << name;
    }
    const QPointer<QWidget> rentals = rentalsScreen();
    for (const auto& [group, shown] :
         {std::pair<const char*, QString>{"nurv3-nav-grp_clients", "Клиенты"}, {"nurv3-nav-grp_cash", "Касса"}}) {
        SCOPED_TRACE(group);
        QTest::mouseClick(static_cast<QPushButton*>(child(group)), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return title() == shown && rentals.isNull(); })) << title().toStdString();
        for (const auto& [name, widget] : kept) EXPECT_EQ(child(name), widget.data()) << name << " was built anew";
        for (const char* other : {"nurv3-nav-grp_rental", "nurv3-nav-grp_clients", "nurv3-nav-grp_cash"})
            EXPECT_EQ(static_cast<QPushButton*>(child(other))->isChecked(), std::string(other) == group) << other;
        auto* account = frame->findChild<ShellAccountMenu*>(QStringLiteral("nurv3-account"));
        ASSERT_NE(account->layout(), nullptr);
        EXPECT_GE(account->width(), account->layout()->minimumSize().width());
        for (QWidget* part : account->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(part->isVisible() && account->rect().contains(part->geometry()))
                << part->metaObject()->className();
    }
}

TEST_F(AppShellSignInTest, ThePasswordChangeDialogSendsAValidChangeOnce) {
    server.route("POST", "/api/auth/change-password",
                 FakeResponse::json(200, authTokenSetToJson({"access-3", "refresh-3", "bearer"})));
    showActive();
    signInByKeyboard();
    ASSERT_TRUE(runUntil([&] { return rentalsScreen() != nullptr; }));
    ASSERT_TRUE(static_cast<bool>(view->workspaceFrame()->model().protectedShellTask));

    // The dialog opens on the next turn; the steps below run inside it.
    view->workspaceFrame()->model().protectedShellTask();
    std::string shortProblem;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PasswordChangeDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        const auto field = [dialog](const char* key) {
            return dialog->findChild<QLineEdit*>(QString::fromLatin1(key));
        };
        QTest::keyClicks(field(password_dialog::kCurrentKey), QStringLiteral("secret"));
        QTest::keyClicks(field(password_dialog::kNewKey), QStringLiteral("short-1"));
        QTest::keyClicks(field(password_dialog::kRepeatKey), QStringLiteral("short-1"));
        QTest::keyClick(field(password_dialog::kRepeatKey), Qt::Key_Return);
        shortProblem =
            dialog->findChild<QLabel*>(QString::fromLatin1(password_dialog::kProblemKey))->text().toStdString();
        for (const char* key : {password_dialog::kNewKey, password_dialog::kRepeatKey}) {
            QTest::keyClick(field(key), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field(key), QStringLiteral("long-password-2"));
        }
        QTest::keyClick(field(password_dialog::kRepeatKey), Qt::Key_Return);
        closed = runUntil([&] { return dialog->isHidden(); });
        if (!closed) dialog->reject();
    });
    ASSERT_TRUE(runUntil([&] { return closed; }));
    EXPECT_EQ(shortProblem, "Новый пароль — не короче 10 символов.");
    ASSERT_EQ(server.requestCount("/api/auth/change-password"), 1u);
    for (const RecordedRequest& r : server.requests()) {
        if (r.path == "/api/auth/change-password") {
            EXPECT_EQ(r.json(), (Json{{"current_password", "secret"}, {"new_password", "long-password-2"}}));
        }
    }
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == password_dialog::kChangedNotice; }))
        << view->state().statusMessage();
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("long-password-2"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

// The login window is usable while the start-up check of the entity cache
// runs, and a submitted sign-in does its own work during the check: the
// login and the user's query go to the server at once. Its writes (the
// stored session; an index repair needs the file to itself) and the
// workspace, which reads the checked file, wait for the check; the sign-in
// is not sent again after it.
TEST_F(AppShellSignInTest, TheSignInIsSentDuringTheEntityCacheCheckAndTheWorkspaceOpensAfterIt) {
    Completion<void> checked;
    view->runtime().session.entityCacheChecked = checked;
    showActive();
    EXPECT_TRUE(login()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field("login-window-login"));
    type(QStringLiteral("anna"));
    press(Qt::Key_Tab);
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    const std::vector<std::string> duringCheck{"POST /api/auth/login", "GET /api/auth/me"};
    ASSERT_TRUE(runUntil([&] { return sessionRequests() == duringCheck; }));
    turnUntilQuiet();
    EXPECT_EQ(sessionRequests(), duringCheck);
    EXPECT_FALSE(view->state().loginRecord().has_value());
    EXPECT_EQ(rentalsScreen(), nullptr);
    EXPECT_TRUE(view->state().busy);
    EXPECT_TRUE(sync.steps.empty());
    AuthSessionStore& sessions = view->runtime().services.authSessions.get();
    EXPECT_FALSE(runTask(sessions.loadAuthSession()).has_value());
    // The greyed form says what it waits for.
    auto* waiting = login()->findChild<QLabel*>(QStringLiteral("login-window-status"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->text(), QString::fromUtf8(kDatabaseCheckWaitNotice));
    saveShots(QStringLiteral("login_waits_for_database_check"));

    checked.setValue();
    ASSERT_TRUE(runUntil([this] { return backgroundDone(); })) << view->state().statusMessage();
    EXPECT_TRUE(view->state().loginRecord().has_value());
    EXPECT_FALSE(login()->isVisible());
    EXPECT_NE(rentalsScreen(), nullptr);
    EXPECT_TRUE(runTask(sessions.loadAuthSession()).has_value());
    const std::vector<std::string> requests = sessionRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "POST /api/auth/login"), 1);
}

// The sign-in went to the server during the check; a refused check still
// stops the opening with its refusal: nobody gets a workspace on a damaged
// cache.
TEST_F(AppShellSignInTest, ARefusedEntityCacheCheckStopsTheSignedInOpeningWithItsText) {
    Completion<void> checked;
    view->runtime().session.entityCacheChecked = checked;
    showActive();
    type(QStringLiteral("anna"));
    press(Qt::Key_Tab);
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    const std::vector<std::string> duringCheck{"POST /api/auth/login", "GET /api/auth/me"};
    ASSERT_TRUE(runUntil([&] { return sessionRequests() == duringCheck; }));
    checked.setError(std::make_exception_ptr(StateError(kEntityCacheDamagedText)));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    EXPECT_FALSE(view->state().loginRecord().has_value());
    EXPECT_EQ(view->state().statusMessage(), kEntityCacheDamagedText);
    EXPECT_TRUE(login()->isVisible());
    EXPECT_EQ(rentalsScreen(), nullptr);
    EXPECT_TRUE(sync.steps.empty());
    EXPECT_EQ(sessionRequests(), duringCheck);
}

TEST_F(AppShellSignInTest, SignsInByKeyboardAndOutWithoutRememberingTheLogin) { signInAndOut(false); }

TEST_F(AppShellSignInTest, TheSessionKeyBelongsToOneSignInOfOneUser) {
    serving::ServerUser user;
    user.id = "42";
    user.login = "anna";
    user.role = "admin";
    user.fullName = "Анна";
    user.active = true;
    server.route("GET", "/api/auth/me", FakeResponse::json(200, serving::currentUserAnswer(user)));
    showActive();
    AppShellState& shell = view->state();
    EXPECT_EQ(shell.sessionIdentityKey(), "");
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "");
    shell.session.loginGeneration = 2;
    signInByKeyboard();
    EXPECT_EQ(shell.sessionIdentityKey(), "42:3");
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "42");

    settleOnClock(clock, view->runtime().session.signOut());
    EXPECT_EQ(shell.sessionIdentityKey(), "");
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "");
    EXPECT_EQ(shell.actorUserId, std::nullopt);

    // The same user signs in again: another key.
    sync.steps.clear();
    QLineEdit* name = field("login-window-login");
    ASSERT_NE(name, nullptr);
    name->clear();
    name->setFocus();
    signInByKeyboard();
    EXPECT_EQ(shell.sessionIdentityKey(), "42:5");
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "42");
}

// The pilot stays disabled: each device registration of the sign-in logs
// the not-ready line, nothing reaches the v3 API and neither the pilot file
// nor any of the rental authority cache files is made.
TEST_F(AppShellSignInTest, EachRegistrationLogsThatThePilotIsNotReadyAndNothingReachesTheV3Api) {
    showActive();
    signInByKeyboard();
    const std::size_t registrations = server.requestCount("/api/sync/register-device");
    ASSERT_GE(registrations, 1u);
    const std::string notReady =
        "nurv_v3:client_pilot online_authorization_not_ready phase=disabled reason=pilotDisabled";
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), notReady)), registrations);
    for (const RecordedRequest& request : server.requests())
        EXPECT_FALSE(request.path.starts_with("/api/v3")) << request.path;
    EXPECT_EQ(view->state().pilot.coordinator->snapshot().status.readiness, ClientPilotReadiness::disabled);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tempDir())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, "karisto_v3_client_pilot.db") << entry.path();
        EXPECT_FALSE(name.starts_with("nurv_v3_rental_")) << entry.path();
    }
}

// Signed in, every change of the pilot's coordinator refreshes the shell's
// local client entries and states; without a host session the refresh reads
// nothing, logs nothing and asks the v3 API nothing, and the directory
// records stay empty. Signed out, a change starts no refresh.
TEST_F(AppShellSignInTest, SignedInTheLocalProjectionRefreshReadsNothingWithoutAHostSession) {
    showActive();
    signInByKeyboard();
    AppShellState& shell = view->state();
    ASSERT_NE(shell.pilot.localProjection, nullptr);
    const std::shared_ptr<LocalProjectionRefresh> refresh = shell.pilot.localProjection->refresh;
    const std::int64_t before = refresh->refreshGeneration();
    shell.pilot.coordinator->publishCoordinatorSnapshot();
    shell.pilot.coordinator->publishCoordinatorSnapshot();
    EXPECT_EQ(refresh->refreshGeneration(), before + 2);
    ASSERT_TRUE(refresh->refreshInFlight().has_value());
    ASSERT_TRUE(runUntil([&] { return refresh->refreshInFlight()->isDone(); }));
    for (const std::string& line : log)
        EXPECT_EQ(line.find("local_projection_refresh_failed"), std::string::npos) << line;
    for (const RecordedRequest& request : server.requests())
        EXPECT_FALSE(request.path.starts_with("/api/v3")) << request.path;
    EXPECT_TRUE(shell.pilot.localProjection->localClientEntries.empty());
    EXPECT_TRUE(shell.pilot.localProjection->localClientStates.empty());
    EXPECT_TRUE(directoryClientRecords(shell).empty());

    settleOnClock(clock, view->runtime().session.signOut());
    const std::int64_t signedOut = refresh->refreshGeneration();
    shell.pilot.coordinator->publishCoordinatorSnapshot();
    EXPECT_EQ(refresh->refreshGeneration(), signedOut);
    EXPECT_TRUE(directoryClientRecords(shell).empty());
}

TEST_F(AppShellSignInTest, WithoutTheServerTheNextLoginIsLocalAndStartsNoBackgroundRefresh) {
    signInAndOut(false);
    const std::vector<std::string> stepsBefore = sync.steps;
    const std::size_t requestsBefore = server.requestCount();
    server.stopListening();

    // The login stays filled in: the password field has the keyboard.
    EXPECT_EQ(QApplication::focusWidget(), field("login-window-password"));
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return view->state().loginRecord().has_value() && !view->state().busy; }));

    EXPECT_EQ(view->state().statusMessage(), kNextOfflineNotice);
    EXPECT_EQ(view->state().apiStatus, ApiConnectionStatus::offline);
    EXPECT_EQ(view->state().apiStatusText, kNextOfflineApiText);
    EXPECT_EQ(sync.steps, stepsBefore) << "no pull after an offline login";
    EXPECT_EQ(server.requestCount(), requestsBefore);
    EXPECT_FALSE(login()->isVisible());
}

// A login that never signed in online on this computer, with the server out
// of reach: the status line reads one Russian sentence, not the transport's
// wording; the cause stays in the debug log.
TEST_F(AppShellSignInTest, ANewLoginWithoutTheServerReadsOneSentence) {
    showActive();
    server.stopListening();
    type(QStringLiteral("anna"));
    press(Qt::Key_Tab);
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kNoServerNoLocalLoginText; }))
        << view->state().statusMessage();
    EXPECT_FALSE(view->state().loginRecord().has_value());
    EXPECT_EQ(login()->findChild<QLabel*>(QStringLiteral("login-window-status"))->text(),
              QString::fromUtf8(kNoServerNoLocalLoginText));
    const auto cause = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("login:offline_unavailable cause=Next API недоступен, локальный вход не найден: ");
    });
    EXPECT_NE(cause, log.end());
    saveShots(QStringLiteral("shell_login_window_no_server"));
}

// The server refuses the login with a JSON answer: the status line keeps the
// refusal's wording with the server's message in place of the raw answer,
// which stays in the debug log.
TEST_F(AppShellSignInTest, AServerRefusalReadsTheServersMessageNotItsAnswer) {
    showActive();
    const std::string answer = R"({"detail":{"code":"login_forbidden","message":"Вход с этого компьютера запрещён"}})";
    server.route("POST", "/api/auth/login", FakeResponse::json(403, Json::parse(answer)));
    type(QStringLiteral("anna"));
    press(Qt::Key_Tab);
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    const std::string shown =
        "Сервер отклонил вход (код 403). Офлайн-вход не использован: Вход с этого компьютера запрещён";
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == shown; })) << view->state().statusMessage();
    EXPECT_EQ(login()->findChild<QLabel*>(QStringLiteral("login-window-status"))->text(),
              QString::fromStdString(shown));
    const auto cause = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with(
                   "login:refused cause=Сервер отклонил вход (код 403). Офлайн-вход не использован: API 403: ") &&
               line.find("login_forbidden") != std::string::npos;
    });
    EXPECT_NE(cause, log.end());
}

TEST(LoginFailureText, OnlyTheOfflineLoginWithoutALocalLoginIsRewritten) {
    EXPECT_EQ(loginFailureTextForPerson("Next API недоступен, локальный вход не найден: Connection refused"),
              kNoServerNoLocalLoginText);
    for (const char* kept : {"Неверный логин или пароль", "API недоступен, локальный вход не найден: API 503",
                             "Сервер отклонил вход (код 403). Офлайн-вход не использован: API 403", ""})
        EXPECT_EQ(loginFailureTextForPerson(kept), kept);
    EXPECT_EQ(loginFailureTextForPerson("Сервер отклонил вход (код 400). Офлайн-вход не использован: API 400: "
                                        "{\"detail\":{\"message\":\"Устройство не зарегистрировано\"}}"),
              "Сервер отклонил вход (код 400). Офлайн-вход не использован: Устройство не зарегистрировано");
    EXPECT_EQ(loginFailureTextForPerson("Сервер отклонил вход (код 403). Локальный вход не использован: API 403: "
                                        "<html>Forbidden</html>"),
              "Сервер отклонил вход (код 403). Локальный вход не использован: " + httpStatusSentence(403));
}

}  // namespace
}  // namespace nurv::testing
