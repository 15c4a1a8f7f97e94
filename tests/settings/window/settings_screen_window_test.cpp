// «Настройки» on the shell screen against the fake server, signed in: the
// cashier searches "кнопки", opens the result and pins «Обновить экран»,
// sets the scale to 110 %, makes «Клиенты» the start section and saves it,
// and asks for a sync from «Связь и синхронизация»; the settings table holds
// the three values and the fake server the health check and the push of the
// pending event. A super-administrator adds «Доставка» on the control
// centre's page of the expense categories: the PUT starts with the nine base
// categories and ends with it.

#include "cache/lists/settings_categories.h"
#include "cash/shifts/screens/shell_expense_categories.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/main_window_frame.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/state/section_opening.h"

#include "app_shell_view_fixture.h"
#include "rentals/tariffs/screens/typed_text.h"
#include "settings/settings_select_choice.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Handed out by the device registration as the point this workstation belongs to.
constexpr const char* kWindowPoint = "5e7e0000-0000-4000-8000-00000000000a";

// Takes the place of the sign-in's sync steps so that signing in does no real sync work. The steps
// finish at once; only the last one leaves a trace, which signIn waits for.
class SettingsScreenSyncSteps final : public SignInSyncSteps {
public:
    // Set by syncCatalogSearchLearning and read by signIn as the sign that the sequence got that
    // far.
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    // With no snapshot due, the sign-in has no reason to ask for the full one.
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

class SettingsScreenWindowTest : public AppShellViewTest {
protected:
    // Drops the shell made by the base class, because the tests need one built for a given role.
    // The view goes before its host: a Qt widget deleted first leaves its parent, while a parent
    // deleted first would also delete children that a unique_ptr still owns.
    void SetUp() override {
        AppShellViewTest::SetUp();
        view.reset();
        host.reset();
    }
    // Each test calls this first; until then view is null. The shell is created, given its session
    // objects, and then the server gets the answers for a user with this role.
    void build(const std::string& role) {
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // The section screens must be registered before the inputs are moved into the shell on the
        // next line; afterwards this object no longer holds them.
        registerSettingsSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 940);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // The session receives plain pointers to members of this fixture. They have to be set
        // before signIn, and TearDown takes back those to the preferences, the theme and the
        // scale.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        view->runtime().session.uiScale = &uiScale;
        SessionUser user;
        user.id = "41";
        user.login = "olga";
        // The only part of the account that differs between the tests; it comes back from
        // /api/auth/me.
        user.role = role;
        user.fullName = "Ольга Смирнова";
        user.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(user)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-5"},
                                                  {"api_key", "device-key-5"},
                                                  {"point_id", kWindowPoint},
                                                  {"scope_all", true}}));
        // No stored categories, so the expense page starts from the built-in ones alone.
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}}));
    }
    void TearDown() override {
        // A test that stopped early may leave a dialog open. Closing it as rejected, and letting
        // the events run, ends it before the shell under it is taken down.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        // A test may fail before build, so view can be null. The pointers are cleared because the
        // members of this class are destroyed before those of the base class, and a view that
        // lived longer would be left pointing at dead objects.
        if (view) {
            view->runtime().session.preferences = nullptr;
            view->runtime().session.themeChoice = nullptr;
            view->runtime().session.uiScale = nullptr;
        }
        AppShellViewTest::TearDown();
    }
    // A failed ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void signIn() {
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        // The start-up must have finished before the login and password are typed.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // Both are needed: the sync steps have run to the last one, and the workspace that the
        // tests click in has been created.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // Later checks compare this same status line, so the background refresh must have given
        // its final notice first. Either outcome will do, done with 0 or to be retried, as the
        // tests do not depend on which it is.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    template <typename T = QWidget>
    static T* shown(const QString& name) {
        // Searches the visible windows and returns the first visible match, or null. A top-level
        // widget is compared by itself, because findChildren looks only below it. That is how a
        // dialog is found by its own name.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible()) return found;
        }
        return nullptr;
    }
    void clickShown(const QString& name) {
        QAbstractButton* button = nullptr;
        // Waits for the button to be enabled and not just shown, because click() on a disabled
        // button does nothing and the test would fail later, far from the cause.
        ASSERT_TRUE(runUntil([&] { return (button = shown<QAbstractButton>(name)) != nullptr && button->isEnabled(); }))
            << name.toStdString();
        button->click();
        spinPending();
    }
    // The index counts the entries in the order the list shows them, so a change in that order
    // changes what the callers choose.
    void chooseShown(const QString& field, int index) {
        SelectField* select = nullptr;
        ASSERT_TRUE(runUntil([&] { return (select = shown<SelectField>(field)) != nullptr; })) << field.toStdString();
        ASSERT_TRUE(chooseSelectEntry(select, index)) << field.toStdString();
    }
    void answerWith(const QString& dialog, const QString& button) {
        // Call it before the click that opens the dialog. The zero timer fires once events are
        // processed, which also happens inside a modal dialog's own loop, while the click itself
        // has not yet returned. The names are captured by value, since the caller's strings may be
        // gone by then.
        QTimer::singleShot(0, [this, dialog, button] {
            QDialog* found = nullptr;
            ASSERT_TRUE(runUntil([&] { return (found = shown<QDialog>(dialog)) != nullptr; })) << dialog.toStdString();
            found->findChild<QAbstractButton*>(button)->click();
        });
    }
    // Reads the database file itself, so a check sees what was really stored and not what the
    // window holds in memory.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Needs a built shell, since the database and the outbox are taken from its runtime. The event
    // is thus queued through the same repository the program uses.
    void seedPendingEvent() {
        MainDatabase& main = view->runtime().services.syncTransport.get().database();
        const std::shared_ptr<SqliteDatabase> db = main.open();
        OutboxRepository& outbox = view->runtime().services.outbox.get();
        db->transaction([&] {
            outbox.enqueueOutboxEvent(*db, "client-77", "clients", "ev-settings-1",
                                      Json{{"id", "client-77"}, {"full_name", "Пётр Иванов"}}, 1);
        });
    }

    SettingsScreenSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
    // The factor 1.0 is the normal size; the scale list shows it as a percentage, so 1.10 there
    // reads as 110%.
    ValueNotifier<double> uiScale{1.0};
};

TEST_F(SettingsScreenWindowTest, TheCashierPinsAButtonScalesStartsOnClientsAndSyncs) {
    build("cashier");
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Seeded after the sign-in, so that the event is still waiting when the retry button is
    // pressed at the end.
    seedPendingEvent();
    ASSERT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Pending"});
    std::vector<Json> pushed;
    // The answer names each received event as applied. This is what lets the program move the row
    // from Pending to Applied, the change awaited at the end of the test.
    server.route("POST", "/api/sync/push", [&pushed](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) {
            pushed.push_back(event);
            applied.push_back(event["id"]);
        }
        return FakeResponse::json(200, Json{{"applied", applied}});
    });

    // «Настройки» in the window's bar, else the shell's own opening.
    if (QAbstractButton* settings = shown<QAbstractButton>(QStringLiteral("title-bar-settings")))
        settings->click();
    else
        static_cast<void>(openSection(&view->state(), AppSection::settings));
    // Whichever way the screen was opened, the bar's button or the direct call, the test goes on
    // only once it is shown.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("settings_screen")) != nullptr; }))
        << view->state().statusMessage();
    saveShots(QStringLiteral("settings_window_program"));

    // Search "кнопки", open the result, pin «Обновить экран».
    QLineEdit* search = shown<QLineEdit>(QStringLiteral("settings_search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    typeText(search, QStringLiteral("кнопки"));
    spinPending();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings_search_result_quickActions")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("settings_section_content_quickActions")) != nullptr; }));
    // Opening a result empties the search.
    EXPECT_TRUE(search->text().isEmpty());
    // Six are pinned by default: one goes first.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("remove_quick_action_encashment")));
    // The place must be free before another button is added, so the removal is awaited and not
    // just clicked.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("selected_quick_action_encashment")) == nullptr; }));
    // Prepared before the click on the next line, which opens the dialog.
    answerWith(QStringLiteral("add_quick_action_dialog"), QStringLiteral("add_quick_action_refresh_local"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings_add_quick_action")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("selected_quick_action_refresh_local")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Кнопки сохранены для этого аккаунта на этом компьютере");
    // The pinned buttons are stored per login: for a record with id 5 the key would be
    // quick_actions_5.
    const std::string key = "quick_actions_" + std::to_string(view->state().loginRecord()->id);
    const std::vector<std::string> pinned = rows("SELECT value FROM app_meta WHERE key = '" + key + "'");
    ASSERT_EQ(pinned.size(), 1u);
    const Json codes = Json::parse(pinned[0]);
    ASSERT_TRUE(codes.is_array() && !codes.empty()) << pinned[0];
    // A newly pinned button goes to the end of the stored list.
    EXPECT_EQ(codes.back(), "refresh_local");

    // «Внешний вид» → «110%».
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings_section_interface")));
    ASSERT_NO_FATAL_FAILURE(chooseShown(QStringLiteral("settings_ui_scale"), 3));
    // One choice has two effects, checked in turn: the live factor changes at once, and the label
    // "110%" is stored as text.
    EXPECT_DOUBLE_EQ(uiScale.value(), 1.10);
    EXPECT_EQ(rows("SELECT value FROM app_meta WHERE key = 'ui.app.scale'"), std::vector<std::string>{"110%"});
    // Back to the normal size for the remaining steps. This sets the notifier directly, after the
    // stored value has been checked.
    uiScale.set(1.0);

    // «Начало работы» → «Клиенты», saved.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings_section_workstation")));
    // The window has no desk: a stored desk start shows as «Прокат», and
    // the list starts with «Клиенты».
    ASSERT_NO_FATAL_FAILURE(chooseShown(QStringLiteral("workspace_start_rental"), 0));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("workspace_save_start")));
    // The key holds a part for the user, which the % stands for. Comparing with a one-element list
    // also demands that exactly one such row exists.
    ASSERT_TRUE(runUntil([this] {
        return rows("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.workspace.start'") ==
               std::vector<std::string>{"clients"};
    }));

    // «Связь и синхронизация» → «Повторить синхронизацию».
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings_section_systemStatus")));
    // The row for waiting events can be there only if the page has read the outbox, where the
    // seeded event still stands.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("sync_status_queue_Pending")) != nullptr; }));
    // At least one, since the page may ask again on a later check.
    EXPECT_GE(server.requestCount("/health"), 1u);
    // A sync the workspace started meanwhile keeps the retry off until a new
    // read shows that it has ended.
    ASSERT_TRUE(runUntil([] {
        // This condition also acts: while the retry is off, it presses the check button whenever
        // that is enabled, so that the page reads the state anew. It ends as soon as the retry can
        // be pressed.
        auto* retry = shown<QAbstractButton>(QStringLiteral("sync_status_retry"));
        if (retry != nullptr && retry->isEnabled()) return true;
        auto* check = shown<QAbstractButton>(QStringLiteral("sync_status_check"));
        if (check != nullptr && check->isEnabled()) check->click();
        return false;
    }));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("sync_status_retry")));
    ASSERT_TRUE(runUntil([this] {
        return rows("SELECT status FROM next_outbox_events") == std::vector<std::string>{"Applied"};
    })) << view->state().statusMessage();
    // front() on an empty vector is undefined, so the test stops here if nothing was pushed.
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.front()["id"], "ev-settings-1");
}

// The save handed to a settings screen belongs to the login it was built
// for: once another login is signed in, it writes nothing for either.
TEST_F(SettingsScreenWindowTest, AQuickActionSetChosenUnderOneAccountIsNotSavedForAnother) {
    build("cashier");
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The inputs are built while the first login is signed in, and their save callback is kept
    // across the change of login below.
    const SettingsScreenInputs in = settingsScreenInputs(view->runtime(), SettingsArea::program, std::nullopt);
    ASSERT_TRUE(in.quickActions.save);
    // Copied by value, because the record in the state is about to be replaced and is needed again
    // later.
    const LoginRecord builtFor = *view->state().loginRecord();
    LoginRecord other = builtFor;
    // A different id is what matters, as the storage key is made from it.
    other.id = builtFor.id + 1;
    other.login = "irina";
    view->state().session.loginRecord = other;
    in.quickActions.save({QuickActionId::refreshLocal});
    // The pattern covers the keys of both logins, so the empty result shows that nothing was
    // written under either.
    EXPECT_EQ(rows("SELECT key FROM app_meta WHERE key LIKE 'quick_actions_%'"), std::vector<std::string>{});
    // The counter-check: with the first login back, the very same callback does write. The silence
    // before was therefore due to the login and not to a callback that never saves.
    view->state().session.loginRecord = builtFor;
    in.quickActions.save({QuickActionId::refreshLocal});
    EXPECT_EQ(rows("SELECT value FROM app_meta WHERE key = 'quick_actions_" + std::to_string(builtFor.id) + "'"),
              std::vector<std::string>{R"(["refresh_local"])"});
}

TEST_F(SettingsScreenWindowTest, ASuperAdministratorAddsAnExpenseCategoryOnTheBusinessPage) {
    build("super_admin");
    std::vector<Json> puts;
    // Records the body and sends the same categories back, so the page can show the new one as
    // accepted by the server.
    server.route("PUT", "/api/cash/expense-categories", [&puts](const RecordedRequest& request) {
        const Json body = request.json();
        puts.push_back(body);
        return FakeResponse::json(200, Json{{"categories", body["categories"]}});
    });
    AppShellRuntime* runtime = &view->runtime();
    // The handler keeps a pointer to the runtime inside view, so it is valid only as long as that
    // view is. It is set before the sign-in, so the page built later finds it in place.
    runtime->saveExpenseCategories = [runtime](std::vector<std::string> categories) {
        return saveShellExpenseCategories(runtime, std::move(categories));
    };
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The page is built on its own, without walking through the menus, and has no parent, so the
    // unique_ptr is its only owner.
    std::unique_ptr<QWidget> page(buildSettingsBusinessPage(view->runtime(), "financeCatalogs"));
    page->resize(1100, 800);
    page->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(page.get()));
    QLineEdit* field = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (field = shown<QLineEdit>(QStringLiteral("new-expense-category-field"))) != nullptr; }));
    field->setFocus();
    typeText(field, QStringLiteral("Доставка"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("add-expense-category-button")));
    // The click only starts the save; puts[0] may be read once the server has received it.
    ASSERT_TRUE(runUntil([&] { return !puts.empty(); }));
    const std::vector<std::string> sent = puts[0]["categories"].get<std::vector<std::string>>();
    // With an empty list given, only the built-in categories come back, in the order the request
    // must keep.
    const std::vector<std::string> base = expenseCategoryOptions({});
    // Also guards the next line: std::equal reads base.size() elements of sent and needs them to
    // exist.
    ASSERT_EQ(sent.size(), base.size() + 1);
    EXPECT_TRUE(std::equal(base.begin(), base.end(), sent.begin()));
    EXPECT_EQ(sent.back(), "Доставка");
    // The name ends with the category's own text, so this row can come only from the one just
    // added.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-category-Доставка")) != nullptr; }));
    // The page was built on the shell's runtime and has to be gone before the fixture takes the
    // shell down.
    page.reset();
}

}  // namespace
}  // namespace nurv::testing
