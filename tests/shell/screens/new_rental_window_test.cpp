// A new rental issued from the window on the shell screen against the fake
// server: the point's cashier with an open shift opens "Новый прокат",
// finds the client by phone, picks a bike in "Выбор инвентаря", pays cash
// and presses "Выдать"; the rental is stored with its business operation and
// outbox event, the list shows it, and a manual sync delivers the event.

#include "new_rental_window_fixture.h"

#include "core/database/ui_preference_store.h"
#include "rentals/operations/store/category_contract_rules.h"
#include "rentals/screens/form/new_rental_form.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/legacy_workspace_page.h"
#include "shell/state/section_opening.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace nurv::testing {
namespace {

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
