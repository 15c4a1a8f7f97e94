/*
 * Builds a shell with the rentals and inventory sections, signs in through the login window and
 * leaves the inventory list open for a test to drive. A test calls `mountSection` first, then
 * `signIn`, which registers the server's answers, starts the shell, fills the entity cache and
 * types the login. `allPoints` and `signInRole` are read during `signIn`, so setting them later
 * does not change that sign-in. The search and menu helpers act on the list that `signIn` leaves
 * shown, while `rows` looks at the database file behind it.
 */
#pragma once
// The inventory section mounted on the shell screen against the fake
// server, as the section's window tests share it: the signed-in
// administrator Ольга at point «Центр» (or at every point, with «Северная»
// beside it), four cached units (42, 420, 142 and one without a number),
// the section opened, and the list's search, row menu and the sqlite3
// reading of the main database.

#include "core/database/ui_preference_store.h"
#include "inventory/screens/list/inventory_list_screen.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/section_opening.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_view_fixture.h"
#include "core/sqlite/sqlite_database.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {

inline constexpr const char* kInventoryPoint = "7a110000-0000-4000-8000-000000000001";
inline constexpr const char* kInventoryNorthPoint = "7a110000-0000-4000-8000-000000000003";
inline constexpr const char* kInventoryEmployee = "7a110000-0000-4000-8000-000000000002";
// The tail of each numbered bike's id repeats its inventory number, so a row read from the
// database can be matched to its unit by eye.
inline constexpr const char* kBike42 = "7a110000-0000-4000-8000-000000000042";
inline constexpr const char* kBike420 = "7a110000-0000-4000-8000-000000000420";
inline constexpr const char* kBike142 = "7a110000-0000-4000-8000-000000000142";
inline constexpr const char* kBikeNew = "7a110000-0000-4000-8000-000000000999";
// The sticker printed for unit 42.
inline constexpr const char* kBike42Sticker = "KR-BIKE:042-MERIDA";

// Every step finishes at once without touching the network or the cache, so what the list shows
// after sign-in comes from `seed` alone.
class InventorySyncSteps final : public SignInSyncSteps {
public:
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    // The flag is how `signIn` learns that the sequence got this far. Nothing resets it, so a
    // second sign-in on the same object would find it already set.
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

class InventorySectionFixture : public AppShellViewTest {
protected:
    // The shell again with the rentals and the inventory sections, the
    // latter over `hooks`.
    void mountSection(InventorySectionHooks hooks) {
        // The shell goes before its host: a Qt parent deletes its children, so the reverse order
        // could destroy the shell while `view` still owned it.
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        // These two are cleared after `inputs()` is assigned, since that assignment replaces the
        // whole services struct.
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        registerRentalSectionScreens(in.sectionScreens);
        registerInventorySectionScreens(in.sectionScreens, std::move(hooks));
        view = std::make_unique<AppShell>(std::move(in));
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 900);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        // The runtime keeps bare pointers to members of this class, which are destroyed before the
        // base class's members. `TearDown` therefore takes the preferences and the theme choice
        // back.
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
    }
    void TearDown() override {
        closeShownWindows();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }
    // Works in rounds because handling the events of one closed window can show another. Dialogs
    // end as rejected, so their cancel path runs and nothing is confirmed by the cleanup.
    static void closeShownWindows() {
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
                if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible()) menu->close();
            }
            spinPending();
        }
    }

    // The user id 31 and the employee id match the `users` and `employees` rows of `seed`;
    // changing one side alone breaks the link between the account and its employee.
    void routeSignIn() {
        SessionUser olga;
        olga.id = "31";
        olga.login = "olga";
        olga.role = signInRole;
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kInventoryEmployee;
        olga.employeeNumber = employeeNumberOfText(kInventoryEmployee);
        // Two adjacent literals form one JSON object: the first ends after the rental rights with
        // a comma, the second continues with the inventory rights and closes both braces.
        olga.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                           R"("inventory":{"access":true,"create":true,"edit":true,"delete":true}})";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-7"},
                                                  {"api_key", "device-key-7"},
                                                  {"point_id", kInventoryPoint},
                                                  {"scope_all", allPoints}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        // Acknowledges each pushed event by echoing its id, whatever the payload says. A push of
        // two events is answered with two ids, and this is what lets a queued row turn from
        // Pending to Applied.
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // One transaction covers all the rows, so a workspace load cannot meet a half-filled
        // cache.
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The payload is taken by value because the row's id is written into it before it is
            // stored; a row needs its id both as key and inside the payload.
            const auto put = [&](const char* type, const std::string& id, Json payload, std::int64_t revision = 1) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
            };
            put("rental_points", kInventoryPoint, {{"name", "Центр"}});
            if (allPoints) put("rental_points", kInventoryNorthPoint, {{"name", "Северная"}});
            put("employees", kInventoryEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kInventoryPoint}});
            put("users", "31", {{"username", "olga"}, {"employee_id", kInventoryEmployee}});
            // Listed out of number order: the search puts them in order.
            put("bikes", kBike142,
                {{"name", "Stels Navigator 142"},
                 {"status", "available"},
                 {"point_id", kInventoryPoint},
                 {"inventory_number", 142},
                 {"size", "M"}},
                2);
            put("bikes", kBike420,
                {{"name", "Forward Sporting 420"},
                 {"status", "rented"},
                 {"point_id", kInventoryPoint},
                 {"inventory_number", 420},
                 {"size", "L"}},
                2);
            // The name holds no digits, so a search for 42 can reach this unit only by its number
            // or sticker, while the other two numbered units also carry their numbers in their
            // names.
            put("bikes", kBike42,
                {{"name", "Merida Big Nine"},
                 {"status", "available"},
                 {"point_id", kInventoryPoint},
                 {"inventory_number", 42},
                 {"qr_code", kBike42Sticker},
                 {"size", "XL"}},
                3);
            // Has no inventory number and no "42" anywhere in its name, which makes it the one
            // unit that a search for 42 must leave out.
            put("bikes", kBikeNew,
                {{"name", "Детский Stark 20"}, {"status", "maintenance"}, {"point_id", kInventoryPoint}}, 1);
        });
    }
    // The assertions return from this method only, so a test has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop when the sign-in fails.
    void signIn() {
        routeSignIn();
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // The rows go in once startup has settled but before the login is typed, so the workspace
        // load that follows the sign-in finds them.
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The frame can appear while loading still runs; the section is switched only when neither
        // an action nor a sync is under way.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
        static_cast<void>(openSection(&view->state(), AppSection::inventory));
        // Four rows hold with `allPoints` too, since that setting adds a point but no unit.
        ASSERT_TRUE(runUntil([this] { return screen() != nullptr && screen()->rows().size() == 4; }))
            << view->state().statusMessage();
        // The greeting's tour list would cover the table in the pictures.
        if (tours.pickerOpen()) tours.closePicker();
        spinPending();
    }

    // The shown screen (a rebuilt frame leaves the old one for deletion).
    InventoryListScreen* screen() const {
        if (view->workspaceFrame() == nullptr) return nullptr;
        const QList<InventoryListScreen*> screens =
            view->workspaceFrame()->findChildren<InventoryListScreen*>(QStringLiteral("inventory_list_screen"));
        // Prefers the visible screen, falls back to the last one found while none is visible, and
        // gives null before the workspace exists. The helpers below use the result unchecked, so
        // they need a finished `signIn`.
        for (InventoryListScreen* screen : screens)
            if (screen->isVisible()) return screen;
        return screens.isEmpty() ? nullptr : screens.last();
    }
    std::vector<std::int64_t> shownNumbers() const {
        std::vector<std::int64_t> numbers;
        // A unit without a number is reported as -1, which keeps the result as long as the list.
        for (const InventoryItemRecord& unit : screen()->rows()) numbers.push_back(unit.inventory_number.value_or(-1));
        return numbers;
    }
    // QTest::keyClicks converts each character through Latin-1, which Cyrillic letters do not
    // survive. Here the character travels as the event's text and the key code stays unknown.
    static void keys(QWidget* widget, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void search(const QString& text) {
        auto* field = screen()->findChild<QLineEdit*>(QStringLiteral("inventory-search"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Clearing by selection and Backspace edits the field as a user would, so its change
        // signals fire. An empty `text` therefore just removes the filter.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        keys(field, text);
        spinPending();
        // The list searched is the one a whole workspace load leaves.
        ASSERT_TRUE(waitForWorkspaceLoad());
    }
    QMenu* rowMenu(int row) {
        // Pending layout and reload events are handled first, since the click position is computed
        // from where the row lies now.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        DataListView* table = screen()->table();
        // Only the height comes from the row; the horizontal position is fixed. The row must exist
        // and be scrolled into view, otherwise the click lands elsewhere.
        const QPoint at(120, table->visualRect(table->listModel()->index(row)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        // The wait's own result is dropped: if no menu appears in time the method returns null,
        // which the caller has to check.
        runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* shownMenu = qobject_cast<QMenu*>(top);
                if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                    shownMenu->isVisible())
                    menu = shownMenu;
            }
            return menu != nullptr;
        });
        return menu;
    }
    // Opens the database by its path instead of using the shell's connection, so only committed
    // data is seen, and the database must be backed by a file.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    // The device works for every point, and a second point «Северная» is
    // cached (set before `signIn`).
    bool allPoints = false;
    // The role of the signed-in Ольга.
    std::string signInRole = "admin";
    InventorySyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

}  // namespace nurv::testing
