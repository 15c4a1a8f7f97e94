// The cash section on the shell screen against the fake server: an employee
// opens the cash section, opens the shift over the server's drawer ("Сумма
// сходится", "Работаю один"), closes a paid rental handing its 2 000 ₽ cash
// deposit back, and closes the shift with a matching count; the SQLite file
// holds the three operations with the drawer arithmetic, and a sync sends
// them to the server in order.

#include "cash/shifts/history/cash_period_refresh.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/dialogs/expense_editor_rules.h"
#include "cash/shifts/screens/shell_cash_income_entry.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "cash/shifts/screens/workspace/cash_section_workspace.h"
#include "core/text/flexible_date.h"

#include "core/database/ui_preference_store.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "navigation/frame/cash_primary_actions_bar.h"
#include "navigation/workspace/catalog_update.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/state/section_opening.h"
#include "shell/state/workspace_reload.h"
#include "staff/payroll/payroll_advance_command.h"
#include "staff/payroll/payroll_calculation.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/window/top_bar_menus.h"

#include "cash_window_sync_steps.h"
#include "screens/app_shell_view_fixture.h"
#include "screens/window_rebuild_sources.h"
#include "server_answers/payroll_answers.h"
#include "settings/settings_select_choice.h"
#include "support/catalog_engine_routes.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"
#include "support/typed_money_cases.h"
#include "support/typed_money_refusal_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWidgetAction>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include "support/application_font_scope.h"
#include "support/async_test.h"
#include "support/legibility_check.h"
#include "support/queued_events.h"

namespace nurv::testing {
namespace {

// One set of ids ties the cached rows, the server's answers and the SQL checks together.
// kCashPoint is also part of the drawer's route and of the key its snapshot is stored under, so a
// test that needs the point has to use this constant and not a copy of the text. The tests that
// add rows of their own use ids of the same shape.
constexpr const char* kCashPoint = "5c5c0000-0000-4000-8000-000000000001";
constexpr const char* kCashEmployee = "5c5c0000-0000-4000-8000-000000000002";
constexpr const char* kColleague = "5c5c0000-0000-4000-8000-000000000003";
constexpr const char* kCashClient = "5c5c0000-0000-4000-8000-000000000004";
constexpr const char* kCashBike = "5c5c0000-0000-4000-8000-000000000005";
constexpr const char* kCashRental = "5c5c0000-0000-4000-8000-0000000000a1";
constexpr const char* kCashItem = "5c5c0000-0000-4000-8000-0000000000b1";

// Builds the server's answer about the point's drawer: initialised, no open shift, version 7 and a
// hash of 64 equal letters. Opening and current amount are the same number. A test that plays a
// later state changes version and hash together, for example 8 with 'f', so that the answer
// differs from the first one in both. The amount is a double, which is why stored snapshots read
// back as "5000.0".
Json serverDrawer(double amount) {
    return Json{{"state",
                 {{"point_id", kCashPoint},
                  {"initialized", true},
                  {"opening_amount", amount},
                  {"reset_at", nullptr},
                  {"initialized_at", "2025-12-01T08:00:00.000Z"}}},
                {"current_amount", amount},
                {"drawer_version", 7},
                {"drawer_hash", std::string(64, 'd')},
                {"observed_at", "2025-12-31T20:00:00.000Z"},
                {"open_shift_id", nullptr},
                {"open_shift_revision", nullptr},
                {"optimistic_operation_id", nullptr}};
}

// The employee of the point who signs in.
SessionUser cashEmployee() {
    // The employee number is derived from the same text id that goes into employeeText, so the two
    // agree on who she is. Her account id 31 matches the "users" row that seed() links to
    // kCashEmployee. She has the plain employee role and no permissions, so she needs an open
    // shift for money actions.
    SessionUser vera;
    vera.id = "31";
    vera.login = "vera";
    vera.role = "employee";
    vera.fullName = "Вера Соколова";
    vera.employeeText = kCashEmployee;
    vera.employeeNumber = employeeNumberOfText(kCashEmployee);
    return vera;
}

// An administrator of the points.
SessionUser cashAdministrator() {
    // Has no employee id, unlike cashEmployee(): this account belongs to the points'
    // administration and is not tied to a person in the staff list.
    SessionUser olga;
    olga.id = "2";
    olga.login = "olga";
    olga.role = "admin";
    olga.permissions = "admin";
    olga.fullName = "Ольга Админ";
    return olga;
}

// Runs the whole shell with its cash section against a fake server, a test clock and a real SQLite
// file. A test usually routes its special answers first, then signs in (which also seeds the
// cache), opens the section and clicks through the dialogs. Results are read in three places: the
// visible widgets, the database file through SQL, and the requests the server recorded. Most
// helpers contain ASSERT checks, which leave only the helper itself, so callers wrap them in
// ASSERT_NO_FATAL_FAILURE.
class CashSectionWindowTest : public AppShellViewTest {
protected:
    // Waits out a correction's server confirmation: its budget runs on the
    // test clock, which stands while a request is on its way.
    bool runUntilConfirmed(const std::function<bool()>& done) {
        // Moves the clock in steps of half a second over at most 500 seconds of test time, far
        // more than the plain runUntil calls are used for, so that a correction can spend its
        // confirmation budget.
        ClockDrive drive;
        drive.step = std::chrono::milliseconds(500);
        drive.within = std::chrono::seconds(500);
        return runOnClock(clock, done, drive);
    }
    void SetUp() override {
        // The base fixture runs first because it provides the server, the clock and the database
        // used below. Its own view is then dropped and replaced by one that knows the rental and
        // cash sections.
        AppShellViewTest::SetUp();
        // The view with the cash section registered, as the application builds it.
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // The sections have to be registered before the shell is built, since the inputs are moved
        // into it two lines further on.
        registerRentalSectionScreens(in.sectionScreens);
        registerCashSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        // Keeps the debug lines so that tests can check what was logged in place of being shown,
        // such as a failed drawer read.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 940);
        // The shift services are installed on the finished shell and kept by the fixture, which
        // gives the tests direct access to the flows, the drawer fetcher and the income entry.
        cash = installCashShiftServices(view->runtime(), view.get());
        installCashSectionWorkspace(cash);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // The session gets plain pointers to members of this fixture. The two for preferences and
        // theme are cleared again in TearDown before the base takes the rest down.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        const SessionUser vera = cashEmployee();
        // The default answers sign in the employee Vera at the seeded point with a drawer of 5 000
        // ₽. A later route for the same method and path takes the place of the one set here, which
        // is how tests choose another user or another drawer. The user has to be chosen before
        // signIn(), because the account is read during it.
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(vera)));
        // Registers this computer for the one point and not for all of them, so the employee's
        // cash section works on kCashPoint.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-7"},
                                                  {"api_key", "device-key-7"},
                                                  {"point_id", kCashPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, serverDrawer(5000)));
    }
    void TearDown() override {
        // Any dialog a failed step left open goes first.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        // Lets the flows that were waiting for those dialogs come to their end while the shell
        // still exists.
        spinPending();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
        cash.reset();
    }

    // The point, the employee with her account, a colleague, a client, a
    // bike and a running rental paid 1 500 ₽ with a 2 000 ₽ cash deposit.
    void seed() {
        // Writes the rows in one transaction, straight into the cache store and without events, so
        // they look like rows a sync brought and the outbox stays empty. That is why tests can
        // expect an outbox that holds just their own commands.
        EntityCacheStore& store = view->runtime().services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload, std::int64_t revision = 1) {
                // The id is copied into the payload as well, so that the row's key and the payload
                // agree. Where a payload carries a revision, the same number is passed for the
                // row, for example 3 for the bike and 4 for the rental.
                payload["id"] = id;
                store.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
            };
            put("rental_points", kCashPoint, {{"name", "Набережная"}});
            put("employees", kCashEmployee, {{"name", "Соколова Вера"}, {"point_id", kCashPoint}});
            put("employees", kColleague, {{"name", "Лебедев Игорь"}, {"point_id", kCashPoint}});
            // Links the account 31 with the employee; this is the row that makes the signed-in
            // user a member of the point's staff.
            put("users", "31", {{"username", "vera"}, {"employee_id", kCashEmployee}});
            put("clients", kCashClient,
                {{"last_name", "Орлова"},
                 {"first_name", "Мария"},
                 {"full_name", "Орлова Мария"},
                 {"phone", "+79990001122"}});
            put("bikes", kCashBike,
                {{"name", "Forward Apache 27,5"}, {"status", "Rented"}, {"point_id", kCashPoint}, {"revision", 3}}, 3);
            // Fully paid in cash with the deposit still held, so closing it moves nothing but the
            // 2 000 ₽ deposit out of the drawer. The start, 22:00 UTC, is one o'clock at night on
            // 1 January in Moscow, the local time these tests use.
            put("rentals", kCashRental,
                {{"point_id", kCashPoint},
                 {"client_id", kCashClient},
                 {"status", "active"},
                 {"start_time", "2025-12-31T22:00:00.000Z"},
                 {"planned_end_time", "2026-01-01T01:00:00.000Z"},
                 {"tariff_type", "hourly"},
                 {"total_amount", 1500},
                 {"paid_amount", 1500},
                 {"payment_method", "cash"},
                 {"payment_status", "paid"},
                 {"deposit_status", "held"},
                 {"deposit_amount", 2000},
                 {"deposit_method", "cash"},
                 {"revision", 4}},
                4);
            put("rental_items", kCashItem,
                {{"rental_id", kCashRental},
                 {"bike_id", kCashBike},
                 {"price", 1500},
                 {"status", "active"},
                 {"revision", 2}},
                2);
            // Added last and in the same transaction, so a test's own rows are there before the
            // sign-in reads the cache.
            for (const auto& [type, id, payload] : seededExtra) put(type, id, payload);
        });
    }
    // Rows a test adds to the seed, stored before the sign-in.
    std::vector<std::tuple<const char*, std::string, Json>> seededExtra;
    // Brings the shell from its start to a usable workspace. The order matters: the window must be
    // active before keys are typed, the start must be over before the cache is filled, and the
    // cache must be filled before the login, because the workspace lists are read from it.
    void signIn() {
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("vera"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // The workspace frame alone is not enough: the sync steps must have been learned too,
        // since later manual syncs go through them.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] {
            // Waits for the background refresh after the sign-in to report, either done or to be
            // retried. The status line is shared, so a refresh that ended later could overwrite a
            // message a test is waiting for.
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    template <typename T = QWidget>
    static T* shown(const QString& name) {
        // Looks through the application's top-level windows and not just the shell, because
        // dialogs, menus and snack bars may be windows of their own. Hidden windows and hidden
        // matches are passed over, so null means "not on the screen" and serves to wait both for a
        // dialog to come and for it to go.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible()) return found;
        }
        return nullptr;
    }
    // Waits for the named visible widget and clicks it.
    void clickShown(const QString& name) {
        QWidget* widget = nullptr;
        // Looks the widget up at each turn of the wait, since a rebuild may replace it, and waits
        // until it is enabled as well. The click then goes to the widget found in the last turn,
        // at its centre, through real mouse events and not by a call of its slot.
        ASSERT_TRUE(runUntil([&] {
            widget = shown(name);
            return widget != nullptr && widget->isEnabled();
        })) << name.toStdString()
            << " | " << view->state().statusMessage();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // The journal row of the table with the key (its local id), or none.
    static const DataListRow* journalRow(const QString& table, const QString& key, int* index = nullptr) {
        // The list inside a journal card is named after the card plus "_rows". The search goes by
        // the row's key, so sorting does not matter. The result points to the model's row; callers
        // look it up anew after a wait and do not keep it.
        auto* rows = shown<DataListView>(table + QStringLiteral("_rows"));
        if (rows == nullptr) return nullptr;
        for (int i = 0; i < rows->listModel()->rowCount(); ++i) {
            const DataListRow* row = rows->listModel()->rowAt(i);
            if (row != nullptr && row->key == key) {
                if (index != nullptr) *index = i;
                return row;
            }
        }
        return nullptr;
    }
    // The journal row's menu by a right click, then the entry with the id.
    void chooseRowMenu(const QString& table, const QString& key, const QString& id) {
        // A busy shell may offer other menu entries or none, so the wait comes before the row is
        // looked for.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        int index = -1;
        ASSERT_TRUE(runUntil([&] { return journalRow(table, key, &index) != nullptr; })) << key.toStdString();
        auto* rows = shown<DataListView>(table + QStringLiteral("_rows"));
        // The x of 60 lies inside the row's first cells and the y is the row's centre. The click
        // goes to the viewport, which is the widget that receives mouse events in a Qt item view.
        const QPoint at(60, rows->visualRect(rows->listModel()->index(index)).center().y());
        QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // The context menu is a top-level popup, so it is searched among the windows by its
            // object name; other menus that may be open are not taken for it.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* open = qobject_cast<QMenu*>(top);
                if (open != nullptr && open->objectName() == QStringLiteral("row-context-menu") && open->isVisible())
                    menu = open;
            }
            return menu != nullptr;
        }));
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        // Entries drawn by a widget of their own are clicked on that widget. A plain action is
        // triggered in code, which does not close the menu as a real click would, so it is closed
        // by hand.
        auto* widgetEntry = qobject_cast<QWidgetAction*>(action);
        QWidget* entry = widgetEntry != nullptr ? widgetEntry->defaultWidget() : nullptr;
        if (entry != nullptr) {
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        } else {
            action->trigger();
            menu->close();
        }
    }
    // The labels of the journal row's menu entries.
    static QStringList rowMenuLabels(const QString& table, const QString& key) {
        // Reads the labels from the row's data without opening the menu. A row that is not listed
        // gives an empty list, so a comparison with expected labels fails instead of passing by
        // accident.
        QStringList labels;
        if (const DataListRow* row = journalRow(table, key)) {
            for (const RowContextAction& action : row->contextActions) labels << action.label;
        }
        return labels;
    }
    // Gives an empty text while the card is not shown, so a wait for a certain figure just goes
    // on. The figures use no-break spaces between the thousands and before the rouble sign.
    QString drawerText() {
        auto* label = shown<QLabel>(QStringLiteral("cash_drawer_amount"));
        return label != nullptr ? label->text() : QString();
    }
    QString shiftText() {
        auto* label = shown<QLabel>(QStringLiteral("cash_shift_state"));
        return label != nullptr ? label->text() : QString();
    }
    // "Ещё" of the cash section, then its entry.
    void chooseMore(const std::string& key) {
        CashPrimaryActionsBar* bar = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // The bar is searched again at each turn because the shell deletes and rebuilds it
            // when its state changes, for example at a busy flag.
            bar = view->workspaceFrame()->findChild<CashPrimaryActionsBar*>();
            return bar != nullptr && bar->isVisible();
        }));
        ASSERT_TRUE(bar->moreButton() != nullptr);
        // The menu's entry, as the menu button reports a choice.
        bar->choose(key);
    }
    // Reads the database through its file, not through the store the shell works with, so a check
    // sees what has really been written. Each result row is one line; the tests join several
    // columns with '|' to compare them as one text.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    std::string one(const std::string& sql) {
        const std::vector<std::string> lines = rows(sql);
        return lines.empty() ? std::string("<none>") : lines.front();
    }
    // The section in both modes; the light mode is back afterwards, so the
    // dialogs opened next are built in it.
    void saveSectionShots(const QString& name) {
        saveShots(name);
        setAppDarkMode(false);
        spinPending();
    }
    // An open dialog keeps the text colours of the mode it was built in, so it
    // is shot in that mode (light); the dialog tests shoot both modes.
    void shootDialog(const QString& dialogName, const QString& shot) {
        spinPending();
        QWidget* dialog = shown(dialogName);
        ASSERT_NE(dialog, nullptr) << dialogName.toStdString();
        dialog->repaint();
        EXPECT_TRUE(saveScreenshot(*dialog, shot + QStringLiteral("_light")));
    }

    // Signed in, the shift opened alone, then "Добавить расход".
    void openExpenseEditorOnAnOpenShift() {
        // Stops at the first step that fails, because a missing editor would make the callers use
        // null widgets. It needs the default 5 000 ₽ drawer route.
        ASSERT_NO_FATAL_FAILURE(signIn());
        static_cast<void>(openSection(&view->state(), AppSection::cash));
        ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }));
        ASSERT_NO_FATAL_FAILURE(openShiftAlone());
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) != nullptr; }))
            << view->state().statusMessage();
    }

    // The error dialogs the shell shows, as "title: message", from now on.
    void captureErrorDialogs() {
        // Takes the place of the real error dialog and returns at once, so the flow that waits for
        // the dialog goes on without anyone closing it. The recorded text includes the title,
        // which the tests compare too.
        view->state().showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            shownErrors.push_back(title + ": " + message);
            co_return;
        };
    }
    // The cash section opened over the server's 5 000 ₽ drawer.
    void openCashSection() {
        // The wait is for the figure 5 000 ₽, so tests with another drawer answer open the section
        // by themselves.
        static_cast<void>(openSection(&view->state(), AppSection::cash));
        ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }))
            << drawerText().toStdString() << " | " << view->state().statusMessage();
    }
    // "Ещё → Открыть смену" with "Сумма сходится" and "Работаю один".
    // Opens the shift from the menu, working alone, and waits until the
    // opening has ended: the card shows the open shift before the colleague
    // picker's answer ends it, and a shift action meanwhile is refused.
    void openShiftAlone() {
        // Relies on the seeded colleague: the question about colleagues comes because there is
        // someone else at the point to choose. The drawer has to be initialised, since an
        // uninitialised one asks for its first amount before.
        ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-colleagues-alone")));
        ASSERT_TRUE(runUntil([this] {
            return shiftText() == QStringLiteral("Смена открыта") && !cash->flows().cashShiftTransitionInProgress();
        })) << shiftText().toStdString()
            << " | " << view->state().statusMessage();
    }

    // The sign-in answers the super administrator instead of the employee.
    void routeSuperAdministrator() {
        // Has to be called before signIn(). This user is tied to no employee and gets the audited
        // corrections where an administrator gets plain editing.
        SessionUser root;
        root.id = "1";
        root.login = "root";
        root.role = "super_admin";
        root.fullName = "Главный Администратор";
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(root)));
    }
    // "Корректировать наличность" with the mode's button, then (for a debt)
    // the first employee, then the counted cash and the reason.
    void adjustDrawer(const QString& modeButton, const QString& counted,
                      const QString& reason = QStringLiteral("Пересчёт")) {
        // The mode button decides the path: "align" goes straight to the counting dialog, "debt"
        // puts the employee picker before it. The caller checks the result, since some counts are
        // refused after this helper has pressed the confirm button.
        ASSERT_NO_FATAL_FAILURE(chooseMore("adjust"));
        ASSERT_NO_FATAL_FAILURE(clickShown(modeButton));
        if (modeButton == QStringLiteral("cash-adjust-mode-debt")) {
            ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-debt-employee-picker")) != nullptr; }));
            // The pattern takes names that end in digits, so the picker's cancel button, named
            // "cash-debt-employee-cancel", cannot be taken for an employee.
            QAbstractButton* first = nullptr;
            for (QAbstractButton* row :
                 shown(QStringLiteral("cash-debt-employee-picker"))
                     ->findChildren<QAbstractButton*>(QRegularExpression("^cash-debt-employee-[0-9]+$")))
                if (first == nullptr) first = row;
            ASSERT_NE(first, nullptr);
            QTest::mouseClick(first, Qt::LeftButton);
        }
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-adjust-dialog")) != nullptr; }));
        // Replaces the amount the dialog was opened with instead of typing after it.
        shown<QLineEdit>(QStringLiteral("cash-adjust-counted"))->setText(counted);
        shown<QPlainTextEdit>(QStringLiteral("cash-adjust-reason"))->setPlainText(reason);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-confirm")));
    }

    void expectClosedWhileTheDrawerIsHeld(const QString& dialog, const std::string& category,
                                          const std::string& doneText, const std::function<void()>& fillAndSave);

    // Shared with the shell; TearDown lets go of it after the base has finished.
    std::shared_ptr<CashShiftShellServices> cash;
    std::vector<std::string> shownErrors;
    CashWindowSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

TEST_F(CashSectionWindowTest, AnEmployeeOpensTheShiftReturnsADepositAndClosesTheShift) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::cash; }));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }))
        << drawerText().toStdString() << " | " << view->state().statusMessage();
    // The placeholder would stand here if the cash section's screen had not been registered with
    // the shell.
    EXPECT_EQ(view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("section_placeholder_cash")), nullptr);
    EXPECT_EQ(shiftText(), QStringLiteral("Смена не открыта"));
    saveSectionShots(QStringLiteral("cash_section_no_shift"));

    // "Ещё" → "Открыть смену": the server's drawer, "Сумма сходится".
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-open-reconciliation")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("shift-open-expected"))->text(),
              QStringLiteral("По системе: 5\u00a0000\u00a0₽"));
    ASSERT_NO_FATAL_FAILURE(
        shootDialog(QStringLiteral("shift-open-reconciliation"), QStringLiteral("shift_open_reconciliation")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
    // The colleague at the point is offered; she works alone.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-open-colleagues")) != nullptr; }))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(
        shootDialog(QStringLiteral("shift-open-colleagues"), QStringLiteral("shift_open_colleagues")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-colleagues-alone")));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }))
        << shiftText().toStdString() << " | " << view->state().statusMessage();
    // The opening is stored as one business operation on this computer, before a sync has been
    // asked for.
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                  "json_extract(payload_json, '$.kind') = 'cash_shift_open'"),
              "1");

    // The deposit dialog lists the paid rental with its 2 000 ₽ deposit.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit_return")));
    // The dialog puts the rental's id into the names of its card and its button, so the test can
    // address one rental among several.
    const QString rentalCard = QStringLiteral("nurv-v3-cash-deposit-close-rental-") + QString::fromLatin1(kCashRental);
    ASSERT_TRUE(runUntil([&] { return shown(rentalCard) != nullptr; })) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(
        shootDialog(QStringLiteral("nurv-v3-cash-deposit-close"), QStringLiteral("cash_deposit_return")));
    ASSERT_NO_FATAL_FAILURE(
        clickShown(QStringLiteral("nurv-v3-cash-deposit-return-") + QString::fromLatin1(kCashRental)));
    // 5 000 − 2 000 = 3 000: the rental had been paid before, so closing it changes the drawer by
    // the deposit alone.
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("3\u00a0000\u00a0₽"); }))
        << drawerText().toStdString() << " | " << view->state().statusMessage();
    saveSectionShots(QStringLiteral("cash_section_open_shift"));

    // "Закрыть смену" with a matching count.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-close-dialog")) != nullptr; }))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("shift-close-dialog"), QStringLiteral("shift_close_dialog")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена не открыта"); }))
        << shiftText().toStdString() << " | " << view->state().statusMessage();

    // The file: the opening, the close of the rental with its deposit
    // returned, and the shift close expecting opening − deposit.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.kind') FROM next_outbox_events ORDER BY rowid"),
              (std::vector<std::string>{"cash_shift_open", "rental_close", "cash_shift_close"}));
    // The returned deposit is a cash row of its own type, and it is the amount the shift close
    // below has to take into account.
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                  "json_extract(payload_json, '$.type') = 'rental_deposit_return' AND "
                  "json_extract(payload_json, '$.amount') = 2000"),
              "1");
    // The close expects 5 000 − 2 000 = 3 000, which shows that it was built over the drawer this
    // computer projects and not over the server's unchanged 5 000.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.observed_expected_amount') FROM next_outbox_events WHERE "
                  "json_extract(payload_json, '$.kind') = 'cash_shift_close'"),
              "3000");
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = 'rentals'"),
              "completed");

    // A sync sends the three in order; the server applies them and both
    // shift intents read as settled.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // Remembers how many requests there were, so that the loop below looks at what this sync sent
    // and at nothing earlier.
    const std::size_t before = server.requests().size();
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    std::vector<std::string> pushed;
    const std::vector<RecordedRequest> requests = server.requests();
    // Collects the kinds over the pushes in the order they arrived. Whether the three events went
    // out in one request or in several makes no difference to the comparison.
    for (std::size_t i = before; i < requests.size(); ++i) {
        const RecordedRequest& request = requests[i];
        if (request.path != "/api/sync/push") continue;
        const Json body = request.json();
        for (const Json& event : body["events"]) pushed.push_back(jsonTextForm(event["payload"].value("kind", Json())));
    }
    EXPECT_EQ(pushed, (std::vector<std::string>{"cash_shift_open", "rental_close", "cash_shift_close"}));
    EXPECT_GE(server.requestCount(std::string("/api/cash/drawer/") + kCashPoint), 1u);
    // DISTINCT gives a single line only if the rows share one status, so this one comparison
    // covers the three events.
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
    // Once the server's drawer after the three is read, both shift intents
    // read as settled.
    Json applied = serverDrawer(3000);
    // The server's later state: 3 000 ₽ with version 10 in place of 7 and another hash, as a
    // drawer that has moved on since the opening read it.
    applied["drawer_version"] = 10;
    applied["drawer_hash"] = std::string(64, 'e');
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, applied));
    // The read is forced, so that it brings the new route's answer instead of leaving the stored
    // drawer as it is.
    CashDrawerFetchOptions force;
    force.force = true;
    settleOnClock(clock, cash->fetcher().fetchCashDrawerSnapshot(RentalPoint{0, "Набережная", kCashPoint}, force));
    const std::vector<std::string> intents = rows(
        "SELECT json_extract(value, '$.operation_id') FROM app_meta WHERE key LIKE 'cash_command_intent:%' ORDER BY "
        "json_extract(value, '$.created_at')");
    // The two are the shift's opening and its close. The rental close is not a drawer command of
    // this kind and leaves no intent.
    ASSERT_EQ(intents.size(), 2u);
    for (const std::string& operationId : intents)
        EXPECT_TRUE(isCashCommandSettled(view->runtime().services.entityCache.get(), operationId)) << operationId;
    // The section's own read of the drawer ends before the shell goes.
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The deposit dialog starts on its first rental (the newest start) with
// its button focused; Enter returns that deposit and closes that rental.
TEST_F(CashSectionWindowTest, TheDepositDialogStartsOnTheFirstRentalAndEnterReturnsIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // This rental starts an hour after the seeded one and has a deposit of 1 500 ₽ against 2 000
    // ₽, so both the order in the dialog and the later drawer figure tell the two apart.
    constexpr const char* kLaterRental = "5c5c0000-0000-4000-8000-0000000000a2";
    constexpr const char* kLaterBike = "5c5c0000-0000-4000-8000-000000000006";
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    // Written after the sign-in, directly into the store: the deposit dialog has to find it by
    // reading the cache when it opens.
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        const auto put = [&](const char* type, const std::string& id, Json payload, std::int64_t revision) {
            payload["id"] = id;
            store.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
        };
        put("bikes", kLaterBike, {{"name", "Stels Navigator 500"}, {"status", "Rented"}, {"point_id", kCashPoint}}, 1);
        put("rentals", kLaterRental,
            {{"point_id", kCashPoint},
             {"client_id", kCashClient},
             {"status", "active"},
             {"start_time", "2025-12-31T23:00:00.000Z"},
             {"planned_end_time", "2026-01-01T02:00:00.000Z"},
             {"tariff_type", "hourly"},
             {"total_amount", 900},
             {"paid_amount", 900},
             {"payment_method", "cash"},
             {"payment_status", "paid"},
             {"deposit_status", "held"},
             {"deposit_amount", 1500},
             {"deposit_method", "cash"},
             {"revision", 2}},
            2);
        put("rental_items", "5c5c0000-0000-4000-8000-0000000000b2",
            {{"rental_id", kLaterRental}, {"bike_id", kLaterBike}, {"price", 900}, {"status", "active"}}, 1);
    });
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit_return")));
    const QString later = QStringLiteral("nurv-v3-cash-deposit-return-") + QString::fromLatin1(kLaterRental);
    ASSERT_TRUE(runUntil([&] { return shown(later) != nullptr; })) << view->state().statusMessage();
    EXPECT_NE(shown(QStringLiteral("nurv-v3-cash-deposit-return-") + QString::fromLatin1(kCashRental)), nullptr);
    // The focus is what the test is about: without it Enter would press nothing or another button.
    // On failure the message names the widget that has the focus.
    ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == shown(later); }))
        << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString()
                                                   : std::string("(no focus)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // 5 000 − 1 500 = 3 500. Had Enter returned the seeded rental's deposit, the drawer would show
    // 3 000.
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("3\u00a0500\u00a0₽"); }))
        << drawerText().toStdString() << " | " << view->state().statusMessage();

    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.rental_id') FROM next_outbox_events WHERE "
                   "json_extract(payload_json, '$.kind') = 'rental_close'"),
              std::vector<std::string>{kLaterRental});
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = "
                  "'rentals' AND entity_id = '" +
                  std::string(kCashRental) + "'"),
              "active");
}

// The open-shift requirement before a money action: a shift opened this
// morning counts until 23:59:00 local time of its day; without one the
// refusal's snack bar offers "Открыть смену", which opens the shift opening.
TEST_F(CashSectionWindowTest, AMoneyActionNeedsTodaysOpenShiftAndTheSnackBarOpensOne) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ShellCashShiftFlows& flows = cash->flows();
    const RentalPoint point{0, "Набережная", kCashPoint};
    std::vector<std::string> errors;
    // Records the message and returns at once. The refusal is expected several times here, and a
    // real dialog would hold the flow each time.
    view->state().showErrorDialog = [&errors](std::string message, std::string) -> QCoro::Task<void> {
        errors.push_back(message);
        co_return;
    };
    // Runs the requirement to its end on the test clock and gives its answer. The errors are
    // cleared first, so that the single entry checked afterwards belongs to this call.
    const auto require = [&] {
        errors.clear();
        return settleOnClock(clock, flows.requireOpenShiftForAction(point, "закрыть прокат"));
    };
    // No shift: refused with the text, and the snack bar's action opens one.
    EXPECT_FALSE(require());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Сначала откройте смену на точке «Набережная» — без смены нельзя закрыть прокат.");
    QWidget* action = shown(QStringLiteral("cash-shift-required-action"));
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-open-reconciliation")) != nullptr; }))
        << view->state().statusMessage();
    // The opening is cancelled, because the test puts a shift with a known opening time into the
    // cache itself.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-cancel")));
    // The cancelled opening has to be over first; a shift flow still in progress would stand in
    // the way of what follows.
    ASSERT_TRUE(runUntil([&flows] { return !flows.cashShiftTransitionInProgress(); }));

    // A shift opened at 10:00 local today (Moscow, UTC+3).
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, std::nullopt, "5c5c0000-0000-4000-8000-0000000000c1", "cash_shifts",
                                   {{"id", "5c5c0000-0000-4000-8000-0000000000c1"},
                                    {"point_id", kCashPoint},
                                    {"employee_id", kCashEmployee},
                                    {"employee_name", "Соколова Вера"},
                                    {"status", "open"},
                                    {"date", "2026-01-01"},
                                    {"opened_at", "2026-01-01T07:00:00Z"}},
                                   1, "upsert");
    });
    struct Case {
        const char* utc;
        bool passes;
    };
    // 20:58:59 UTC is 23:58:59 in Moscow and still passes; one second later it is 23:59:00 and the
    // shift no longer counts. The third case, 10:00 on the next day, shows that the shift does not
    // count again after midnight.
    for (const Case& c : std::vector<Case>{
             {"2026-01-01T20:58:59Z", true}, {"2026-01-01T20:59:00Z", false}, {"2026-01-02T07:00:00Z", false}}) {
        // Sets the time outright and does not move the clock through the hours between, so no
        // periodic work of a whole day runs.
        clock.setNow(*Instant::parseIso8601(c.utc));
        EXPECT_EQ(require(), c.passes) << c.utc;
        if (!c.passes) {
            ASSERT_EQ(errors.size(), 1u) << c.utc;
            EXPECT_EQ(errors[0], "Смена автоматически закрыта в 23:59. Подключитесь к серверу и откройте новую смену.");
        }
    }
    EXPECT_TRUE(runUntil([&flows] { return !flows.pointCashReloading(); }));
}

// "Инкассация": the conductor is the signed-in employee, the taker is
// chosen, a blank-grouped amount is refused, 1500,50 is recorded as an
// expense of the category with both names in its comment.
TEST_F(CashSectionWindowTest, AnEncashmentIsRecordedWithBothNames) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5 000 ₽"); }));
    // Administrators pass without a shift; an employee opens hers first.
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());

    ASSERT_NO_FATAL_FAILURE(chooseMore("encash"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) != nullptr; }))
        << view->state().statusMessage();
    // The form's own width, 520, not stretched by the frame over a wide
    // window (the default 560 made it a panel reaching the sidebar).
    EXPECT_EQ(shown(QStringLiteral("encashment-dialog"))->width(),
              std::min(520, ActionDialog::widthLimit(520, host->width())));
    auto* cancel = shown<QPushButton>(QStringLiteral("encashment-cancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->styleSheet(), appButtonStyleSheet(AppButtonLook::outlined)) << "«Отмена» is outlined";
    // Looked up once and used through the test: the dialog stays the same object through the
    // refusal below.
    auto* conductor = shown<SelectField>(QStringLiteral("encashment-conductor"));
    auto* taker = shown<SelectField>(QStringLiteral("encashment-taker"));
    auto* amount = shown<QLineEdit>(QStringLiteral("encashment-amount"));
    ASSERT_TRUE(conductor && taker && amount);
    // The conductor is filled in from the signed-in account; the taker has to be chosen, since
    // nobody can be assumed to take the cash.
    EXPECT_EQ(conductor->shownText(), QStringLiteral("Соколова Вера"));
    EXPECT_EQ(
        shown<QLabel>(QStringLiteral("encashment-shift-notice"))->text(),
        QStringLiteral("Открытая смена: Соколова Вера · ожидается 5 000 ₽"));
    ASSERT_TRUE(chooseSelectEntry(taker, QStringLiteral("Лебедев Игорь")));
    EXPECT_EQ(taker->shownText(), QStringLiteral("Лебедев Игорь"));
    // An empty amount is the refused input here. The dialog stays open with its other fields as
    // they were, so the next attempt only needs an amount.
    amount->setText(QString());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-confirm")));
    // Refused under the amount itself.
    ASSERT_NE(shown<QLabel>(QStringLiteral("encashment-amount-error")), nullptr);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("encashment-amount-error"))->text(),
              QStringLiteral("Укажите сумму инкассации"));
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("encashment-dialog"), QStringLiteral("cash_encashment_dialog")));
    // The comma is read as the decimal sign: 1500,50 is stored as 1500.5 and shown as 1 500,50 ₽.
    amount->setText(QStringLiteral("1500,50"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-confirm")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) == nullptr; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Инкассация проведена: 1 500,50 ₽ · забирает Лебедев Игорь";
    })) << view->state().statusMessage();
    // Found by its category: an encashment is an ordinary expense row, and the two names live in
    // its comment and not in fields of their own.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.amount') || '|' || json_extract(payload_json, '$.comment') "
                  "FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                  "json_extract(payload_json, '$.category') = 'Инкассация'"),
              "1500.5|Проводит: Соколова Вера · Забирает: Лебедев Игорь");
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The point's open shift shows as open on the account menu's card before
// the cash section was ever opened (it showed «Смена не открыта» until the
// section had read the point's cash).
TEST_F(CashSectionWindowTest, TheAccountCardShowsThePointsOpenShiftBeforeTheCashSectionOpens) {
    // Handed to seed(), so the shift is there before the login. Its opening, 21:30 UTC on 31
    // December, is 00:30 on 1 January in Moscow, which agrees with the row's date.
    seededExtra.emplace_back("cash_shifts", "5c5c0000-0000-4000-8000-0000000000d2",
                             Json{{"point_id", kCashPoint},
                                  {"employee_id", kColleague},
                                  {"employee_name", "Лебедев Игорь"},
                                  {"status", "open"},
                                  {"date", "2026-01-01"},
                                  {"opened_at", "2025-12-31T21:30:00Z"}});
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Makes sure that the cash section has not been opened; otherwise the card could owe its state
    // to the section's own read.
    ASSERT_NE(view->state().selectedSection, AppSection::cash);
    ASSERT_TRUE(runUntil([this] {
        const std::optional<ShellShiftState> card = view->runtime().shiftCard();
        return card && card->open;
    })) << view->state().statusMessage();
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// A colleague's shift is open at the point: the account menu's card offers
// "Присоединиться к смене"; the join is staged and, once the server applied
// it, the card shows both members with "Уйти со смены", whose confirmation
// stages the leave.
TEST_F(CashSectionWindowTest, AnEmployeeJoinsAColleaguesShiftAndLeavesIt) {
    constexpr const char* kOpenShift = "5c5c0000-0000-4000-8000-0000000000d1";
    // Writes the same shift again with other members and a higher revision, as a sync would after
    // the server changed it. The revision goes into the payload and the row alike.
    const auto putShift = [this, kOpenShift](Json members, std::int64_t revision) {
        EntityCacheStore& store = view->runtime().services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            store.upsertEntityCacheRow(db, std::nullopt, kOpenShift, "cash_shifts",
                                       {{"id", kOpenShift},
                                        {"point_id", kCashPoint},
                                        {"employee_id", kColleague},
                                        {"employee_name", "Лебедев Игорь"},
                                        {"status", "open"},
                                        {"date", "2026-01-01"},
                                        {"opened_at", "2025-12-31T21:30:00Z"},
                                        {"members", std::move(members)},
                                        {"revision", revision}},
                                       revision, "upsert");
        });
    };
    const Json igor = {
        {"employee_id", kColleague}, {"employee_name", "Лебедев Игорь"}, {"joined_at", "2025-12-31T21:30:00Z"}};
    // The colleague's shift is there at the sign-in: the account card reads
    // the point's cash from then on.
    seededExtra.emplace_back("cash_shifts", kOpenShift,
                             Json{{"point_id", kCashPoint},
                                  {"employee_id", kColleague},
                                  {"employee_name", "Лебедев Игорь"},
                                  {"status", "open"},
                                  {"date", "2026-01-01"},
                                  {"opened_at", "2025-12-31T21:30:00Z"},
                                  {"members", Json::array({igor})},
                                  {"revision", 1}});
    ASSERT_NO_FATAL_FAILURE(signIn());
    // From here on the server applies whatever is pushed, so the join can go through without a
    // sync being asked for by the test.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }))
        << shiftText().toStdString() << " | " << view->state().statusMessage();
    // The card is a value computed at the moment of the call, so it is asked for again after each
    // change of the shift.
    std::optional<ShellShiftState> card = view->runtime().shiftCard();
    ASSERT_TRUE(card.has_value());
    // The label depends on the signed-in person: she is on the staff of the point but not among
    // the members, so the card offers to join and not to open or leave.
    EXPECT_EQ(card->toggleLabel, std::optional<std::string>("Присоединиться к смене"));
    ASSERT_EQ(card->team.size(), 1u);
    // The card shortens "Лебедев Игорь" to the surname with an initial.
    EXPECT_EQ(card->team[0].name, "Лебедев И.");
    EXPECT_FALSE(card->team[0].isMe);
    // Not in the shift: adding a colleague and leaving are not offered.
    EXPECT_TRUE(card->actions.empty());
    ASSERT_TRUE(static_cast<bool>(card->toggle));
    // While another guarded action runs the card offers nothing to press.
    view->state().busy = true;
    // The flag is set by hand just long enough to compute a card, and cleared before the toggle is
    // pressed, since a busy card has no action to press.
    const std::optional<ShellShiftState> busyCard = view->runtime().shiftCard();
    view->state().busy = false;
    ASSERT_TRUE(busyCard.has_value());
    EXPECT_FALSE(static_cast<bool>(busyCard->toggle));
    card->toggle();
    // Waits for the message and for the flow's end. The message alone can come while the
    // transition is still marked as running, and the next action would meet it.
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Вы в смене. Рабочий день отмечен в графике." &&
               !cash->flows().cashShiftTransitionInProgress();
    })) << view->state().statusMessage();
    // The join carries the employee and the shift; the shift is the colleague's, so no second
    // shift is opened for her.
    EXPECT_EQ(
        one("SELECT json_extract(payload_json, '$.employee_id') || '|' || json_extract(payload_json, '$.shift_id') "
            "FROM next_outbox_events WHERE json_extract(payload_json, '$.kind') = 'cash_shift_join'"),
        std::string(kCashEmployee) + "|" + kOpenShift);

    // The server's shift with both members arrives while a read of the
    // point's cash runs: a read asked then waits for it and reads again, so
    // the card shows the team.
    StartedTask<void> earlier(cash->flows().reloadPointCash());
    // The first read must still be running here, or the second would have nothing to wait for and
    // the case under test would not arise.
    ASSERT_FALSE(earlier.done());
    putShift(Json::array({igor,
                          {{"employee_id", kCashEmployee},
                           {"employee_name", "Соколова Вера"},
                           {"joined_at", "2026-01-01T00:00:30Z"}}}),
             2);
    // The new members were written after the first read had begun. Had the second call just shared
    // the first one's result, the card could still show the colleague alone.
    settleOnClock(clock, cash->flows().reloadPointCash());
    EXPECT_TRUE(earlier.done());
    card = view->runtime().shiftCard();
    ASSERT_TRUE(card.has_value());
    // She is a member now, so the joining toggle is gone and the separate actions take its place.
    EXPECT_FALSE(card->toggleLabel.has_value());
    ASSERT_EQ(card->team.size(), 2u);
    EXPECT_TRUE(card->team[1].isMe);
    // She joined at 00:00:30 UTC, shown as 03:00 in Moscow time with the seconds dropped.
    EXPECT_EQ(card->team[1].since, std::optional<std::string>("03:00"));
    std::vector<std::string> chips;
    for (const ShellShiftAction& action : card->actions) chips.push_back(action.id);
    EXPECT_EQ(chips, (std::vector<std::string>{"add", "leave"}));
    saveSectionShots(QStringLiteral("cash_section_team"));
    // The action is run through the card as a chip's press would run it; it opens the confirmation
    // and stages nothing by itself.
    for (const ShellShiftAction& action : card->actions)
        if (action.id == "leave") action.run();
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("shift-leave-dialog"), QStringLiteral("shift_leave_dialog")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-leave-confirm")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Вы ушли со смены. Её закроет тот, кто остаётся." &&
               !cash->flows().cashShiftTransitionInProgress();
    })) << view->state().statusMessage();
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events WHERE json_extract(payload_json, '$.kind') = "
                  "'cash_shift_leave'"),
              "1");
}

// "Корректировать наличность": the super administrator counts 4 849,50 ₽
// against the server's 5 000 ₽ and books the shortage as the debt of the
// point's employee. The file holds the command with the observed drawer, the
// expense row and the optimistic drawer; the server receives the command,
// applies it and answers the new drawer, and the user reads the confirmation.
TEST_F(CashSectionWindowTest, TheSuperAdministratorBooksAShortageAsAnEmployeesDebt) {
    routeSuperAdministrator();
    // Shared between two route handlers, which stay with the server after this function has
    // returned; a reference to a local variable would not live that long.
    auto pushed = std::make_shared<bool>(false);
    server.route("POST", "/api/sync/push", [pushed](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        *pushed = true;
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    // Answers 5 000 ₽ until the push has arrived and the adjusted drawer afterwards, so a read
    // made too early cannot confirm the command. 5 000 − 150,50 = 4 849,50, with a new version and
    // hash.
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, [pushed](const RecordedRequest&) {
        if (!*pushed) return FakeResponse::json(200, serverDrawer(5000));
        Json after = serverDrawer(4849.5);
        after["drawer_version"] = 8;
        after["drawer_hash"] = std::string(64, 'f');
        return FakeResponse::json(200, after);
    });
    // The server's change feed has nothing new.
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(0, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }))
        << drawerText().toStdString() << " | " << view->state().statusMessage();

    ASSERT_NO_FATAL_FAILURE(chooseMore("adjust"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-adjust-mode-dialog")) != nullptr; }))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("cash-adjust-mode-dialog"), QStringLiteral("cash_adjust_mode")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-mode-debt")));
    // Both employees of the point are offered, by name.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-debt-employee-picker")) != nullptr; }))
        << view->state().statusMessage();
    QWidget* picker = shown(QStringLiteral("cash-debt-employee-picker"));
    std::vector<QString> offered;
    QAbstractButton* vera = nullptr;
    // The rows' names share a prefix with the cancel button, which is therefore left out. The
    // text's first line is the name; what follows the line break is not part of the comparison.
    for (QAbstractButton* row : picker->findChildren<QAbstractButton*>()) {
        if (!row->objectName().startsWith(QStringLiteral("cash-debt-employee-")) ||
            row->objectName() == QStringLiteral("cash-debt-employee-cancel"))
            continue;
        offered.push_back(row->text().section(QLatin1Char('\n'), 0, 0));
        if (row->text().startsWith(QStringLiteral("Соколова Вера"))) vera = row;
    }
    // The expected order is by name, Лебедев before Соколова, although the seed stores Соколова
    // first.
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("Лебедев Игорь"), QStringLiteral("Соколова Вера")}));
    ASSERT_NE(vera, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        shootDialog(QStringLiteral("cash-debt-employee-picker"), QStringLiteral("cash_adjust_debt_employee")));
    QTest::mouseClick(vera, Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-adjust-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("cash-adjust-current"))->text(),
              QStringLiteral("Набережная · сейчас 5\u00a0000\u00a0₽"));
    auto* counted = shown<QLineEdit>(QStringLiteral("cash-adjust-counted"));
    ASSERT_NE(counted, nullptr);
    // The dialog starts from the drawer's present amount, so confirming it unchanged means no
    // difference; another test checks that refusal.
    EXPECT_EQ(counted->text(), QStringLiteral("5\u00a0000"));
    counted->setText(QStringLiteral("4849,50"));
    auto* reason = shown<QPlainTextEdit>(QStringLiteral("cash-adjust-reason"));
    ASSERT_NE(reason, nullptr);
    reason->setPlainText(QStringLiteral("Недостача при пересчёте"));
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("cash-adjust-dialog"), QStringLiteral("cash_adjust_dialog")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-confirm")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Недостача выровнена и начислена долгом выбранному сотруднику";
    })) << view->state().statusMessage();
    // The flow still has steps after its message, so the checks on the file wait until it is over.
    ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));

    // The file: the command with the observed drawer, the debt row, and the
    // drawer the server answered after applying it.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.kind') || '|' || json_extract(payload_json, '$.mode') || '|' "
                  "|| json_extract(payload_json, '$.difference') || '|' || json_extract(payload_json, "
                  "'$.observed_drawer_version') || '|' || json_extract(payload_json, '$.observed_expected_amount') || "
                  "'|' || json_extract(payload_json, '$.responsible_employee_id') || '|' || status FROM "
                  "next_outbox_events"),
              std::string("cash_drawer_adjustment|employee_debt|-150.5|7|5000|") + kCashEmployee + "|Applied");
    // The shortage is booked as a positive expense of 150.5, while the command above carries the
    // signed difference 4 849,50 − 5 000 = −150.5.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.type') || '|' || json_extract(payload_json, '$.amount') || "
                  "'|' || json_extract(payload_json, '$.category') || '|' || json_extract(payload_json, "
                  "'$.employee_name') FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
              "expense|150.5|Долг сотрудника по кассе|Соколова Вера");
    // The stored snapshot is the server's answer after the push and not this computer's
    // projection: version 8 appears nowhere but in that answer.
    EXPECT_EQ(one(std::string("SELECT json_extract(value, '$.current_amount') || '|' || json_extract(value, "
                              "'$.drawer_version') FROM app_meta WHERE key = 'cash_drawer_authoritative_snapshot:") +
                  kCashPoint + "'"),
              "4849.5|8");
    // The server received the command once; its intent was cleared.
    int adjustments = 0;
    // Counts over the pushes from the start of the test: a command sent twice would book the debt
    // twice, so exactly one is required.
    for (const RecordedRequest& request : server.requests()) {
        if (request.path != "/api/sync/push") continue;
        const Json body = request.json();
        for (const Json& event : body["events"])
            if (jsonTextForm(event["payload"].value("kind", Json())) == "cash_drawer_adjustment") ++adjustments;
    }
    EXPECT_EQ(adjustments, 1);
    // The adjustment's intent is gone once its outcome is known. Left behind, it would mark a
    // command as still open.
    EXPECT_EQ(one("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'cash_command_intent:%'"), "0");
    // The section shows the drawer to the kopeck.
    EXPECT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("4\u00a0849,50\u00a0₽"); }))
        << drawerText().toStdString();
    saveSectionShots(QStringLiteral("cash_section_drawer_kopecks"));
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The adjustment's refusals: an unchanged count (as grouped or plain), a
// debt of a surplus, a reason the command refuses, a cancelled mode.
// Nothing is staged and nothing is sent.
TEST_F(CashSectionWindowTest, TheAdjustmentRefusesAnUnchangedCountAndTheDebtOfASurplus) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }))
        << drawerText().toStdString() << " | " << view->state().statusMessage();
    // One row gives the mode, the typed count and the status line expected; each case runs the
    // dialogs anew.
    struct Case {
        QString mode;
        QString counted;
        std::string status;
    };
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("cash-adjust-mode-align"), QStringLiteral("5 000,00"), "Наличность не изменилась"},
             {QStringLiteral("cash-adjust-mode-align"), QStringLiteral("5000"), "Наличность не изменилась"},
             {QStringLiteral("cash-adjust-mode-debt"), QStringLiteral("5100"),
              "Долг сотруднику можно начислить только при недостаче наличных"}}) {
        // The first two cases expect the same message. Without this reset the second wait would be
        // met at once by the text the first one left.
        view->state().postStatus("—");
        ASSERT_NO_FATAL_FAILURE(adjustDrawer(c.mode, c.counted));
        ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == c.status; }))
            << c.counted.toStdString() << " | " << view->state().statusMessage();
        // The next case starts the same flow again, so this one has to be over.
        ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
    }
    // A reason longer than 500 characters passes the dialog; the command's
    // build refuses it, which the user reads in an error dialog.
    std::vector<std::string> errors;
    // Set after the status cases, which need no dialog; the title is kept because it tells the
    // failed correction from other errors.
    view->state().showErrorDialog = [&errors](std::string message, std::string title) -> QCoro::Task<void> {
        errors.push_back(title + ": " + message);
        co_return;
    };
    // 501 characters are one more than the limit of 500, and the count of 4 900 differs from the
    // drawer, so the reason is the one thing that can be refused.
    ASSERT_NO_FATAL_FAILURE(
        adjustDrawer(QStringLiteral("cash-adjust-mode-align"), QStringLiteral("4900"), QString(501, QLatin1Char('x'))));
    ASSERT_TRUE(runUntil([&errors] { return !errors.empty(); })) << view->state().statusMessage();
    EXPECT_EQ(errors.front(), "Корректировка кассы не выполнена: Укажите причину корректировки от 3 до 500 символов.");
    ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
    // "Отмена" of the mode ends the flow.
    ASSERT_NO_FATAL_FAILURE(chooseMore("adjust"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-mode-cancel")));
    ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
    // Covers the cases above together: neither a refused nor a cancelled adjustment leaves an
    // event, an intent or a push behind.
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'cash_command_intent:%'"), "0");
    EXPECT_EQ(server.requestCount("/api/sync/push"), 0u);
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// What a sync of the shell sends of the cash rows: "entity_id|operation" of
// each pushed cash_operations event, in order.
std::vector<std::string> pushedCashRows(const std::vector<RecordedRequest>& requests, std::size_t from) {
    // Flattens the pushes from the request number `from` on and keeps the cash rows. Shift
    // openings and corrections travel as business operations and are passed over here, so a test
    // can compare the list exactly even when a shift was opened before.
    std::vector<std::string> pushed;
    for (std::size_t i = from; i < requests.size(); ++i) {
        if (requests[i].path != "/api/sync/push") continue;
        const Json body = requests[i].json();
        for (const Json& event : body["events"])
            if (jsonTextForm(event.value("entity_type", Json())) == "cash_operations")
                pushed.push_back(jsonTextForm(event.value("entity_id", Json())) + "|" +
                                 jsonTextForm(event.value("operation", Json())));
    }
    return pushed;
}

void routeAppliedPush(FakeHttpServer& server) {
    // Plays a server that accepts everything: it answers with the ids of the events it got. Tests
    // set it just before the sync they want to succeed, which leaves the earlier commands queued
    // and visible in the outbox.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
}

// The expense typed into "Новый расход" stays in the open editor through
// everything that used to build the section anew, and nothing is stored.
TEST_F(CashSectionWindowTest, ATypedExpenseStaysInTheEditorThroughEveryRebuildSource) {
    ASSERT_NO_FATAL_FAILURE(openExpenseEditorOnAnOpenShift());
    // The address is kept as the editor's identity: an editor built anew and filled with the same
    // text would still be a different object and fail the check below.
    QWidget* editor = shown(QStringLiteral("expense-editor"));
    shown<QLineEdit>(QStringLiteral("expense-amount"))->setText(QStringLiteral("350,50"));
    shown<QPlainTextEdit>(QStringLiteral("expense-comment"))->setPlainText(QStringLiteral("Лампы"));
    // The number of cash rows before the rebuilds. Comparing with it at the end shows that no
    // rebuild saved the unfinished expense.
    const std::string stored = one("SELECT count(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    for (const WindowRebuildSource& rebuild :
         windowRebuildSources(*view, *host, [this](std::function<bool()> done) { return runUntil(done); })) {
        // Names the rebuild in a failure message, since the same checks run for the whole list.
        SCOPED_TRACE(rebuild.what);
        ASSERT_TRUE(rebuild.fire());
        ASSERT_EQ(shown(QStringLiteral("expense-editor")), editor) << "the editor was closed";
        // The fields are looked up anew after each rebuild, because the editor could have survived
        // while its inputs were replaced.
        auto* amount = shown<QLineEdit>(QStringLiteral("expense-amount"));
        auto* comment = shown<QPlainTextEdit>(QStringLiteral("expense-comment"));
        ASSERT_TRUE(amount != nullptr && comment != nullptr);
        EXPECT_EQ(amount->text(), QStringLiteral("350,50"));
        EXPECT_EQ(comment->toPlainText(), QStringLiteral("Лампы"));
    }
    // One of the rebuild sources may have changed the colour mode; the tests that follow expect
    // light.
    setAppDarkMode(false);
    EXPECT_EQ(one("SELECT count(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"), stored);
}

// "Добавить расход" after the shift is open: a zero amount stays in the
// editor with its line, 350,50 ₽ of "Хоз" is stored in the shift with its
// pending event, the drawer shown goes down by as much, the section lists
// the row, and a sync sends it to the server.
TEST_F(CashSectionWindowTest, AnEmployeeAddsAnExpenseThatASyncSends) {
    ASSERT_NO_FATAL_FAILURE(openExpenseEditorOnAnOpenShift());
    EXPECT_EQ(shown(QStringLiteral("expense-editor"))->windowTitle(), QStringLiteral("Новый расход"));
    // The point is filled in from the employee's own point, which is where her shift is open.
    auto* point = shown<QComboBox>(QStringLiteral("expense-point"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->currentText(), QStringLiteral("Набережная"));
    // An employee is offered no general expense.
    EXPECT_EQ(point->findData(QStringLiteral("business")), -1);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("expense-point-hint"))->text(),
              QStringLiteral("Расход уменьшит наличные выбранной кассы."));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    // Refused under the amount itself.
    ASSERT_TRUE(runUntil([] {
        auto* error = shown<QLabel>(QStringLiteral("expense-amount-error"));
        return error != nullptr && error->text() == QStringLiteral("Укажите сумму расхода");
    })) << view->state().statusMessage();
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"), "0");
    // The category is set by its text and not by its position, so the order of the list is free to
    // change.
    shown<QComboBox>(QStringLiteral("expense-category"))->setCurrentText(QStringLiteral("Хоз"));
    shown<QLineEdit>(QStringLiteral("expense-amount"))->setText(QStringLiteral("350,50"));
    shown<QPlainTextEdit>(QStringLiteral("expense-comment"))->setPlainText(QStringLiteral("Лампы"));
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("expense-editor"), QStringLiteral("cash_expense_editor")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) == nullptr; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Расход создан в очереди нового API"; }))
        << view->state().statusMessage();

    // The row: the open shift's, at the point, revision 1, with its event.
    const std::string shiftId =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND "
            "json_extract(payload_json, '$.status') = 'open'");
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.category') || '|' || json_extract(payload_json, '$.amount') "
                  "|| '|' || json_extract(payload_json, '$.comment') || '|' || json_extract(payload_json, "
                  "'$.shift_id') || '|' || json_extract(payload_json, '$.point_id') || '|' || revision FROM "
                  "next_entity_cache WHERE entity_type = 'cash_operations'"),
              "Хоз|350.5|Лампы|" + shiftId + "|" + kCashPoint + "|1");
    const std::string expenseId = one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    // Queued is asked through a function and not compared with one word, since an event may be
    // waiting in more than one state before it is applied.
    EXPECT_TRUE(isQueuedStatus(one("SELECT status FROM next_outbox_events WHERE entity_id = \'" + expenseId + "\'")));
    ASSERT_TRUE(runUntil([this] {
        // 5 000 − 350,50 = 4 649,50, that is 464 950 kopecks: the server still answers 5 000, so
        // the figure includes the expense that has not been sent.
        return drawerText() == QString::fromStdString(formatRublesExact(Money::fromKopecks(464950)));
    })) << drawerText().toStdString();
    EXPECT_TRUE(runUntil([&expenseId] {
        return journalRow(QStringLiteral("cash_expense_table"), QString::fromStdString(expenseId)) != nullptr;
    }));
    saveSectionShots(QStringLiteral("cash_section_expenses"));

    // The next opening keeps the payment type but not the amount.
    EXPECT_EQ(cash->flows().expenseForm().amountText, "0");
    EXPECT_EQ(cash->flows().expenseForm().comment, "");

    routeAppliedPush(server);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    const std::size_t before = server.requests().size();
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    // The shift's opening goes out in the same sync but is no cash row, so the expense is the
    // single entry here. It is sent once as an upsert under its own id.
    EXPECT_EQ(pushedCashRows(server.requests(), before), std::vector<std::string>{expenseId + "|upsert"});
    EXPECT_EQ(one("SELECT status FROM next_outbox_events WHERE entity_id = '" + expenseId + "'"), "Applied");
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The administrator's dialog, stored while the server holds every answer
// about the point's drawer: the dialog closes as soon as its row is stored
// and queued, with the reads after it still waiting on the server; once their
// time is up the stored drawer serves and the status line says it is done;
// then the server answers again.
// `fillAndSave` opens the dialog, fills it and presses its button.
void CashSectionWindowTest::expectClosedWhileTheDrawerIsHeld(const QString& dialog, const std::string& category,
                                                             const std::string& doneText,
                                                             const std::function<void()>& fillAndSave) {
    // The employee's account with the administrator's role: as an administrator she passes without
    // an open shift, and as an employee she can still stand as the encashment's conductor.
    SessionUser administrator = cashEmployee();
    administrator.role = "admin";
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(administrator)));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    // Set after the section has read the drawer once, so that a stored drawer exists to fall back
    // on when the server no longer answers.
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::hang());
    ASSERT_NO_FATAL_FAILURE(fillAndSave());
    // Until the reads after the save have asked for the drawer, which the
    // server holds: the clock stops there, short of their deadline.
    ASSERT_TRUE(runOnClock(clock, [this] { return server.requestsHeld() > 0; }));
    // The server is holding a drawer read at this moment, so a dialog that waited for it would
    // still be on the screen.
    EXPECT_EQ(shown(dialog), nullptr) << view->state().statusMessage();
    // The row is found by its category, because its id was generated on saving. Both callers use a
    // category no seeded row has.
    const std::string id =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
            "json_extract(payload_json, '$.category') = '" +
            category + "'");
    EXPECT_TRUE(isQueuedStatus(one("SELECT status FROM next_outbox_events WHERE entity_id = \'" + id + "\'")));
    // The done message must not be there yet: it comes after the reads, which shows that the
    // dialog closed before them and not with them.
    EXPECT_NE(view->state().statusMessage(), doneText);
    // Time passes with the drawer's answers held, past their deadlines by
    // intent (the server holds them, so the clock drive moves on).
    ClockDrive drive;
    drive.step = std::chrono::milliseconds(500);
    ASSERT_TRUE(runOnClock(
        clock, [&] { return view->state().statusMessage() == doneText; }, drive))
        << view->state().statusMessage();
    // The server answers again before the test ends, so that the reload still running can finish.
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, serverDrawer(5000)));
    EXPECT_TRUE(runUntil([this] { return !cash->flows().pointCashReloading(); }));
}

TEST_F(CashSectionWindowTest, TheExpenseDialogClosesOnceStoredWhileTheServerHoldsTheDrawer) {
    // The expense is filled in without opening a shift first, which the administrator's role set
    // inside the helper allows.
    expectClosedWhileTheDrawerIsHeld(
        QStringLiteral("expense-editor"), "Хоз", "Расход создан в очереди нового API", [this] {
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
            ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) != nullptr; }));
            shown<QComboBox>(QStringLiteral("expense-category"))->setCurrentText(QStringLiteral("Хоз"));
            shown<QLineEdit>(QStringLiteral("expense-amount"))->setText(QStringLiteral("350,50"));
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
        });
    // After the server has answered again the row must also be in the journal, not just in the
    // file.
    const QString id =
        QString::fromStdString(one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                                   "json_extract(payload_json, '$.category') = 'Хоз'"));
    EXPECT_TRUE(runUntil([&id] { return journalRow(QStringLiteral("cash_expense_table"), id) != nullptr; }));
}

TEST_F(CashSectionWindowTest, TheEncashmentClosesOnceStoredWhileTheServerHoldsTheDrawer) {
    // The expected status is built with the application's own money format, so it holds the same
    // no-break spaces as the real message.
    expectClosedWhileTheDrawerIsHeld(
        QStringLiteral("encashment-dialog"), "Инкассация",
        "Инкассация проведена: " + formatRublesExact(Money::fromKopecks(150050)) + " · забирает Лебедев Игорь", [this] {
            // The conductor needs no choice, since the signed-in account is an employee; the taker
            // does.
            ASSERT_NO_FATAL_FAILURE(chooseMore("encash"));
            ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) != nullptr; }));
            ASSERT_TRUE(chooseSelectEntry(shown<SelectField>(QStringLiteral("encashment-taker")),
                                          QStringLiteral("Лебедев Игорь")));
            shown<QLineEdit>(QStringLiteral("encashment-amount"))->setText(QStringLiteral("1500,50"));
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-confirm")));
        });
}

// An administrator changes today's expense of the point to 320 ₽ and then
// deletes it after the question; each is a new revision of the row with its
// event, and a sync sends the deletion to the server.
TEST_F(CashSectionWindowTest, AnAdministratorChangesAndDeletesAnExpense) {
    constexpr const char* kExpense = "5c5c0000-0000-4000-8000-0000000000e1";
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(cashAdministrator())));
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    // The row is stored as one the server already knows: revision 1 and no event. The two changes
    // below then show as revisions 2 and 3.
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, std::nullopt, kExpense, "cash_operations",
                                   {{"id", kExpense},
                                    {"point_id", kCashPoint},
                                    {"type", "expense"},
                                    {"category", "Хоз"},
                                    {"amount", 300},
                                    {"payment_method", "cash"},
                                    {"payment_type_display", "Наличные"},
                                    {"date", "2026-01-01"},
                                    {"created_at", "2025-12-31T22:30:00.000Z"},
                                    {"revision", 1}},
                                   1, "upsert");
    });
    // An administrator is tied to no point, so the test selects it; the section and the editor
    // work on the selected point.
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    // The workspace lists take the stored row, as after a sync.
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    const QString key = QString::fromLatin1(kExpense);
    ASSERT_TRUE(runUntil([&key] { return journalRow(QStringLiteral("cash_expense_table"), key) != nullptr; }));
    // For an administrator the row offers editing and cancelling in place. The super
    // administrator's row leads to the audited correction dialog instead, which other tests cover.
    EXPECT_EQ(rowMenuLabels(QStringLiteral("cash_expense_table"), key),
              (QStringList{QStringLiteral("Изменить расход"), QStringLiteral("Отменить расход"),
                           QStringLiteral("История"), QStringLiteral("Обновить")}));
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_expense_table"), key, QStringLiteral("open")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("expense-editor"))->windowTitle(), QStringLiteral("Редактировать расход"));
    auto* amount = shown<QLineEdit>(QStringLiteral("expense-amount"));
    EXPECT_EQ(amount->text(), QStringLiteral("300"));
    // An administrator may book a general expense; in cash it is refused.
    auto* point = shown<QComboBox>(QStringLiteral("expense-point"));
    EXPECT_EQ(point->currentText(), QStringLiteral("Набережная"));
    // The general expense belongs to no point's drawer, so it cannot be paid in cash. The refusal
    // keeps the editor open, and the same editor is used for the valid save.
    point->setCurrentIndex(point->findData(QStringLiteral("business")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    ASSERT_TRUE(runUntil([] {
        auto* error = shown<QLabel>(QStringLiteral("expense-error"));
        return error != nullptr && error->text().startsWith(QStringLiteral("Выбери кассу точки"));
    })) << view->state().statusMessage();
    point->setCurrentIndex(point->findText(QStringLiteral("Набережная")));
    amount->setText(QStringLiteral("320"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Расход обновлен и поставлен в очередь"; }))
        << view->state().statusMessage();
    // The change rewrites the row itself: 300 became 320 and the revision went from 1 to 2.
    EXPECT_EQ(one(std::string("SELECT json_extract(payload_json, '$.amount') || '|' || revision FROM "
                              "next_entity_cache WHERE entity_id = '") +
                  kExpense + "'"),
              "320|2");

    // Waits until the journal shows the new amount in cell 2, because the menu and the question
    // below are built from the listed row.
    ASSERT_TRUE(runUntil([&key] {
        const DataListRow* row = journalRow(QStringLiteral("cash_expense_table"), key);
        return row != nullptr &&
               row->cells[2].content.text == QString::fromStdString(formatRublesExact(Money::fromKopecks(32000)));
    }));
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_expense_table"), key, QStringLiteral("delete")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("deletionConfirmationDialog")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("deletionConfirmationDialog"))->windowTitle(), QStringLiteral("Удалить расход?"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("deletionMessage"))->text(),
              QStringLiteral("Хоз · 320\u00a0₽ · 01.01.2026"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("deletionConfirm")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Расход удалён и поставлен в очередь синхронизации";
    })) << view->state().statusMessage();
    // The row is kept in the cache marked as deleted, with revision 3, because the deletion still
    // has to reach the server.
    EXPECT_EQ(one(std::string("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_id = '") +
                  kExpense + "'"),
              "delete|3");
    ASSERT_TRUE(runUntil([&key] { return journalRow(QStringLiteral("cash_expense_table"), key) == nullptr; }));

    routeAppliedPush(server);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    const std::size_t before = server.requests().size();
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    const std::vector<std::string> pushed = pushedCashRows(server.requests(), before);
    ASSERT_FALSE(pushed.empty());
    // Just the last pushed row is compared: whether the earlier change went out before the
    // deletion is left open, but the deletion has to come last.
    EXPECT_EQ(pushed.back(), std::string(kExpense) + "|delete");
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The organisation switched the automatic shift windows off: the shift
// action of the menu only says so and shows the cash section, while the
// section's own entry still opens. An account whose employee has gone from
// the workspace's lists has them read again before a money action.
TEST_F(CashSectionWindowTest, TheShiftActionKeepsToTheAutomaticWindowSwitches) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ShellCashShiftFlows& flows = cash->flows();
    AppShellState& shell = view->state();
    // Set directly on the workspace settings, as if the organisation's settings had arrived with
    // both switches off.
    shell.workspace.workflowSettings.cashShiftOpenDialogAutomatic = false;
    shell.workspace.workflowSettings.cashShiftCloseDialogAutomatic = false;
    // The same action opens or closes, depending on the shift's state. With no shift open it would
    // open one, so the message speaks of opening; after the opening below it speaks of closing.
    settleOnClock(clock, flows.openShiftCloseFlow());
    EXPECT_EQ(shell.statusMessage(), "Автоматическое окно отключено. Откройте смену вручную в кассе.");
    EXPECT_EQ(shell.selectedSection, AppSection::cash);
    EXPECT_EQ(shown(QStringLiteral("shift-open-reconciliation")), nullptr);
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events"), "0");

    // This goes through the section's own menu, which has to work although the automatic windows
    // are switched off.
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    ASSERT_TRUE(runUntil([&flows] { return !flows.cashShiftTransitionInProgress(); }));
    settleOnClock(clock, flows.openShiftCloseFlow());
    EXPECT_EQ(shell.statusMessage(), "Автоматическое окно отключено. Закройте смену вручную в кассе.");
    EXPECT_EQ(shown(QStringLiteral("shift-close-dialog")), nullptr);

    // Her employee record gone from the lists: the action reads them again
    // and finds her shift.
    std::erase_if(shell.employees, [](const EmployeeRecord& e) { return e.name == "Соколова Вера"; });
    // The requirement needs her employee record to recognise her shift. With the record erased
    // from the list in memory, a true answer means that the lists were read again, and the next
    // check finds her back in them.
    EXPECT_TRUE(settleOnClock(
        clock, flows.requireOpenShiftForAction(RentalPoint{0, "Набережная", kCashPoint}, "закрыть прокат")));
    EXPECT_TRUE(std::any_of(shell.employees.begin(), shell.employees.end(),
                            [](const EmployeeRecord& e) { return e.name == "Соколова Вера"; }));
    EXPECT_TRUE(runUntil([&flows] { return !flows.pointCashReloading(); }));
}

// On the next backend an encashment at a point without a server id is
// refused on the status line before anything is written.
TEST_F(CashSectionWindowTest, AnEncashmentAtAPointWithoutServerIdRecordsNothing) {
    // The super administrator is used so that no missing shift can be the reason for the refusal.
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EmployeeRecord vera;
    vera.id = 1;
    vera.name = "Соколова Вера";
    EmployeeRecord igor = vera;
    igor.name = "Лебедев Игорь";
    // The point has a local number and a name but no server id, which the drawer commands need.
    // The call returns false and leaves its reason on the status line.
    EXPECT_FALSE(
        settleOnClock(clock, cash->flows().runEncashmentWithShiftCheck(RentalPoint{9, "Склад", std::nullopt},
                                                                       Money::fromKopecks(50000), vera, igor, "")));
    EXPECT_EQ(view->state().statusMessage(), "У выбранной точки нет серверного идентификатора");
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events"), "0");
}

// The recording on its own (no shift check before it) refuses the same
// point the same way.
TEST_F(CashSectionWindowTest, TheEncashmentRecordingRefusesAPointWithoutServerId) {
    // Signed in as the employee and without a shift: this function does not ask for one, so the
    // missing server id is again the reason given.
    ASSERT_NO_FATAL_FAILURE(signIn());
    EmployeeRecord vera;
    vera.id = 1;
    vera.name = "Соколова Вера";
    EmployeeRecord igor = vera;
    igor.name = "Лебедев Игорь";
    // Same people, point and amount as in the test before, but the recording is called directly,
    // so the refusal cannot come from the check that normally runs ahead of it.
    EXPECT_FALSE(
        settleOnClock(clock, cash->flows().submitEncashment(igor, "", vera, RentalPoint{9, "Склад", std::nullopt},
                                                            Money::fromKopecks(50000))));
    EXPECT_EQ(view->state().statusMessage(), "У выбранной точки нет серверного идентификатора");
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"), "0");
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// After a matching opening the next first initialisation of a drawer starts
// from that opening's cash.
TEST_F(CashSectionWindowTest, TheFirstInitialisationSuggestsTheLastOpeningCash) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }));
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    // The shift is closed again so that the menu's "shift" entry means opening once more.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена не открыта"); }));
    routeAppliedPush(server);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // The opening and the close are applied first. Undelivered commands would otherwise still
    // shape the drawer this computer shows.
    settleOnClock(clock, view->runtime().triggers.runManualSync());

    // The server reset the drawer: it is no longer initialised.
    Json reset = serverDrawer(0);
    // An uninitialised drawer makes the opening start with the dialog for the first amount.
    // Version 12 is higher than the 7 of the earlier answer, so this is the later state.
    reset["state"]["initialized"] = false;
    reset["drawer_version"] = 12;
    reset["drawer_hash"] = std::string(64, 'f');
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, reset));
    CashDrawerFetchOptions force;
    force.force = true;
    settleOnClock(clock, cash->fetcher().fetchCashDrawerSnapshot(RentalPoint{0, "Набережная", kCashPoint}, force));
    ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-init-dialog")) != nullptr; }))
        << view->state().statusMessage();
    // The server's drawer holds 0, so the suggested 5 000 can come only from the cash counted at
    // the last opening.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("shift-init-amount"))->text(), QStringLiteral("5\u00a0000"));
    // The suggestion is all this test is about, so no second opening is made.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-init-cancel")));
    EXPECT_TRUE(runUntil(
        [this] { return !cash->flows().cashShiftTransitionInProgress() && !cash->flows().pointCashReloading(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The business operations of the pushes from request `from` on:
// "entity_id|kind|action" of each.
std::vector<std::string> pushedCorrections(const std::vector<RecordedRequest>& requests, std::size_t from) {
    // The counterpart of pushedCashRows for business operations. A payload without an action gives
    // an empty last part, as the advance correction's "payroll_advance_correction|" shows; a cash
    // correction ends in "update" or "cancel".
    std::vector<std::string> pushed;
    for (std::size_t i = from; i < requests.size(); ++i) {
        if (requests[i].path != "/api/sync/push") continue;
        const Json body = requests[i].json();
        for (const Json& event : body["events"]) {
            if (jsonTextForm(event.value("entity_type", Json())) != "business_operations") continue;
            const Json payload = event.value("payload", Json::object());
            pushed.push_back(jsonTextForm(event.value("entity_id", Json())) + "|" +
                             jsonTextForm(payload.value("kind", Json())) + "|" +
                             jsonTextForm(payload.value("action", Json())));
        }
    }
    return pushed;
}

// The super administrator corrects today's 1 500 ₽ cash expense to 1 200 ₽
// by card from the row's "Изменить": the base row stays, a counter-row and
// a replacement are written, the correction goes to the server at once; the
// row's "Удалить" then cancels it in the cancel mode, reversing the
// replacement.
// A confirmed card advance of 5 000 ₽ handed out in cash instead, by the
// super administrator with 3 000 ₽ in the drawer: the dialog, the drawer
// read, the staged cash command with both rows moved and the drawer at
// −2 000 ₽, the push, and the server's confirmation.
TEST_F(CashSectionWindowTest, TheSuperAdministratorMovesACardAdvanceToCash) {
    // The advance and its cash row are two entities: the cash row points to the advance through
    // its entity_id. The correction has to change both.
    constexpr const char* kAdvance = "ad000000-0000-4000-8000-000000000001";
    constexpr const char* kAdvanceCash = "ad000000-0000-4000-8000-0000000000c1";
    routeSuperAdministrator();
    // Set before the sign-in, so the drawer is 3 000 ₽ from the start. That is less than the
    // advance, and the correction must go through all the same.
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, serverDrawer(3000)));
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, std::nullopt, kAdvance, "payroll_advances",
                                   {{"id", kAdvance},
                                    {"point_id", kCashPoint},
                                    {"recipient_employee_id", kCashEmployee},
                                    {"financial_transaction_id", "f0000000-0000-4000-8000-000000000001"},
                                    {"amount", 5000},
                                    {"payment_method", "card"},
                                    {"occurred_at", "2025-12-31T09:00:00Z"},
                                    {"employee_name", "Соколова Вера"},
                                    {"revision", 1}},
                                   1, "upsert");
        store.upsertEntityCacheRow(db, std::nullopt, kAdvanceCash, "cash_operations",
                                   {{"id", kAdvanceCash},
                                    {"point_id", kCashPoint},
                                    {"employee_id", kCashEmployee},
                                    {"type", "expense"},
                                    {"category", "Аванс"},
                                    {"amount", 5000},
                                    {"payment_method", "card"},
                                    {"date", "2025-12-31"},
                                    {"entity_type", "payroll_advance"},
                                    {"entity_id", kAdvance},
                                    {"revision", 1}},
                                   1, "upsert");
    });
    routeAppliedPush(server);
    // The row's «Изменить аванс» opens the advance's dialog itself, with no
    // cancellation notice before it.
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    const QString key = QString::fromLatin1(kAdvanceCash);
    ASSERT_TRUE(runUntil([&key] { return journalRow(QStringLiteral("cash_expense_table"), key) != nullptr; }));
    // The first entry names the advance, because the row belongs to one; an ordinary expense says
    // "Изменить расход" in the same place.
    EXPECT_EQ(rowMenuLabels(QStringLiteral("cash_expense_table"), key).value(0), QStringLiteral("Изменить аванс"));
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_expense_table"), key, QStringLiteral("open")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("payroll-advance-correction-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown(QStringLiteral("correction-notice-dialog")), nullptr);
    auto* method = shown<QComboBox>(QStringLiteral("payroll-advance-correction-method"));
    ASSERT_NE(method, nullptr);
    // The dialog opens with the stored method, so choosing cash is the one change made besides the
    // reason.
    EXPECT_EQ(method->currentData().toString(), QStringLiteral("card"));
    method->setCurrentIndex(method->findData(QStringLiteral("cash")));
    shown<QPlainTextEdit>(QStringLiteral("payroll-advance-correction-reason"))
        ->setPlainText(QStringLiteral("Выдали наличными"));
    // Taken right before the submit, so the requests checked at the end belong to the correction.
    const std::size_t before = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("payroll-advance-correction-submit")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Аванс и связанная кассовая строка изменены";
    })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));

    const std::string correction =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
            "json_extract(payload_json, '$.kind') = 'payroll_advance_correction'");
    // Both rows moved to revision 2 and to cash, and both name the same pending operation, which
    // ties them to the one command that changed them.
    EXPECT_EQ(
        rows("SELECT entity_type || '|' || revision || '|' || json_extract(payload_json, '$.payment_method') || "
             "'|' || json_extract(payload_json, '$.pending_correction_operation_id') FROM next_entity_cache "
             "WHERE entity_id IN ('" +
             std::string(kAdvance) + "', '" + kAdvanceCash + "') ORDER BY entity_type"),
        (std::vector<std::string>{"cash_operations|2|cash|" + correction, "payroll_advances|2|cash|" + correction}));
    // The command carries the drawer it was built over, 3 000, next to the amount of 5 000.
    // Together they give the −2 000 ₽ the drawer goes to.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.observed_expected_amount') || '|' || "
                  "json_extract(payload_json, '$.amount') || '|' || json_extract(payload_json, '$.reason') FROM "
                  "next_entity_cache WHERE entity_id = '" +
                  correction + "'"),
              "3000|5000|Выдали наличными");
    // The count and the smallest status in one line: a single event, already applied.
    EXPECT_EQ(
        one("SELECT COUNT(*) || '|' || MIN(status) FROM next_outbox_events WHERE entity_id = '" + correction + "'"),
        "1|Applied");
    EXPECT_EQ(pushedCorrections(server.requests(), before),
              std::vector<std::string>{correction + "|payroll_advance_correction|"});
    // Looks for a drawer read after the submit: moving the advance to cash concerns the drawer, so
    // its state is asked for and not taken from an old answer.
    bool drawerRead = false;
    for (std::size_t i = before; i < server.requests().size(); ++i)
        drawerRead = drawerRead || server.requests()[i].path == std::string("/api/cash/drawer/") + kCashPoint;
    EXPECT_TRUE(drawerRead);
}

// The expense editor's table: each field the editor edits on a stored
// expense, changed alone from the values the editor opens with and saved as
// its «Сохранить» saves it, is what the cash journal's data reads back; the
// others stay as they were.
TEST_F(CashSectionWindowTest, EachEditedExpenseFieldIsReadBackByTheCashJournal) {
    constexpr const char* kExpense = "5c5c0000-0000-4000-8000-0000000000e2";
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(cashAdministrator())));
    ASSERT_NO_FATAL_FAILURE(signIn());
    const RentalPoint point{0, "Набережная", kCashPoint};
    view->state().selectedPoint = point;
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    // Gives the expense as the cash journal's data holds it. It first waits until no read is
    // running or asked for, since an older result would otherwise be compared. The row is accepted
    // by its local id or its entity id, and a missing one gives nothing, which the callers assert.
    const auto listed = [&]() -> std::optional<CashOperationRecord> {
        if (!runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }))
            return std::nullopt;
        const std::optional<PointCashView>& shown = cash->flows().pointCash();
        if (!shown) return std::nullopt;
        for (const CashOperationRecord& row : shown->cash.expenses)
            if (row.local_expense_id == std::optional<std::string>(kExpense) ||
                row.entity_id == std::optional<std::string>(kExpense))
                return row;
        return std::nullopt;
    };
    // One editable field: how to change it in the form, how to read it from a journal record, and
    // the text expected afterwards. The reader also serves to check the field in the other cases.
    struct Case {
        const char* field;
        std::function<void(ExpenseFormValues&)> edit;
        std::function<std::string(const CashOperationRecord&)> read;
        std::string expected;
    };
    // The amount is compared in kopecks: "320,5" has to come back as 32050.
    const std::vector<Case> cases{
        {"amount", [](ExpenseFormValues& v) { v.amountText = "320,5"; },
         [](const CashOperationRecord& r) { return std::to_string(r.amount.kopecks()); }, "32050"},
        {"comment", [](ExpenseFormValues& v) { v.comment = "Лампы в мастерскую"; },
         [](const CashOperationRecord& r) { return r.comment; }, "Лампы в мастерскую"},
        {"category", [](ExpenseFormValues& v) { v.category = "Транспорт"; },
         [](const CashOperationRecord& r) { return r.category; }, "Транспорт"},
        {"payment type", [](ExpenseFormValues& v) { v.paymentType = "Карта"; },
         [](const CashOperationRecord& r) { return r.payment_type; }, "Карта"},
    };
    // The revision last stored, carried from case to case. The row is written again with one more,
    // so the sequence goes 1, then 2 by the save, then 3 for the next case's starting row.
    int revision = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Puts the same starting values back, so each case changes one field from the same state
        // and not on top of the case before.
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            store.upsertEntityCacheRow(db, std::nullopt, kExpense, "cash_operations",
                                       {{"id", kExpense},
                                        {"point_id", kCashPoint},
                                        {"type", "expense"},
                                        {"category", "Хоз"},
                                        {"amount", 300},
                                        {"comment", "Лампы"},
                                        {"payment_method", "cash"},
                                        {"payment_type_display", "Наличные"},
                                        {"date", "2026-01-01"},
                                        {"created_at", "2025-12-31T22:30:00.000Z"},
                                        {"revision", revision + 1}},
                                       revision + 1, "upsert");
        });
        // Both are needed: the workspace lists and the point's cash are read separately, and the
        // editor starts from the latter.
        settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
        settleOnClock(clock, cash->flows().reloadPointCash());
        const std::optional<CashOperationRecord> before = listed();
        ASSERT_TRUE(before.has_value());
        // The form is filled as the editor fills it from the stored record; the edit below then
        // touches one field of it.
        ExpenseFormValues values =
            initExpenseForm(before, ExpenseEditorMode::plain, ExpenseFormValues{}, {point}, point, QDate(2026, 1, 1));
        c.edit(values);
        // Saves through the function behind the editor's button, with the record as it was before,
        // so the flow sees a change and not a new expense.
        ASSERT_TRUE(settleOnClock(clock, cash->flows().saveExpenseFromEditor(before, values)))
            << view->state().statusMessage();
        revision = static_cast<int>(std::stoll(
            one(std::string("SELECT revision FROM next_entity_cache WHERE entity_id = '") + kExpense + "'")));
        settleOnClock(clock, cash->flows().reloadPointCash());
        const std::optional<CashOperationRecord> after = listed();
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(c.read(*after), c.expected);
        // The fields not edited must read as before the save. That catches a save that drops or
        // resets a value while it writes another.
        for (const Case& other : cases) {
            if (std::string(other.field) == c.field) continue;
            EXPECT_EQ(other.read(*after), other.read(*before)) << other.field;
        }
    }
}

TEST_F(CashSectionWindowTest, TheSuperAdministratorCorrectsAndCancelsAnExpense) {
    constexpr const char* kExpense = "5c5c0000-0000-4000-8000-0000000000e2";
    // The correction dialog belongs to the super administrator; an administrator who picks the
    // same menu entry gets the plain editor.
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // Stored as a cash expense of 1 500 ₽ with revision 1 and no event, as a row that the
        // server already has.
        store.upsertEntityCacheRow(db, std::nullopt, kExpense, "cash_operations",
                                   {{"id", kExpense},
                                    {"point_id", kCashPoint},
                                    {"type", "expense"},
                                    {"category", "Хоз"},
                                    {"amount", 1500},
                                    {"payment_method", "cash"},
                                    {"payment_type_display", "Наличные"},
                                    {"date", "2026-01-01"},
                                    {"created_at", "2025-12-31T22:30:00.000Z"},
                                    {"revision", 1}},
                                   1, "upsert");
    });
    // The correction is pushed at once and waits for its confirmation, so the server has to accept
    // pushes before the dialog is submitted.
    routeAppliedPush(server);
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    // The workspace lists take the stored row, as after a sync.
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    const QString key = QString::fromLatin1(kExpense);
    // The id "open" is the same one the administrator's test uses; which dialog comes depends on
    // the role.
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_expense_table"), key, QStringLiteral("open")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-operation-correction-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown(QStringLiteral("cash-operation-correction-dialog"))->windowTitle(),
              QStringLiteral("Корректировка: Хоз"));
    auto* amount = shown<QLineEdit>(QStringLiteral("cash-operation-correction-amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("1500"));
    // Without a reason the dialog stays with its line.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-submit")));
    ASSERT_TRUE(runUntil([] {
        auto* line = shown<QLabel>(QStringLiteral("cash-operation-correction-validation"));
        return line != nullptr && line->text() == QStringLiteral("Укажите причину корректировки от 3 до 500 символов.");
    }));
    // Amount and method change together, so the counter-row must undo the old method and the
    // replacement must carry the new one.
    amount->setText(QStringLiteral("1200"));
    auto* method = shown<QComboBox>(QStringLiteral("cash-operation-correction-method"));
    method->setCurrentIndex(method->findData(QStringLiteral("card")));
    // The blanks inside the reason are doubled on purpose: the stored reason further down has
    // single ones.
    shown<QPlainTextEdit>(QStringLiteral("cash-operation-correction-reason"))
        ->setPlainText(QStringLiteral("Оплата   была картой"));
    ASSERT_NO_FATAL_FAILURE(
        shootDialog(QStringLiteral("cash-operation-correction-dialog"), QStringLiteral("cash_operation_correction")));
    const std::size_t before = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-submit")));
    // Uses the long wait, because the message comes after the server's confirmation and not right
    // after the rows are written.
    ASSERT_TRUE(runUntilConfirmed([this] {
        return view->state().statusMessage() == "Хоз и способ оплаты скорректированы";
    })) << view->state().statusMessage();

    const std::string correction =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations'");
    // SQLite sorts the base row first, as its entity_type is null, then "…replacement" before
    // "…reversal". The base stays at 1 500 in cash, the income of 1 500 in cash undoes it, and 1
    // 200 by card takes its place.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.type') || '|' || json_extract(payload_json, '$.amount') || "
                   "'|' || json_extract(payload_json, '$.payment_method') || '|' || IFNULL(json_extract(payload_json, "
                   "'$.entity_type'), '-') FROM next_entity_cache WHERE entity_type = 'cash_operations' ORDER BY "
                   "json_extract(payload_json, '$.entity_type')"),
              (std::vector<std::string>{"expense|1500|cash|-", "expense|1200|card|cash_correction_expense_replacement",
                                        "income|1500|cash|cash_correction_expense_reversal"}));
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.contract_version') || '|' || json_extract(payload_json, "
                  "'$.audit_reason') || '|' || json_extract(payload_json, '$.point_id') FROM next_entity_cache WHERE "
                  "entity_type = 'business_operations'"),
              std::string("cash_operation_correction.v1|Оплата была картой|") + kCashPoint);
    EXPECT_EQ(
        one("SELECT COUNT(*) || '|' || MIN(status) FROM next_outbox_events WHERE entity_id = '" + correction + "'"),
        "1|Applied");
    EXPECT_EQ(pushedCorrections(server.requests(), before),
              std::vector<std::string>{correction + "|cash_operation_correction|update"});

    // The cancellation from the base row's "Удалить".
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // The menu is that of the base row, although the value in force now sits in the replacement.
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_expense_table"), key, QStringLiteral("delete")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-operation-correction-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown(QStringLiteral("cash-operation-correction-dialog"))->windowTitle(),
              QStringLiteral("Отмена кассовой операции"));
    // The cancel mode asks for a reason alone, so the amount field is not there at all.
    EXPECT_EQ(shown(QStringLiteral("cash-operation-correction-amount")), nullptr);
    // The dialog shows 1 200 ₽ and not the base row's 1 500 ₽: what is cancelled is the value
    // after the first correction.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("cash-operation-correction-current"))->text(),
              QStringLiteral("Текущее значение: 1\u00a0200\u00a0₽"));
    shown<QPlainTextEdit>(QStringLiteral("cash-operation-correction-reason"))->setPlainText(QStringLiteral("Дубль"));
    const std::size_t beforeCancel = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-confirm-cancel")));
    ASSERT_TRUE(runUntilConfirmed([this] { return view->state().statusMessage() == "Хоз отменён, касса пересчитана"; }))
        << view->state().statusMessage();
    const std::vector<std::string> pushed = pushedCorrections(server.requests(), beforeCancel);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_TRUE(pushed.front().ends_with("|cash_operation_correction|cancel")) << pushed.front();
    // The cancellation reverses the replacement in its own method: an income of 1 200 by card, so
    // the drawer's cash is not touched by it.
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                  "json_extract(payload_json, '$.type') = 'income' AND json_extract(payload_json, '$.amount') = 1200 "
                  "AND json_extract(payload_json, '$.payment_method') = 'card'"),
              "1");
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// A super administrator brings cash into the drawer and adds an income
// through the section's buttons: a refusal keeps the dialog with its input
// and writes nothing; each entry is one row with its event; the deposit is
// listed under "Доходы" but not summed in the income tile.
TEST_F(CashSectionWindowTest, TheSuperAdministratorDepositsCashAndAddsAnIncome) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    // This account has no point of its own, so the point is selected before the section opens.
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_screen")) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(saveSectionShots(QStringLiteral("cash_section_screen")));
    // Read from the file at each call; used to show that a refused entry has written nothing.
    const auto count = [this] {
        return one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    };
    ASSERT_EQ(count(), "0");

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_deposit_dialog")) != nullptr; }))
        << view->state().statusMessage();
    auto* amount = shown<QLineEdit>(QStringLiteral("cash_deposit_amount"));
    ASSERT_NE(amount, nullptr);
    // The field starts with a zero, which is a readable amount but not an allowed one, so the
    // refusal needs no typing.
    EXPECT_EQ(amount->text(), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit_submit")));
    // Refused under the amount itself.
    ASSERT_TRUE(runUntil([] {
        auto* error = shown<QLabel>(QStringLiteral("cash_deposit_amount_error"));
        return error != nullptr && error->text() == QString::fromUtf8(kDepositAmountText);
    })) << view->state().statusMessage();
    EXPECT_NE(shown(QStringLiteral("cash_deposit_dialog")), nullptr);
    EXPECT_EQ(count(), "0");
    // Cleared before typing, since typed characters would otherwise join the zero already there.
    amount->clear();
    QTest::keyClicks(amount, QStringLiteral("1500,5"));
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("cash_deposit_dialog"), QStringLiteral("cash_deposit_dialog")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit_submit")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_deposit_dialog")) == nullptr; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Наличные внесены в кассу: " + formatRublesExact(Money::fromKopecks(150050)) + " · Набережная";
    })) << view->state().statusMessage();
    // What makes this income a deposit is its entity_type "cash_deposit"; an ordinary income has
    // none. The comment is filled in although nobody typed it.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.type') || '|' || json_extract(payload_json, '$.amount') || '|' "
                  "|| json_extract(payload_json, '$.category') || '|' || json_extract(payload_json, '$.comment') || "
                  "'|' || json_extract(payload_json, '$.entity_type') FROM next_entity_cache WHERE entity_type = "
                  "'cash_operations'"),
              "income|1500.5|Внесение наличных|Внесение наличных с расчетного счета|cash_deposit");
    const std::string deposit = one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    EXPECT_TRUE(isQueuedStatus(one("SELECT status FROM next_outbox_events WHERE entity_id = \'" + deposit + "\'")));

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_income")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_income_dialog")) != nullptr; }));
    auto* incomeAmount = shown<QLineEdit>(QStringLiteral("cash_income_amount"));
    // The category is offered ready filled, so the entry can be saved with an amount and a comment
    // alone.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("cash_income_category"))->text(), QStringLiteral("Доход"));
    incomeAmount->clear();
    QTest::keyClicks(incomeAmount, QStringLiteral("700"));
    shown<QPlainTextEdit>(QStringLiteral("cash_income_comment"))->setPlainText(QStringLiteral("Аренда стойки"));
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("cash_income_dialog"), QStringLiteral("cash_income_dialog")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_income_submit")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_income_dialog")) == nullptr; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kIncomeCreatedText; }))
        << view->state().statusMessage();
    // The lines are sorted as text, so "1500.5" comes before "700.0". The second line has "-"
    // where the deposit has its type.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.amount') || '|' || IFNULL(json_extract(payload_json, "
                   "'$.entity_type'), '-') || '|' || json_extract(payload_json, '$.payment_method') FROM "
                   "next_entity_cache WHERE entity_type = 'cash_operations' ORDER BY 1"),
              (std::vector<std::string>{"1500.5|cash_deposit|cash", "700.0|-|cash"}));
    // The journal lists both; the income tile sums the income alone.
    ASSERT_TRUE(runUntil([&deposit] {
        return journalRow(QStringLiteral("cash_income_table"), QString::fromStdString(deposit)) != nullptr;
    }));
    // 700 ₽ and not 2 200,50 ₽: bringing cash in is no earning, although the journal lists it
    // among the incomes.
    ASSERT_TRUE(runUntil([] {
        auto* tile = shown<QLabel>(QStringLiteral("cash_tile_income_amount"));
        return tile != nullptr && tile->text() == QString::fromStdString(formatRublesExact(Money::fromKopecks(70000)));
    }));
    ASSERT_NO_FATAL_FAILURE(saveSectionShots(QStringLiteral("cash_section_incomes")));
}

// The deposit's and the income's amount fields against the shared table: a
// read amount is stored as typed, a refused one says why under the field and
// stores nothing.
TEST_F(CashSectionWindowTest, TheDepositAndTheIncomeReadTheTypedAmount) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_screen")) != nullptr; }));
    // Here the count is a number, because an accepted amount has to raise it by exactly one.
    const auto count = [this] {
        return std::stoi(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"));
    };
    // The names of the widgets of one dialog and its text for a missing amount. Both dialogs run
    // through the same loop, so they have to behave alike.
    struct Entry {
        const char* open;
        const char* dialog;
        const char* amount;
        const char* error;
        const char* submit;
        const char* cancel;
        const char* emptyText;
    };
    for (const Entry& entry :
         {Entry{"cash_deposit", "cash_deposit_dialog", "cash_deposit_amount", "cash_deposit_amount_error",
                "cash_deposit_submit", "cash_deposit_cancel", kDepositAmountText},
          Entry{"cash_add_income", "cash_income_dialog", "cash_income_amount", "cash_income_amount_error",
                "cash_income_submit", "cash_income_cancel", kIncomeAmountText}}) {
        // The edge cases and the shared table are joined, so these two dialogs accept and refuse
        // the same inputs as the other money fields tested with it.
        std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
        cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
        for (const TypedMoneyCase& c : cases) {
            const int before = count();
            // The dialog is opened anew for each typed amount, so that no refusal or text is left
            // over from the case before.
            ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(entry.open)));
            ASSERT_TRUE(runUntil([&] { return shown(QString::fromLatin1(entry.dialog)) != nullptr; }));
            auto* amount = shown<QLineEdit>(QString::fromLatin1(entry.amount));
            ASSERT_NE(amount, nullptr);
            typeAmount(amount, c.typed);
            spinPending();
            // Where the person clicks next: the field stays put as its
            // refusal comes and goes.
            const QPoint fieldAt = amount->mapToGlobal(QPoint(0, 0));
            ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(entry.submit)));
            // Only an amount that can be read and is above zero closes the dialog. A readable zero
            // goes the same way as a refused text below.
            if (c.kopecks && *c.kopecks > 0) {
                ASSERT_TRUE(runUntil([&] { return shown(QString::fromLatin1(entry.dialog)) == nullptr; }))
                    << entry.open << " " << c.label() << " " << view->state().statusMessage();
                ASSERT_TRUE(runUntil([&] { return count() == before + 1; })) << entry.open << " " << c.label();
                // The stored amount is a floating number, so it is multiplied by 100 and rounded
                // before the comparison in whole kopecks. The highest rowid is the row written
                // last.
                EXPECT_EQ(one("SELECT CAST(ROUND(json_extract(payload_json, '$.amount') * 100) AS INTEGER) FROM "
                              "next_entity_cache WHERE entity_type = 'cash_operations' ORDER BY rowid DESC LIMIT 1"),
                          std::to_string(*c.kopecks))
                    << entry.open << " " << c.label();
                continue;
            }
            spinPending();
            auto* error = shown<QLabel>(QString::fromLatin1(entry.error));
            ASSERT_NE(error, nullptr) << entry.open << " " << c.label();
            // An empty field and a readable amount that is not above zero get the dialog's own
            // text; input that cannot be read gets the reason from the table.
            EXPECT_EQ(error->text().toStdString(), c.empty() || c.kopecks ? std::string(entry.emptyText) : c.refusal())
                << entry.open << " " << c.label();
            EXPECT_EQ(count(), before) << entry.open << " " << c.label();
            // The refusal line must not push the field away from under the pointer. The position
            // is compared again after the line has gone.
            EXPECT_EQ(amount->mapToGlobal(QPoint(0, 0)), fieldAt) << entry.open << " " << c.label();
            // Right under the field; typed again, it goes.
            expectRefusalRightUnder(amount->window(), amount, error, error->text().toStdString(),
                                    std::string(entry.open) + " " + c.label());
            spinPending();
            EXPECT_FALSE(error->isVisible()) << entry.open << " " << c.label();
            EXPECT_EQ(amount->mapToGlobal(QPoint(0, 0)), fieldAt) << entry.open << " " << c.label();
            // The refused dialog is left by its cancel button, so the next case can open it again.
            ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(entry.cancel)));
            ASSERT_TRUE(runUntil([&] { return shown(QString::fromLatin1(entry.dialog)) == nullptr; }));
        }
    }
}

// An employee gets only the status line for the administrators' entries.
TEST_F(CashSectionWindowTest, AnEmployeeMayNeitherDepositNorAddAnIncome) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ShellCashIncomeEntry& entry = cash->incomeEntry();
    // The entry is called directly and not through a button, so the refusal must come from the
    // flow itself and not from a hidden control.
    settleOnClock(clock, entry.openCashDepositEntry());
    EXPECT_EQ(view->state().statusMessage(), kDepositAdminOnlyText);
    EXPECT_EQ(shown(QStringLiteral("cash_deposit_dialog")), nullptr);
    settleOnClock(clock, entry.openIncomeEntry());
    EXPECT_EQ(view->state().statusMessage(), kIncomeAdminOnlyText);
    EXPECT_EQ(shown(QStringLiteral("cash_income_dialog")), nullptr);
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"), "0");
}

// The screen's search, stored per user in the file, and "Сегодня" asking the
// shell for today's period.
TEST_F(CashSectionWindowTest, TheScreenStoresItsSearchAndAsksForTodaysPeriod) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_search_input")) != nullptr; }));
    // Typed key by key, so the field sees the changes one after another as from a keyboard.
    QTest::keyClicks(shown<QLineEdit>(QStringLiteral("cash_search_input")), QStringLiteral("lampy"));
    // The search is stored after a pause in the typing, measured on the test clock, so the clock
    // has to be moved for it.
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(runUntil([this] {
        // The key contains the user, whose part is matched with '%'. The message on failure shows
        // which user the preferences were bound to.
        return rows("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.cash.search'") ==
               std::vector<std::string>{"lampy"};
    })) << preferences->boundUser().value_or("none")
        << " | " << shown<QLineEdit>(QStringLiteral("cash_search_input"))->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_today")));
    // The period is taken over once loading has ended; the start alone could be there while the
    // answer is still on its way.
    ASSERT_TRUE(runUntil([this] {
        return !view->state().lists.cash.loadingPeriod && view->state().lists.cash.periodStart;
    })) << view->state().statusMessage();
    const Instant today = clock.now().toLocal();
    // Start and applied end are compared as calendar days in local time, since the period is today
    // as a whole and not a moment of it.
    EXPECT_EQ(formatDateDayMonthYear(*view->state().lists.cash.periodStart), formatDateDayMonthYear(today));
    EXPECT_EQ(formatDateDayMonthYear(*view->state().lists.cash.appliedEnd), formatDateDayMonthYear(today));
    EXPECT_EQ(view->state().statusMessage(), kCashPeriodWholePeriod);
    // The date texts are never stored; the search was cleared by "Сегодня".
    EXPECT_TRUE(rows("SELECT key FROM app_meta WHERE key LIKE '%cash.date%'").empty());
    const std::vector<std::string> search = rows("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.cash.search'");
    // A cleared search may be stored as an empty text or not at all; both read back as no search.
    EXPECT_TRUE(search.empty() || search == std::vector<std::string>{""});
    ASSERT_TRUE(runUntil([] {
        auto* from = shown<QLineEdit>(QStringLiteral("cash_date_from_input"));
        return from != nullptr && !from->text().isEmpty();
    }));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("cash_date_from_input"))->text().toStdString(),
              formatDateDayMonthYear(today));
}

// An administrator picks one bound of the period only ("Дата от", then "до"
// alone): the screen asks the shell for that period and stays shown, and
// while it is left alone the drawer is not read again and again (each
// rebuild once applied the stored date texts anew, which rebuilt it).
TEST_F(CashSectionWindowTest, OneChosenDateBoundLeavesTheScreenShownAndQuiet) {
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(cashAdministrator())));
    ASSERT_NO_FATAL_FAILURE(signIn());
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_date_from")) != nullptr; }));
    const std::string drawer = std::string("/api/cash/drawer/") + kCashPoint;
    // A screen that asks again and again ends each wait by its count.
    std::size_t start = 0;
    // A limit and not an exact count: more than 20 drawer reads since `start` means that the
    // screen keeps asking. The waits below end on it, so such a loop fails quickly instead of
    // running until the timeout.
    const auto looping = [&] { return server.requestCount(drawer) > start + 20; };
    for (const char* bound : {"cash_date_from", "cash_date_to"}) {
        SCOPED_TRACE(bound);
        // Goes back to the whole period, so that the second round also begins with neither bound
        // set.
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_all")));
        ASSERT_TRUE(runUntil([this] { return !view->state().lists.cash.loadingPeriod; }));
        auto* field = shown(QString::fromLatin1(bound));
        ASSERT_NE(field, nullptr);
        start = server.requestCount(drawer);
        QTest::mouseClick(field->findChild<QWidget*>(QStringLiteral("toolbar-date-button")), Qt::LeftButton);
        // The picker's button takes the date it opened with; which day that is does not matter
        // here.
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("date-picker-choose")));
        ASSERT_TRUE(runUntil([&] {
            const CashHistoryState& cash = view->state().lists.cash;
            // The two has_value() results differ only when exactly one bound is set, which is the
            // state this test needs.
            return looping() || (!cash.loadingPeriod && cash.periodStart.has_value() != cash.periodEnd.has_value());
        })) << view->state().statusMessage();
        ASSERT_FALSE(looping()) << server.requestCount(drawer) - start << " drawer reads after one pick";
        // The state shows the answer before the shell has drawn it: the frame
        // the answer scheduled is drawn first, and the screen it leaves is the
        // one left alone (taken earlier, that frame's rebuild looked like one
        // made while idle whenever the answer and its frame fell into two
        // turns of the loop).
        ASSERT_TRUE(turnUntilQuiet());
        start = server.requestCount(drawer);
        // The guarded pointer becomes null when the screen is deleted, so it shows later whether
        // the very same widget lived through the idle time.
        QPointer<QWidget> screen = shown(QStringLiteral("cash_screen"));
        ASSERT_FALSE(screen.isNull());
        ClockDrive idle;
        idle.step = std::chrono::milliseconds(500);
        idle.within = std::chrono::seconds(6);
        // The result is not used: the wait is expected to run its six seconds out without the loop
        // condition coming true.
        runOnClock(clock, looping, idle);
        // Only the shown section's own follow of the drawer reads it, once a
        // period at most.
        const auto followed = static_cast<std::size_t>(idle.within / kCashDrawerFollowPeriod) + 1;
        // The allowance is six seconds divided by the follow period, rounded down, plus one read
        // that may fall on the edge.
        EXPECT_LE(server.requestCount(drawer) - start, followed) << "drawer reads while left alone";
        EXPECT_FALSE(screen.isNull()) << "the screen was built anew while left alone";
        EXPECT_NE(shown(QStringLiteral("cash_screen")), nullptr);
        EXPECT_NE(shown(QStringLiteral("cash_date_from")), nullptr);
    }
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// A super administrator opens "Касса" from the sidebar and adds a 1 500 ₽
// "Хоз" expense at the point chosen in the editor: the row is listed under
// "Расходы" with "Изменить расход" first in its menu, the file holds it with
// a pending event. Its correction to 1 200 ₽ before any sync leaves the
// reversal, the replacement and a pending business operation in the file
// and the journals, and a sync sends the expense and the correction.
TEST_F(CashSectionWindowTest, TheSuperAdministratorAddsAnExpenseFromTheSidebar) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    // The test starts at the sidebar and not with openSection(), so the entry's own click has to
    // lead to the section.
    auto* cashEntry = shown<QAbstractButton>(QStringLiteral("nurv3-nav-grp_cash"));
    ASSERT_NE(cashEntry, nullptr);
    EXPECT_EQ(cashEntry->text(), QStringLiteral("Касса"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv3-nav-grp_cash")));
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::cash; }));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }))
        << drawerText().toStdString();
    // Nothing booked yet: the journals' empty state.
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_expense_table")) != nullptr; }));
    saveSectionShots(QStringLiteral("cash_section_empty"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) != nullptr; }))
        << view->state().statusMessage();
    auto* point = shown<QComboBox>(QStringLiteral("expense-point"));
    ASSERT_NE(point, nullptr);
    // The account has no point of its own, so the point is chosen in the editor.
    point->setCurrentIndex(point->findText(QStringLiteral("Набережная")));
    auto* category = shown<QComboBox>(QStringLiteral("expense-category"));
    ASSERT_NE(category, nullptr);
    category->setCurrentIndex(category->findText(QStringLiteral("Хоз")));
    ASSERT_EQ(category->currentText(), QStringLiteral("Хоз"));
    auto* amountLine = shown<QLineEdit>(QStringLiteral("expense-amount"));
    // The text is selected first, so that the typed digits replace the amount the field was opened
    // with.
    amountLine->selectAll();
    QTest::keyClicks(amountLine, QStringLiteral("1500"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) == nullptr; }))
        << view->state().statusMessage();
    // The row is waited for as well as the dialog's closing, since the file is what the next
    // checks read.
    ASSERT_TRUE(runUntil(
        [this] { return one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'") == "1"; }));
    const std::string expenseId = one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.category') || '|' || CAST(json_extract(payload_json, "
                  "'$.amount') AS INTEGER) FROM next_entity_cache WHERE entity_id = '" +
                  expenseId + "'"),
              "Хоз|1500");
    EXPECT_TRUE(isQueuedStatus(one("SELECT status FROM next_outbox_events WHERE entity_id = \'" + expenseId + "\'")));
    const QString key = QString::fromStdString(expenseId);
    ASSERT_TRUE(runUntil([&key] { return journalRow(QStringLiteral("cash_expense_table"), key) != nullptr; }));
    EXPECT_EQ(rowMenuLabels(QStringLiteral("cash_expense_table"), key).value(0), QStringLiteral("Изменить расход"));

    // Its correction before any sync: 1 200 ₽ with a reason.
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_expense_table"), key, QStringLiteral("open")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-operation-correction-dialog")) != nullptr; }))
        << view->state().statusMessage();
    auto* correctionAmount = shown<QLineEdit>(QStringLiteral("cash-operation-correction-amount"));
    ASSERT_NE(correctionAmount, nullptr);
    // The amount comes from the row just added, which has not been sent to the server: a
    // correction does not need the server to know the expense.
    EXPECT_EQ(correctionAmount->text(), QStringLiteral("1500"));
    correctionAmount->selectAll();
    QTest::keyClicks(correctionAmount, QStringLiteral("1200"));
    shown<QPlainTextEdit>(QStringLiteral("cash-operation-correction-reason"))
        ->setPlainText(QStringLiteral("Ошибка в чеке"));
    EXPECT_EQ(shown<QAbstractButton>(QStringLiteral("cash-operation-correction-submit"))->text(),
              QStringLiteral("Сохранить"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-submit")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-operation-correction-dialog")) == nullptr; }));
    // The dialog's close resumes the correction through events the nested
    // wait of runUntil leaves queued; they are delivered here first.
    spinPending();
    // The correction is one business operation; its two cash rows are checked further on through
    // their link to the expense.
    ASSERT_TRUE(runUntil([this] {
        return one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'business_operations'") == "1";
    })) << view->state().statusMessage();
    const std::string correction =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations'");
    // The correction names the row it corrects by the cash operation's id and carries the new
    // amount, not the difference.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.cash_operation_id') || '|' || json_extract(payload_json, "
                  "'$.amount') FROM next_entity_cache WHERE entity_id = '" +
                  correction + "'"),
              expenseId + "|1200");
    EXPECT_TRUE(isQueuedStatus(one("SELECT status FROM next_outbox_events WHERE entity_id = \'" + correction + "\'")));
    // Selected by entity_id, which both new rows point at the expense with. The expense itself has
    // no such link and is therefore not among them.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.type') || '|' || CAST(json_extract(payload_json, "
                   "'$.amount') AS INTEGER) || '|' || json_extract(payload_json, '$.entity_type') FROM "
                   "next_entity_cache WHERE entity_type = 'cash_operations' AND json_extract(payload_json, "
                   "'$.entity_id') = '" +
                   expenseId + "' ORDER BY 1"),
              (std::vector<std::string>{"expense|1200|cash_correction_expense_replacement",
                                        "income|1500|cash_correction_expense_reversal"}));
    // The journals list the reversal among the incomes and the replacement
    // among the expenses.
    const QString reversal = QString::fromStdString(cashCorrectionReversalId(correction, expenseId));
    // The ids of both rows are derived from the correction's id, so the test can compute them and
    // find the rows in the journals.
    const QString replacement = QString::fromStdString(cashCorrectionReplacementId(correction));
    ASSERT_TRUE(runUntil([&] {
        return journalRow(QStringLiteral("cash_income_table"), reversal) != nullptr &&
               journalRow(QStringLiteral("cash_expense_table"), replacement) != nullptr;
    }));

    // The sync sends the expense by its id and the correction by its
    // operation id.
    routeAppliedPush(server);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    const std::size_t beforeSync = server.requests().size();
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    // The two rows the correction made are not pushed as cash rows of their own: the expense goes
    // as a row and the correction as one operation.
    EXPECT_EQ(pushedCashRows(server.requests(), beforeSync), std::vector<std::string>{expenseId + "|upsert"});
    EXPECT_EQ(pushedCorrections(server.requests(), beforeSync),
              std::vector<std::string>{correction + "|cash_operation_correction|update"});
    EXPECT_EQ(one("SELECT status FROM next_outbox_events WHERE entity_id = '" + expenseId + "'"), "Applied");
    EXPECT_EQ(one("SELECT status FROM next_outbox_events WHERE entity_id = '" + correction + "'"), "Applied");

    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The expense categories of the organisation's catalogue engine, signed by
// the tests' key, read and applied as the catalogue refresh does.
class CashExpenseCatalogWindowTest : public CashSectionWindowTest {
protected:
    void SetUp() override {
        // The base builds the shell first, because the key loader below is set on its runtime.
        CashSectionWindowTest::SetUp();
        // The engine checks signatures against these keys. They come from the signer that also
        // signs the published documents, so the deliveries are accepted.
        view->runtime().catalogEngine.loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            return signer.keyring();
        };
        // The third record is switched off. It has to stay in the document but must not be offered
        // in the expense form.
        routes.publish(catalogDocumentJson(
            "expense_category", 1,
            Json::array({catalogRecord("exp_rent", "Аренда помещения"), catalogRecord("exp_hoz", "Хоз"),
                         catalogRecord("exp_old", "Старое", false)})));
    }
    void signInWithCatalog() {
        ASSERT_NO_FATAL_FAILURE(signIn());
        AppShellState& shell = view->state();
        // Fetches and applies the document by hand where the application would do it in its own
        // refresh, so the categories are there before the editor opens.
        const CatalogDelivery delivery =
            settleOnClock(clock, view->runtime().catalogEngine.fetchWithCachedFallback("expense_category"));
        ASSERT_EQ(delivery.document.kind, "expense_category");
        applyCatalogUpdate(shell.workspace, shell.workspaceHooks, delivery.document);
        // The flag tells that the categories come from the catalogue and no longer from the older
        // categories route, which answers an empty list here.
        ASSERT_TRUE(shell.workspace.expenseCategoriesFromCatalog);
        shell.selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
        static_cast<void>(openSection(&shell, AppSection::cash));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) != nullptr; }))
            << view->state().statusMessage();
    }
    static QStringList categoryEntries() {
        // Reads the entries from the open editor; without an editor the list is empty, so the
        // waits that look for a category go on.
        QStringList entries;
        auto* category = shown<QComboBox>(QStringLiteral("expense-category"));
        if (category != nullptr)
            for (int i = 0; i < category->count(); ++i) entries << category->itemText(i);
        return entries;
    }
    std::size_t catalogPuts() const {
        // Counts the publishing requests for this catalogue, which shows both that a change was
        // sent once and that nothing was sent where nobody may edit.
        std::size_t count = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "PUT" && request.path == "/api/v3/catalogs/expense_category") ++count;
        return count;
    }

    // The routes are initialised with a reference to the signer, so the signer has to be declared
    // first.
    CatalogSigner signer;
    FakeCatalogEngineRoutes routes{server, signer};
};

TEST_F(CashExpenseCatalogWindowTest, TheSuperAdministratorAddsACategoryFromTheExpenseForm) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signInWithCatalog());
    // «Старое» is missing because its record is switched off.
    EXPECT_EQ(categoryEntries(), (QStringList{QStringLiteral("Аренда помещения"), QStringLiteral("Хоз")}));
    // A text that is no entry of the list, set before the list is edited, so that a refill of the
    // box that lost it would be noticed.
    shown<QComboBox>(QStringLiteral("expense-category"))->setCurrentText(QStringLiteral("Свой текст"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-categories-edit-list")));

    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("nurv-catalog-dialog")) != nullptr; }));
    QWidget* dialog = shown(QStringLiteral("nurv-catalog-dialog"));
    auto* header = dialog->findChild<QLabel*>(QStringLiteral("nurv-catalog-header"));
    ASSERT_NE(header, nullptr);
    // The dialog reads the current document after it has opened; revision 1 in the header shows
    // that it is the published one which will be edited.
    ASSERT_TRUE(runUntil([header] { return header->text() == QStringLiteral("Категории расходов · Ревизия 1"); }))
        << header->text().toStdString();
    dialog->findChild<QLineEdit*>(QStringLiteral("nurv-catalog-new-title"))->setText(QStringLiteral("Вода"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-add")), Qt::LeftButton);
    // Saving asks for a reason first; nothing is published until that second dialog is confirmed.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-save")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("nurv-catalog-reason")) != nullptr; }));
    shown<QLineEdit>(QStringLiteral("nurv-catalog-reason"))->setText(QStringLiteral("Закупка воды"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-reason-confirm")));

    // The published list is the form's and the workspace's; the typed text stays.
    ASSERT_TRUE(runUntil([] { return categoryEntries().contains(QStringLiteral("Вода")); }))
        << categoryEntries().join(QStringLiteral(",")).toStdString();
    // The new category goes to the end and the order of the others is kept.
    EXPECT_EQ(categoryEntries(),
              (QStringList{QStringLiteral("Аренда помещения"), QStringLiteral("Хоз"), QStringLiteral("Вода")}));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("expense-category"))->currentText(), QStringLiteral("Свой текст"));
    EXPECT_EQ(view->state().workspace.expenseCategories, (std::vector<std::string>{"Аренда помещения", "Хоз", "Вода"}));
    EXPECT_EQ(shown(QStringLiteral("nurv-catalog-dialog")), nullptr);
    ASSERT_EQ(catalogPuts(), 1u);
    const Json current = routes.current("expense_category");
    EXPECT_EQ(current.at("revision"), 2);
    // Four records and not three: the one switched off is still in the published document, so
    // editing the visible list does not remove it.
    ASSERT_EQ(current.at("records").size(), 4u);
    EXPECT_EQ(current.at("records")[3].at("title"), "Вода");
    // The new record's id is generated with the prefix the other expense categories have; the rest
    // of it is not compared.
    EXPECT_TRUE(current.at("records")[3].at("id").get<std::string>().rfind("exp_", 0) == 0);
    ASSERT_NO_FATAL_FAILURE(shootDialog(QStringLiteral("expense-editor"), QStringLiteral("cash_expense_catalog")));

    // The next opening offers the published list too.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-cancel")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
    ASSERT_TRUE(runUntil([] { return categoryEntries().contains(QStringLiteral("Вода")); }));
}

TEST_F(CashExpenseCatalogWindowTest, AnAdministratorIsNotOfferedTheCategoryList) {
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(cashAdministrator())));
    ASSERT_NO_FATAL_FAILURE(signInWithCatalog());
    // The administrator sees the same categories; what is missing for this role is the button that
    // edits them.
    EXPECT_EQ(categoryEntries(), (QStringList{QStringLiteral("Аренда помещения"), QStringLiteral("Хоз")}));
    auto* editor = shown(QStringLiteral("expense-editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QPushButton*>(QStringLiteral("expense-categories-edit-list")), nullptr);
    EXPECT_EQ(catalogPuts(), 0u);
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// Two incomes that differ in one point: the first stands alone, the second belongs to the seeded
// rental. The rows' menus depend on that difference.
constexpr const char* kIncome = "5c5c0000-0000-4000-8000-0000000000c1";
constexpr const char* kRentalIncome = "5c5c0000-0000-4000-8000-0000000000c2";

// A stand-alone 700 ₽ cash income and a rental's 1 500 ₽ income, as a sync
// stores them.
void putIncomes(EntityCacheStore& store) {
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // Adds what both rows have in common, so the calls below show just what sets them apart.
        const auto put = [&](const char* id, Json payload) {
            payload["id"] = id;
            payload["point_id"] = kCashPoint;
            payload["type"] = "income";
            payload["payment_method"] = "cash";
            payload["payment_type_display"] = "Наличные";
            payload["date"] = "2026-01-01";
            payload["revision"] = 1;
            store.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations", payload, 1, "upsert");
        };
        put(kIncome, {{"category", "Доход"}, {"amount", 700}, {"created_at", "2025-12-31T22:40:00.000Z"}});
        // The link to the rental is what keeps this income from being changed by itself: its
        // amount follows from the rental.
        put(kRentalIncome, {{"category", "Rental"},
                            {"amount", 1500},
                            {"entity_type", "rental"},
                            {"entity_id", kCashRental},
                            {"created_at", "2025-12-31T22:10:00.000Z"}});
    });
}

// Adds the two incomes to the signed-in section and lets the server accept pushes from the start,
// so a deletion or a correction can go through without a sync being asked for.
class CashIncomeRowsWindowTest : public CashSectionWindowTest {
protected:
    void signInAs(const std::string& role) {
        // Both roles get the same permissions text, so what the tests see different comes from the
        // role. The role must be "admin" or is treated as the super administrator's account.
        SessionUser user;
        user.id = role == "admin" ? "2" : "1";
        user.login = role == "admin" ? "olga" : "root";
        user.role = role;
        user.permissions = "admin";
        user.fullName = role == "admin" ? "Ольга Админ" : "Главный Администратор";
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(user)));
        ASSERT_NO_FATAL_FAILURE(signIn());
        // After the sign-in, because the store belongs to the shell that signIn() brings up; the
        // reload below then takes the rows into the lists.
        putIncomes(view->runtime().services.entityCache.get());
        routeAppliedPush(server);
        view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
        settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
        static_cast<void>(openSection(&view->state(), AppSection::cash));
        // Ends when the first income is listed, so the tests can open its menu straight away.
        ASSERT_TRUE(runUntil(
            [] { return journalRow(QStringLiteral("cash_income_table"), QString::fromLatin1(kIncome)) != nullptr; }));
    }
};

// An administrator of the next backend changes no stand-alone income in
// place but deletes it: the question names it, the file keeps the row as a
// deletion with its event, and a sync sends the deletion. A rental's income
// offers no change or deletion.
TEST_F(CashIncomeRowsWindowTest, AnAdministratorDeletesAStandaloneIncome) {
    ASSERT_NO_FATAL_FAILURE(signInAs("admin"));
    const QString key = QString::fromLatin1(kIncome);
    // The administrator gets no entry for changing a stand-alone income, only for cancelling it;
    // the rental's income offers neither.
    EXPECT_EQ(rowMenuLabels(QStringLiteral("cash_income_table"), key),
              (QStringList{QStringLiteral("Отменить доход"), QStringLiteral("История"), QStringLiteral("Обновить")}));
    EXPECT_EQ(rowMenuLabels(QStringLiteral("cash_income_table"), QString::fromLatin1(kRentalIncome)),
              (QStringList{QStringLiteral("История"), QStringLiteral("Обновить")}));

    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_income_table"), key, QStringLiteral("delete")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("deletionConfirmationDialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown(QStringLiteral("deletionConfirmationDialog"))->windowTitle(), QStringLiteral("Удалить доход?"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("deletionMessage"))->text(),
              QStringLiteral("Доход · 700\u00a0₽ · 01.01.2026"));
    // Taken before the confirmation, because the deletion may be pushed at any moment after it.
    const std::size_t before = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("deletionConfirm")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Доход удалён и поставлен в очередь синхронизации";
    })) << view->state().statusMessage();
    // The row stays in the cache, marked as deleted and with its revision raised from 1 to 2; the
    // rental's income next to it is untouched.
    EXPECT_EQ(one(std::string("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_id = '") +
                  kIncome + "'"),
              "delete|2");
    EXPECT_EQ(one(std::string("SELECT operation FROM next_entity_cache WHERE entity_id = '") + kRentalIncome + "'"),
              "upsert");
    ASSERT_TRUE(runUntil([&key] { return journalRow(QStringLiteral("cash_income_table"), key) == nullptr; }));

    // The delete goes out at once, once, with no sync asked for.
    EXPECT_TRUE(runUntil([&] {
        // The comparison is with a list of one entry, so a deletion pushed twice by then would not
        // satisfy it.
        return pushedCashRows(server.requests(), before) == std::vector<std::string>{std::string(kIncome) + "|delete"};
    })) << ::testing::PrintToString(pushedCashRows(server.requests(), before));
    EXPECT_TRUE(runUntil([this] {
        // The operation and its status together: the event is the deletion, and the server has
        // applied it.
        return one(std::string("SELECT operation || '|' || status FROM next_outbox_events WHERE entity_id = '") +
                   kIncome + "'") == "delete|Applied";
    }));
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The super administrator changes a stand-alone income through the audited
// correction and cancels it from its "Отменить доход"; a rental's income is
// explained instead.
TEST_F(CashIncomeRowsWindowTest, TheSuperAdministratorCorrectsAndCancelsAnIncome) {
    ASSERT_NO_FATAL_FAILURE(signInAs("super_admin"));
    const QString key = QString::fromLatin1(kIncome);
    // The super administrator is offered a cancel entry here, but with the id "cancel_owned",
    // which leads to an explanation and not to a correction.
    EXPECT_EQ(rowMenuLabels(QStringLiteral("cash_income_table"), QString::fromLatin1(kRentalIncome)),
              (QStringList{QStringLiteral("Отменить доход…"), QStringLiteral("История"), QStringLiteral("Обновить")}));
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_income_table"), QString::fromLatin1(kRentalIncome),
                                          QStringLiteral("cancel_owned")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("correction-notice-dialog")) != nullptr; }))
        << view->state().statusMessage();
    // The title shows «Прокат» although the stored category is "Rental": the section translates it
    // for the reader.
    EXPECT_EQ(shown(QStringLiteral("correction-notice-dialog"))->windowTitle(), QStringLiteral("Отмена: Прокат"));
    qobject_cast<QDialog*>(shown(QStringLiteral("correction-notice-dialog")))->reject();
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("correction-notice-dialog")) == nullptr; }));
    // The notice's flow ends on the turn after its dialog closed, as before a
    // person's next click.
    spinPending();

    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_income_table"), key, QStringLiteral("open")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-operation-correction-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown(QStringLiteral("cash-operation-correction-dialog"))->windowTitle(),
              QStringLiteral("Корректировка: Доход"));
    auto* amount = shown<QLineEdit>(QStringLiteral("cash-operation-correction-amount"));
    ASSERT_NE(amount, nullptr);
    // The dialog starts from the stored 700 ₽, so the new amount is compared with what is in
    // force.
    EXPECT_EQ(amount->text(), QStringLiteral("700"));
    amount->setText(QStringLiteral("650"));
    shown<QPlainTextEdit>(QStringLiteral("cash-operation-correction-reason"))->setPlainText(QStringLiteral("Сдача"));
    const std::size_t before = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-submit")));
    // As with an expense, the message comes after the server has confirmed, hence the longer wait.
    ASSERT_TRUE(runUntilConfirmed([this] {
        return view->state().statusMessage() == "Доход и способ оплаты скорректированы";
    })) << view->state().statusMessage();
    const std::string correction =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations'");
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.cash_operation_id') || '|' || json_extract(payload_json, "
                  "'$.action') FROM next_entity_cache WHERE entity_id = '" +
                  correction + "'"),
              std::string(kIncome) + "|update");
    // The signs are turned round compared with an expense: the old 700 is undone by an expense,
    // and 650 comes in as the new income.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.type') || '|' || json_extract(payload_json, '$.amount') || "
                   "'|' || json_extract(payload_json, '$.entity_type') FROM next_entity_cache WHERE entity_type = "
                   "'cash_operations' AND json_extract(payload_json, '$.entity_id') = '" +
                   std::string(kIncome) + "' ORDER BY 1"),
              (std::vector<std::string>{"expense|700|cash_correction_income_reversal",
                                        "income|650|cash_correction_income_replacement"}));
    EXPECT_EQ(pushedCorrections(server.requests(), before),
              std::vector<std::string>{correction + "|cash_operation_correction|update"});

    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // The cancellation starts from the same base row once more, now with the id "delete".
    ASSERT_NO_FATAL_FAILURE(chooseRowMenu(QStringLiteral("cash_income_table"), key, QStringLiteral("delete")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash-operation-correction-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(shown(QStringLiteral("cash-operation-correction-dialog"))->windowTitle(),
              QStringLiteral("Отмена кассовой операции"));
    shown<QPlainTextEdit>(QStringLiteral("cash-operation-correction-reason"))->setPlainText(QStringLiteral("Дубль"));
    const std::size_t beforeCancel = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-confirm-cancel")));
    ASSERT_TRUE(runUntilConfirmed([this] {
        return view->state().statusMessage() == "Доход отменён, касса пересчитана";
    })) << view->state().statusMessage();
    // One push of one operation is expected; its id was generated, so just the end of the text is
    // compared.
    const std::vector<std::string> pushed = pushedCorrections(server.requests(), beforeCancel);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_TRUE(pushed.front().ends_with("|cash_operation_correction|cancel")) << pushed.front();
    // The income itself is never rewritten.
    EXPECT_EQ(one(std::string("SELECT operation || '|' || json_extract(payload_json, '$.amount') FROM "
                              "next_entity_cache WHERE entity_id = '") +
                  kIncome + "'"),
              "upsert|700");
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// At 1 600 px a payment of several methods reads whole in the expense
// table's «Оплата» column: on two lines, not cut with «…».
TEST_F(CashSectionWindowTest, ThePaymentColumnShowsSeveralMethodsWholeAt1600) {
    // The super administrator can open the section without a shift, so the layout tests need no
    // opening first.
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The two rows differ in the stored display text and the time; the rest is equal, so a
        // difference in the drawn column comes from the payment alone.
        const auto put = [&](const char* id, const char* display, const char* at) {
            store.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations",
                                       {{"id", id},
                                        {"point_id", kCashPoint},
                                        {"type", "expense"},
                                        {"category", "Хоз"},
                                        {"amount", 300},
                                        {"comment", "лампы"},
                                        {"payment_method", "mixed"},
                                        {"payment_type_display", display},
                                        {"date", "2026-01-01"},
                                        {"created_at", at},
                                        {"revision", 1}},
                                       1, "upsert");
        };
        // The bare method name "mixed" as display text has to be translated in the table, into
        // «Несколько способов»; the second row's text is already readable and is shown as it is.
        put("5c5c0000-0000-4000-8000-0000000000e1", "mixed", "2025-12-31T22:20:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000e2", "Карта + Наличные", "2025-12-31T22:30:00.000Z");
    });
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    host->resize(1600, 940);
    // Several turns, because a new size leads to a layout which can schedule another one;
    // measuring earlier could catch a width that does not last.
    for (int turn = 0; turn < 3; ++turn) spinPending();
    DataListView* list = nullptr;
    ASSERT_TRUE(runUntil([&list] {
        list = shown<DataListView>(QStringLiteral("cash_expense_table_rows"));
        return list != nullptr && list->listModel()->rowCount() == 2;
    }));
    QStringList payments;
    for (int row = 0; row < 2; ++row) {
        const DataListRow* shownRow = list->listModel()->rowAt(row);
        ASSERT_NE(shownRow, nullptr);
        // Cell 3 is the payment column and cell 2 the amount, in the order the table draws them.
        payments << shownRow->cells.at(3).content.text;
        // The row's real rectangle goes into the check together with the list's font, so it
        // measures the room the text has on the screen and not a nominal column width.
        const QRect rect = list->visualRect(list->listModel()->index(row, 0));
        for (const DataListCutWord& cut : dataListCutTexts(*shownRow, rect, list->font(), list))
            ADD_FAILURE() << "cell " << cut.cell << " needs " << cut.needed << ", has " << cut.room << " \""
                          << cut.word.toStdString() << "\"";
    }
    // Sorted because the order of the rows is not what this test is about.
    payments.sort();
    EXPECT_EQ(payments, (QStringList{QStringLiteral("Карта + Наличные"), QStringLiteral("Несколько способов")}));
    // The heading keeps the cells' room: the columns begin under their
    // headings, and nothing else of the window is cut, in either mode.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        QWidget* window = shown<DataListView>(QStringLiteral("cash_expense_table_rows"))->window();
        window->repaint();
        const QImage image = window->grab().toImage();
        // Two kinds of findings matter here: columns that do not begin under their headings, and
        // texts that are cut. Others are passed over.
        for (const LegibilityFinding& finding : legibilityFindings(*window, image))
            if (finding.kind == QLatin1String("misaligned") || finding.kind == QLatin1String("cut"))
                ADD_FAILURE() << finding;
        EXPECT_TRUE(saveScreenshot(*window, dark ? QStringLiteral("cash_payment_column_1600_dark")
                                                 : QStringLiteral("cash_payment_column_1600_light")));
    }
    setAppDarkMode(false);
    spinPending();
}

// Amounts of thousands with kopecks read whole in both tables' «Сумма» at
// 1 280 px (the tables one above the other) and 1 600 px (side by side),
// light and dark; nothing else of the window is cut and the columns begin
// under their headings.
TEST_F(CashSectionWindowTest, AmountsWithKopecksShowWholeAt1280And1600) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The amounts are doubles with kopecks, from four to five digits before the comma, which
        // makes their texts about the widest this column has to hold in these tests.
        const auto put = [&](const char* id, const char* type, double amount, const char* at) {
            store.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations",
                                       {{"id", id},
                                        {"point_id", kCashPoint},
                                        {"type", type},
                                        {"category", "Прокат"},
                                        {"amount", amount},
                                        {"comment", "день"},
                                        {"payment_method", "cash"},
                                        {"date", "2026-01-01"},
                                        {"created_at", at},
                                        {"revision", 1}},
                                       1, "upsert");
        };
        put("5c5c0000-0000-4000-8000-0000000000f1", "income", 5490.4, "2025-12-31T22:20:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000f2", "income", 88888.88, "2025-12-31T22:25:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000f3", "expense", 12345.67, "2025-12-31T22:30:00.000Z");
    });
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    for (const int width : {1280, 1600}) {
        SCOPED_TRACE(width);
        // The window's width decides the tables' layout, so each width is set on the host and
        // given its turns before anything is measured.
        host->resize(width, 940);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        // The expected number of rows also serves as the sign that the table has been filled,
        // before its cells are read.
        for (const auto& [table, rows] :
             {std::pair{"cash_income_table_rows", 2}, std::pair{"cash_expense_table_rows", 1}}) {
            DataListView* list = nullptr;
            ASSERT_TRUE(runUntil([&] {
                list = shown<DataListView>(QString::fromLatin1(table));
                return list != nullptr && list->listModel()->rowCount() == rows;
            })) << table;
            for (int row = 0; row < rows; ++row) {
                const DataListRow* shownRow = list->listModel()->rowAt(row);
                ASSERT_NE(shownRow, nullptr);
                // A comma in the text shows that the kopecks are written out; an amount rounded to
                // roubles would fit easily and prove nothing.
                EXPECT_TRUE(shownRow->cells.at(2).content.text.contains(QStringLiteral(","))) << table;
                const QRect rect = list->visualRect(list->listModel()->index(row, 0));
                for (const DataListCutWord& cut : dataListCutTexts(*shownRow, rect, list->font(), list))
                    ADD_FAILURE() << table << " cell " << cut.cell << " needs " << cut.needed << ", has " << cut.room
                                  << " \"" << cut.word.toStdString() << "\"";
            }
        }
        // The drawn picture is checked in both modes, because the findings are made from the image
        // as well as from the widgets.
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            QWidget* window = shown<DataListView>(QStringLiteral("cash_income_table_rows"))->window();
            window->repaint();
            const QImage image = window->grab().toImage();
            for (const LegibilityFinding& finding : legibilityFindings(*window, image))
                if (finding.kind == QLatin1String("misaligned") || finding.kind == QLatin1String("cut"))
                    ADD_FAILURE() << finding;
            EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("cash_amounts_%1_%2")
                                                    .arg(width)
                                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        setAppDarkMode(false);
    }
    spinPending();
}

// At 1 280 × 800 the journals take the window's height: under the section's
// primary actions the shift panel, the header, the toolbar and the totals
// scroll with them, so
// that once scrolled to, «Доходы» shows all its eight rows of a page at
// once, its heading and title with them.
TEST_F(CashSectionWindowTest, TheIncomeJournalShowsItsEightRowsAt1280By800) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // Twelve rows, more than the eight the journal shows at once, so its height cannot simply
        // be that of its contents.
        for (int n = 0; n < 12; ++n) {
            // Starts at 10 so that the number has two digits in every round, which keeps the ids
            // at their proper length.
            const std::string id = "5c5c0000-0000-4000-8000-0000000001" + QString::number(10 + n).toStdString();
            store.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations",
                                       {{"id", id},
                                        {"point_id", kCashPoint},
                                        {"type", "income"},
                                        {"category", "Прокат"},
                                        {"amount", 500 + n},
                                        {"payment_method", "cash"},
                                        {"date", "2026-01-01"},
                                        {"created_at", "2025-12-31T22:20:00.000Z"},
                                        {"revision", 1}},
                                       1, "upsert");
        }
    });
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    host->resize(1280, 800);
    DataListView* list = nullptr;
    ASSERT_TRUE(runUntil([&] {
        list = shown<DataListView>(QStringLiteral("cash_income_table_rows"));
        return list != nullptr && list->listModel()->rowCount() == 12;
    }));
    for (int turn = 0; turn < 3; ++turn) spinPending();
    // Looked up again, since the turns for the new size may have rebuilt the table that the wait
    // had found.
    list = shown<DataListView>(QStringLiteral("cash_income_table_rows"));
    auto* card = shown<QWidget>(QStringLiteral("cash_income_table"));
    auto* scroll = shown<QScrollArea>(QStringLiteral("cash_body_scroll"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(scroll, nullptr);
    // The shift panel, the header and the toolbar are in the scrolled body.
    for (const char* part : {"cash_toolbar", "cash_section_screen", "cash_screen_title"}) {
        // Being inside the scrolled widget is what lets these parts move away and leave the
        // window's height to the journal.
        auto* widget = shown<QWidget>(QString::fromLatin1(part));
        ASSERT_NE(widget, nullptr) << part;
        EXPECT_TRUE(scroll->widget()->isAncestorOf(widget)) << part;
    }
    // 8 rows of 58 px, that is 464 px, whatever the window's height.
    EXPECT_EQ(list->height(), 8 * 58) << "the rows the journal holds at once";
    scroll->ensureWidgetVisible(card, 0, 0);
    QApplication::processEvents();
    // The card's rectangle in the viewport's coordinates. It must lie inside it completely, with
    // the title and the heading, and not merely touch it.
    const QRect shownCard(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shownCard))
        << "the journal of " << card->height() << " px in a body of " << scroll->viewport()->height() << " px";
}

// A category of one word reads whole in either table's «Категория» at 1 280
// and 1 600 px in the window's font, its note under it: the column holds the
// table's widest category word, not only its heading (the cell's hover hint
// is left out of the check, so that a cut shows as one). A longer title shows
// its first word whole before the ellipsis (the whole title is the hint).
TEST_F(CashSectionWindowTest, ACategoryWordIsNotCutAt1280And1600) {
    // Holds the application's font for the length of this test: whether a word fits depends on the
    // font, so the widths are measured with the one the window uses.
    const ApplicationFontScope font;
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The same comment and amount in each row, so the category's width is the one thing that
        // varies.
        const auto put = [&](const char* id, const char* type, const char* category, const char* at) {
            store.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations",
                                       {{"id", id},
                                        {"point_id", kCashPoint},
                                        {"type", type},
                                        {"category", category},
                                        {"amount", 350},
                                        {"comment", "Вода и салфетки"},
                                        {"payment_method", "cash"},
                                        {"date", "2026-01-01"},
                                        {"created_at", at},
                                        {"revision", 1}},
                                       1, "upsert");
        };
        put("5c5c0000-0000-4000-8000-0000000000c1", "income", "Предоплата", "2025-12-31T22:20:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000c2", "expense", "Хозяйственные", "2025-12-31T22:25:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000c3", "expense", "Канцелярия", "2025-12-31T22:30:00.000Z");
        // The one category of two words, which is allowed to end in an ellipsis; it takes the
        // other branch of the check below.
        put("5c5c0000-0000-4000-8000-0000000000c4", "expense", "Хозяйственные расходы", "2025-12-31T22:35:00.000Z");
    });
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    for (const int width : {1280, 1600}) {
        SCOPED_TRACE(width);
        host->resize(width, 1000);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        for (const auto& [table, rows] :
             {std::pair{"cash_income_table_rows", 1}, std::pair{"cash_expense_table_rows", 3}}) {
            DataListView* list = nullptr;
            ASSERT_TRUE(runUntil([&] {
                list = shown<DataListView>(QString::fromLatin1(table));
                return list != nullptr && list->listModel()->rowCount() == rows;
            })) << table;
            for (int row = 0; row < rows; ++row) {
                // Copied, because the hover text is removed for the check and the model's own row
                // must stay as it is.
                DataListRow shownRow = *list->listModel()->rowAt(row);
                const QRect rect = list->visualRect(list->listModel()->index(row, 0));
                const CellContent& category = shownRow.cells.at(1).content;
                // For a title of several words the check is weaker: the first line, fitted with
                // the title's bold 14 px font into the cell's width less 16 px, has to begin with
                // the whole first word.
                if (const QStringList words = category.text.split(u' '); words.size() > 1) {
                    QFont title = list->font();
                    title.setPixelSize(14);
                    title.setBold(true);
                    const int room = dataListCellRects(shownRow, rect, list).at(1).width() - 16;
                    const QString line = wrapCellText(category.text, title, room, 1).value(0);
                    EXPECT_TRUE(line.startsWith(words.front())) << table << " shows \"" << line.toStdString() << "\"";
                    continue;
                }
                // A cut word with a hover hint would count as explained; without the hint the cut
                // is reported.
                shownRow.cells.at(1).hoverText.clear();
                for (const DataListCutWord& cut : dataListCutTexts(shownRow, rect, list->font(), list))
                    ADD_FAILURE() << table << " cell " << cut.cell << " needs " << cut.needed << ", has " << cut.room
                                  << " \"" << cut.word.toStdString() << "\"";
            }
        }
        // The measuring is done in the mode that was set before; this loop just saves the
        // pictures.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            QWidget* window = shown<DataListView>(QStringLiteral("cash_expense_table_rows"))->window();
            EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("cash_category_%1_%2")
                                                    .arg(width)
                                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        setAppDarkMode(false);
    }
    spinPending();
}

// The encashment tile opens the summary of the loaded encashments with their
// count and sum, in both modes.
TEST_F(CashSectionWindowTest, TheEncashmentTileOpensTheSummary) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // Two encashments and one ordinary expense, set apart by their category. The different
        // times give the order that the summary has to follow.
        const auto put = [&](const char* id, const char* category, double amount, const char* comment, const char* at) {
            store.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations",
                                       {{"id", id},
                                        {"point_id", kCashPoint},
                                        {"type", "expense"},
                                        {"category", category},
                                        {"amount", amount},
                                        {"comment", comment},
                                        {"payment_method", "cash"},
                                        {"payment_type_display", "Наличные"},
                                        {"date", "2026-01-01"},
                                        {"created_at", at},
                                        {"revision", 1}},
                                       1, "upsert");
        };
        put("5c5c0000-0000-4000-8000-0000000000d1", "Инкассация", 1500,
            "Проводит: Соколова Вера · Забирает: Лебедев Игорь", "2025-12-31T22:20:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000d2", "Инкассация", 1000.5,
            "Проводит: Соколова Вера · Забирает: Лебедев Игорь", "2025-12-31T22:50:00.000Z");
        put("5c5c0000-0000-4000-8000-0000000000d3", "Хоз", 300, "лампы", "2025-12-31T22:30:00.000Z");
    });
    view->state().selectedPoint = RentalPoint{0, "Набережная", kCashPoint};
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([] {
        auto* tile = shown<QLabel>(QStringLiteral("cash_tile_encashment_amount"));
        // 1 500 + 1 000,50 = 2 500,50; with the 300 ₽ expense counted in it would be 2 800,50.
        return tile != nullptr && tile->text() == QString::fromStdString(formatRublesExact(Money::fromKopecks(250050)));
    })) << (shown<QLabel>(QStringLiteral("cash_tile_encashment_amount"))
                ? shown<QLabel>(QStringLiteral("cash_tile_encashment_amount"))->text().toStdString()
                : std::string("no tile"));
    // At 1 600 px the summary is a dialog of at most 920 px over the
    // screen, not a panel stretched over the sidebar.
    host->resize(1600, 940);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The dialog is opened anew in each mode, because an open one keeps the colours it was
        // built with.
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_tile_encashment")));
        // The dialog names its body itself; the table keeps its rows' name.
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_encashment_table_rows")) != nullptr; }));
        // The dialog is reached through its list's window, since the dialog itself has no name the
        // test could rely on.
        QWidget* dialog = shown(QStringLiteral("cash_encashment_table_rows"))->window();
        EXPECT_LE(dialog->width(), 920);
        // 86 percent of the window's height of 940 in whole numbers, which gives 808 px.
        EXPECT_LE(dialog->maximumHeight(), 940 * 86 / 100);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Инкассация · 2 · ") +
                                             QString::fromStdString(formatRublesExact(Money::fromKopecks(250050))));
        auto* list = shown<DataListView>(QStringLiteral("cash_encashment_table_rows"));
        ASSERT_NE(list, nullptr);
        // Newest first, the expense left out.
        ASSERT_EQ(list->listModel()->rowCount(), 2);
        // The second encashment, booked at 22:50, stands before the one of 22:20.
        EXPECT_EQ(list->listModel()->rowAt(0)->key, QStringLiteral("5c5c0000-0000-4000-8000-0000000000d2"));
        spinPending();
        dialog->repaint();
        EXPECT_TRUE(saveScreenshot(*dialog, dark ? QStringLiteral("cash_encashment_summary_dark")
                                                 : QStringLiteral("cash_encashment_summary_light")));
        // Closed before the mode changes, and waited for, so that the next round's wait cannot
        // find this dialog.
        qobject_cast<QDialog*>(dialog)->reject();
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("cash_encashment_table_rows")) == nullptr; }));
    }
    setAppDarkMode(false);
    spinPending();
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The server refuses the super administrator's drawer adjustment: the sync
// marks it for reconciliation and the snapshot restores the server's state.
// The user reads the refusal, never the adjustment's confirmation; the drawer
// stays at the server's 5 000 ₽ and the settled intent is gone.
TEST_F(CashSectionWindowTest, ARefusedAdjustmentShowsTheRefusalAndLeavesTheDrawer) {
    routeSuperAdministrator();
    // Refuses whatever is pushed, with a message and marked as not to be tried again. The applied
    // list is empty, so the command's outcome is final after one sync.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json errors = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"])
            errors.push_back(
                {{"event_id", event["id"]}, {"message", "Касса точки изменилась на сервере"}, {"retryable", false}});
        return FakeResponse::json(200, Json{{"applied", Json::array()}, {"errors", errors}});
    });
    // The server's state after the refusal: no adjustment row.
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(200, Json{{"tables", {{"cash_operations", Json::array()}}}}));
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(0, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Set after the sign-in, so that the first entry belongs to the adjustment and not to the
    // start.
    captureErrorDialogs();
    std::vector<std::string>& errors = shownErrors;
    ASSERT_NO_FATAL_FAILURE(openCashSection());

    ASSERT_NO_FATAL_FAILURE(adjustDrawer(QStringLiteral("cash-adjust-mode-align"), QStringLiteral("4900")));
    ASSERT_TRUE(runUntil([&errors] { return !errors.empty(); })) << view->state().statusMessage();
    // The error is shown while the flow is still running; the file is checked after its end.
    ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
    // Titled as what it is, a command not carried out.
    EXPECT_EQ(errors.front().rfind("Операция кассы не выполнена: ", 0), 0u) << errors.front();
    EXPECT_NE(view->state().statusMessage(), "Корректировка наличности зафиксирована отдельной операцией");
    // The status line repeats the server's text without the title, so the refusal can still be
    // read once the dialog is closed.
    EXPECT_EQ(view->state().statusMessage(),
              errors.front().substr(std::string("Операция кассы не выполнена: ").size()));
    // The event is kept in the outbox as refused and is not removed, while the intent is cleared:
    // the command is settled, though not carried out.
    EXPECT_EQ(one("SELECT status FROM next_outbox_events"), "Rejected");
    EXPECT_EQ(one("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'cash_command_intent:%'"), "0");
    // The snapshot is back at the server's amount. The 4 900 projected when the adjustment was
    // staged must not stay behind.
    EXPECT_EQ(one(std::string("SELECT json_extract(value, '$.current_amount') FROM app_meta WHERE key = "
                              "'cash_drawer_authoritative_snapshot:") +
                  kCashPoint + "'"),
              "5000.0");
    EXPECT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("5\u00a0000\u00a0₽"); }))
        << drawerText().toStdString();
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// "Ещё → Открыть смену", the refusal snack bar's "Открыть смену" and "Ещё →
// Закрыть смену" started without waiting: each fails after its dialog (the
// stored drawer is gone and the server answers 500) and shows its error.
TEST_F(CashSectionWindowTest, AFailingOpenOrCloseFromTheMenuShowsItsError) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    captureErrorDialogs();
    std::vector<std::string>& errors = shownErrors;
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    const RentalPoint point{0, "Набережная", kCashPoint};
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    // Both sources of the drawer have to go: with the stored snapshot still there the flow could
    // fall back on it and succeed. It is called after the dialog is open, because the dialog needs
    // the drawer to appear.
    const auto breakDrawer = [&] {
        server.route("GET", std::string("/api/cash/drawer/") + kCashPoint,
                     FakeResponse::json(500, Json{{"detail", "drawer unavailable"}}));
        store.runEntityCacheTransaction([](SqliteDatabase& db) {
            db.execute("DELETE FROM app_meta WHERE key LIKE 'cash_drawer_authoritative_snapshot:%'");
        });
    };
    // Puts the server's answer back and stores a fresh drawer by a forced read, so that the next
    // flow can get as far as its dialog again.
    const auto restoreDrawer = [&] {
        server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, serverDrawer(5000)));
        CashDrawerFetchOptions force;
        force.force = true;
        settleOnClock(clock, cash->fetcher().fetchCashDrawerSnapshot(point, force));
    };
    // Checks the two sides of a failure: the person sees an error titled «Смена не изменена», and
    // the log names the missing snapshot. It then clears both records, so that the next flow is
    // judged by its own entries.
    const auto expectShownFailure = [&](const char* entry) {
        ASSERT_TRUE(runUntil([&errors] { return !errors.empty(); })) << entry << " | " << view->state().statusMessage();
        EXPECT_EQ(errors.front().rfind("Смена не изменена: ", 0), 0u) << entry << " | " << errors.front();
        bool logged = false;
        for (const std::string& line : log)
            logged = logged ||
                     (line.rfind("operation:error title=Смена не изменена", 0) == 0 &&
                      line.find("Нет сохранённого серверного снимка кассы точки «Набережная»") != std::string::npos);
        EXPECT_TRUE(logged) << entry;
        ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); })) << entry;
        errors.clear();
        log.clear();
    };

    // The menu's opening.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-open-reconciliation")) != nullptr; }));
    breakDrawer();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
    ASSERT_NO_FATAL_FAILURE(expectShownFailure("menu open"));
    restoreDrawer();

    // The snack bar's opening after a refused money action.
    EXPECT_FALSE(settleOnClock(clock, cash->flows().requireOpenShiftForAction(point, "закрыть прокат")));
    errors.clear();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-shift-required-action")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-open-reconciliation")) != nullptr; }));
    breakDrawer();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
    ASSERT_NO_FATAL_FAILURE(expectShownFailure("snack bar open"));
    restoreDrawer();

    // The menu's closing of an open shift.
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-close-dialog")) != nullptr; }))
        << view->state().statusMessage();
    breakDrawer();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
    ASSERT_NO_FATAL_FAILURE(expectShownFailure("menu close"));
    // The failed close was not staged: no event of its kind exists, so the shift is still open and
    // nothing is sent later.
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_outbox_events WHERE json_extract(payload_json, '$.kind') = "
                  "'cash_shift_close'"),
              "0");
    restoreDrawer();
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// Offline, the opening is staged over the stored drawer: its projected
// drawer (not complete, still pending) stands for the section's drawer, so
// the shift card, the journals and the menu show the open shift.
TEST_F(CashSectionWindowTest, OfflineTheStagedOpeningShowsTheOpenShiftAndTheDrawer) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    // Stopped after the section has read the drawer, so that a stored drawer exists. The opening
    // then has to do with what is on this computer.
    server.stopListening();
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-colleagues-alone")));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }))
        << shiftText().toStdString() << " | " << view->state().statusMessage();
    // The card drawn at the opening's end shows its parts on the next turn.
    ASSERT_TRUE(runUntil([this] {
        return !cash->flows().cashShiftTransitionInProgress() &&
               shown<QLabel>(QStringLiteral("cash_screen_drawer")) != nullptr && !drawerText().isEmpty();
    }));
    // A missing connection is no failure to report here, because the projected drawer gives the
    // section a figure.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("cash_drawer_failure")), nullptr);
    EXPECT_EQ(drawerText(), QStringLiteral("5\u00a0000\u00a0₽"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("cash_screen_drawer"))->text(), QStringLiteral("5\u00a0000\u00a0₽"));
    // The menu reads the same state and so will offer to close the shift and not to open another.
    EXPECT_TRUE(view->runtime().cashPrimaryActions().shiftOpen);
    // Still to be sent: nothing has pretended that the server confirmed the opening.
    EXPECT_EQ(one("SELECT status FROM next_outbox_events WHERE json_extract(payload_json, '$.kind') = "
                  "'cash_shift_open'"),
              "Pending");
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// The server answers the drawer with 404: the section says so in Russian
// (the answer goes to the log) and still shows the cached open shift and
// the expense recorded earlier on this computer, without a drawer figure.
TEST_F(CashSectionWindowTest, AFailedDrawerReadKeepsTheJournalsAndTheCachedShift) {
    // Set before the sign-in, so that no good answer is ever stored and there is no earlier drawer
    // to show.
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint,
                 FakeResponse::json(404, Json{{"detail", {{"code", "drawer_not_found"}, {"message", "No drawer"}}}}));
    ASSERT_NO_FATAL_FAILURE(signIn());
    constexpr const char* kShift = "5c5c0000-0000-4000-8000-0000000000c7";
    constexpr const char* kExpense = "5c5c0000-0000-4000-8000-0000000000e7";
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The shift is taken from the cache alone, as the drawer's answer, which could name an
        // open shift, fails.
        store.upsertEntityCacheRow(db, std::nullopt, kShift, "cash_shifts",
                                   {{"id", kShift},
                                    {"point_id", kCashPoint},
                                    {"employee_id", kCashEmployee},
                                    {"employee_name", "Соколова Вера"},
                                    {"status", "open"},
                                    {"date", "2026-01-01"},
                                    {"opening_cash_amount", 5000},
                                    {"opened_at", "2025-12-31T21:30:00Z"}},
                                   1, "upsert");
        store.upsertEntityCacheRow(db, std::nullopt, kExpense, "cash_operations",
                                   {{"id", kExpense},
                                    {"point_id", kCashPoint},
                                    {"shift_id", kShift},
                                    {"type", "expense"},
                                    {"category", "Хоз"},
                                    {"amount", 99.5},
                                    {"payment_method", "cash"},
                                    {"payment_type_display", "Наличные"},
                                    {"date", "2026-01-01"},
                                    {"created_at", "2025-12-31T22:10:00.000Z"},
                                    {"revision", 1}},
                                   1, "upsert");
    });
    // Cleared after the sign-in, so that the line searched for below comes from the section's
    // read.
    log.clear();
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([] { return shown<QLabel>(QStringLiteral("cash_drawer_failure")) != nullptr; }))
        << view->state().statusMessage();
    const QString failure = shown<QLabel>(QStringLiteral("cash_drawer_failure"))->text();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Не удалось получить кассу точки «Набережная»")))
        << failure.toStdString();
    // The person must not see the status code, a piece of JSON or technical words; those go to the
    // log line checked at the end.
    EXPECT_FALSE(failure.contains(QStringLiteral("404")) || failure.contains(QLatin1Char('{')) ||
                 failure.contains(QStringLiteral("API")))
        << failure.toStdString();
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }))
        << shiftText().toStdString();
    ASSERT_TRUE(runUntil(
        [&] { return journalRow(QStringLiteral("cash_expense_table"), QString::fromLatin1(kExpense)) != nullptr; }));
    // A dash and not a zero: an unknown drawer must not look like an empty one.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("cash_screen_drawer"))->text(), QStringLiteral("—"));
    bool logged = false;
    for (const std::string& line : log)
        logged =
            logged || (line.rfind("cash screen drawer read failed: ", 0) == 0 && line.find("404") != std::string::npos);
    EXPECT_TRUE(logged);
    saveSectionShots(QStringLiteral("cash_section_drawer_unavailable"));
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// An opening that initialises the drawer, still undelivered: the section's
// drawer is the counted cash, not the server's 0.
TEST_F(CashSectionWindowTest, AStagedFirstOpeningAnchorsTheDrawerOnTheCountedCash) {
    Json fresh = serverDrawer(0);
    // A drawer that has never been set up: the server's 0 is no counted amount, so the opening has
    // to ask for one.
    fresh["state"]["initialized"] = false;
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, FakeResponse::json(200, fresh));
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("0\u00a0₽"); }))
        << drawerText().toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-init-dialog")) != nullptr; }))
        << view->state().statusMessage();
    // This count becomes the drawer's first amount; the comma is the decimal sign.
    shown<QLineEdit>(QStringLiteral("shift-init-amount"))->setText(QStringLiteral("3000,50"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-init-open")));
    // After the first amount the usual comparison follows, now against the amount just entered, so
    // "matches" confirms 3 000,50 ₽.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-colleagues-alone")));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }))
        << view->state().statusMessage();
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.observed_actual_amount') FROM next_outbox_events"), "3000.5");
    EXPECT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("3\u00a0000,50\u00a0₽"); }))
        << drawerText().toStdString();
    // Reads the drawer the way the next command would. It must build on 3 000,50 ₽ and treat the
    // drawer as initialised, although the server has confirmed neither yet.
    const CashDrawerSnapshot projected = readServerDrawerForCommand(view->runtime().services.entityCache.get(),
                                                                    RentalPoint{0, "Набережная", kCashPoint});
    EXPECT_DOUBLE_EQ(projected.current_amount.roubles(), 3000.5);
    EXPECT_TRUE(projected.initialized);
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// Rentals and repairs ask the cash section's open-shift requirement: without
// a shift their refusal also brings the snack bar whose "Открыть смену"
// opens the shift opening.
TEST_F(CashSectionWindowTest, RentalsAndRepairsAskTheCashSectionsShiftRequirement) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    captureErrorDialogs();
    std::vector<std::string>& errors = shownErrors;
    const RentalPoint point{0, "Набережная", kCashPoint};
    // Built on the same runtime as the cash section. They reach its requirement through that
    // runtime, without being handed the cash services.
    ShellNewRental rentals(view->runtime());
    ShellRepairEditor repairs(view->runtime());
    // The name of the area, the call that asks for the shift, and the words that must come back in
    // the refusal.
    struct Case {
        const char* area;
        std::function<QCoro::Task<bool>()> require;
        const char* words;
    };
    for (const Case& c : std::vector<Case>{
             {"repairs", [&] { return repairs.requireOpenShiftForAction(point, "начать ремонт"); }, "начать ремонт"},
             {"rentals", [&] { return rentals.requireOpenShiftForAction(point, "начать прокат"); }, "начать прокат"}}) {
        SCOPED_TRACE(c.area);
        // No snack bar may be left from before, or the check after the refusal would prove
        // nothing. That is why the repairs come first: their case presses the snack bar's button,
        // which takes it away before the rentals are asked.
        ASSERT_EQ(shown(QStringLiteral("cash-shift-required-action")), nullptr);
        errors.clear();
        EXPECT_FALSE(settleOnClock(clock, c.require()));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0],
                  std::string("Операция не выполнена: Сначала откройте смену на точке «Набережная» — без смены "
                              "нельзя ") +
                      c.words + ".");
        ASSERT_NE(shown(QStringLiteral("cash-shift-required-action")), nullptr);
        if (std::string(c.area) == "repairs") {
            // The snack bar's action opens the shift opening for the point.
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-shift-required-action")));
            ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("shift-open-reconciliation")) != nullptr; }))
                << view->state().statusMessage();
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-cancel")));
            // The cancelled opening has to end before the next requirement is asked for.
            ASSERT_TRUE(runUntil([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
        }
    }
    EXPECT_TRUE(runUntil([this] { return !cash->flows().pointCashReloading(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The opening goes out with the background confirmation; once the server
// applied it, the point's drawer is read again within that confirmation, so
// the stored drawer is the server's (complete, version 8) and the opening's
// intent reads as settled without waiting for the next sync run. The push is
// answered 2 s after it arrives, so the section's own reload after the
// opening reads the drawer before the server applied the opening: only the
// confirmation's read can bring version 8 before the next periodic run.
TEST_F(CashSectionWindowTest, TheBackgroundConfirmationReadsTheDrawerAgain) {
    constexpr auto kPushAnswerDelay = std::chrono::seconds(2);
    // The handlers share these two values: the push fills in the shift's id and the moment its
    // answer is due, and the drawer's route decides by them which state to answer. They are shared
    // pointers because the routes outlive this function.
    auto shiftId = std::make_shared<std::string>();
    auto answeredAt = std::make_shared<std::optional<Instant>>();
    server.route("POST", "/api/sync/push",
                 [this, shiftId, answeredAt, kPushAnswerDelay](const RecordedRequest& request) {
                     Json applied = Json::array();
                     const Json body = request.json();
                     for (const Json& event : body["events"]) {
                         applied.push_back(event["id"]);
                         if (jsonTextForm(event["payload"].value("kind", Json())) == "cash_shift_open") {
                             *shiftId = jsonTextForm(event["payload"].value("shift_id", Json()));
                             *answeredAt = clock.now() + kPushAnswerDelay;
                         }
                     }
                     // The answer is held back by the same two seconds that were added to the
                     // recorded moment, so "applied" begins for both routes at the same time.
                     return FakeResponse::json(200, Json{{"applied", applied}}).withDelay(kPushAnswerDelay);
                 });
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint,
                 [this, shiftId, answeredAt](const RecordedRequest&) {
                     // Until the push has been answered the drawer is still version 7 without an
                     // open shift. A read made in between therefore brings the old state and
                     // cannot settle the opening.
                     if (shiftId->empty() || !answeredAt->has_value() || clock.now() < **answeredAt)
                         return FakeResponse::json(200, serverDrawer(5000));
                     Json after = serverDrawer(5000);
                     // The amount stays at 5 000, as an opening with a matching count moves no
                     // cash; what changes are the version, the hash and the open shift.
                     after["drawer_version"] = 8;
                     after["drawer_hash"] = std::string(64, 'a');
                     after["open_shift_id"] = *shiftId;
                     after["open_shift_revision"] = 1;
                     return FakeResponse::json(200, after);
                 });
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(0, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    const std::string version = std::string(
                                    "SELECT json_extract(value, '$.drawer_version') FROM app_meta WHERE key = "
                                    "'cash_drawer_authoritative_snapshot:") +
                                kCashPoint + "'";
    // Read from the stored snapshot in the file, so the newer drawer must have been saved and not
    // merely received.
    ASSERT_TRUE(runUntil([&] { return one(version) == "8"; }))
        << one(version) << " | " << view->state().statusMessage();
    ASSERT_FALSE(shiftId->empty());
    ASSERT_TRUE(answeredAt->has_value());
    // The next periodic sync run, which would read the drawer too, comes a
    // minute after the last one: version 8 must come well before it.
    EXPECT_LT(clock.now() - **answeredAt, std::chrono::seconds(30));
    const std::string opening = one(
        "SELECT json_extract(payload_json, '$.id') FROM next_outbox_events WHERE json_extract(payload_json, '$.kind') "
        "= 'cash_shift_open'");
    // Settled means here that the stored drawer is known to include the opening, which version 7
    // could not show.
    EXPECT_TRUE(isCashCommandSettled(view->runtime().services.entityCache.get(), opening));
    EXPECT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }));
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// One drawer figure on the whole screen, to the kopeck: after a 99,50 ₽ cash
// expense over the server's 5 000 ₽ the shift card, the header and the
// "Наличными" tile all read 4 900,50 ₽ (the stored drawer with the undelivered
// expense), and the journal and the expenses tile list the expense as 99,50 ₽.
TEST_F(CashSectionWindowTest, HeaderTileAndCardShowOneDrawerToTheKopeck) {
    // The employee needs her shift open before she may book the expense, hence the three steps.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) != nullptr; }));
    shown<QComboBox>(QStringLiteral("expense-category"))->setCurrentText(QStringLiteral("Хоз"));
    shown<QLineEdit>(QStringLiteral("expense-amount"))->setText(QStringLiteral("99,50"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("expense-editor")) == nullptr; }));
    // 5 000 − 99,50 = 4 900,50. The kopecks make a figure that was rounded somewhere on its way
    // stand out.
    const QString figure = QStringLiteral("4\u00a0900,50\u00a0₽");
    const auto label = [](const char* name) {
        auto* found = shown<QLabel>(QString::fromLatin1(name));
        return found != nullptr ? found->text() : QString();
    };
    // The three places are compared in one condition, so that the wait ends when they agree and
    // not when they pass the value one after another.
    ASSERT_TRUE(runUntil([&] {
        return drawerText() == figure && label("cash_screen_drawer") == figure &&
               label("cash_tile_cash_amount") == figure;
    })) << drawerText().toStdString()
        << " | " << label("cash_screen_drawer").toStdString() << " | " << label("cash_tile_cash_amount").toStdString();
    const std::string expenseId = one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations'");
    ASSERT_TRUE(runUntil([&expenseId] {
        return journalRow(QStringLiteral("cash_expense_table"), QString::fromStdString(expenseId)) != nullptr;
    }));
    QStringList cells;
    for (const DataListCell& cell :
         journalRow(QStringLiteral("cash_expense_table"), QString::fromStdString(expenseId))->cells)
        cells << cell.content.text;
    // Searched among the row's cells without naming the column, as the column's place does not
    // matter here.
    EXPECT_TRUE(cells.contains(QStringLiteral("99,50\u00a0₽"))) << cells.join(QLatin1Char('|')).toStdString();
    // The totals tile counts to the kopeck too.
    EXPECT_EQ(label("cash_tile_expense_amount"), QStringLiteral("99,50\u00a0₽"));
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
    // The encashment dialog expects the same drawer, the queued expense in it.
    ASSERT_NO_FATAL_FAILURE(chooseMore("encash"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) != nullptr; }));
    // The dialog takes its expected amount from the same projected drawer; with the server's
    // figure it would say 5 000.
    EXPECT_EQ(label("encashment-shift-notice").toStdString(),
              (QStringLiteral("Открытая смена: Соколова Вера · ожидается ") + figure).toStdString());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-cancel")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) == nullptr; }));
}

// A shift member without a name and a shift whose opener has no name: the
// texts leave the missing parts out instead of joining empty ones.
TEST_F(CashSectionWindowTest, EmptyPartsAreLeftOutOfTheShiftTexts) {
    // Checked on the function alone first: no name, but "it is me" and a time. The line must begin
    // with «вы» and not with a separator.
    ShellTeamMember nameless;
    nameless.isMe = true;
    nameless.since = "09:45";
    EXPECT_EQ(shiftMemberLine(nameless), "вы · с 09:45");
    ShellTeamMember named;
    // The other way round: a name and a pending state but no time, so just the parts that exist
    // are joined.
    named.name = "Соколова В.";
    named.pending = true;
    EXPECT_EQ(shiftMemberLine(named), "Соколова В. · ждёт отправки");

    ASSERT_NO_FATAL_FAILURE(signIn());
    constexpr const char* kShift = "5c5c0000-0000-4000-8000-0000000000c9";
    EntityCacheStore& store = view->runtime().services.entityCache.get();
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The colleague's shift has an empty name on purpose, as a row can arrive from a sync.
        store.upsertEntityCacheRow(db, std::nullopt, kShift, "cash_shifts",
                                   {{"id", kShift},
                                    {"point_id", kCashPoint},
                                    {"employee_id", kColleague},
                                    {"employee_name", ""},
                                    {"status", "open"},
                                    {"date", "2026-01-01"},
                                    {"opening_cash_amount", 5000},
                                    {"opened_at", "2025-12-31T21:30:00Z"}},
                                   1, "upsert");
    });
    settleOnClock(clock, reloadLocalWorkspaceData(&view->state()));
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    ASSERT_TRUE(runUntil([this] { return shiftText() == QStringLiteral("Смена открыта"); }))
        << shiftText().toStdString();
    ASSERT_TRUE(runUntil([] { return shown<QLabel>(QStringLiteral("cash_shift_member")) != nullptr; }));
    // The two checks look for a separator at the beginning, with and without a blank before it,
    // which is what joining an empty name would leave.
    EXPECT_FALSE(shown<QLabel>(QStringLiteral("cash_shift_member"))->text().startsWith(QStringLiteral(" ·")));
    EXPECT_FALSE(shown<QLabel>(QStringLiteral("cash_shift_member"))->text().startsWith(QStringLiteral("·")));
    ASSERT_NO_FATAL_FAILURE(chooseMore("encash"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) != nullptr; }))
        << view->state().statusMessage();
    // Without a name the notice goes from «Открытая смена:» straight to the amount, with no «·»
    // between them.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("encashment-shift-notice"))->text(),
              QStringLiteral("Открытая смена: ожидается 5\u00a0000\u00a0₽"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-cancel")));
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The section at 1280, 1400 and 1600 px, light and dark: its texts keep a
// page margin from the sidebar, the toolbar stands on one row at 1600 px
// (its search field as wide as its hint), and the header's drawer amount
// lies inside the window.
TEST_F(CashSectionWindowTest, TheSectionKeepsItsMarginsOneToolbarRowAndItsAmountsInside) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    // The host is resized within one session, so the section has to adapt from one width to the
    // next and is not built for each.
    for (const int width : {1280, 1400, 1600}) {
        SCOPED_TRACE(width);
        host->resize(width, 940);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        QWidget* section = shown(QStringLiteral("cash_section"));
        QWidget* caption = shown(QStringLiteral("cash_drawer_caption"));
        QWidget* title = shown(QStringLiteral("cash_screen_title"));
        QWidget* amount = shown(QStringLiteral("cash_screen_drawer"));
        QWidget* items = shown(QStringLiteral("cash_toolbar_items"));
        ASSERT_TRUE(section && caption && title && amount && items);
        const QRect window = host->rect();
        // The section's left edge in the host's coordinates, that is, where the sidebar ends. The
        // margins below are measured from it and not from the window's edge.
        const int left = section->mapTo(host.get(), QPoint(0, 0)).x();
        EXPECT_GE(caption->mapTo(host.get(), QPoint(0, 0)).x() - left, 16);
        EXPECT_GE(title->mapTo(host.get(), QPoint(0, 0)).x() - left, 16);
        const QRect shownAmount(amount->mapTo(host.get(), QPoint(0, 0)), amount->size());
        EXPECT_TRUE(window.contains(shownAmount)) << shownAmount.right() << " > " << window.right();
        // Inside the window is not enough: the amount must not stick out of the section's own
        // right edge either.
        EXPECT_LE(shownAmount.right(), section->mapTo(host.get(), QPoint(section->width(), 0)).x());
        if (width >= 1600) {
            // A set of the vertical centres of the shown items: items on one row share a centre,
            // so one entry means one row. It is checked at 1600 only, as narrower windows may wrap
            // the toolbar.
            std::set<int> rows;
            for (QWidget* item : items->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (item->isVisible()) rows.insert(item->geometry().center().y());
            // Collected for the failure message, which then shows which item took the room.
            std::string widths;
            for (QWidget* item : items->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                widths += item->objectName().toStdString() + "=" + std::to_string(item->width()) + " ";
            EXPECT_EQ(rows.size(), 1u) << widths << " of " << items->width();
        }
        saveSectionShots(QStringLiteral("cash_section_%1").arg(width));
    }
    host->resize(1400, 940);
    EXPECT_TRUE(
        runUntil([this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }));
}

// F5 with the cash "Ещё" open: the sync's busy flag rebuilds the bar, which
// deletes the open menu button; its menu closes and the new bar works.
TEST_F(CashSectionWindowTest, ARebuiltBarClosesTheOpenMoreMenu) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::cash));
    // A guarded pointer, since the bar is expected to be deleted during the test and its null is
    // the sign for it.
    QPointer<CashPrimaryActionsBar> bar;
    ASSERT_TRUE(runUntil([&] {
        bar = view->workspaceFrame()->findChild<CashPrimaryActionsBar*>();
        return bar != nullptr && bar->isVisible() && bar->moreButton() != nullptr && !view->state().busy;
    }));
    QWidget* face = bar->moreButton()->face();
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(10, 10));
    // Both are asked: the button's own state and the overlay, because it is the overlay that could
    // stay behind after the button is gone.
    ASSERT_TRUE(bar->moreButton()->menuOpen());
    ASSERT_TRUE(selectMenuIsOpen());
    // The key goes to the shell, where it starts a sync. The busy flag of that sync leads to the
    // rebuild.
    QTest::keyClick(view.get(), Qt::Key_F5);
    ASSERT_TRUE(runUntil([&] { return bar.isNull(); })) << "the bar was not rebuilt";
    EXPECT_FALSE(selectMenuIsOpen());
    CashPrimaryActionsBar* rebuilt = nullptr;
    ASSERT_TRUE(runUntil([&] {
        rebuilt = view->workspaceFrame()->findChild<CashPrimaryActionsBar*>();
        return rebuilt != nullptr && rebuilt->isVisible() && !view->state().busy;
    }));
    // The new bar's button is clicked where the old one was, which also shows that no leftover
    // overlay takes the click.
    QTest::mouseClick(rebuilt->moreButton()->face(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(rebuilt->moreButton()->menuOpen());
    dismissActiveDropdownMenu();
    EXPECT_FALSE(rebuilt->moreButton()->menuOpen());
}

// The quick actions' "Инкассация" opens the cash section and its encashment
// dialog, as the section's "Ещё" does.
TEST_F(CashSectionWindowTest, TheQuickActionEncashmentOpensTheCashSectionsDialog) {
    routeSuperAdministrator();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NE(view->state().selectedSection, AppSection::cash);
    // A known text on the status line, so that the check at the end can tell whether the quick
    // action has posted a message, such as a refusal.
    view->state().applyChange([this] { view->state().postStatus("—"); });
    const QuickActionsMenuHandlers handlers = quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()));
    // The handler is called directly, without the menu, from a section that is not the cash one.
    // It has to change the section and wait for it before it can open the dialog.
    handlers.actions.at(QuickActionId::encashment)();
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("encashment-dialog")) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(view->state().selectedSection, AppSection::cash);
    EXPECT_EQ(view->state().statusMessage(), "—");
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// "Ещё → Взять аванс" in the mounted cash section with an open shift: the
// employee, 1 500 ₽, "Наличные", confirm. The SQLite file holds the advance
// operation with its event, the "Аванс" cash row under the derived id and the
// drawer lowered to 3 500 ₽; the fake server was asked for the calculation
// and got the push, and the command's intent is cleared once it is applied.
TEST_F(CashSectionWindowTest, AnEmployeeTakesACashAdvanceFromTheCashSection) {
    SessionUser vera = cashEmployee();
    // The employee's account with administrator permissions but still the employee role, so she
    // has an open shift and a staff record of her own.
    vera.permissions = "admin";
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(vera)));
    // The period is the month of the test clock in local time, which the request checked at the
    // end has to name too. 2 000 000 kopecks are the 20 000 ₽ the dialog has to show as payable.
    serving::PayrollFigures figures;
    figures.employeeId = kCashEmployee;
    figures.period = payrollMonthKey(clock.now().toLocal());
    figures.shiftDays = 10;
    figures.shiftsAmount = Money::fromKopecks(2000000);
    server.route("GET", "/api/payroll/calculation",
                 FakeResponse::json(200, serving::payrollCalculationAnswer(figures)));
    // The stored drawer as the push of the advance finds it: lowered by the
    // advance, before the server's drawer is read again.
    const std::string storedDrawer =
        std::string(
            "SELECT json_extract(value, '$.current_amount') || '|' || json_extract(value, "
            "'$.optimistic_operation_id') FROM app_meta WHERE key = 'cash_drawer_authoritative_snapshot:") +
        kCashPoint + "'";
    // Filled in by the push handler at the moment the advance arrives. What the file holds then
    // cannot be seen later, because the server's answer replaces the drawer and clears the intent.
    auto advancePushed = std::make_shared<bool>(false);
    auto drawerAtPush = std::make_shared<std::string>();
    auto intentAtPush = std::make_shared<std::string>();
    server.route("POST", "/api/sync/push",
                 [this, advancePushed, drawerAtPush, intentAtPush, storedDrawer](const RecordedRequest& request) {
                     Json applied = Json::array();
                     const Json body = request.json();
                     for (const Json& event : body["events"]) {
                         applied.push_back(event["id"]);
                         // The shift's opening may be pushed by the same route earlier, so the
                         // handler looks at the kind and records the advance alone.
                         if (jsonTextForm(event["payload"].value("kind", Json())) == "payroll_advance") {
                             *advancePushed = true;
                             *drawerAtPush = one(storedDrawer);
                             *intentAtPush = one("SELECT COUNT(*) FROM app_meta WHERE key = 'cash_command_intent:" +
                                                 jsonTextForm(event["payload"].value("operation_id", Json())) + "'");
                         }
                     }
                     return FakeResponse::json(200, Json{{"applied", applied}});
                 });
    // The lower drawer is answered only after the advance was pushed; before that a read confirms
    // the old 5 000.
    server.route("GET", std::string("/api/cash/drawer/") + kCashPoint, [advancePushed](const RecordedRequest&) {
        if (!*advancePushed) return FakeResponse::json(200, serverDrawer(5000));
        Json after = serverDrawer(3500);
        after["drawer_version"] = 9;
        after["drawer_hash"] = std::string(64, 'e');
        return FakeResponse::json(200, after);
    });
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(0, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    // Installed before the sign-in, so that the menu's advance entry has its dialog when the
    // section opens.
    installPayrollServices(cash, view.get());
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openCashSection());
    ASSERT_NO_FATAL_FAILURE(openShiftAlone());
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    const std::size_t before = server.requests().size();

    ASSERT_NO_FATAL_FAILURE(chooseMore("advance"));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("advance-dialog")) != nullptr; }))
        << view->state().statusMessage();
    auto* employee = shown<QComboBox>(QStringLiteral("advance-employee"));
    ASSERT_NE(employee, nullptr);
    const int vera_index = employee->findText(QStringLiteral("Соколова Вера"));
    // Greater than 0 rules out both "not found", which is −1, and the first entry, so a real
    // choice is made by setting the index.
    ASSERT_GT(vera_index, 0);
    employee->setCurrentIndex(vera_index);
    // The payable amount comes from the server's calculation, so it is waited for after the
    // employee is chosen.
    ASSERT_TRUE(runUntil([] {
        auto* payable = shown<QLabel>(QStringLiteral("advance-payable"));
        return payable != nullptr && payable->text().contains(QStringLiteral("20\u00a0000"));
    })) << shown<QLabel>(QStringLiteral("advance-payable"))->text().toStdString();
    auto* amount = shown<QLineEdit>(QStringLiteral("advance-amount"));
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("1500"));
    auto* payment = shown<QComboBox>(QStringLiteral("advance-payment"));
    payment->setCurrentIndex(payment->findText(QStringLiteral("Наличные")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("advance-submit")));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("advance-dialog")) == nullptr; }))
        << view->state().statusMessage();

    const std::string operation =
        one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
            "json_extract(payload_json, '$.kind') = 'payroll_advance'");
    // Stops the test if the operation was not written: the queries below put this id into their
    // conditions and would fail less clearly.
    ASSERT_NE(operation, "<none>");
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.amount') || '|' || json_extract(payload_json, "
                  "'$.recipient_employee_id') || '|' || json_extract(payload_json, '$.point_id') FROM "
                  "next_entity_cache WHERE entity_type = 'payroll_advances' AND entity_id = '" +
                  operation + "'"),
              std::string("1500|") + kCashEmployee + "|" + kCashPoint);
    // The cash row's id is derived from the operation's id, so the row can be found without
    // searching. It points back to the advance through its entity fields.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.category') || '|' || json_extract(payload_json, "
                  "'$.amount') || '|' || json_extract(payload_json, '$.entity_type') || '|' || "
                  "json_extract(payload_json, '$.entity_id') FROM next_entity_cache WHERE entity_type = "
                  "'cash_operations' AND entity_id = '" +
                  payrollAdvanceCashOperationId(operation) + "'"),
              "Аванс|1500|payroll_advance|" + operation);
    ASSERT_TRUE(runUntil([&] {
        return one("SELECT status FROM next_outbox_events WHERE entity_id = '" + operation + "'") == "Applied";
    })) << one("SELECT status FROM next_outbox_events WHERE entity_id = '" + operation + "'");
    EXPECT_TRUE(*advancePushed);
    // 5 000 − 1 500 = 3 500, marked with the operation that lowered it. The drawer is thus
    // projected before the server has heard of the advance.
    EXPECT_EQ(*drawerAtPush, "3500.0|" + operation);
    EXPECT_EQ(*intentAtPush, "1") << "the staged command keeps its intent until it is applied";
    // Waited for and not just checked, since clearing the intent follows the push's answer and the
    // drawer's new read.
    ASSERT_TRUE(runUntil([&] {
        return one("SELECT COUNT(*) FROM app_meta WHERE key = 'cash_command_intent:" + operation + "'") == "0";
    })) << "the intent is cleared once the push is applied";
    EXPECT_EQ(one(std::string("SELECT json_extract(value, '$.current_amount') FROM app_meta WHERE key = "
                              "'cash_drawer_authoritative_snapshot:") +
                  kCashPoint + "'"),
              "3500.0");
    ASSERT_TRUE(runUntil([this] { return drawerText() == QStringLiteral("3\u00a0500\u00a0₽"); }))
        << drawerText().toStdString();

    bool calculationAsked = false;
    bool pushed = false;
    const std::vector<RecordedRequest> requests = server.requests();
    // Goes over the requests made after the shift was opened. The calculation is compared with its
    // full query, so the right employee and the right month must have been asked for.
    for (std::size_t i = before; i < requests.size(); ++i) {
        calculationAsked = calculationAsked ||
                           requests[i].target == "/api/payroll/calculation?employee_id=" + std::string(kCashEmployee) +
                                                     "&period=" + figures.period;
        pushed = pushed || requests[i].path == "/api/sync/push";
    }
    EXPECT_TRUE(calculationAsked);
    EXPECT_TRUE(pushed);
}

}  // namespace
}  // namespace nurv::testing
