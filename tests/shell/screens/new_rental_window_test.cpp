// A new rental issued from the window on the shell screen against the fake
// server: the point's cashier with an open shift opens "Новый прокат",
// finds the client by phone, picks a bike in "Выбор инвентаря", pays cash
// and presses "Выдать"; the rental is stored with its business operation and
// outbox event, the list shows it, and a manual sync delivers the event.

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

namespace nurv::testing {
namespace {

constexpr const char* kWindowPoint = "5a1d0000-0000-4000-8000-000000000001";
constexpr const char* kWindowEmployee = "5a1d0000-0000-4000-8000-000000000002";
constexpr const char* kWindowShift = "5a1d0000-0000-4000-8000-000000000003";
constexpr const char* kWindowClient = "5a1d0000-0000-4000-8000-000000000004";
constexpr const char* kWindowBike = "5a1d0000-0000-4000-8000-000000000005";

// The sync engine's steps after a login: none of them talks to the server.
class NewRentalWindowSyncSteps final : public SignInSyncSteps {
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

class NewRentalWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        preferences = std::make_unique<UiPreferenceStore>(*database);
        attachSession();
        SessionUser olga;
        olga.id = "21";
        olga.login = "olga";
        olga.role = "cashier";
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kWindowEmployee;
        olga.employeeNumber = employeeNumberOfText(kWindowEmployee);
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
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
    void attachSession() {
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
    }
    void TearDown() override {
        // A form left open closes first, and the road that waits for it ends
        // before the shell goes.
        if (NewRentalForm* open = form()) open->done(QDialog::Rejected);
        EXPECT_TRUE(runUntil([] {
            for (QWidget* widget : QApplication::allWidgets())
                if (qobject_cast<NewRentalForm*>(widget) != nullptr) return false;
            return true;
        }));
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
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kWindowPoint, {{"name", "Центр"}});
            put("employees", kWindowEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kWindowPoint}});
            put("users", "21", {{"username", "olga"}, {"employee_id", kWindowEmployee}});
            put("cash_shifts", kWindowShift,
                {{"point_id", kWindowPoint},
                 {"employee_id", kWindowEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            put("clients", kWindowClient,
                {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}});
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seedPoint();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && rentalsScreen() != nullptr; }))
            << view->state().statusMessage();
        // The sign-in's background refresh (expense categories among it) ends
        // before the test goes on: a request still in flight when the shell
        // goes would leave its coroutine behind.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    RentalsListView* rentalsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        return frame->findChild<RentalsListView*>(QStringLiteral("rentals_list_screen"));
    }
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    NewRentalForm* form() const { return shown<NewRentalForm>(QStringLiteral("new-rental-form")); }
    InventoryMultiPicker* picker() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<InventoryMultiPicker*>(top); p != nullptr && p->isVisible()) return p;
        return nullptr;
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Finds the client by phone, ticks the bike in "Выбор инвентаря" and
    // pays cash; "Выдать" is then enabled.
    // `expectedTotal` empty: the form is not expected to offer "Выдать".
    void chooseClientBikeAndCash(NewRentalForm* rental, bool screenshots,
                                 const QString& expectedTotal = QStringLiteral("600\u00a0₽")) {
        // The client by phone.
        auto* search = rental->findChild<QLineEdit*>(QStringLiteral("new-rental-client-search"));
        QTest::keyClicks(search, QStringLiteral("79991234"));
        auto* clients = rental->findChild<QListWidget*>(QStringLiteral("new-rental-client-list"));
        ASSERT_TRUE(runUntil([&] { return clients->count() == 1; }));
        const QRect first = clients->visualItemRect(clients->item(0));
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        ASSERT_TRUE(runUntil([&] { return rental->state().client.has_value(); }));
        EXPECT_EQ(rental->state().client->last_name, "Кузнецов");

        // "Выбрать велосипеды", the bike's tile, "Выбрать".
        click(rental->findChild<QWidget*>(QStringLiteral("new-rental-footer-choose")));
        ASSERT_TRUE(runUntil([this] { return picker() != nullptr; }));
        InventoryMultiPicker* inventory = picker();
        QAbstractButton* tile = nullptr;
        for (QAbstractButton* button : inventory->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QStringLiteral("inventoryPickerTile_"))) tile = button;
        ASSERT_NE(tile, nullptr);
        click(tile);
        if (screenshots) {
            for (const bool dark : {false, true}) {
                setAppDarkMode(dark);
                spinPending();
                inventory->repaint();
                EXPECT_TRUE(saveScreenshot(*inventory, dark ? QStringLiteral("inventory_picker_dark")
                                                            : QStringLiteral("inventory_picker_light")));
            }
            setAppDarkMode(false);
        }
        click(inventory->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
        ASSERT_TRUE(runUntil([&] { return rental->state().form.selectedItems.size() == 1; }));

        // "Наличные".
        auto* payment = rental->findChild<QWidget*>(QStringLiteral("new-rental-payment"))->findChild<SelectField*>();
        ASSERT_NE(payment, nullptr);
        payment->openMenu();
        QAbstractButton* cash = nullptr;
        ASSERT_TRUE(runUntil([&] {
            for (QAbstractButton* item : rental->findChildren<QAbstractButton*>())
                if (item->objectName() == QStringLiteral("select-menu-item-3") && item->isVisible()) cash = item;
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                    if (item->objectName() == QStringLiteral("select-menu-item-3") && item->isVisible()) cash = item;
            return cash != nullptr;
        }));
        click(cash);
        ASSERT_TRUE(runUntil([&] { return rental->state().paymentMethod == "Наличные"; }));
        auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
        if (expectedTotal.isEmpty()) return;
        ASSERT_TRUE(runUntil([&] { return issue->isEnabled(); }))
            << rental->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"))->text().toStdString() << " | "
            << [&] {
                   std::string words;
                   for (const std::string& word : missingRentalFields(rental->state())) words += word + ", ";
                   return words;
               }();
        EXPECT_EQ(rental->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"))->text(), expectedTotal);
        if (screenshots) {
            spinPending();
            saveScreenshot(*rental, QStringLiteral("new_rental_window_filled_light"));
        }
    }
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    NewRentalWindowSyncSteps sync;
    std::string bikeCategory = "Городской";
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

TEST_F(NewRentalWindowTest, TheCashierIssuesARentalThatIsStoredListedAndSynced) {
    signIn();
    RentalsListView* rentals = rentalsScreen();
    const std::size_t before = rentals->shownGroups().size();
    click(rentals->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    NewRentalForm* rental = form();
    spinPending();
    saveScreenshot(*rental, QStringLiteral("new_rental_window_empty_light"));
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(rental, true));
    auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));

    // "Выдать": the form closes, the list shows the rental.
    click(issue);
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([&] {
        RentalsListView* list = rentalsScreen();
        return list != nullptr && list->shownGroups().size() == before + 1;
    })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Прокат создан в очереди нового API");

    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"rental_create"});
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Pending"});

    // A manual sync delivers the event.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    std::string requests;
    for (const RecordedRequest& request : server.requests()) requests += request.method + " " + request.path + "\n";
    EXPECT_GE(server.requestCount("/api/sync/push"), 1u) << requests;
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

// The work desk's "Новый прокат" opens the rentals section and the form;
// Escape asks "Закрыть оформление проката?" and "Закрыть без сохранения"
// closes it with nothing written.
TEST_F(NewRentalWindowTest, TheWorkDesksQuickActionOpensTheFormAndClosingWritesNothing) {
    signIn();
    std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
    QPushButton* start = nullptr;
    for (QPushButton* button : desk->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Новый прокат")) start = button;
    ASSERT_NE(start, nullptr);
    click(start);
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(view->state().selectedSection, AppSection::rental);
    EXPECT_EQ(view->state().statusMessage(), "Новый прокат: выберите клиента и свободный велосипед");
    spinPending();
    int forms = 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (qobject_cast<NewRentalForm*>(widget) != nullptr) ++forms;
    EXPECT_EQ(forms, 1) << "one form per tap";

    QTest::keyClick(form(), Qt::Key_Escape);
    QWidget* discard = nullptr;
    ASSERT_TRUE(runUntil([&] {
        discard = shown<QWidget>(QStringLiteral("confirmDiscardClose"));
        return discard != nullptr;
    }));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        spinPending();
        EXPECT_TRUE(saveScreenshot(*discard->window(), dark ? QStringLiteral("new_rental_window_close_dark")
                                                            : QStringLiteral("new_rental_window_close_light")));
    }
    setAppDarkMode(false);
    click(discard);
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; }));
    spinPending();
    // The closed form is gone, and with it the road that waited for it.
    EXPECT_TRUE(runUntil([] {
        for (QWidget* widget : QApplication::allWidgets())
            if (qobject_cast<NewRentalForm*>(widget) != nullptr) return false;
        return true;
    }));
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type IN ('rentals','business_operations')"),
              std::vector<std::string>{"0"});
    EXPECT_TRUE(rows("SELECT status FROM next_outbox_events").empty());
}

// The same road on the legacy backend: the point, its cashier with her
// open shift, the client and the bike live in the legacy caches; "Выдать"
// leaves a pending local rental and a "rental.create" operation per bike.
class NewRentalLegacyWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
        sources.workingFolder = "/nonexistent-nurv-config";
        sources.environment["KARISTO_BACKEND"] = "legacy";
        in.runtime.services.config = BackendConfig(sources);
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        registerRentalSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        attachSession();
        server.route(
            "POST", "/api/auth/login",
            FakeResponse::json(200, Json{{"user",
                                          {{"id", 21},
                                           {"username", "olga"},
                                           {"fullname", "Ольга Смирнова"},
                                           {"role", "user"},
                                           {"employee_id", 7},
                                           {"permissions", R"({"__complete":true,"rental":{"access":true}})"}}}}));
    }
    void seedLegacyPoint() {
        const std::shared_ptr<SqliteDatabase> db = database->open();
        const char* cached = "2025-12-31T21:00:00Z";
        db->execute("INSERT INTO points (id, name, cached_at) VALUES (1, 'Набережная', ?)", {cached});
        db->execute(
            "INSERT INTO employees_cache (id, name, point_id, point_name, cached_at) VALUES "
            "(7, 'Смирнова Ольга', 1, 'Набережная', ?)",
            {cached});
        db->execute(
            "INSERT INTO users_cache (id, username, fullname, role, employee_id, cached_at) VALUES "
            "(21, 'olga', 'Ольга Смирнова', 'user', 7, ?)",
            {cached});
        db->execute(
            "INSERT INTO shifts_cache (id, employee_id, employee_name, point_name, date, status, started_at, "
            "cached_at) VALUES (31, 7, 'Смирнова Ольга', 'Набережная', '2026-01-01', 'active', "
            "'2025-12-31T21:05:00Z', ?)",
            {cached});
        db->execute(
            "INSERT INTO clients (id, last_name, first_name, phone, phone_normalized, cached_at) VALUES "
            "(3, 'Кузнецов', 'Алексей', '+7 999 123-45-67', '+79991234567', ?)",
            {cached});
        db->execute(
            "INSERT INTO inventory_cache (id, name, category, point_id, point_name, status, cached_at) VALUES "
            "(17, 'Stels Navigator 500', 'Городской', 1, 'Набережная', 'free', ?)",
            {cached});
    }
    void signInLegacy() {
        host->resize(1400, 940);
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        ASSERT_EQ(view->state().backend, BackendKind::legacy);
        seedLegacyPoint();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return view->legacyWorkspacePage() != nullptr && !view->state().busy; }))
            << view->state().statusMessage();
        static_cast<void>(openSection(&view->state(), AppSection::rental));
        ASSERT_TRUE(runUntil([this] { return legacyRentals() != nullptr; })) << view->state().statusMessage();
    }
    RentalsListView* legacyRentals() const {
        LegacyWorkspacePage* page = view->legacyWorkspacePage();
        if (page == nullptr || page->page() == nullptr || !page->page()->isVisible()) return nullptr;
        return page->page()->findChild<RentalsListView*>(QStringLiteral("rentals_list_screen"));
    }
};

TEST_F(NewRentalLegacyWindowTest, TheCashierIssuesARentalThatWaitsAsAPendingRowAndAnOperation) {
    signInLegacy();
    click(legacyRentals()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(rental, false));
    click(rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    EXPECT_EQ(view->state().statusMessage(), "Прокат создан локально и поставлен в очередь");

    EXPECT_EQ(rows("SELECT client_id, inventory_id, point_name, employee_id, payment_type, local_state, id < 0 "
                   "FROM rental_cache"),
              std::vector<std::string>{"3|17|Набережная|7|cash|pending_create|1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.inventory_id'), json_extract(payload_json,'$.client_id'), "
                   "status FROM outbox_operations WHERE operation_type='rental.create'"),
              std::vector<std::string>{"17|3|Pending"});
    EXPECT_EQ(rows("SELECT status FROM inventory_cache WHERE id=17"), std::vector<std::string>{"rented"});
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type IN ('rentals','business_operations')"),
              std::vector<std::string>{"0"});
}

// The form counts as a protected editor of its own beside the entry flow:
// two are open while it shows, an update check asked meanwhile waits, and
// it runs once both have closed.
class NewRentalEditorsWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        server.route("GET", "/desktop/update.json", FakeResponse::json(200, Json{{"version", "0.0.1"}}));
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        AppUpdateServiceParts parts;
        parts.handoff.temporaryFolder = tempDir() / "tmp";
        parts.backupsFolder = tempDir() / "backups";
        in.runtime.updateParts = parts;
        in.clock = &clock;
        registerRentalSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        attachSession();
    }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

TEST_F(NewRentalEditorsWindowTest, TwoEditorsAreOpenWhileTheFormShowsAndAnUpdateCheckWaitsForBoth) {
    signIn();
    AppUpdateService* updates = view->runtime().updates();
    ASSERT_NE(updates, nullptr);
    ASSERT_TRUE(runUntil([&] { return server.requestCount("/desktop/update.json") >= 1 && !view->state().busy; }));
    const std::size_t checks = server.requestCount("/desktop/update.json");
    EXPECT_EQ(updates->tracker().activeEditors(), 0);

    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(updates->tracker().activeEditors(), 2) << "the entry flow and the form";

    static_cast<void>(updates->manualUpdateCheck());
    spinPending();
    EXPECT_TRUE(logged("app_update:manual_check_deferred active_editors=2"));
    EXPECT_EQ(server.requestCount("/desktop/update.json"), checks);

    QTest::keyClick(form(), Qt::Key_Escape);
    QWidget* discard = nullptr;
    ASSERT_TRUE(runUntil([&] { return (discard = shown<QWidget>(QStringLiteral("confirmDiscardClose"))) != nullptr; }));
    click(discard);
    // The clock stands still until both editors have closed, so that no
    // timed check runs meanwhile.
    ASSERT_TRUE(spinUntil([&] { return form() == nullptr && updates->tracker().activeEditors() == 0; }));
    EXPECT_EQ(server.requestCount("/desktop/update.json"), checks);
    // The waiting check runs a moment after the last editor closed.
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(spinUntil([&] { return server.requestCount("/desktop/update.json") == checks + 1; }));
    EXPECT_FALSE(updates->tracker().manualCheckDeferred());
    // The check's answer arrives before the shell goes.
    EXPECT_TRUE(spinUntil([this] { return view->state().statusMessage() != "Проверяю обновления приложения..."; }));
}

// Adults by the hour at 450 ₽ in the stored category registry; with
// `signature`, the stored contract rules ask a signed contract for them.
void storeAdultCategoryRegistry(MainDatabase& database, bool signature) {
    const Json tariff = {{"id", "ct_adult_hourly"},
                         {"title", "Час"},
                         {"audience", "standard"},
                         {"billing_mode", "fixed_period"},
                         {"enabled", true},
                         {"booking_allowed", true},
                         {"show_on_site", true},
                         {"base_duration_minutes", 60},
                         {"regular_price_kopecks", 45000},
                         {"club_price_kopecks", 40000},
                         {"extension_duration_minutes", 0},
                         {"extension_regular_price_kopecks", 0},
                         {"extension_club_price_kopecks", 0},
                         {"finish_minute_of_day", nullptr}};
    const Json adult = {
        {"id", "adult"}, {"name", "Прокат взрослый"}, {"enabled", true}, {"tariffs", Json::array({tariff})}};
    const Json registry = {{"schema_version", 1}, {"revision", 4}, {"categories", Json::array({adult})}};
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('inventory_categories.registry.v2', ?)",
                {registry.dump()});
    if (!signature) return;
    const Json rules = {{"schema_version", 2},
                        {"revision", 3},
                        {"category_rules", Json::array({Json{{"category_id", "adult"},
                                                             {"requires_signature", true},
                                                             {"auto_show_qr", false},
                                                             {"block_handover_until_signed", true},
                                                             {"requires_passport_scan", false}}})}};
    db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('rental_documents.runtime.v1', ?)",
                {rules.dump()});
}

// The shell loads the stored category registry: a bike of a category is
// priced by its tariff, and without the registry the form asks to check
// the category and tariff instead.
TEST_F(NewRentalWindowTest, ACategoryBikeIsPricedByTheStoredRegistry) {
    bikeCategory = "adult";
    storeAdultCategoryRegistry(*database, false);
    signIn();
    ASSERT_TRUE(currentCategoryRegistry().has_value());
    EXPECT_EQ(currentCategoryRegistry()->revision, 4);
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(form(), false, QStringLiteral("450\u00a0₽")));
    EXPECT_FALSE(form()->findChild<QWidget*>(QStringLiteral("new-rental-tariff-problem"))->isVisible());
}

TEST_F(NewRentalWindowTest, WithoutAStoredRegistryACategoryBikeAsksToCheckTheTariff) {
    bikeCategory = "adult";
    signIn();
    EXPECT_FALSE(currentCategoryRegistry().has_value());
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(form(), false, QString()));
    spinPending();
    EXPECT_TRUE(form()->findChild<QWidget*>(QStringLiteral("new-rental-tariff-problem"))->isVisible())
        << form()->state().form.selectedItems.front().category << " "
        << equipmentRuleMessage(form()->state().form.selectedItems, form()->state().form.tariffKind).value_or("-");
}

// The stored contract rules ask a signature for the category: the signing
// step is not part of this program yet, so the request stays unsigned and
// nothing is handed out.
TEST_F(NewRentalWindowTest, ACategoryThatNeedsASignatureStopsBeforeTheHandover) {
    bikeCategory = "adult";
    storeAdultCategoryRegistry(*database, true);
    signIn();
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(rental, false, QStringLiteral("450\u00a0₽")));
    click(rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Заявка сохранена. Договор ещё не оформлен; техника и оплата не выданы.";
    })) << view->state().statusMessage();
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"0"});
    EXPECT_TRUE(rows("SELECT status FROM next_outbox_events").empty());
}

}  // namespace
}  // namespace nurv::testing
