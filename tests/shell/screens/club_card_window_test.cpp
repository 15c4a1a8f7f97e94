// The client and loyalty screens installed in the shell over the fake server
// and a real database file: a seeded client with a club card chosen in the
// new-rental form runs the activation (the status read once refused with
// 401), shows the drawn QR and PIN, polls on the fake clock and closes 0.9 s
// after "active"; the new-rental form lists the unfinished promo code
// reservations and takes the typed code; a super-administrator's 45 s tick fetches the passport
// change notices at most once per 120 s, and the quick action's dialog marks
// one read and then the rest.

#include "cache/lists/cached_client_lists.h"
#include "clients/screens/client_loyalty_wiring.h"
#include "clients/screens/clubcard/club_card_access_panel.h"
#include "clients/screens/loyalty/promo_reservations_list.h"
#include "clients/screens/notices/passport_notices_panel.h"
#include "core/platform/memory_customer_display_platform.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "rentals/operations/promotions/promotion_settings.h"
#include "shell/clubcard/club_card_access_poll.h"
#include "shell/screens/quick_action_operations.h"
#include "support/customer_displays.h"
#include "support/sqlite3_cli.h"

#include "new_rental_window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace nurv {
namespace {

using testing::FakeResponse;

constexpr const char* kCardStatus = "/api/integrations/club-card/access/status";
constexpr const char* kCardIssue = "/api/integrations/club-card/access/issue";
const std::string kWindowQr =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 3 3\"><rect width=\"1\" height=\"1\"/>"
    "<rect x=\"2\" y=\"2\" width=\"1\" height=\"1\"/></svg>";

class ClubCardWindowTest : public testing::NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        installClientLoyaltyScreens(*view);
    }
    ClubCardAccessPanel* activation() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<ClubCardAccessPanel*>(top); panel != nullptr && panel->isVisible())
                return panel;
        return nullptr;
    }
    // Turns the loop without moving the clock until nothing of the dialog is in flight.
    void settleDialog() {
        testing::spinUntil([this] { return activation() == nullptr || !activation()->panelState().busy(); });
        testing::spinPending();
    }
    std::size_t sent(const std::string& method, const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.method == method && request.path == path;
        return count;
    }
    // What was sent and logged, for a failure's message.
    std::string requestsText() {
        std::string text;
        for (const auto& request : server.requests())
            text += request.method + " " + request.target + " " + request.header("authorization") + "\n";
        for (const std::string& line : log) text += "log: " + line + "\n";
        return text;
    }
    // The seeded client has a club card: in the cache and in the shell's list.
    void giveTheClientACard() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(db, std::nullopt, testing::kWindowClient, "clients",
                                       Json{{"id", testing::kWindowClient},
                                            {"last_name", "Кузнецов"},
                                            {"first_name", "Алексей"},
                                            {"phone", "+79991234567"},
                                            {"club_card", true}},
                                       2, "upsert");
        });
        AppShellState& state = view->state();
        state.applyChange([&] { state.lists.clients = listCachedClients(cache, clock); });
    }
};

TEST_F(ClubCardWindowTest, TheChosenClientsCardIsActivatedOnThePollAndTheDialogClosesAfter900Ms) {
    int statusReads = 0;
    const std::int64_t now = clock.now().microsSinceEpoch() / 1000000;
    server.route("GET", kCardStatus, [&statusReads, now](const testing::RecordedRequest&) {
        ++statusReads;
        if (statusReads == 1) return FakeResponse::json(401, Json{{"detail", "expired"}});
        if (statusReads == 2) return FakeResponse::json(200, Json{{"status", "missing"}});
        if (statusReads == 3)
            return FakeResponse::json(200, Json{{"status", "pending_activation"}, {"attempts_left", 3}});
        return FakeResponse::json(200, Json{{"status", "active"}, {"activated_at", now}});
    });
    server.route("POST", kCardIssue,
                 FakeResponse::json(200, Json{{"status", "pending_activation"},
                                              {"pin", "730514"},
                                              {"qr_svg", kWindowQr},
                                              {"expires_at", now + 600},
                                              {"attempts_left", 3}}));
    // The customer display: a second display beside the desk's.
    auto platform = std::make_shared<MemoryCustomerDisplayPlatform>();
    platform->temporary = tempDir();
    platform->displays = testing::deskAndCustomerDisplays();
    view->runtime().customerDisplay = platform;
    const auto customerPage = [&platform]() -> std::string {
        if (platform->launches.empty()) return "<no window>";
        const std::string app = platform->launches[0].arguments.at(0);
        std::ifstream file(app.substr(std::string("--app=file://").size()));
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    signIn();
    // The sign-in renewed the token once already; the next renewal is told apart.
    server.route("POST", "/api/auth/refresh",
                 FakeResponse::json(200, authTokenSetToJson({"access-3", "refresh-3", "bearer"})));
    giveTheClientACard();
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; }));
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    ASSERT_TRUE(testing::spinUntil([this] { return activation() != nullptr; })) << view->state().statusMessage();
    ASSERT_TRUE(testing::spinUntil([this] { return sent("POST", kCardIssue) == 1; }));
    settleDialog();
    ClubCardAccessPanel* dialog = activation();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->findChild<QLabel*>(QStringLiteral("club-card-pin")), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("club-card-pin"))->text(), QStringLiteral("730514"));
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("club-card-qr"))->pixmap().isNull());
    saveShots(QStringLiteral("club_card_window_code"));
    // The client's screen shows the same code, on the second display.
    ASSERT_TRUE(testing::spinUntil([&] { return customerPage().find("730514") != std::string::npos; }))
        << customerPage();
    ASSERT_EQ(platform->launches.size(), 1U);
    const std::vector<std::string>& arguments = platform->launches[0].arguments;
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--window-position=2540,110"), arguments.end());

    // The status read was refused once and sent again with the renewed token.
    std::vector<std::string> statusTokens;
    for (const auto& request : server.requests()) {
        if (request.path == kCardStatus) statusTokens.push_back(request.header("authorization"));
    }
    EXPECT_EQ(statusTokens, (std::vector<std::string>{"Bearer access-2", "Bearer access-3"})) << requestsText();
    const auto issue = std::find_if(server.requests().begin(), server.requests().end(),
                                    [](const auto& request) { return request.path == kCardIssue; });
    EXPECT_EQ(issue->json(), (Json{{"phone", "+79991234567"},
                                   {"full_name", "Кузнецов Алексей"},
                                   {"client_id", testing::kWindowClient},
                                   {"source", "rental_admin"}}));
    EXPECT_FALSE(issue->hasHeader("x-device-id"));
    EXPECT_FALSE(issue->hasHeader("x-device-key"));

    // Two polls, 2 s apart on the fake clock: pending, then active.
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return statusReads == 3; }));
    settleDialog();
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return statusReads == 4; }));
    settleDialog();
    clock.advance(std::chrono::milliseconds(899));
    testing::spinPending();
    ASSERT_NE(activation(), nullptr);
    // The active case's check is drawn, no font sign.
    auto* caseIcon = activation()->findChild<QLabel*>(QStringLiteral("club-card-case-icon"));
    ASSERT_NE(caseIcon, nullptr);
    EXPECT_TRUE(caseIcon->text().isEmpty()) << caseIcon->text().toStdString();
    EXPECT_FALSE(caseIcon->pixmap().isNull());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([this] { return activation() == nullptr; }));
    ASSERT_TRUE(testing::spinUntil([this] {
        return view->state().statusMessage().rfind("Клубная карта активирована: ", 0) == 0;
    })) << view->state().statusMessage();
    // The dialog's end closed the customer window: the browser is ended, the
    // page shows its closed state, and the folder goes 5 s later.
    EXPECT_TRUE(platform->runningProcesses().empty());
    EXPECT_EQ(platform->ended.size(), 1U);
    EXPECT_EQ(platform->launches.size(), 1U);
    EXPECT_NE(customerPage().find("Окно подтверждения закрыто"), std::string::npos) << customerPage();
    EXPECT_EQ(customerPage().find("730514"), std::string::npos);
    EXPECT_EQ(view->state().statusMessage(), "Клубная карта активирована: Кузнецов Алексей");
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Клубная карта активирована: "))) << statusText().toStdString();
    ASSERT_TRUE(runUntil([&] { return form() != nullptr && !form()->state().clubCardBusy; }));
    EXPECT_TRUE(form()->state().client->has_card);
    // The refresh after the activation ends before the shell goes.
    ASSERT_TRUE(runUntil([this] {
        return std::any_of(log.begin(), log.end(),
                           [](const std::string& line) { return line.rfind("club_card:background_refresh_", 0) == 0; });
    }));
    // No PIN in the debug log.
    for (const std::string& line : log) EXPECT_EQ(line.find("730514"), std::string::npos) << line;
}

TEST_F(ClubCardWindowTest, TheNewRentalFormListsUnfinishedReservationsAndOffersTheCodeWhilePromotionsAreOn) {
    writeAppMetaValue(*database, kPromotionSettingsKey,
                      Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 3}}.dump());
    server.route(
        "GET", "/api/rental-promotions/reservations/pending",
        FakeResponse::json(
            200, Json{{"reservations",
                       Json::array({Json{{"id", "res-1"}, {"rental_id", "rental-gone"}, {"code", "SPRING-1"}}})}}));
    signIn();
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; }));
    NewRentalForm* rental = form();
    auto* panel = rental->findChild<PromoReservationsList*>(QStringLiteral("promo-reservations"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(runUntil([&] { return !panel->loading() && panel->rows().size() == 1; })) << requestsText();
    testing::spinPending();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("promo-reservation-title"))->text(),
              QStringLiteral("Незавершённый резерв: SPRING-1"));
    auto* code = rental->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    // The typed code reaches the form's state; choosing a client empties it.
    QTest::keyClicks(code, QStringLiteral("SPRING-2"));
    EXPECT_EQ(rental->state().promoCodeText, "SPRING-2");
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    testing::spinPending();
    // The client has no card: the chip offers one, locked for a cashier.
    auto* chip = rental->findChild<QPushButton*>(QStringLiteral("new-rental-club-card"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("Оформить клубную карту"));
    EXPECT_FALSE(chip->isEnabled());
    code = rental->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(rental->state().promoCodeText, "");
    QTest::keyClicks(code, QStringLiteral("SPRING-3"));
    EXPECT_EQ(rental->state().promoCodeText, "SPRING-3");
}

// No stored settings: the sign-in's settings refresh takes the server's
// switch, stores the answer, and the new-rental form then offers the code.
TEST_F(ClubCardWindowTest, PromotionsSwitchedOnAtTheServerReachTheNewRentalFormAfterTheRefresh) {
    const Json settings{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 11}};
    server.route("GET", "/api/rental-promotions/settings", FakeResponse::json(200, settings));
    server.route("GET", "/api/rental-promotions/reservations/pending",
                 FakeResponse::json(200, Json{{"reservations", Json::array()}}));
    signIn();
    const OrganizationSettingsService* service = view->runtime().organizationSettings();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(runUntil([&] { return service->promotionsEnabled(); })) << requestsText();
    EXPECT_EQ(service->settingsRevision(), 11);
    EXPECT_EQ(sent("GET", "/api/rental-promotions/settings"), 1u);
    ASSERT_TRUE(database->filePath().has_value());
    EXPECT_EQ(testing::sqlite3Lines(*database->filePath(),
                                    "SELECT value FROM app_meta WHERE key = 'rental_promotions.settings.v1'"),
              std::vector<std::string>{settings.dump()});
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; }));
    auto* code = form()->findChild<QLineEdit*>(QStringLiteral("new-rental-promo-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
}

class PassportNoticesWindowTest : public ClubCardWindowTest {
protected:
    void SetUp() override {
        ClubCardWindowTest::SetUp();
        SessionUser root;
        root.id = "21";
        root.login = "olga";
        root.role = "super_admin";
        root.fullName = "Ольга Смирнова";
        root.employeeText = testing::kWindowEmployee;
        root.employeeNumber = employeeNumberOfText(testing::kWindowEmployee);
        root.active = true;
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(root)));
    }
};

// A super-administrator's chip "Оформить клубную карту" on a client without
// a card runs the activation: the card is issued, the dialog shows its PIN,
// and closing it leaves the client without a card.
class SuperAdministratorClubCardWindowTest : public PassportNoticesWindowTest {};

TEST_F(SuperAdministratorClubCardWindowTest, TheFormsChipIssuesACardToAClientWithoutOne) {
    const std::int64_t now = clock.now().microsSinceEpoch() / 1000000;
    const Json pending{{"status", "pending_activation"},
                       {"pin", "730514"},
                       {"qr_svg", kWindowQr},
                       {"expires_at", now + 600},
                       {"attempts_left", 3}};
    server.route("POST", kCardIssue, FakeResponse::json(200, pending));
    server.route("GET", kCardStatus, FakeResponse::json(200, pending));
    server.route("GET", "/health", FakeResponse::json(200, Json::object()));
    signIn();
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; }));
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    testing::spinPending();
    auto* chip = rental->findChild<QPushButton*>(QStringLiteral("new-rental-club-card"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("Оформить клубную карту"));
    ASSERT_TRUE(testing::spinUntil([&] { return chip->isEnabled(); }));
    click(chip);
    ASSERT_TRUE(testing::spinUntil([this] { return activation() != nullptr; })) << requestsText();
    ASSERT_TRUE(testing::spinUntil([this] { return sent("POST", kCardIssue) == 1; })) << requestsText();
    settleDialog();
    ASSERT_NE(activation()->findChild<QLabel*>(QStringLiteral("club-card-pin")), nullptr);
    EXPECT_EQ(activation()->findChild<QLabel*>(QStringLiteral("club-card-pin"))->text(), QStringLiteral("730514"));
    click(activation()->findChild<QWidget*>(QStringLiteral("club-card-close")));
    ASSERT_TRUE(testing::spinUntil([this] { return activation() == nullptr; }));
    ASSERT_TRUE(runUntil([&] { return form() != nullptr && !form()->state().clubCardBusy; }));
    EXPECT_FALSE(form()->state().client->has_card);
}

TEST_F(PassportNoticesWindowTest, TheTickFetchesOncePer120SAndTheDialogMarksNoticesRead) {
    const Json notices = Json::array(
        {Json{{"id", "n-1"},
              {"client_name", "Кузнецов Алексей"},
              {"actor_name", "Мария"},
              {"previous_text", "4510 1"},
              {"new_text", "4511 2"},
              {"occurred_at", "2026-03-05T07:04:00Z"}},
         Json{{"id", "n-2"}, {"client_name", "Сидорова Анна"}, {"action", "cleared"}, {"previous_text", "4512 3"}},
         Json{{"id", "n-3"}, {"client_name", "Орлов Пётр"}, {"previous_text", "4513 4"}, {"new_text", "4513 5"}}});
    server.route("GET", "/api/client-passport-changes",
                 FakeResponse::json(200, Json{{"items", notices}, {"unread", 3}}));
    for (const char* id : {"n-1", "n-2", "n-3", "n-4"})
        server.route("POST", std::string("/api/client-passport-changes/") + id + "/read",
                     FakeResponse::json(200, Json::object()));
    server.route("GET", "/health", FakeResponse::json(200, Json::object()));
    signIn();
    const std::string path = "/api/client-passport-changes";
    // The clock moves in half seconds while the loop answers; the 45 s tick
    // fetches at once, then not before 120 s have passed: at the third tick.
    ASSERT_TRUE(runUntil([&] { return sent("GET", path) == 1; })) << requestsText();
    const Duration firstFetch = clock.monotonic();
    ASSERT_TRUE(runUntil([this] { return view->quickActionViews.passportNotices.notices().size() == 3; }))
        << requestsText();
    EXPECT_EQ(view->state().statusMessage(), "Изменения паспортов: 3 — «Быстрые действия» → «Изменения паспортов».");
    // The next fetch brings one more notice and tells of it.
    Json more = notices;
    more.push_back(Json{{"id", "n-4"}, {"client_name", "Лебедева Ирина"}, {"previous_text", "4514 6"}});
    server.route("GET", path, FakeResponse::json(200, Json{{"items", more}, {"unread", 4}}));
    ASSERT_TRUE(runUntil([&] { return sent("GET", path) == 2; })) << requestsText();
    // Each fetch is seen a few clock steps after its tick at most, so the
    // spacing lies nearer three ticks (135 s) than two or four.
    const Duration spacing = clock.monotonic() - firstFetch;
    EXPECT_GT(spacing, std::chrono::milliseconds(112500)) << spacing.count();
    EXPECT_LT(spacing, std::chrono::milliseconds(157500)) << spacing.count();
    ASSERT_TRUE(runUntil([this] { return view->quickActionViews.passportNotices.notices().size() == 4; }))
        << requestsText();
    EXPECT_EQ(view->state().statusMessage(), "Изменения паспортов: 4 — «Быстрые действия» → «Изменения паспортов».");
    const auto fetch = std::find_if(server.requests().begin(), server.requests().end(),
                                    [&](const auto& request) { return request.path == path; });
    EXPECT_EQ(fetch->target, path + "?unread=true");
    EXPECT_EQ(fetch->header("x-device-id"), "windows-desk-1");
    EXPECT_FALSE(fetch->hasHeader("authorization"));

    // The quick action refreshes with force and shows the dialog.
    const QuickActionsMenuHandlers handlers =
        quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()), view->quickActionViews);
    handlers.showPassportNotices();
    PassportChangeNoticesPanel* panel = nullptr;
    ASSERT_TRUE(runUntil([&] {
        panel = shown<PassportChangeNoticesPanel>(QStringLiteral("passport_notices_panel"));
        return panel != nullptr;
    })) << requestsText();
    EXPECT_EQ(sent("GET", path), 3U);
    QWidget* first = panel->findChild<QWidget*>(QStringLiteral("client-passport-notice-n-1"));
    ASSERT_NE(first, nullptr);
    click(first->findChild<QPushButton*>(QStringLiteral("client-passport-notice-read")));
    ASSERT_TRUE(testing::spinUntil([&] { return panel->listedCount() == 3; }));
    EXPECT_EQ(sent("POST", "/api/client-passport-changes/n-1/read"), 1U);
    EXPECT_EQ(view->quickActionViews.passportNotices.notices().size(), 3U);
    testing::spinPending();
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        testing::spinPending();
        panel->window()->repaint();
        EXPECT_TRUE(testing::saveScreenshot(*panel->window(), dark ? QStringLiteral("passport_notices_window_dark")
                                                                   : QStringLiteral("passport_notices_window_light")));
    }
    setAppDarkMode(false);
    click(panel->findChild<QPushButton*>(QStringLiteral("client-passport-notices-read-all")));
    ASSERT_TRUE(testing::spinUntil([&] { return panel->listedCount() == 0; }));
    EXPECT_EQ(sent("POST", "/api/client-passport-changes/n-2/read"), 1U);
    EXPECT_EQ(sent("POST", "/api/client-passport-changes/n-3/read"), 1U);
    EXPECT_EQ(sent("POST", "/api/client-passport-changes/n-4/read"), 1U);
    EXPECT_TRUE(view->quickActionViews.passportNotices.notices().empty());
    click(panel->findChild<QPushButton*>(QStringLiteral("client-passport-notices-close")));
    ASSERT_TRUE(testing::spinUntil(
        [&] { return shown<PassportChangeNoticesPanel>(QStringLiteral("passport_notices_panel")) == nullptr; }));
    // The closed dialog is deleted once its road has ended.
    ASSERT_TRUE(runUntil([] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QStringLiteral("passport_notices_dialog")) return false;
        return true;
    }));
}

}  // namespace
}  // namespace nurv
