/*
 * The fixture puts canned server answers and cache rows under a real shell, then drives that shell
 * through mouse clicks and key presses on widgets found by object name. SetUp prepares the routes
 * and lends the session its fixture-owned helpers. signIn must come next, since it starts the
 * shell, seeds the cache and logs in, and only then can the form be opened. The choosing steps
 * each wait until the form's own state shows the choice, so a later step never runs on a
 * half-handled click. The row reader then lets a test check what reached the database.
 */
#pragma once
// The shell on screen over the fake server with a point, its cashier with an
// open shift, a client and a free bike in the cache: the cashier signs in and
// fills the new-rental form. Shared by the new-rental and the schedule board
// window tests.

#include "cache/records/projections/inventory_category_registry.h"
#include "core/database/ui_preference_store.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/store/category_contract_rules.h"
#include "rentals/screens/form/new_rental_form.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/legacy_workspace_page.h"
#include "shell/state/section_opening.h"
#include "ui/fields/select_field.h"

#include "app_shell_view_fixture.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {

// The same ids appear in the server's answers and in the seeded rows, so the device's point, the
// signed-in cashier and the open shift all refer to one another.
constexpr const char* kWindowPoint = "5a1d0000-0000-4000-8000-000000000001";
constexpr const char* kWindowEmployee = "5a1d0000-0000-4000-8000-000000000002";
constexpr const char* kWindowShift = "5a1d0000-0000-4000-8000-000000000003";
constexpr const char* kWindowClient = "5a1d0000-0000-4000-8000-000000000004";
constexpr const char* kWindowBike = "5a1d0000-0000-4000-8000-000000000005";

// The sync engine's steps after a login: none of them talks to the server.
class NewRentalWindowSyncSteps final : public SignInSyncSteps {
public:
    // Set once and never cleared. signIn polls it, so a second sign-in within one test would not
    // really wait for it.
    bool learned = false;
    // None of these bodies awaits anything, so each step finishes without a turn of the event
    // loop.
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

// A derived fixture may drop the view and host and build a new shell after this SetUp. It must
// then call attachSession again, because the new runtime holds none of these pointers.
class NewRentalWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        // Created before attachSession, which hands its raw pointer to the session.
        preferences = std::make_unique<UiPreferenceStore>(*database);
        attachSession();
        SessionUser olga;
        // Account 21 is also the "users" row of seedPoint, and the employee id below is the one
        // its shift carries. Changing one side alone breaks the link between account and shift.
        olga.id = "21";
        olga.login = "olga";
        olga.role = "cashier";
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kWindowEmployee;
        olga.employeeNumber = employeeNumberOfText(kWindowEmployee);
        olga.active = true;
        // The answer is fixed, so the typed password does not matter to the tests.
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        // The device is bound to the seeded point alone. With another point id here, the seeded
        // shift and bike would belong to a different point from the device.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-1"},
                                                  {"api_key", "device-key-1"},
                                                  {"point_id", kWindowPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
    }
    // The session gets plain pointers to objects the fixture owns, so those objects must live as
    // long as the session may use them.
    void attachSession() {
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
    }
    void TearDown() override {
        // A form left open closes first, and the road that waits for it ends
        // before the shell goes.
        if (NewRentalForm* open = form()) open->done(QDialog::Rejected);
        // form() sees only visible windows, so it turns null as soon as the form hides. Looking
        // through all widgets waits until the form object itself is destroyed.
        EXPECT_TRUE(runUntil([] {
            for (QWidget* widget : QApplication::allWidgets())
                if (qobject_cast<NewRentalForm*>(widget) != nullptr) return false;
            return true;
        }));
        // Cleared while both objects still exist, so nothing in the base teardown can reach them
        // through the session.
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
        // The contract rules a test stored stay current in the process.
        resetCurrentCategoryContractRules();
    }

    // The point, its cashier with her account and open shift, a client and
    // a free bike, all under server ids.
    void seedPoint() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The id goes into the payload as well as the row key, so the two cannot differ. The
            // payload is taken by value, and adding the id touches only this copy.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kWindowPoint, {{"name", "Центр"}});
            put("employees", kWindowEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kWindowPoint}});
            put("users", "21", {{"username", "olga"}, {"employee_id", kWindowEmployee}});
            // The date is one day ahead of the UTC opening time: in a zone three hours ahead of
            // UTC, 21:05 on 31 December is already 00:05 on 1 January.
            put("cash_shifts", kWindowShift,
                {{"point_id", kWindowPoint},
                 {"employee_id", kWindowEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            put("clients", kWindowClient,
                {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}});
            // The category is read when the row is written, so a test that wants another one must
            // set bikeCategory before signIn.
            put("bikes", kWindowBike,
                {{"name", "Stels Navigator 500"},
                 {"category", bikeCategory},
                 {"status", "Available"},
                 {"point_id", kWindowPoint},
                 {"inventory_number", 12}});
        });
    }
    void signIn() {
        host->resize(1400, 940);
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // Seeded once startup has settled and before the login is typed, so the rows are in place
        // when the sign-in looks for them.
        seedPoint();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // The sync step alone does not prove that the workspace is on screen, so the visible
        // rentals list is awaited too.
        ASSERT_TRUE(runUntil([this] { return sync.learned && rentalsScreen() != nullptr; }))
            << view->state().statusMessage();
        // The sign-in's background refresh (expense categories among it) ends
        // before the test goes on: a request still in flight when the shell
        // goes would leave its coroutine behind.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            // Either notice ends the wait, so a refresh that closes with the retry notice is
            // accepted as finished.
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    // Null while the workspace is missing or hidden, which makes it usable as a wait condition.
    // Ask again after a wait instead of keeping an old pointer.
    RentalsScreen* rentalsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        return frame->findChild<RentalsScreen*>(QStringLiteral("rentals_list_screen"));
    }
    // Checks each visible top-level window itself, then its descendants, and gives null when
    // nothing matches, so callers can poll it. Being static, it also works in lambdas that capture
    // nothing.
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            // findChild gives only the first match, so a hidden widget of that name hides a
            // visible namesake in the same window.
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    NewRentalForm* form() const { return shown<NewRentalForm>(QStringLiteral("new-rental-form")); }
    // The work desk's «Новый прокат», until the form shows.
    void openFormFromTheDesk() {
        // The panel belongs to this method and lives until it returns, so the clicked button
        // outlasts the wait for the form.
        std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
        QPushButton* start = nullptr;
        for (QPushButton* button : desk->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Новый прокат")) start = button;
        ASSERT_NE(start, nullptr);
        click(start);
        ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    }
    // Found by type among visible top-level windows; null before the picker opens and after it
    // closes.
    InventoryMultiPicker* picker() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<InventoryMultiPicker*>(top); p != nullptr && p->isVisible()) return p;
        return nullptr;
    }
    static void click(QWidget* widget) {
        // Lets callers pass a findChild result unchecked: a missing widget fails the test here
        // instead of crashing. The failure returns from click alone, so the caller still runs on.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Finds the client by phone, ticks the bike in "Выбор инвентаря" and
    // pays cash; "Выдать" is then enabled.
    // `expectedTotal` empty: the form is not expected to offer "Выдать".
    void chooseClientBikeAndCash(NewRentalForm* rental, bool screenshots,
                                 const QString& expectedTotal = QStringLiteral("600\u00a0₽")) {
        // A fatal assertion leaves only the method it stands in. The wrapper stops this one too,
        // so the bike is not chosen for a form without a client.
        ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
        ASSERT_NO_FATAL_FAILURE(chooseBike(rental, screenshots));
        ASSERT_NO_FATAL_FAILURE(chooseCash(rental));
        auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
        if (expectedTotal.isEmpty()) return;
        // The streamed text is evaluated only on failure. It shows the footer and the names of the
        // fields still missing.
        ASSERT_TRUE(runUntil([&] { return issue->isEnabled(); }))
            << rental->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"))->text().toStdString() << " | "
            << [&] {
                   std::string words;
                   for (const std::string& word : missingRentalFields(rental->state())) words += word + ", ";
                   return words;
               }();
        // The comparison is exact: a no-break space stands between the number and the ₽ sign, so
        // an expected text with an ordinary space fails.
        EXPECT_EQ(rental->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"))->text(), expectedTotal);
        if (screenshots) {
            spinPending();
            saveScreenshot(*rental, QStringLiteral("new_rental_window_filled_light"));
        }
    }
    // The client by phone.
    void chooseClient(NewRentalForm* rental) {
        auto* search = rental->findChild<QLineEdit*>(QStringLiteral("new-rental-client-search"));
        // These are the first eight digits of the seeded +79991234567, without the plus. The wait
        // below needs exactly one match, so a second seeded client with the same beginning would
        // make it time out.
        QTest::keyClicks(search, QStringLiteral("79991234"));
        auto* clients = rental->findChild<QListWidget*>(QStringLiteral("new-rental-client-list"));
        ASSERT_TRUE(runUntil([&] { return clients->count() == 1; }));
        // List rows are not widgets. The item's rectangle is in viewport coordinates, so the click
        // goes to the viewport.
        const QRect first = clients->visualItemRect(clients->item(0));
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        ASSERT_TRUE(runUntil([&] { return rental->state().client.has_value(); }));
        EXPECT_EQ(rental->state().client->last_name, "Кузнецов");
    }
    // "Выбрать велосипеды", the bike's tile, "Выбрать".
    void chooseBike(NewRentalForm* rental, bool screenshots) {
        click(rental->findChild<QWidget*>(QStringLiteral("new-rental-footer-choose")));
        ASSERT_TRUE(runUntil([this] { return picker() != nullptr; }));
        InventoryMultiPicker* inventory = picker();
        QAbstractButton* tile = nullptr;
        // Matching the prefix spares the test the rest of the name, so the same step serves both
        // backends. The last match wins, which is enough with one seeded bike.
        for (QAbstractButton* button : inventory->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QStringLiteral("inventoryPickerTile_"))) tile = button;
        ASSERT_NE(tile, nullptr);
        click(tile);
        if (screenshots) {
            for (const bool dark : {false, true}) {
                setAppDarkMode(dark);
                spinPending();
                inventory->repaint();
                EXPECT_TRUE(saveScreenshot(*inventory, dark ? QStringLiteral("new_rental_inventory_picker_dark")
                                                            : QStringLiteral("new_rental_inventory_picker_light")));
            }
            // Dark mode is application-wide, and the filled-form screenshot taken later is meant
            // to be light.
            setAppDarkMode(false);
        }
        click(inventory->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
        // The tick counts only once the picker has handed it over, so the form's own selection is
        // checked.
        ASSERT_TRUE(runUntil([&] { return rental->state().form.selectedItems.size() == 1; }));
    }
    // "Наличные".
    void chooseCash(NewRentalForm* rental) {
        auto* payment = rental->findChild<QWidget*>(QStringLiteral("new-rental-payment"))->findChild<SelectField*>();
        ASSERT_NE(payment, nullptr);
        payment->openSelectFieldMenu();
        QAbstractButton* cash = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // The open menu may sit inside the form or in a window of its own, so both places are
            // searched on every poll.
            for (QAbstractButton* item : rental->findChildren<QAbstractButton*>())
                if (item->objectName() == QStringLiteral("select-menu-item-3") && item->isVisible()) cash = item;
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                    if (item->objectName() == QStringLiteral("select-menu-item-3") && item->isVisible()) cash = item;
            return cash != nullptr;
        }));
        click(cash);
        // The item was picked by its position in the menu. If the options are reordered, this wait
        // fails instead of the test going on with another payment method.
        ASSERT_TRUE(runUntil([&] { return rental->state().paymentMethod == "Наличные"; }));
    }
    // Reads the database file by its path, so it sees what has been committed. Each row is one
    // string with columns joined by "|", as in "17|3|Pending". No rows give an empty vector, while
    // count(*) over nothing gives the single line "0".
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    NewRentalWindowSyncSteps sync;
    // The default needs no stored registry to be priced. The tests that set "adult" get 450 ₽ with
    // the registry and a tariff warning without it.
    std::string bikeCategory = "Городской";
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

}  // namespace nurv::testing
