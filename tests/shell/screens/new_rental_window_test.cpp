// A new rental issued from the window on the shell screen against the fake
// server: the point's cashier with an open shift opens "Новый прокат",
// finds the client by phone, picks a bike in "Выбор инвентаря", pays cash
// and presses "Выдать"; the rental is stored with its business operation and
// outbox event, the list shows it, and a manual sync delivers the event.

#include "new_rental_window_fixture.h"

#include "core/database/ui_preference_store.h"
#include "core/net/app_http_client.h"
#include "core/platform/memory_customer_display_platform.h"
#include "rentals/operations/store/category_contract_rules.h"
#include "rentals/screens/contracts/signed_contract_view.h"
#include "rentals/screens/form/new_rental_form.h"
#include "rentals/screens/list/rental_list_delegate.h"
#include "rentals/screens/signing/rental_contract_signing_dialog_view.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/legacy_workspace_page.h"
#include "shell/state/section_opening.h"
#include "support/customer_displays.h"
#include "support/qr_scan.h"
#include "support/queued_events.h"
#include "support/rental_contract_routes.h"
#include "support/standin_http.h"
#include "ui/kit/data_list_view.h"
#include "window_rebuild_sources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

TEST_F(NewRentalWindowTest, TheCashierIssuesARentalThatIsStoredListedAndSynced) {
    signIn();
    RentalsScreen* rentals = rentalsScreen();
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
        RentalsScreen* list = rentalsScreen();
        return list != nullptr && list->shownGroups().size() == before + 1;
    })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Прокат создан в очереди нового API");

    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"rental_create"});
    const std::vector<std::string> stored = rows("SELECT status FROM next_outbox_events");
    EXPECT_TRUE(stored.size() == 1 && allQueued(stored)) << ::testing::PrintToString(stored);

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

// A rental stored and queued, then refused for good by the server when the
// outbox delivers it after the form closed: the refusal reaches the person
// as every refusal of the queue does, and the rental is not taken as sent.
TEST_F(NewRentalWindowTest, ARentalRefusedAfterTheFormClosedIsShownAsTheQueuesRefusal) {
    signIn();
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(rental, false));
    click(rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
    ASSERT_TRUE(runUntil([this] { return form() == nullptr && !view->state().busy; })) << view->state().statusMessage();

    const std::vector<std::string> events = rows("SELECT event_id FROM next_outbox_events");
    ASSERT_EQ(events.size(), 1u);
    server.route("POST", "/api/sync/push",
                 FakeResponse::json(200, Json{{"errors", Json::array({Json{{"event_id", events.front()},
                                                                           {"error", "Смена точки закрыта"},
                                                                           {"retryable", false}}})}}));
    static_cast<void>(view->runtime().triggers.runManualSync());
    QDialog* refused = nullptr;
    ASSERT_TRUE(runUntil([&] { return (refused = shown<QDialog>(QStringLiteral("operationErrorDialog"))) != nullptr; }))
        << view->state().statusMessage();
    const QString message = refused->findChild<QLabel*>(QStringLiteral("operationErrorMessage"))->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Сервер отклонил 1 операцию."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("создание проката"))) << message.toStdString();
    click(refused->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood")));
    // Until the dialog is gone, not only hidden: the road that showed it
    // ends on the event after its close.
    const QPointer<QDialog> closed(refused);
    EXPECT_TRUE(runUntil([&] { return closed.isNull() && !view->state().busy && !view->state().syncRunning; }));
    EXPECT_NE(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

// The work desk's "Новый прокат" opens the rentals section and the form;
// Escape asks "Закрыть оформление проката?" and "Закрыть без сохранения"
// closes it with nothing written.
TEST_F(NewRentalWindowTest, TheWorkDesksQuickActionOpensTheFormAndClosingWritesNothing) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(openFormFromTheDesk());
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

// A filled form (client, bike, cash) stays open and filled through
// everything that used to build the section anew while it is open.
TEST_F(NewRentalWindowTest, AFilledFormStaysFilledThroughEveryRebuildSource) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(openFormFromTheDesk());
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(rental, false));
    for (const WindowRebuildSource& rebuild :
         windowRebuildSources(*view, *host, [this](std::function<bool()> done) { return runUntil(done); })) {
        SCOPED_TRACE(rebuild.what);
        ASSERT_TRUE(rebuild.fire());
        ASSERT_EQ(form(), rental) << "the form was closed";
        EXPECT_TRUE(missingRentalFields(rental->state()).empty());
        ASSERT_TRUE(rental->state().client.has_value());
        EXPECT_EQ(rental->state().client->last_name, "Кузнецов");
    }
    setAppDarkMode(false);
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type IN ('rentals','business_operations')"),
              std::vector<std::string>{"0"});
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
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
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
    RentalsScreen* legacyRentals() const {
        LegacyWorkspacePage* page = view->legacyWorkspacePage();
        if (page == nullptr || page->page() == nullptr || !page->page()->isVisible()) return nullptr;
        return page->page()->findChild<RentalsScreen*>(QStringLiteral("rentals_list_screen"));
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

// A category whose stored contract rules ask the client's signature, a
// second display for the customer window, and the contract service with its
// signing site on the fake server.
class NewRentalSigningWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        bikeCategory = "adult";
        storeAdultCategoryRegistry(*database, true);
        platform->temporary = tempDir();
        platform->displays = deskAndCustomerDisplays();
        contracts = std::make_unique<FakeRentalContractRoutes>(server, "5a5a5a5a-0000-4000-8000-00000000c0de", "4821");
    }

    static RentalContractSigningDialogView* signingDialog() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != QStringLiteral("rental-contract-signing-dialog")) return nullptr;
        return qobject_cast<RentalContractSigningDialogView*>(modal);
    }

    // Signs in, fills the form and presses "Выдать": the signing dialog shows
    // the code, and the customer window on the second display shows a page
    // whose QR code a scanner reads as the signing URL. The client enters the
    // page's PIN on the signing site (a wrong PIN first, which signs nothing),
    // and the next poll shows the confirmed signature.
    void issueAndSign() {
        ASSERT_NO_FATAL_FAILURE(signIn());
        view->runtime().customerDisplay = platform;
        click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
        ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
        NewRentalForm* rental = form();
        ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(rental, false, QStringLiteral("450\u00a0₽")));
        click(rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
        ASSERT_TRUE(runUntil([&] {
            return signingDialog() != nullptr && signingDialog()->session().model().has_value() &&
                   !platform->launches.empty();
        })) << view->state().statusMessage();
        dialog = signingDialog();
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rental-contract-pin"))->text(), QStringLiteral("4821"));
        EXPECT_EQ(rows("SELECT state FROM next_rental_contract_intents"),
                  std::vector<std::string>{"awaiting_signature"});

        // The customer window: on the second display, its page's QR code is the signing URL.
        ASSERT_EQ(platform->launches.size(), 1U);
        const std::vector<std::string>& arguments = platform->launches[0].arguments;
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--window-position=2540,110"), arguments.end());
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--window-size=680,820"), arguments.end());
        page = *dialog->session().customerWindow()->pageFile();
        std::ifstream pageFile(page);
        const std::string html((std::istreambuf_iterator<char>(pageFile)), std::istreambuf_iterator<char>());
        const std::string marker = "data:image/svg+xml;base64,";
        const std::size_t qr = html.find(marker);
        ASSERT_NE(qr, std::string::npos);
        const std::string svg =
            QByteArray::fromBase64(
                QByteArray::fromStdString(html.substr(qr + marker.size(), html.find('"', qr) - qr - marker.size())))
                .toStdString();
        const std::string scanned = scanQrSvg(svg);
        ASSERT_EQ(scanned, contracts->signingUrl());
        ASSERT_NE(html.find(">4821<"), std::string::npos);

        // The client opens the scanned URL and enters the PIN shown on the page.
        const std::string path = scanned.substr(server.baseUrl().size());
        EXPECT_EQ(callStandin(server.baseUrl(), "GET", path).status, 200);
        EXPECT_EQ(callStandin(server.baseUrl(), "POST", path, Json{{"pin", "1111"}}).status, 403);
        EXPECT_FALSE(contracts->signedByClient);
        clock.advance(std::chrono::seconds(2));
        spinPending();
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rental-contract-stage"))->text(),
                  QStringLiteral("Ожидаем подтверждение клиента"));
        EXPECT_EQ(callStandin(server.baseUrl(), "POST", path, Json{{"pin", "4821"}}).status, 200);
        clock.advance(std::chrono::seconds(2));
        ASSERT_TRUE(runUntil([&] {
            return dialog->findChild<QLabel*>(QStringLiteral("rental-contract-stage"))->text() ==
                   QStringLiteral("Договор подписан клиентом");
        }));
        proceed = dialog->findChild<QPushButton*>(QStringLiteral("rental-contract-continue"));
        ASSERT_TRUE(runUntil([&] { return proceed->isVisible() && proceed->isEnabled(); }));
        EXPECT_EQ(rows("SELECT state FROM next_rental_contract_intents"), std::vector<std::string>{"signed"});
        browser = platform->launches[0].process;
    }

    // Signs, presses "Продолжить оформление" and waits for the new rental.
    void issueSignAndContinue() {
        ASSERT_NO_FATAL_FAILURE(issueAndSign());
        click(proceed);
        ASSERT_TRUE(runUntil([this] { return signingDialog() == nullptr && form() == nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Прокат создан в очереди нового API"; }))
            << view->state().statusMessage();
    }

    // The browser was ended with the dialog; the folder goes 5 s later.
    void expectCustomerWindowGone() {
        EXPECT_TRUE(platform->runningProcesses().empty());
        EXPECT_EQ(platform->ended, std::vector<StartedProcess>{browser});
        EXPECT_TRUE(std::filesystem::exists(page.parent_path()));
        const std::size_t probes = server.requestCount("/health");
        clock.advance(std::chrono::seconds(5));
        EXPECT_FALSE(std::filesystem::exists(page.parent_path()));
        // The moved clock also starts the window's health probe: it ends before the window goes.
        if (server.requestCount("/health") > probes || AppHttpClient::connectingRequestsInProcess() > 0) {
            ASSERT_TRUE(runUntil([&] { return server.requestCount("/health") > probes; }));
        }
        spinPending();
    }

    std::shared_ptr<MemoryCustomerDisplayPlatform> platform = std::make_shared<MemoryCustomerDisplayPlatform>();
    std::unique_ptr<FakeRentalContractRoutes> contracts;
    RentalContractSigningDialogView* dialog = nullptr;
    QPushButton* proceed = nullptr;
    std::filesystem::path page;
    StartedProcess browser;
};

// "Закрыть" on a signed contract keeps the request for "Незавершённые
// договоры": nothing is staged and nothing is issued.
TEST_F(NewRentalSigningWindowTest, ClosingTheSignedContractKeepsTheRequestAndIssuesNothing) {
    ASSERT_NO_FATAL_FAILURE(issueAndSign());
    click(dialog->findChild<QPushButton*>(QStringLiteral("rental-contract-dismiss")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Заявка сохранена. Договор ещё не оформлен; техника и оплата не выданы.";
    })) << view->state().statusMessage();
    EXPECT_TRUE(rows("SELECT status FROM next_outbox_events").empty());
    EXPECT_EQ(rows("SELECT state FROM next_rental_contract_intents"), std::vector<std::string>{"signed"});
    ASSERT_NO_FATAL_FAILURE(expectCustomerWindowGone());
}

// The request kept by "Закрыть" is continued from the rentals list:
// "Незавершённые договоры" lists it, its row opens the signing dialog on the
// signed contract, and "Продолжить оформление" stages the rental, which
// goes out at once.
TEST_F(NewRentalSigningWindowTest, TheKeptRequestIsContinuedFromTheUnfinishedContractsAndPushed) {
    ASSERT_NO_FATAL_FAILURE(issueAndSign());
    click(dialog->findChild<QPushButton*>(QStringLiteral("rental-contract-dismiss")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Заявка сохранена. Договор ещё не оформлен; техника и оплата не выданы.";
    })) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(expectCustomerWindowGone());
    const std::vector<std::string> intents = rows("SELECT intent_id FROM next_rental_contract_intents");
    ASSERT_EQ(intents.size(), 1U);

    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_unfinished_contracts")));
    QWidget* row = nullptr;
    ASSERT_TRUE(runUntil([&] {
        row = shown<QWidget>(QString::fromStdString("rental-contract-recovery-" + intents[0]));
        return row != nullptr;
    })) << view->state().statusMessage();
    click(row);
    ASSERT_TRUE(runUntil([&] {
        RentalContractSigningDialogView* shownDialog = signingDialog();
        if (shownDialog == nullptr) return false;
        auto* next = shownDialog->findChild<QPushButton*>(QStringLiteral("rental-contract-continue"));
        return next != nullptr && next->isVisible() && next->isEnabled();
    })) << view->state().statusMessage();
    EXPECT_EQ(signingDialog()->findChild<QLabel*>(QStringLiteral("rental-contract-stage"))->text(),
              QStringLiteral("Договор подписан клиентом"));
    const std::size_t pushesBefore = server.requestCount("/api/sync/push");
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    click(signingDialog()->findChild<QPushButton*>(QStringLiteral("rental-contract-continue")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Подписанный прокат сохранён локально и ожидает синхронизации.";
    })) << view->state().statusMessage();
    EXPECT_EQ(rows("SELECT state FROM next_rental_contract_intents"), std::vector<std::string>{"queued"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"rental_create"});
    // It goes out at once, in one push, with no sync asked for.
    EXPECT_TRUE(runUntil([this] {
        return rows("SELECT status FROM next_outbox_events") == std::vector<std::string>{"Applied"};
    })) << ::testing::PrintToString(rows("SELECT status FROM next_outbox_events"));
    EXPECT_EQ(server.requestCount("/api/sync/push"), pushesBefore + 1);
    spinPending();
}

// "Продолжить оформление" records the rental from the signed request: its
// business operation and Pending event are staged, the request is queued,
// and a sync pushes the event.
TEST_F(NewRentalSigningWindowTest, ContinuingAfterTheSignatureStagesTheRentalAndASyncPushesIt) {
    ASSERT_NO_FATAL_FAILURE(issueSignAndContinue());
    EXPECT_EQ(rows("SELECT state FROM next_rental_contract_intents"), std::vector<std::string>{"queued"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"rental_create"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.rental_contract.id') FROM next_entity_cache WHERE "
                   "entity_type='rentals'"),
              std::vector<std::string>{contracts->contractId()});
    // Queued, not yet applied: the store sends what it stored on the loop's
    // next turn, so the event may already be on its way to the server that
    // has not answered yet.
    const std::vector<std::string> queued = rows("SELECT status FROM next_outbox_events");
    EXPECT_TRUE(queued.size() == 1 && allQueued(queued)) << ::testing::PrintToString(queued);
    ASSERT_NO_FATAL_FAILURE(expectCustomerWindowGone());

    std::vector<Json> pushed;
    server.route("POST", "/api/sync/push", [&pushed](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) {
            applied.push_back(event["id"]);
            pushed.push_back(event);
        }
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    ASSERT_EQ(pushed.size(), 1U);
    // The event carries the signed contract it was recorded under.
    EXPECT_NE(pushed[0].dump().find(contracts->contractId()), std::string::npos) << pushed[0].dump();
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

// "Посмотреть договор" on the new rental's row: online the server's contract
// shows and a protected copy is kept for this account; without a connection
// the copy shows as "Сохранённая копия • …"; a point switch blanks the view.
TEST_F(NewRentalSigningWindowTest, TheRowsContractShowsOnlineThenFromTheSavedCopyAndAPointSwitchBlanksIt) {
    ASSERT_NO_FATAL_FAILURE(issueSignAndContinue());
    ASSERT_NO_FATAL_FAILURE(expectCustomerWindowGone());
    const auto openContract = [this]() -> SignedContractView* {
        RentalsScreen* rentals = rentalsScreen();
        if (rentals == nullptr || !runUntil([&] { return rentals->list()->listModel()->rowCount() == 1; })) {
            return nullptr;
        }
        const QRect button = rentalContractButtonRect(rentals->list()->cellRect(0, kRentalStatusCell));
        QTest::mouseClick(rentals->list()->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
        SignedContractView* shownView = nullptr;
        runUntil([&] {
            shownView = shown<SignedContractView>(QStringLiteral("signed-contract-view"));
            return shownView != nullptr && !shownView->busy() && shownView->contract().has_value();
        });
        return shownView;
    };
    const auto loaded = [](SignedContractView* shownView) {
        return shownView != nullptr && shownView->contract().has_value();
    };
    const auto noticeText = [](SignedContractView* contract, const char* name) {
        auto* notice = contract->findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("-text"));
        return notice == nullptr ? QString() : notice->text();
    };

    SignedContractView* contract = openContract();
    ASSERT_TRUE(loaded(contract)) << (contract != nullptr ? contract->errorText().value_or("-") : "no view");
    EXPECT_FALSE(contract->contract()->savedCopy);
    EXPECT_EQ(contract->contract()->offer.contract_id, contracts->contractId());
    EXPECT_EQ(noticeText(contract, "signed-contract-saved-copy"), QString());
    const std::string key = std::string(kSavedRentalContractKeyPrefix) + "%";
    const std::vector<std::string> saved = rows("SELECT value FROM app_meta WHERE key LIKE '" + key + "'");
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0].rfind("dpapi:v1:", 0), 0U) << saved[0].substr(0, 12);
    EXPECT_EQ(saved[0].find("Кузнецов"), std::string::npos);
    saveShots(QStringLiteral("signed_contract_window"));
    click(contract->findChild<QPushButton*>(QStringLiteral("signed-contract-dismiss")));
    ASSERT_TRUE(runUntil([] { return shown<SignedContractView>(QStringLiteral("signed-contract-view")) == nullptr; }));

    // Without a connection the saved copy shows, with the failed load's reason.
    server.route("GET", "/api/rental-contracts/" + contracts->contractId(), FakeResponse::reset());
    contract = openContract();
    ASSERT_TRUE(loaded(contract)) << (contract != nullptr ? contract->errorText().value_or("-") : "no view");
    EXPECT_TRUE(contract->contract()->savedCopy);
    EXPECT_TRUE(noticeText(contract, "signed-contract-saved-copy").startsWith(QStringLiteral("Сохранённая копия • ")))
        << noticeText(contract, "signed-contract-saved-copy").toStdString();
    EXPECT_TRUE(noticeText(contract, "signed-contract-saved-copy")
                    .endsWith(QStringLiteral(". Актуальность статуса без связи не подтверждена.")));
    EXPECT_EQ(noticeText(contract, "signed-contract-error").toStdString(), "Нет соединения с сервером.");

    // Another point selected while the view is open: the next check blanks it.
    view->state().setSelectedPointKey("*");
    clock.advance(kContractAccessCheckInterval);
    spinPending();
    EXPECT_TRUE(contract->accessLost());
    EXPECT_FALSE(contract->contract().has_value());
    EXPECT_EQ(contract->errorText(), "Доступ изменился. Закрой окно и открой договор заново.");
    EXPECT_FALSE(contract->findChild<QPushButton*>(QStringLiteral("signed-contract-refresh"))->isEnabled());
    view->state().setSelectedPointKey(kWindowPoint);
    click(contract->findChild<QPushButton*>(QStringLiteral("signed-contract-dismiss")));
    // Closed views go with their road.
    EXPECT_TRUE(runUntil([] {
        int views = 0;
        for (QWidget* widget : QApplication::allWidgets())
            if (qobject_cast<SignedContractView*>(widget) != nullptr) ++views;
        return views == 0;
    }));
}

}  // namespace
}  // namespace nurv::testing
