/*
 * Builds a full application shell for each test, gives it sync steps that finish at once, and
 * signs in through the login window with key events. A test adjusts role or permissions and then
 * calls signIn(), which routes the server's answers, starts the shell, fills the entity cache and
 * waits until the loaded lists hold the seeded parts. After that put() changes cached rows,
 * loadedPart() reads what the screens hold, query() reads the database file and pushedEvents()
 * reads what reached the server. The shell works with raw pointers to members of the fixture, so
 * SetUp hands them over only once both sides exist.
 */
#pragma once
// The shell screen with the services and parts sections and the stock actions against
// the fake server, as the stock window tests share it: the signed-in
// administrator Ирина of every point («Центр» and «Набережная», both with
// server ids), cached parts at «Центр», a bike of ours, and the sqlite3
// reading of the main database.

#include "core/database/ui_preference_store.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/app_shell_runtime.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/list/parts_section_screen.h"

#include "app_shell_view_fixture.h"
#include "core/sqlite/sqlite_database.h"
#include "support/legibility_check.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {

// Each id is both the cache key and the payload id of a row written by seed(). kStockCenter is
// also the point the device registration answers with, so the seeded parts lie at the signed-in
// device's own point.
inline constexpr const char* kStockCenter = "5a0c0000-0000-4000-8000-000000000001";
inline constexpr const char* kStockRiver = "5a0c0000-0000-4000-8000-000000000002";
inline constexpr const char* kStockEmployee = "5a0c0000-0000-4000-8000-000000000003";
inline constexpr const char* kChainPart = "5a0c0000-0000-4000-8000-000000000010";
inline constexpr const char* kTubePart = "5a0c0000-0000-4000-8000-000000000011";
inline constexpr const char* kOwnBike = "5a0c0000-0000-4000-8000-000000000020";
inline constexpr const char* kGearService = "5a0c0000-0000-4000-8000-000000000030";

// No step suspends or asks the server, so the sign-in sequence can run to its end without these
// steps touching the rows seed() wrote.
class StockSyncSteps final : public SignInSyncSteps {
public:
    // signIn() waits for this flag as proof that the sequence got as far as the catalog step.
    // Nothing here sets it back to false, so a second signIn() on the same fixture would not wait
    // for it.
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

class StockScreensFixture : public AppShellViewTest {
protected:
    // The base class's SetUp comes first because it provides the server, clock, tours and
    // database; its shell is then replaced by one with the three section screens registered.
    void SetUp() override {
        AppShellViewTest::SetUp();
        // The view goes before its host. A deleted widget takes itself out of its parent, while a
        // parent deleted first deletes its children too, and a view parented to the host would
        // then be deleted a second time by its own pointer.
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // The screens must be registered before the inputs are moved into AppShell below; what is
        // added to them afterwards does not reach the shell.
        registerRentalSectionScreens(in.sectionScreens);
        registerRepairSectionScreens(in.sectionScreens);
        registerPartsSectionScreen(in.sectionScreens, partsHooks);
        view = std::make_unique<AppShell>(std::move(in));
        // shownError() searches the lines collected here, so a log callback put in its place would
        // leave that method with nothing to find.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 900);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // These are plain addresses of fixture members: the runtime does not keep them alive, so
        // they have to stay valid for as long as the shell may use them.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        installStockActions(view->runtime(), view.get());
    }
    // Dialogs are closed while the shell and its stores still exist, and the two pointers are
    // cleared before the base teardown, so nothing there can reach the preferences or the theme
    // choice through the runtime.
    void TearDown() override {
        closeShownWindows();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }
    // Ending one dialog can let queued work open another, so the pass is repeated with pending
    // events run in between. A chain of more than three dialogs would outlast it.
    static void closeShownWindows() {
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            spinPending();
        }
    }

    // The role and permissions are copied into the answer at this call, so a test has to change
    // them before signIn().
    void routeSignIn() {
        SessionUser irina;
        irina.id = "51";
        irina.login = "irina";
        irina.role = role;
        irina.fullName = "Ирина Волкова";
        irina.employeeText = kStockEmployee;
        irina.employeeNumber = employeeNumberOfText(kStockEmployee);
        irina.permissions = permissions;
        irina.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(irina)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-5"},
                                                  {"api_key", "device-key-5"},
                                                  {"point_id", kStockCenter},
                                                  {"scope_all", true}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        // Acknowledges whatever was pushed by echoing the ids: events a and b get {"applied":
        // ["a", "b"]}, and an empty batch gets an empty list. A test that needs a refusal has to
        // route its own answer.
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    // The id is written into the payload as well as the row key, so the two always agree. The
    // payload is taken by value, which leaves the caller's object unchanged.
    void put(const char* type, const std::string& id, Json payload, std::int64_t revision = 1) {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            payload["id"] = id;
            cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
        });
    }
    void seed() {
        put("rental_points", kStockCenter, {{"name", "Центр"}});
        put("rental_points", kStockRiver, {{"name", "Набережная"}});
        put("employees", kStockEmployee, {{"name", "Волкова Ирина"}, {"point_id", kStockCenter}});
        // Key 51 equals the id in the session answer, and the employee id equals the one given
        // there, which ties the signed-in user to the cached employee.
        put("users", "51", {{"username", "irina"}, {"employee_id", kStockEmployee}});
        // The row revision and the stock revision are separate numbers: this part is stored at
        // revision 4 while its payload carries stock_revision 2.
        put("parts", kChainPart,
            {{"name", "Цепь KMC X11"},
             {"sku", "X11-118"},
             {"category", "Трансмиссия"},
             {"qty", 5},
             {"stock_revision", 2},
             {"price", 2400},
             {"purchase_price", 1500},
             {"point_id", kStockCenter}},
            4);
        put("parts", kTubePart,
            {{"name", "Камера 26\""},
             {"sku", "TB-26"},
             {"category", "Колёса"},
             {"qty", 3},
             {"stock_revision", 1},
             {"price", 450},
             {"purchase_price", 210},
             {"point_id", kStockCenter}},
            2);
        put("bikes", kOwnBike,
            {{"name", "Merida Big Nine 42"}, {"status", "available"}, {"point_id", kStockCenter}, {"size", "L"}}, 3);
        put("services", kGearService, {{"name", "Настройка переключателей"}, {"price", 800}, {"category", "ТО"}}, 2);
    }
    // A failed ASSERT leaves only this method, not the test that called it; a caller that must not
    // go on should check HasFatalFailure().
    void signIn() {
        routeSignIn();
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // The rows go in after the start-up work has ended and before the login is sent, so the
        // loading that follows the sign-in finds them.
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        // The typed login and password do not decide the outcome: the login route answers 200 with
        // tokens whatever the body holds.
        QTest::keyClicks(login, QStringLiteral("irina"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
        // The sign-in's background refresh posts its notice last; a test
        // that reads the status waits for it first.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
        // Two is the number of parts seed() writes. A test that wants a third part adds it after
        // signIn(), or this wait would not end in success.
        ASSERT_TRUE(runUntil([this] { return view->state().lists.workspace.parts.size() == 2; }))
            << view->state().lists.workspace.parts.size();
        if (tours.pickerOpen()) tours.closePicker();
        spinPending();
    }

    // Pictures of a dialog in both modes: the dialog is made anew in each, as
    // it takes its colours when it is made; a checked look finds nothing in
    // either (no control the platform draws, no frame missing, nothing cut).
    enum class DialogLook { shown, checked };
    // The maker is called twice and each dialog is owned and deleted here, so it must return a new
    // heap object every time. The name "receipt" gives receipt_light and then receipt_dark.
    template <typename Make>
    void dialogShots(const QString& name, Make make, DialogLook look = DialogLook::shown) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
            for (int turn = 0; turn < 3; ++turn) spinPending();
            EXPECT_TRUE(saveScreenshot(*dialog, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
            if (look == DialogLook::checked)
                for (const LegibilityFinding& finding : legibilityFindings(*dialog, dialog->grab().toImage()))
                    ADD_FAILURE() << (dark ? "dark: " : "light: ") << finding;
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }

    std::shared_ptr<ShellStockActions> actions() { return stockActionsOf(view->runtime()); }
    // The pointer turns null by itself once the view is destroyed, so late work can tell that its
    // window is gone.
    QPointer<QWidget> context() { return QPointer<QWidget>(view.get()); }
    // Returns a copy, which does not follow later reloads. A missing part records a failure
    // without stopping the test, and the caller goes on with an empty record.
    PartStockRecord loadedPart(const char* ref) {
        for (const PartStockRecord& part : view->state().lists.workspace.parts)
            if (part.local_ref == std::optional<std::string>(ref)) return part;
        ADD_FAILURE() << "no loaded part " << ref;
        return {};
    }
    static QDialog* shownDialog(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QDialog*>(top);
                found != nullptr && found->isVisible() && found->objectName() == name)
                return found;
        return nullptr;
    }
    // The text travels in the event itself, with no key code, because QTest::keyClicks() passes
    // characters through Latin-1 and would lose Cyrillic. "Цепь" is sent as four separate clicks.
    static void keys(QWidget* widget, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Selecting everything lets a single Backspace empty the field, and the new text then arrives
    // as typed input, which setText() would not imitate. An empty text just leaves the field
    // cleared.
    static void replaceText(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        keys(field, text);
    }
    // The path is dereferenced, so the database must be one with a file. Result lines are joined
    // by line breaks, and no rows give an empty string.
    std::string query(const std::string& sql) {
        const std::vector<std::string> lines = sqlite3Lines(*database->filePath(), sql);
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
        return text;
    }
    // Finds the earliest error since SetUp, not the latest; rfind() with position 0 matches only
    // at the start of a line. Empty means none was logged.
    std::string shownError() const {
        for (const std::string& line : log)
            if (line.rfind("operation:error title=", 0) == 0) return line;
        return "";
    }
    // The events the fake server received in its pushes.
    std::vector<Json> pushedEvents() {
        std::vector<Json> events;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path != "/api/sync/push") continue;
            const Json body = request.json();
            for (const Json& event : body["events"]) events.push_back(event);
        }
        return events;
    }

    std::string role = "admin";
    std::string permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                              R"("parts":{"access":true,"create":true,"edit":true,"delete":true},)"
                              R"("services":{"access":true,"create":true,"edit":true,"delete":true},)"
                              R"("inventory":{"access":true,"create":true,"edit":true}})";
    StockSyncSteps sync;
    // The parts section's import hooks: a test's preset document.
    PartsSectionHooks partsHooks;
    // Created in SetUp, since it needs the open database.
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

}  // namespace nurv::testing
