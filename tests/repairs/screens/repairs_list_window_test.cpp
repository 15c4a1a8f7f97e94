// «Мастерская» on the shell screen against the fake server: the point's
// cashier with an open shift opens the section from its tab, takes a repair
// in with «Новый ремонт», marks it ready from the row menu and issues the
// bike with the rest split over cash and transfer; the repair is issued at
// revision 3 with its cash rows, the part written off, three business
// operations, and a manual sync pushes them. «Услуги» lists the catalogue
// and «Новая услуга» saves one entity with its event; an owner adds a
// delivered service category from the card and saves a service under it.

#include "cache/records/repair_order_open.h"
#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/workspace/catalog_update.h"
#include "navigation/workspace/workspace_state.h"
#include "repairs/screens/list/repairs_list_view.h"
#include "repairs/screens/pickers/catalog_picker_dialog.h"
#include "repairs/screens/services/services_list_view.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/home/work_desk_panel.h"
#include "shell/state/found_record_opening.h"
#include "shell/state/shell_catalog_engine.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_view_fixture.h"
#include "support/catalog_engine_routes.h"
#include "support/category_list_edits.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// These ids tie the seeded rows to the answers of the fake server: the point is also the device's
// scope in the register-device answer, and the employee is also the one the session user carries.
// The row checks after an issue look the part up by its id too.
constexpr const char* kShopPoint = "5b1d0000-0000-4000-8000-000000000001";
constexpr const char* kShopEmployee = "5b1d0000-0000-4000-8000-000000000002";
constexpr const char* kShopShift = "5b1d0000-0000-4000-8000-000000000003";
constexpr const char* kShopClient = "5b1d0000-0000-4000-8000-000000000004";
constexpr const char* kShopService = "5b1d0000-0000-4000-8000-000000000011";
constexpr const char* kShopPart = "5b1d0000-0000-4000-8000-000000000021";

// Types text a key at a time; the characters go as text, so Cyrillic works.
void typeText(QWidget* widget, const QString& text) {
    // One QChar is one UTF-16 unit, which is enough for Cyrillic. A character outside the basic
    // plane would arrive as two halves. The event goes straight to the given widget, so the field
    // needs no focus first.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Stands in for the sign-in sync: each step finishes at once without touching the server or the
// database. The outbox step sends nothing, so a push request found by a test comes from somewhere
// other than these steps. The learned flag is the mark that signIn() waits for.
class WorkshopSyncSteps final : public SignInSyncSteps {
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

// Rebuilds the shell that the base fixture made, then gives the tests helpers to sign in, move
// about and read the database. A derived fixture varies the user by setting role or permissions in
// its constructor, because SetUp() copies both into the session answer.
class RepairsListWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        // The shell again, with the workshop sections registered.
        view.reset();
        // The host goes after the view it wrapped. A Qt parent deletes the children it still has,
        // while the view belongs to its own unique_ptr, so the reverse order could delete the view
        // twice.
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        // Both pointers are cleared before the shell is built from these inputs. The acting user
        // of these tests is the one signIn() logs in through the window.
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // The screens have to be registered while the inputs are still here: the next statement
        // moves them into the shell.
        registerRepairSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        // The lines gathered here are printed when the issue dialog fails to appear, which tells
        // more than the status message alone.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        // The editor is installed into the runtime of a finished shell, so this cannot move above
        // the construction. It comes before any test opens a repair.
        installRepairEditor(view->runtime(), view.get());
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // The session keeps plain pointers to members of this fixture and owns none of them.
        // TearDown() takes the preferences and the theme choice away again before the base fixture
        // is torn down.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser olga;
        // The id is the one of the users row that seedPoint() writes, and that row names the same
        // employee as employeeText. The login window, the cached user and the open shift thus all
        // lead to one person.
        olga.id = "31";
        olga.login = "olga";
        olga.role = role;
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kShopEmployee;
        olga.employeeNumber = employeeNumberOfText(kShopEmployee);
        olga.permissions = permissions;
        olga.active = true;
        // The answers needed to sign in and to renew the tokens. No route for /api/sync/push is
        // set here: the first test adds one just before its manual sync, and the tests that expect
        // an unsent event rely on its absence.
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        // The device is bound to the seeded point and not to all points, which matches the
        // point_id of the seeded shift, part and employee.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-2"},
                                                  {"api_key", "device-key-2"},
                                                  {"point_id", kShopPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
    }
    void TearDown() override {
        // A test that stopped halfway may leave a dialog open. Each visible one is ended as
        // rejected, so that nothing is saved, and the pending events then run while the shell and
        // its preferences are still there.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        // The two objects are members of this class, and C++ destroys those before the members of
        // the base class. The pointers are cleared first so that the session keeps no address of
        // an object that is about to go.
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }

    // Writes the point, its people, the open shift, a client, one service and one part straight
    // into the entity cache, all in one transaction. Nothing is queued for sending: the outbox
    // checks later find just the test's own changes.
    void seedPoint() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The payload is taken by value because the id is added to it, so that the row's key
            // and the id inside the JSON agree.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kShopPoint, {{"name", "Центр"}});
            put("employees", kShopEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kShopPoint}});
            put("users", "31", {{"username", "olga"}, {"employee_id", kShopEmployee}});
            // The stamp is in UTC while the date is a local day: at UTC+3, 21:05 on 31 December is
            // 00:05 on 1 January. The shift belongs to the same point and employee as the user who
            // signs in.
            put("cash_shifts", kShopShift,
                {{"point_id", kShopPoint},
                 {"employee_id", kShopEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            put("clients", kShopClient,
                {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}});
            // The prices are chosen to add up simply: 1000 for this service and 450 for the part
            // below make the 1450 that the editor, the list and the issue dialog must all show.
            put("services", kShopService,
                {{"name", "Настройка переключателей"},
                 {"price", 1000},
                 {"category", "Трансмиссия"},
                 {"labor_minutes", 30}});
            // Four are in stock, and the repair takes one, so the issue must leave three.
            put("parts", kShopPart,
                {{"name", "Камера 26"}, {"price", 450}, {"qty", 4}, {"point_id", kShopPoint}, {"category", "Колёса"}});
        });
    }
    // Shows the shell, seeds the cache, logs in through the login window and returns once the
    // background refresh has reported. The seeding stands between the start and the login, so the
    // workspace finds the employee, the shift and the catalogue when it is built.
    void signIn() {
        host->resize(1500, 940);
        showAndStart();
        view->activateWindow();
        // Typed keys and focus changes need an active window, and activation is granted by the
        // window system some time after it is asked for.
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seedPoint();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // Two things have to hold: the search learning step of the sync ran, and the workspace
        // frame exists. On a timeout the status message shows where the sign-in stopped.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The background refresh writes its own notice to the status line. Waiting for it, whether
        // it is done or will be retried, keeps it from overwriting the messages that the tests
        // compare later.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    // Finds a widget by name and type on any visible window: the window itself first, then its
    // children. Just the first match within a window is looked at, so a hidden leftover with the
    // same name makes that window count as having none. Null means not on screen yet, which suits
    // a polled condition.
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    // Searches one given root and does not ask whether the match is visible. A null root gives
    // null, so a helper such as editor() can be passed in directly.
    template <typename T>
    static T* in(QWidget* root, const QString& name) {
        return root == nullptr ? nullptr : root->findChild<T*>(name);
    }
    static QDialog* editor() { return shown<QDialog>(QStringLiteral("repair-editor-dialog")); }
    // A missing widget is recorded as a failure here instead of crashing in the mouse call. The
    // assertion leaves this helper alone, so the caller goes on to its next check.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Queries the database file through the sqlite3 helper, one string for each line of output.
    // Numbers are therefore compared as text, and several columns are joined with a bar inside the
    // SQL.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Looked up afresh at each call, since the frame may replace the screen after a change of
    // data. Null means that the workspace or the section is not there yet.
    RepairsListScreen* repairsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        return frame == nullptr ? nullptr : frame->findChild<RepairsListScreen*>(QStringLiteral("repairs_list_screen"));
    }
    // Saves the whole shell in both themes and ends in the light one, so the steps after it start
    // from the same look as before.
    void windowShots(const QString& name) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            // Events handled in one turn can post further ones, so a few turns pass before the
            // repaint to let the restyled window settle.
            for (int turn = 0; turn < 3; ++turn) spinPending();
            host->repaint();
            EXPECT_TRUE(saveScreenshot(*host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // Restyling can rebuild what the window contains. Pointers to fields and buttons inside it
    // must be looked up again after this call; the window itself stays.
    void dialogShots(QWidget* window, const QString& name) {
        // The switch restyles the open dialog in place.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            spinPending();
            window->repaint();
            EXPECT_TRUE(saveScreenshot(*window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
        spinPending();
    }
    // Opens the section from the sidebar's «Мастерская» and its screen tab.
    void openTab(const QString& key) {
        QWidget* group = nullptr;
        ASSERT_TRUE(runUntil([&] {
            group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_workshop"));
            return group != nullptr;
        }));
        click(group);
        QWidget* tab = nullptr;
        ASSERT_TRUE(runUntil([&] {
            tab = shown<QWidget>(QStringLiteral("nurv3-screen-") + key);
            return tab != nullptr;
        })) << key.toStdString();
        click(tab);
    }
    // Ticks the tile of that title in the picker, then «Готово».
    void pick(const QString& button, const QString& name, const QString& title) {
        QPushButton* open = in<QPushButton>(editor(), button);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(runUntil([&] { return open->isEnabled(); }));
        click(open);
        QDialog* dialog = nullptr;
        ASSERT_TRUE(runUntil([&] { return (dialog = shown<QDialog>(name)) != nullptr; }));
        QCheckBox* box = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // Cleared on each attempt, so that a box of a tile rebuilt since the last look is not
            // kept.
            box = nullptr;
            for (QWidget* tile : dialog->findChildren<QWidget*>()) {
                if (!tile->objectName().startsWith(name + QStringLiteral("-tile-"))) continue;
                for (QLabel* label : tile->findChildren<QLabel*>())
                    if (label->text() == title) box = tile->findChild<QCheckBox*>();
            }
            // The box has to be unticked before the click, since a click on a ticked one would
            // take the choice away.
            return box != nullptr && box->isVisible() && !box->isChecked();
        })) << title.toStdString();
        click(box);
        spinPending();
        click(in<QPushButton>(dialog, name + QStringLiteral("-done")));
        ASSERT_TRUE(runUntil([&] { return shown<QDialog>(name) == nullptr; }));
    }
    // The row's menu by a right click; the entry chosen by its id.
    void chooseFromMenu(int row, const QString& id) {
        // The background confirmation of the last change ends first: its
        // rebuild of the window would close an open menu.
        ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
        for (int turn = 0; turn < 3; ++turn) spinPending();
        RepairsListScreen* list = repairsScreen();
        ASSERT_NE(list, nullptr);
        DataListView* table = list->list();
        // The row's rectangle is in viewport coordinates, and the click below goes to the viewport
        // too. The horizontal position is a fixed spot well inside the row.
        const QPoint at(120, table->visualRect(table->listModel()->index(row)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        ASSERT_TRUE(runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* shownMenu = qobject_cast<QMenu*>(top);
                if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                    shownMenu->isVisible())
                    menu = shownMenu;
            }
            return menu != nullptr;
        }));
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        // Choosing a disabled entry would do nothing, and the test would fail much later on a
        // timeout. Checked here, the failure names the entry.
        ASSERT_TRUE(action->isEnabled()) << id.toStdString();
        // A click on the entry, as the user chooses it.
        auto* widgetEntry = qobject_cast<QWidgetAction*>(action);
        QWidget* entry = widgetEntry != nullptr ? widgetEntry->defaultWidget() : nullptr;
        if (entry != nullptr) {
            // An entry with its own widget gets a real click, so the widget's own mouse handling
            // is tested along with the action.
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        } else {
            // Triggering from code does not close the menu as a click does, so it is closed by
            // hand.
            action->trigger();
            menu->close();
        }
    }

    // SetUp() reads this and the permissions when it makes the session answer. A change made in a
    // test's body comes too late for that answer; the administrator test therefore sets the route
    // again.
    std::string role = "cashier";
    // Neighbouring literals that the compiler joins into one JSON object, so the commas at the
    // ends of the first two pieces matter. A derived fixture replaces the whole string and does
    // not add to it.
    std::string permissions = R"({"__complete":true,"repair":{"access":true,"create":true,"edit":true},)"
                              R"("workshop":{"access":true,"create":true,"edit":true},)"
                              R"("services":{"access":true,"create":true,"edit":true}})";
    WorkshopSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

// One repair goes through three changes: the save, the ready status and the issue. Each is made on
// screen and waited for in the list, and the database is read at the end, when all three have left
// their rows.
TEST_F(RepairsListWindowTest, ARepairIsTakenInMarkedReadyAndIssuedFromTheListThenSynced) {
    signIn();
    // A failed assertion inside a helper leaves just the helper. The wrapper stops the test as
    // well, so the lines after it can count on the section being open.
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("repair")));
    ASSERT_TRUE(runUntil([this] { return repairsScreen() != nullptr && repairsScreen()->isVisible(); }));
    RepairsListScreen* list = repairsScreen();
    EXPECT_EQ(in<QLabel>(list, QStringLiteral("repairs_subtitle"))->text(), QStringLiteral("всего 0 · открыто 0"));

    // «Новый ремонт»: the client, one service, one part, «Создать ремонт».
    click(in<QWidget>(list, QStringLiteral("repairs_new_repair")));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    auto* search = in<QLineEdit>(editor(), QStringLiteral("repair-editor-client-search"));
    // The digits are the start of the seeded phone without its plus sign, and they must narrow the
    // suggestions to that one client. They are plain ASCII, so keyClicks is enough here.
    QTest::keyClicks(search, QStringLiteral("79991234"));
    auto* clients = in<QListWidget>(editor(), QStringLiteral("repair-editor-client-suggestions"));
    ASSERT_TRUE(runUntil([&] { return clients->isVisible() && clients->count() == 1; }));
    // An item view receives its mouse events on the viewport, and visualItemRect answers in the
    // viewport's coordinates, so both must be used together.
    QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                      clients->visualItemRect(clients->item(0)).center());
    auto* bike = in<QLineEdit>(editor(), QStringLiteral("repair-editor-bike"));
    bike->setFocus();
    QTest::keyClicks(bike, QStringLiteral("Stels Navigator 500"));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("repair-editor-pick-services"), QStringLiteral("service-picker"),
                                 QStringLiteral("Настройка переключателей")));
    ASSERT_NO_FATAL_FAILURE(
        pick(QStringLiteral("repair-editor-pick-parts"), QStringLiteral("part-picker"), QStringLiteral("Камера 26")));
    // The total follows from the two picks, 1000 for the service and 450 for the part, and nothing
    // was typed into it.
    ASSERT_TRUE(runUntil([&] {
        return in<QLineEdit>(editor(), QStringLiteral("repair-editor-total"))->text() == QStringLiteral("1450");
    })) << in<QLineEdit>(editor(), QStringLiteral("repair-editor-total"))->text().toStdString();
    QPushButton* save = in<QPushButton>(editor(), QStringLiteral("repair-editor-save"));
    ASSERT_TRUE(runUntil([&] { return save->isEnabled(); }));
    click(save);
    ASSERT_TRUE(runUntil([] { return editor() == nullptr; })) << view->state().statusMessage();

    // The row shows.
    ASSERT_TRUE(runUntil([&] {
        // The outer pointer is renewed on each attempt because the save may have replaced the
        // screen. The checks after the wait then work on the screen now in use.
        list = repairsScreen();
        return list != nullptr && list->shownRepairs().size() == 1;
    })) << view->state().statusMessage();
    // A copy and not a reference: the list is filled again after each change, while the repair's
    // local id is still needed at the very end.
    RepairRecord repair = list->shownRepairs().front();
    EXPECT_EQ(repair.bike_name, "Stels Navigator 500");
    EXPECT_EQ(repair.price, Money::fromKopecks(145000));
    EXPECT_EQ(in<QLabel>(list, QStringLiteral("repairs_subtitle"))->text(), QStringLiteral("всего 1 · открыто 1"));
    const QStringList cells = list->list()->listModel()->index(0).data(DataListModel::CellTextsRole).toStringList();
    // The cells are read by position, so the count is checked first. A column added or moved in
    // the list shifts the indexes used below.
    ASSERT_EQ(cells.size(), 12);
    EXPECT_EQ(cells[1], QStringLiteral("Stels Navigator 500"));
    // The thousands and the currency sign are set apart by no-break spaces, so a plain space in
    // the expected text would not match.
    EXPECT_EQ(cells[9], QStringLiteral("1\u00a0450\u00a0₽"));
    EXPECT_EQ(cells[10], QStringLiteral("Не оплачено"));
    EXPECT_EQ(cells[11], QStringLiteral("в работе"));
    windowShots(QStringLiteral("repairs_list"));

    // «Статус: Готов» from the row menu.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, QStringLiteral("status_ready")));
    // The list may be empty for a moment while it is filled again, and front() on an empty vector
    // is undefined, so emptiness is tested before the status.
    ASSERT_TRUE(runUntil([&] {
        list = repairsScreen();
        return list != nullptr && !list->shownRepairs().empty() && list->shownRepairs().front().status == "ready";
    })) << view->state().statusMessage();

    // «Выдать велосипед»: 1000 in cash, the rest by transfer, «Выдать».
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, QStringLiteral("issue_bike")));
    QWidget* issue = nullptr;
    ASSERT_TRUE(runUntil([&] { return (issue = shown<QWidget>(QStringLiteral("bike-issue-dialog"))) != nullptr; }))
        << view->state().statusMessage() << ::testing::PrintToString(log);
    QWidget* issueWindow = issue->window();
    EXPECT_LE(issueWindow->width(), 420);
    auto* cash = in<QLineEdit>(issueWindow, QStringLiteral("repair-issue-amount:Наличные"));
    auto* transfer = in<QLineEdit>(issueWindow, QStringLiteral("repair-issue-amount:Перевод"));
    auto* note = in<QLabel>(issueWindow, QStringLiteral("repair-issue-split-note"));
    auto* confirm = in<QPushButton>(issueWindow, QStringLiteral("repair-issue-confirm"));
    ASSERT_NE(cash, nullptr);
    ASSERT_NE(transfer, nullptr);
    // The dialog offers the whole sum as cash. Typing 1000 over it leaves 450 uncovered and keeps
    // «Выдать» disabled; 450 by transfer closes the gap and enables it.
    EXPECT_EQ(cash->text(), QStringLiteral("1450"));
    cash->setFocus();
    // Selecting the old text makes the typed digits replace it. Without this they would be
    // inserted into the 1450 already there.
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("1000"));
    EXPECT_EQ(note->text(), QStringLiteral("Не хватает 450\u00a0₽."));
    EXPECT_FALSE(confirm->isEnabled());
    transfer->setFocus();
    transfer->selectAll();
    QTest::keyClicks(transfer, QStringLiteral("450"));
    EXPECT_EQ(note->text(), QStringLiteral("Сумма разделена полностью."));
    ASSERT_TRUE(confirm->isEnabled());
    dialogShots(issueWindow, QStringLiteral("bike_issue_dialog"));
    confirm = in<QPushButton>(issueWindow, QStringLiteral("repair-issue-confirm"));
    // The screenshots rebuilt the content: the amounts are typed again.
    cash = in<QLineEdit>(issueWindow, QStringLiteral("repair-issue-amount:Наличные"));
    transfer = in<QLineEdit>(issueWindow, QStringLiteral("repair-issue-amount:Перевод"));
    // The rebuilt fields must still hold the split, because the click below confirms what the form
    // contains now.
    EXPECT_EQ(cash->text(), QStringLiteral("1000"));
    EXPECT_EQ(transfer->text(), QStringLiteral("450"));
    click(confirm);
    ASSERT_TRUE(runUntil([&] {
        list = repairsScreen();
        return list != nullptr && !list->shownRepairs().empty() && !isRepairOrderOpen(list->shownRepairs().front());
    })) << view->state().statusMessage();

    const std::string repairId = repair.local_repair_id.value_or("");
    // An empty id has to stop the test: a search for an empty string succeeds in any request body,
    // so the push check below would pass without proving anything.
    ASSERT_FALSE(repairId.empty());
    // The repair was saved, marked ready and issued, and the revision stands at 3. Exactly one row
    // must come back, so a second repair row would fail this check as well.
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json,'$.status') FROM next_entity_cache WHERE "
                   "entity_type='repairs'"),
              std::vector<std::string>{"3|issued"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.writeoff_status') FROM next_entity_cache WHERE "
                   "entity_type='repair_parts'"),
              std::vector<std::string>{"written_off"});
    // Four seeded less the one used in the repair.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.qty') FROM next_entity_cache WHERE entity_id='" +
                   std::string(kShopPart) + "'"),
              std::vector<std::string>{"3"});
    // Sorted by kind to give a stable order. The expected list is therefore alphabetical and does
    // not show which operation came first.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' ORDER BY json_extract(payload_json,'$.kind')"),
              (std::vector<std::string>{"repair_aggregate_save", "repair_issue", "repair_status_update"}));
    // The %g format prints a stored 1000.0 as 1000, so the check does not depend on how the amount
    // was written to JSON. Each payment method has its own row, both rows point to the repair, and
    // together they make 1450.
    EXPECT_EQ(rows("SELECT printf('%s|%g|%s', json_extract(payload_json,'$.payment_method'), "
                   "json_extract(payload_json,'$.amount'), json_extract(payload_json,'$.entity_id')) "
                   "FROM next_entity_cache WHERE entity_type='cash_operations' ORDER BY 1"),
              (std::vector<std::string>{"cash|1000|" + repairId, "transfer|450|" + repairId}));
    // The success notice shown, the issue's intent is let go.
    EXPECT_TRUE(runUntil([this] {
        return rows("SELECT count(*) FROM app_meta WHERE key LIKE 'repair_issue_intent:%'") ==
               std::vector<std::string>{"0"};
    }));

    // A manual sync pushes what was queued.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    // A background sync may still be running after the issue. The manual one starts when the shell
    // is idle, so the two do not overlap.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    // The sync is a coroutine that may wait on the fixture's clock, so it is run to its end
    // through that clock and not in real time.
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    bool pushed = false;
    // Looks through the requests recorded since the test began for a push that carries the
    // repair's id. That the server's answer was taken in shows in the zero count of pending events
    // after it.
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/sync/push" && request.body.contains(QByteArray::fromStdString(repairId)))
            pushed = true;
    EXPECT_TRUE(pushed);
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events WHERE status='Pending'"), std::vector<std::string>{"0"});
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
}

TEST_F(RepairsListWindowTest, ARepairIssueStoredButNotAcknowledgedIsShownAfterSignIn) {
    // The row stands in for an issue begun in an earlier run, so it has to be in the table before
    // the sign-in. The key ends with the operation's id, and the value names that operation and
    // its repair.
    database->open()->execute("INSERT INTO app_meta (key, value) VALUES (?, ?)",
                              {std::string("repair_issue_intent:op-earlier"),
                               Json::object({{"operation_id", "op-earlier"}, {"repair_id", "rp-earlier"}}).dump()});
    signIn();
    ASSERT_TRUE(runUntil([] { return shown<QWidget>(QStringLiteral("repair-issue-recovery")) != nullptr; }));
    // Closed without a choice, the intent stays and blocks a new issue.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([] { return shown<QWidget>(QStringLiteral("repair-issue-recovery")) == nullptr; }));
    // Closing the notice is not an answer, so the count must still be one. Removing the row here
    // would lose the trace of an issue whose outcome the user has not seen.
    EXPECT_EQ(rows("SELECT count(*) FROM app_meta WHERE key LIKE 'repair_issue_intent:%'"),
              std::vector<std::string>{"1"});
}

TEST_F(RepairsListWindowTest, AFilterChangeIsStoredForTheUser) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("repair")));
    ASSERT_TRUE(runUntil([this] { return repairsScreen() != nullptr && repairsScreen()->isVisible(); }));
    // The quick filter changes the status alone, yet the checks below expect all five settings of
    // the section to be stored, the untouched ones as empty or as their starting value.
    click(in<QWidget>(repairsScreen(), QStringLiteral("repairs_quick_unpaid")));
    EXPECT_EQ(repairsScreen()->state().statusFilter, "unpaid");
    // The keys carry the bound user's id. It is read from the store and not written out here, so
    // the check follows whatever form the store uses.
    const std::optional<std::string> user = preferences->boundUser();
    ASSERT_TRUE(user.has_value());
    const std::string prefix = "ui.user." + *user + ".repair.";
    EXPECT_EQ(rows("SELECT key || '=' || value FROM app_meta WHERE key LIKE 'ui.user.%repair.%' ORDER BY key"),
              (std::vector<std::string>{prefix + "employee=", prefix + "search=", prefix + "sort.asc=true",
                                        prefix + "sort.key=", prefix + "status=unpaid"}));
    // The date filter is expected to leave no key behind, so a chosen period does not come back at
    // the next sign-in.
    EXPECT_EQ(rows("SELECT count(*) FROM app_meta WHERE key LIKE '%repair.date%'"), std::vector<std::string>{"0"});
}

TEST_F(RepairsListWindowTest, ANewServiceIsSavedAsOneEntityWithItsEvent) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("services")));
    // The frame may build the section's screen again: it is looked up anew.
    const auto servicesScreen = [this]() -> ServiceCatalogScreen* {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        // A rebuilt screen leaves the old one for its deferred delete.
        const QList<ServiceCatalogScreen*> screens =
            frame->findChildren<ServiceCatalogScreen*>(QStringLiteral("services_list_screen"));
        // The visible screen wins when an old and a new one exist side by side. If none is visible
        // the first is returned, so a caller that cares must test isVisible() itself, as the wait
        // below does.
        for (ServiceCatalogScreen* screen : screens)
            if (screen->isVisible()) return screen;
        return screens.isEmpty() ? nullptr : screens.first();
    };
    ASSERT_TRUE(runUntil([&] {
        ServiceCatalogScreen* services = servicesScreen();
        return services != nullptr && services->isVisible() && services->shownServices().size() == 1;
    }));
    ServiceCatalogScreen* services = servicesScreen();
    EXPECT_EQ(in<QLabel>(services, QStringLiteral("services_count"))->text(), QStringLiteral("позиций 1"));
    windowShots(QStringLiteral("services_list"));
    click(in<QWidget>(servicesScreen(), QStringLiteral("services_new")));
    QWidget* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QWidget>(QStringLiteral("service-card-form"))) != nullptr; }));
    QWidget* card = form->window();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Новая услуга"));
    // The name is Cyrillic and goes through typeText(). The price further down is digits, for
    // which keyClicks works.
    typeText(in<QLineEdit>(card, QStringLiteral("service-card-name")), QStringLiteral("Замена цепи"));
    in<QComboBox>(card, QStringLiteral("service-card-category"))->setCurrentText(QStringLiteral("Трансмиссия"));
    auto* price = in<QLineEdit>(card, QStringLiteral("service-card-price"));
    // The price field may already hold a value, so it is selected to be replaced and not added to.
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("600"));
    click(in<QPushButton>(card, QStringLiteral("service-card-save")));
    ASSERT_TRUE(runUntil([&] {
        return view->state().statusMessage() == "Услуга создана локально и поставлена в очередь";
    })) << view->state().statusMessage();
    // The price comes back as 600.0 because it is stored as a real number and the SQL turns it
    // into text unformatted. The 25 minutes were not typed in this test: they are what the card
    // saves when that field is left alone.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.name') || '|' || json_extract(payload_json,'$.price') || '|' "
                   "|| json_extract(payload_json,'$.labor_minutes') FROM next_entity_cache WHERE "
                   "entity_type='services' AND json_extract(payload_json,'$.name')='Замена цепи'"),
              std::vector<std::string>{"Замена цепи|600.0|25"});
    // The seeded rows were written to the cache without events, so the single row here is the new
    // service's.
    EXPECT_EQ(rows("SELECT entity_type FROM next_outbox_events"), std::vector<std::string>{"services"});
    // Its event goes out at once, with no sync asked for (this server
    // refuses it, so it stays unsent).
    EXPECT_TRUE(runUntil([&] {
        // The name is looked for as UTF-8 bytes in the raw body, so the event is found without
        // parsing the request.
        for (const RecordedRequest& request : server.requests())
            if (request.path == "/api/sync/push" && request.body.contains(QByteArrayLiteral("Замена цепи")))
                return true;
        return false;
    }));
    // The card stays, cleared for the next service.
    EXPECT_TRUE(runUntil([&] {
        // The replaced form waits for its deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // shown() stops at the first match by name within a window. The replaced form's field has
        // to be deleted first, or it could be found in place of the new, empty one.
        auto* name = shown<QLineEdit>(QStringLiteral("service-card-name"));
        return name != nullptr && name->text().isEmpty();
    }));
    ASSERT_TRUE(runUntil([&] {
        // Two services now: the seeded one and the one just saved.
        ServiceCatalogScreen* shownNow = servicesScreen();
        return shownNow != nullptr && shownNow->shownServices().size() == 2;
    }));

    // «История» lists the services' unsent change.
    if (QWidget* open = shown<QWidget>(QStringLiteral("service-card-form"))) {
        // The card stays open after a save, so it is closed here to leave the window free for the
        // click on «История».
        if (auto* dialog = qobject_cast<QDialog*>(open->window())) dialog->done(QDialog::Rejected);
    }
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("service-card-form")) == nullptr; }));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    QWidget* historyButton = in<QWidget>(servicesScreen(), QStringLiteral("services_history"));
    ASSERT_NE(historyButton, nullptr);
    ASSERT_TRUE(runUntil([&] {
        // The button is fetched again on each attempt, since the screen that held it may have been
        // rebuilt after the save.
        historyButton = in<QWidget>(servicesScreen(), QStringLiteral("services_history"));
        return historyButton != nullptr && historyButton->isVisible() && historyButton->isEnabled();
    }));
    click(historyButton);
    QDialog* history = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (history = shown<QDialog>(QStringLiteral("local_changes_dialog"))) != nullptr; }));
    EXPECT_EQ(history->findChild<QLabel*>(QStringLiteral("local_changes_title"))->text(),
              QStringLiteral("История: услуги"));
    // The dialog shows either a list or an empty notice. Having the first without the second
    // proves that the unsent service was found.
    EXPECT_NE(history->findChild<QWidget*>(QStringLiteral("local_changes_list")), nullptr);
    EXPECT_EQ(history->findChild<QWidget*>(QStringLiteral("local_changes_empty")), nullptr);
    history->done(QDialog::Rejected);
}

TEST_F(RepairsListWindowTest, AServiceFoundByTheSearchOpensInItsCard) {
    signIn();
    // The opening gets its database, cache and editor from the running shell, so it works on the
    // same data and raises the same card as a search made by the user.
    FoundRecordSources sources;
    sources.database = database.get();
    sources.cache = &view->runtime().services.entityCache.get();
    sources.editors.service = view->runtime().foundServiceEditor;
    // The service editor is a callable that the shell has to have set. An unset one is caught
    // here, before the opening tries to use it.
    ASSERT_TRUE(static_cast<bool>(sources.editors.service));
    LocalSearchHit hit;
    hit.kind = "service";
    hit.section = "services";
    // The key is a prefix and the entity's id. The second half of the test keeps the prefix and
    // changes the id to one that seedPoint() did not write.
    hit.key = std::string("service:next:") + kShopService;
    // The returned value is dropped on purpose: the outcome is judged by the card and the selected
    // section.
    static_cast<void>(openFoundRecord(&view->state(), sources, hit));
    QWidget* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QWidget>(QStringLiteral("service-card-form"))) != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("Редактирование услуги"));
    EXPECT_EQ(in<QLineEdit>(form->window(), QStringLiteral("service-card-name"))->text(),
              QStringLiteral("Настройка переключателей"));
    // No tab was opened in this test, so the section can have changed only through the opening of
    // the record.
    EXPECT_EQ(view->state().selectedSection, AppSection::services);
    if (auto* dialog = qobject_cast<QDialog*>(form->window())) dialog->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("service-card-form")) == nullptr; }));

    // A service gone from the local data opens nothing and says so.
    hit.key = "service:next:5b1d0000-0000-4000-8000-0000000000ff";
    static_cast<void>(openFoundRecord(&view->state(), sources, hit));
    QDialog* error = nullptr;
    // Any visible dialog is taken for the error. This holds because the card was closed and waited
    // for just above; left open, it would be found instead.
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible()) error = d;
        return error != nullptr;
    }));
    bool said = false;
    // The message is searched for in all labels of the dialog, so the check does not depend on
    // which one carries it.
    for (QLabel* label : error->findChildren<QLabel*>())
        said = said || label->text().contains(QStringLiteral("Услуга больше не найдена в локальных данных."));
    EXPECT_TRUE(said);
    EXPECT_EQ(shown<QWidget>(QStringLiteral("service-card-form")), nullptr);
    error->done(QDialog::Rejected);
}

class RepairsViewerWindowTest : public RepairsListWindowTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp(), so this value is in place when
    // the session answer is made. The repair section has access but neither create nor edit.
    RepairsViewerWindowTest() { permissions = R"({"__complete":true,"repair":{"access":true}})"; }
};

// A user who may view but not edit repairs gets the read-only card from
// the work desk: four lines and «Закрыть».
TEST_F(RepairsViewerWindowTest, AWorkDeskRepairOpensTheReadOnlyCard) {
    signIn();
    // The record is built by hand and is not in the cache, so the card must show what it was
    // handed. The status and the payment are given as codes and are expected as words in the card.
    RepairRecord repair;
    repair.id = 501;
    repair.client_name = "Кузнецов Алексей";
    repair.bike_name = "Merida Big Nine";
    repair.service_names = "Настройка переключателей";
    repair.status = "in_progress";
    repair.payment_status = "unpaid";
    repair.price = Money::fromKopecks(145000);
    ASSERT_TRUE(view->runtime().repairDeskRoad);
    // The call reports that it took the repair over. The check on the line above makes sure that
    // there is something to call.
    ASSERT_TRUE(view->runtime().repairDeskRoad(repair));
    QWidget* card = nullptr;
    ASSERT_TRUE(runUntil([&] { return (card = shown<QWidget>(QStringLiteral("repair-card-readonly"))) != nullptr; }));
    EXPECT_EQ(card->window()->windowTitle(), QStringLiteral("Ремонт · Кузнецов Алексей"));
    // The four lines are the bike, the service, the status, and the payment with the price. The
    // price was given as 145000 kopecks and must read as 1 450 roubles.
    EXPECT_EQ(in<QLabel>(card, QStringLiteral("repair-card-readonly-text"))->text(),
              QStringLiteral("Merida Big Nine\nНастройка переключателей\nв работе\nне оплачен · "
                             "1\u00a0450\u00a0₽"));
    EXPECT_EQ(editor(), nullptr) << "no editor for a viewer";
    dialogShots(card->window(), QStringLiteral("repair_card_readonly"));
    click(in<QPushButton>(card->window(), QStringLiteral("repair-card-readonly-close")));
    ASSERT_TRUE(runUntil([] { return shown<QWidget>(QStringLiteral("repair-card-readonly")) == nullptr; }));
}

// The service categories of the organisation's catalogue engine, signed by
// the tests' key and applied as the catalogue refresh does; the owner edits
// them from the service card.
class ServiceCategoryCatalogWindowTest : public RepairsListWindowTest {
protected:
    // The role alone is changed; the permissions stay those of the cashier. It is set in the
    // constructor so that SetUp() already sees it.
    ServiceCategoryCatalogWindowTest() { role = "owner"; }
    void SetUp() override {
        RepairsListWindowTest::SetUp();
        // The engine gets the public side of the tests' own signer, so the documents that the fake
        // routes sign with it are accepted. The setting is made after the base SetUp(), which
        // builds the shell.
        view->runtime().catalogEngine.loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            return signer.keyring();
        };
        // Three records at revision 1, the last of them inactive. The card must therefore offer
        // two categories, while a list published later still counts all three.
        routes.publish(catalogDocumentJson(
            "service_category", 1,
            Json::array({catalogRecord("svc_transmission", "Трансмиссия"), catalogRecord("svc_wheels", "Колёса"),
                         catalogRecord("svc_old", "Старое", false)})));
        // The same list as the editors' table starts from.
        ASSERT_EQ(routes.current("service_category").at("records"),
                  categoryListDocument("service_category", categoryListStart("svc")).at("records"));
    }
    void TearDown() override {
        RepairsListWindowTest::TearDown();
        // The category list in force is the process's: the next test starts without it.
        catalogGlobals().serviceCategories.clear();
        // The flag is reset with the list. Left set, it would tell the next test that an empty
        // list had been delivered by the catalogue.
        catalogGlobals().serviceCategoriesFromCatalog = false;
    }
    // Signs in, fetches the category list, applies it to the workspace and opens a new service
    // card. The card comes last, so it is filled from the delivered list.
    void signInWithCatalog() {
        ASSERT_NO_FATAL_FAILURE(signIn());
        AppShellState& shell = view->state();
        // The fetch can fall back to a cached document and is driven by the fixture's clock. The
        // kind is checked before the result is applied.
        const CatalogDelivery delivery =
            settleOnClock(clock, view->runtime().catalogEngine.fetchWithCachedFallback("service_category"));
        ASSERT_EQ(delivery.document.kind, "service_category");
        applyCatalogUpdate(shell.workspace, shell.workspaceHooks, delivery.document);
        ASSERT_TRUE(catalogGlobals().serviceCategoriesFromCatalog);
        ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("services")));
        QWidget* create = nullptr;
        ASSERT_TRUE(runUntil([&] { return (create = shown<QWidget>(QStringLiteral("services_new"))) != nullptr; }));
        click(create);
        ASSERT_TRUE(runUntil([] { return shown<QWidget>(QStringLiteral("service-card-form")) != nullptr; }));
    }
    // Without a card on screen the result is an empty list, so a condition that looks for a
    // category just stays false until the card is there.
    static QStringList categoryEntries() {
        QStringList entries;
        auto* category = shown<QComboBox>(QStringLiteral("service-card-category"));
        if (category != nullptr)
            for (int i = 0; i < category->count(); ++i) entries << category->itemText(i);
        return entries;
    }
    // Counts the attempts to publish, whatever the server answered, so a test can tell one save
    // from a repeated one.
    std::size_t catalogPuts() const {
        std::size_t count = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "PUT" && request.path == "/api/v3/catalogs/service_category") ++count;
        return count;
    }

    // The signer is declared ahead of the routes that refer to it. Members are built in this order
    // and destroyed in reverse, so the routes do not outlive it.
    CatalogSigner signer;
    FakeCatalogEngineRoutes routes{server, signer};
};

TEST_F(ServiceCategoryCatalogWindowTest, TheOwnerAddsACategoryFromTheServiceCardAndSavesTheServiceUnderIt) {
    ASSERT_NO_FATAL_FAILURE(signInWithCatalog());
    EXPECT_EQ(categoryEntries(), (QStringList{QStringLiteral("Трансмиссия"), QStringLiteral("Колёса")}));
    // The name is typed before the list is edited, so the test can show later that a change of
    // categories leaves the unfinished card alone.
    typeText(shown<QLineEdit>(QStringLiteral("service-card-name")), QStringLiteral("Прокачка тормоза"));
    click(shown<QPushButton>(QStringLiteral("service-categories-edit-list")));

    ASSERT_TRUE(runUntil([] { return shown<QWidget>(QStringLiteral("nurv-catalog-dialog")) != nullptr; }));
    QWidget* dialog = shown<QWidget>(QStringLiteral("nurv-catalog-dialog"));
    auto* header = dialog->findChild<QLabel*>(QStringLiteral("nurv-catalog-header"));
    ASSERT_NE(header, nullptr);
    // The title of the dialog appears before its content is known to be loaded. The revision in
    // the header tells that the published list has arrived and can be edited.
    ASSERT_TRUE(runUntil([header] { return header->text() == QStringLiteral("Категории услуг · Ревизия 1"); }))
        << header->text().toStdString();
    dialog->findChild<QLineEdit*>(QStringLiteral("nurv-catalog-new-title"))->setText(QStringLiteral("Тормоза"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-add")));
    click(shown<QPushButton>(QStringLiteral("nurv-catalog-save")));
    // Saving asks for a reason first; the list is published after the reason has been confirmed.
    ASSERT_TRUE(runUntil([] { return shown<QLineEdit>(QStringLiteral("nurv-catalog-reason")) != nullptr; }));
    shown<QLineEdit>(QStringLiteral("nurv-catalog-reason"))->setText(QStringLiteral("Новый раздел прайса"));
    click(shown<QPushButton>(QStringLiteral("nurv-catalog-reason-confirm")));

    // The published list is the card's and the workspace's; the typed name stays.
    ASSERT_TRUE(runUntil([] { return categoryEntries().contains(QStringLiteral("Тормоза")); }))
        << categoryEntries().join(QStringLiteral(",")).toStdString();
    EXPECT_EQ(categoryEntries(),
              (QStringList{QStringLiteral("Трансмиссия"), QStringLiteral("Колёса"), QStringLiteral("Тормоза")}));
    // Besides the combo box, the process-wide list has to change, in the same order as the records
    // and without the inactive one.
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Трансмиссия", "Колёса", "Тормоза"}));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("service-card-name"))->text(), QStringLiteral("Прокачка тормоза"));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("nurv-catalog-dialog")), nullptr);
    ASSERT_EQ(catalogPuts(), 1u);
    const Json current = routes.current("service_category");
    EXPECT_EQ(current.at("revision"), 2);
    // The three records published at the start, the inactive one included, plus the new one. The
    // card shows three because it leaves the inactive record out.
    ASSERT_EQ(current.at("records").size(), 4u);
    EXPECT_EQ(current.at("records")[3].at("title"), "Тормоза");
    // rfind with position 0 can match at the start alone, so this is a test for the prefix. The
    // rest of the id is left open.
    EXPECT_EQ(current.at("records")[3].at("id").get<std::string>().rfind("svc_", 0), 0u);
    dialogShots(shown<QWidget>(QStringLiteral("service-card-form"))->window(),
                QStringLiteral("service_card_catalog_categories"));

    // The service saved under the new category: one entity with its event.
    shown<QComboBox>(QStringLiteral("service-card-category"))->setCurrentText(QStringLiteral("Тормоза"));
    click(shown<QPushButton>(QStringLiteral("service-card-save")));
    ASSERT_TRUE(runUntil([&] {
        return view->state().statusMessage() == "Услуга создана локально и поставлена в очередь";
    })) << view->state().statusMessage();
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.name') || '|' || json_extract(payload_json,'$.category') "
                   "FROM next_entity_cache WHERE entity_type='services' AND "
                   "json_extract(payload_json,'$.name')='Прокачка тормоза'"),
              std::vector<std::string>{"Прокачка тормоза|Тормоза"});
    // The service's event is the single row, so publishing the category went through the
    // catalogue's own route and not through the outbox. It is still pending, as no answer to a
    // push was set up.
    EXPECT_EQ(rows("SELECT entity_type || '|' || status FROM next_outbox_events"),
              std::vector<std::string>{"services|Pending"});
}

// The category list's editors' table (category_list_edits.h) from the
// service card: what the card offers is the published list.
TEST_F(ServiceCategoryCatalogWindowTest, EachEditedEntryOfTheCategoryListIsReadBackByTheServiceCard) {
    ASSERT_NO_FATAL_FAILURE(signInWithCatalog());
    // The shared runner does the edits and gets its access through these callbacks: how to wait,
    // how to open the editor from the card, what is published now and what the card offers. It can
    // thus compare the last two after each edit.
    runCategoryListEdits(
        categoryListStart("svc"), [this](const std::function<bool()>& done) { return runUntil(done); },
        [] { click(shown<QPushButton>(QStringLiteral("service-categories-edit-list"))); },
        [this] { return routes.current("service_category"); },
        [] {
            std::vector<std::string> titles;
            for (const QString& entry : categoryEntries()) titles.push_back(entry.toStdString());
            return titles;
        });
    // Five publishing requests over the whole table. A new edit in the shared table that publishes
    // changes this number.
    EXPECT_EQ(catalogPuts(), 5u);
}

TEST_F(ServiceCategoryCatalogWindowTest, AnAdministratorIsNotOfferedTheCategoryList) {
    // The user is read at sign-in: the route answers the administrator.
    SessionUser admin;
    // The same id, login, employee and permissions as in the base fixture; the role is the one
    // difference that matters. A missing button can therefore be put down to the role.
    admin.id = "31";
    admin.login = "olga";
    admin.role = "admin";
    admin.fullName = "Ольга Смирнова";
    admin.employeeText = kShopEmployee;
    admin.employeeNumber = employeeNumberOfText(kShopEmployee);
    admin.permissions = permissions;
    admin.active = true;
    // Replaces the answer that SetUp() prepared, and has to do so before the sign-in reads it.
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(admin)));
    ASSERT_NO_FATAL_FAILURE(signInWithCatalog());
    // The administrator still gets the delivered categories to choose from; what is withheld is
    // the button that edits the list.
    EXPECT_EQ(categoryEntries(), (QStringList{QStringLiteral("Трансмиссия"), QStringLiteral("Колёса")}));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("service-categories-edit-list")), nullptr);
    EXPECT_EQ(catalogPuts(), 0u);
}

}  // namespace
}  // namespace nurv::testing
