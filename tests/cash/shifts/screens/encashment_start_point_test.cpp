// The point the encashment dialog starts on, on the shell screen: a cashier
// without a point of her own whose account serves two points signs in by
// keyboard and opens "Ещё → Инкассация". The dialog starts on the
// workspace's point (the device's when served, else the first served one)
// even when a shift is open at the other point.

#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "cash/shifts/screens/workspace/cash_section_workspace.h"
#include "core/database/ui_preference_store.h"
#include "navigation/frame/cash_primary_actions_bar.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/section_opening.h"
#include "ui/fields/select_field.h"

#include "cash_window_sync_steps.h"
#include "screens/app_shell_view_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Signs a cashier in through the real login window against canned server replies and reads which
// point the encashment dialog shows first, once for each case. The fixture works in a fixed order:
// build assembles the shell and its replies, signIn starts it, fills the local cache and types the
// credentials, and startingPoint opens the section and the dialog. The case's device point enters
// through the device registration reply, its open shift through a row in the cache. The expected
// name therefore shows which of the two the dialog follows.
constexpr const char* kAirport = "5e5e0000-0000-4000-8000-000000000001";
constexpr const char* kRiverside = "5e5e0000-0000-4000-8000-000000000002";
// No rental point and no access row is seeded with this id, so a device registered there stands at
// a point the cashier's account does not serve.
constexpr const char* kElsewhere = "5e5e0000-0000-4000-8000-000000000009";
constexpr const char* kCashier = "5e5e0000-0000-4000-8000-000000000003";

// Both points get the same initialized drawer with 4000 in it; only point_id differs, so the
// amounts cannot favour one point over the other.
Json pointDrawer(const char* point) {
    return Json{{"state",
                 {{"point_id", point},
                  {"initialized", true},
                  {"opening_amount", 4000},
                  {"reset_at", nullptr},
                  {"initialized_at", "2025-12-01T08:00:00.000Z"}}},
                {"current_amount", 4000},
                {"drawer_version", 3},
                {"drawer_hash", std::string(64, 'e')},
                {"observed_at", "2025-12-31T20:00:00.000Z"},
                {"open_shift_id", nullptr},
                {"open_shift_revision", nullptr},
                {"optimistic_operation_id", nullptr}};
}

// The pointers refer to string literals and constants that live as long as the program, so the
// cases can be copied freely. A null shiftPoint means that no shift is open.
struct StartCase {
    const char* name;
    const char* devicePoint;  // the device's point, the workspace's when it is served
    const char* shiftPoint;   // where a shift is open, or none
    const char* expected;     // the point the dialog starts on
};

class EncashmentStartPointTest : public AppShellViewTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void build(const StartCase& c) {
        // The view goes before its host: deleting a QWidget deletes its children, so if the shell
        // is parented to the wrapper, dropping the wrapper first would leave view pointing at a
        // deleted object.
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // The section screens are registered while the inputs are still here; they are moved into
        // the shell just below, and a later registration would not reach it.
        registerRentalSectionScreens(in.sectionScreens);
        registerCashSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 940);
        // The cash services need the shell's runtime, so they come after the shell, and the
        // section's workspace is installed on top of them.
        cash = installCashShiftServices(view->runtime(), view.get());
        installCashSectionWorkspace(cash);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // The session gets plain addresses of this fixture's members: it does not own them, and
        // they have to stay alive while the shell may use them.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser cashier;
        cashier.id = "51";
        cashier.login = "nina";
        cashier.role = "employee";
        cashier.fullName = "Нина Белова";
        cashier.employeeText = kCashier;
        // The number is derived from the same text as employeeText, so the two forms of the
        // employee's id cannot disagree.
        cashier.employeeNumber = employeeNumberOfText(kCashier);
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(cashier)));
        // Here the case's device point reaches the shell, as the point_id of the registration
        // reply.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-5"},
                                                  {"api_key", "device-key-5"},
                                                  {"point_id", c.devicePoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        // Both drawers are answered, so whichever point the workspace settles on finds its cash.
        for (const char* point : {kAirport, kRiverside})
            server.route("GET", std::string("/api/cash/drawer/") + point, FakeResponse::json(200, pointDrawer(point)));
    }
    void TearDown() override {
        // Dialogs still open are rejected while the shell is alive, and the pending events then
        // let whatever waited for them finish. Only after that are the pointers to this fixture's
        // members cleared and the base teardown run; the cash services are released last.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        spinPending();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
        cash.reset();
    }
    // The two points, the cashier with no point of her own whose account
    // serves both, and the case's open shift.
    void seed(const StartCase& c) {
        // The rows go into the cache store the running shell itself uses, within one transaction,
        // so the points, the account and the shift appear together.
        EntityCacheStore& store = view->runtime().services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                // The row's id is copied into its payload, so the two agree for every seeded row.
                payload["id"] = id;
                store.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kAirport, {{"name", "Аэропорт"}});
            put("rental_points", kRiverside, {{"name", "Набережная"}});
            put("employees", kCashier, {{"name", "Белова Нина"}});
            // "51" is the id the server's reply gives the signed-in user; the access rows below
            // repeat it, and with another value the account would serve no point.
            put("users", "51", {{"username", "nina"}, {"employee_id", kCashier}});
            // Аэропорт comes before Набережная by point id, by name and by the order of insertion,
            // so it is the first served point under any of these orders.
            put("user_accessible_points", "5e5e0000-0000-4000-8000-0000000000a1",
                {{"user_id", "51"}, {"point_id", kAirport}});
            put("user_accessible_points", "5e5e0000-0000-4000-8000-0000000000a2",
                {{"user_id", "51"}, {"point_id", kRiverside}});
            if (c.shiftPoint != nullptr)
                put("cash_shifts", "5e5e0000-0000-4000-8000-0000000000c1",
                    {{"point_id", c.shiftPoint},
                     {"employee_id", kCashier},
                     {"employee_name", "Белова Нина"},
                     {"status", "open"},
                     {"date", "2026-01-01"},
                     {"opened_at", "2025-12-31T21:30:00Z"}});
        });
    }
    void signIn(const StartCase& c) {
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // Seeded once the start-up is idle and before the credentials are typed, so the sign-in
        // already finds the points and the shift in the cache.
        seed(c);
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("nina"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // The flag is raised by the last sync step and the frame is the signed-in workspace;
        // either could come first, so both are awaited, and then the shell's return to idle.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; })) << view->state().statusMessage();
    }
    // Dialogs are top-level windows of their own, so every visible window is searched instead of
    // the shell's children. Hidden matches are skipped, and null means that nothing suitable is on
    // screen yet.
    template <typename T = QWidget>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible()) return found;
        }
        return nullptr;
    }
    // The cash section, then "Ещё → Инкассация"; the point the dialog
    // starts on.
    QString startingPoint() {
        static_cast<void>(openSection(&view->state(), AppSection::cash));
        CashPrimaryActionsBar* bar = nullptr;
        // The bar is looked up anew on each poll instead of being kept from the first one, and
        // counts as ready only when it is visible, the shell is idle and the point's cash has
        // finished reloading.
        const bool offered = runUntil([&] {
            bar = view->workspaceFrame()->findChild<CashPrimaryActionsBar*>();
            return bar != nullptr && bar->isVisible() && !view->state().busy && !cash->flows().pointCashReloading();
        });
        // A failed wait returns text in angle brackets, which equals no point's name, so the
        // comparison in the test fails and prints where the path stopped.
        if (!offered) return QStringLiteral("<no cash bar>");
        bar->choose("encash");
        SelectField* point = nullptr;
        if (!runUntil([&] { return (point = shown<SelectField>(QStringLiteral("encashment-point"))) != nullptr; }))
            return QString::fromStdString("<no dialog: " + view->state().statusMessage() + ">");
        return point->shownText();
    }

    std::shared_ptr<CashShiftShellServices> cash;
    // A new fixture is made for each case, so learned starts false and cannot satisfy the wait in
    // signIn with an earlier sign-in.
    CashWindowSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

TEST_P(EncashmentStartPointTest, TheDialogStartsOnTheExpectedPoint) {
    const StartCase& c = GetParam();
    build(c);
    // A fatal failure inside signIn returns only from signIn; without this wrapper the test would
    // go on to a workspace frame that may not exist.
    ASSERT_NO_FATAL_FAILURE(signIn(c));
    EXPECT_EQ(startingPoint().toStdString(), c.expected);
}

// The first two cases swap the device's point and the shift's. With the device at Набережная and
// the shift at Аэропорт the answer is Набережная, and the other way round Аэропорт, so neither
// following the shift nor taking a fixed point passes both. The lambda turns each case's name into
// the test's name, which has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncashmentStartPointTest,
    ::testing::Values(StartCase{"TheDevicesPointOverAShiftElsewhere", kRiverside, kAirport, "Набережная"},
                      StartCase{"TheDevicesOtherPointOverAShiftElsewhere", kAirport, kRiverside, "Аэропорт"},
                      // The device's point is not served: the workspace takes the first
                      // served point, and the dialog starts there despite the shift.
                      StartCase{"AnUnservedDevicePointTheFirstServedPoint", kElsewhere, kRiverside, "Аэропорт"},
                      StartCase{"AnUnservedDevicePointNoShiftTheFirstServedPoint", kElsewhere, nullptr, "Аэропорт"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
