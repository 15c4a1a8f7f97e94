// The loyalty page, the promotion dialog and the unfinished reservations
// panel over the fake server and a real settings table: loading with the
// contract check, a series whose answer was dropped sent again with its id,
// the uses and reservations tabs, a refused promotion form that sends
// nothing, a release that leaves "confirmed", and screenshots.

#include "clients/screens/loyalty/loyalty_screen.h"
#include "clients/promotions/promotion_campaigns.h"
#include "clients/screens/loyalty/promo_reservations_list.h"
#include "clients/screens/loyalty/promotion_dialog.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_client.h"
#include "rentals/operations/store/rental_contract_intent_table.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// These ids tie the canned answers to what the tests look up: the campaign id builds the PUT
// paths, the reservation id the release path, and the rental id the key of the confirmation mark
// in app_meta.
const char* const kLoyaltyCampaign = "5c5c5c5c-0000-4000-8000-00000000000a";
const char* const kLoyaltyRental = "d1d1d1d1-0000-4000-8000-00000000000a";
const char* const kLoyaltyReservation = "9e9e9e9e-0000-4000-8000-00000000000a";

// Has nothing to wait for, so the credentials are ready as soon as the client asks and no test has
// to answer a device request.
QCoro::Task<RuleCentreDeviceCredentials> loyaltyDevice() { co_return RuleCentreDeviceCredentials{"device-1", "key-1"}; }

// Codes are numbered from 1 and each one's used count equals its number: loyaltyCampaign(4) gives
// SPRING-1 to SPRING-4, one more than the page prints before its ellipsis. With 0 the list is an
// empty array, not null.
Json loyaltyCampaign(int codes) {
    Json list = Json::array();
    for (int i = 1; i <= codes; ++i)
        list.push_back(Json{{"code", "SPRING-" + std::to_string(i)}, {"used", i}, {"reserved", 0}});
    // The revision 6 is what the edit and switch test expects back as expected_revision, so the
    // two have to change together.
    return Json{{"id", kLoyaltyCampaign},
                {"name", "Весна"},
                {"enabled", true},
                {"revision", 6},
                {"codes", list},
                {"policy", Json{{"discount_type", "percent"},
                                {"discount_value", "15.00"},
                                {"max_uses", 100},
                                {"max_uses_per_client", 1},
                                {"new_clients_only", false},
                                {"starts_at", "2026-05-01T07:00:00Z"},
                                {"ends_at", nullptr}}}};
}

// One reserved and one released use, so that a tab which filters by state shows a different count
// from one which doesn't. The reserved row has to stay first: the release case below takes element
// 0.
Json loyaltyUses() {
    return Json::array({Json{{"id", kLoyaltyReservation},
                             {"rental_id", kLoyaltyRental},
                             {"client_name", "Петров Иван"},
                             {"code", "SPRING-1"},
                             {"discount_amount", "90.00"},
                             {"point_name", "Центр"},
                             {"state", "reserved"},
                             {"occurred_at", "2026-05-02T08:00:00Z"},
                             {"received_at", "2026-05-02T08:00:05Z"}},
                        Json{{"id", "u-2"},
                             {"rental_id", "r-2"},
                             {"client_name", "Сидорова Анна"},
                             {"code", "SPRING-2"},
                             {"discount_amount", "60.00"},
                             {"point_name", "Набережная"},
                             {"state", "released"},
                             {"occurred_at", "2026-05-01T08:00:00Z"},
                             {"received_at", "2026-05-01T08:01:00Z"}}});
}

class LoyaltyScreenTest : public testing::ClientsDatabaseTest {
protected:
    // The base goes first because the database comes from it. The default routes are in place
    // before any page exists, since a page starts its load without being told to; a test that
    // needs another answer replaces the route for the same method and path.
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        // Each object is built from the one before it: the client from the api, the service from
        // the database and the client. TearDown lets go of them in the opposite order.
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<RentalPromotionsClient>(*api, loyaltyDevice, [] { return std::string("token-1"); });
        service = std::make_unique<RentalPromotionsService>(*database, *client);
        server.route(
            "GET", "/api/rental-promotions/settings",
            FakeResponse::json(200, Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 3}}));
        server.route("GET", "/api/rental-promotions/campaigns",
                     FakeResponse::json(200, Json{{"campaigns", Json::array({loyaltyCampaign(4)})}}));
        server.route("GET", "/api/rental-promotions/uses", FakeResponse::json(200, Json{{"uses", loyaltyUses()}}));
    }
    // The page goes first because it was given raw pointers to the client, the service and the
    // database, and the base goes last because it owns the database. Resetting an empty pointer
    // does nothing, so tests that never open a page, or have already deleted it, end here just as
    // well.
    void TearDown() override {
        screen.reset();
        service.reset();
        client.reset();
        api.reset();
        ClientsDatabaseTest::TearDown();
    }
    // The callbacks capture the fixture and the pointers are borrowed, so a page made from these
    // inputs has to be destroyed before the fixture's members are.
    LoyaltyScreenInputs inputs() {
        LoyaltyScreenInputs in;
        in.client = client.get();
        in.database = database.get();
        in.service = service.get();
        // Takes the place of the dialog: it notes which campaign it was opened for, or a null Json
        // for a new one, and hands back whatever the test put in answer. With answer left empty it
        // acts like a dialog closed without saving. There is no co_await inside, so the body
        // finishes within the call.
        in.openPromotion = [this](QPointer<QWidget>, std::optional<Json> campaign) -> QCoro::Task<std::optional<Json>> {
            opened.push_back(campaign.value_or(Json()));
            // A copy: the task's result is moved out of what it returns.
            const std::optional<Json> given = answer;
            co_return given;
        };
        // Agrees to every question and keeps its title, so a test can check that the person was
        // asked before the action went out.
        in.ask = [this](QPointer<QWidget>, ClientQuestion question) -> QCoro::Task<bool> {
            asked.push_back(question.title.toStdString());
            co_return true;
        };
        in.appendDebugLog = [this](const std::string& line) { logged.push_back(line); };
        return in;
    }
    // Returns only after the page's own first load has ended, so routes that should affect that
    // load must be set before this call.
    void open() {
        screen = std::make_unique<LoyaltyScreen>(inputs());
        screen->resize(900, 800);
        settle();
    }
    // First waits for the running action or load to end, then lets the queued events run, so that
    // the widgets rebuilt from the result can be found. It needs an open page, as it reads screen
    // directly.
    void settle() {
        testing::spinUntil([this] { return !screen->busy(); });
        testing::spinPending();
    }
    // Gives null when no widget of that type and name exists, which the tests use to check that a
    // button is absent. Where several widgets share a name it returns just one, so rows are
    // counted with findChildren instead.
    template <typename T>
    T* child(const char* name) {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }

    // Shares the fixture's clock, so an answer with a delay is held until a test advances that
    // clock, not until real time passes. Being declared before the api, it is also destroyed after
    // it.
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalPromotionsClient> client;
    std::unique_ptr<RentalPromotionsService> service;
    std::unique_ptr<LoyaltyScreen> screen;
    // Empty by default, so a test that creates or edits a campaign has to fill it first, or the
    // action ends with nothing to send.
    std::optional<Json> answer;
    std::vector<Json> opened;
    std::vector<std::string> asked;
    std::vector<std::string> logged;
};

// Russian picks the word form by the last digits: 1 and 21 take the singular, 2 the form for a
// few, 5 the form for many. 111 ends in 1 but also in 11, so it takes the form for many; a check
// of the last digit alone would get it wrong.
TEST(LoyaltyUsesNoteTest, TheNoteCountsTheLoadedUsesInTheirOwnForm) {
    // The limit and the sorting are explained only when there is something to sort, so the case
    // with 0 leaves this tail out.
    const std::string order = " (не более 500). Порядок — по времени действия сотрудника, в часовом поясе компьютера.";
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {0, "Загруженных записей нет."},
        {1, "Последняя 1 загруженная запись" + order},
        {2, "Последние 2 загруженные записи" + order},
        {5, "Последние 5 загруженных записей" + order},
        {21, "Последняя 21 загруженная запись" + order},
        {111, "Последние 111 загруженных записей" + order},
    };
    for (const auto& [loaded, text] : cases) EXPECT_EQ(loyaltyUsesNote(loaded), text) << loaded;
}

TEST_F(LoyaltyScreenTest, LoadsTheSettingsCampaignsAndUses) {
    open();
    EXPECT_FALSE(screen->errorText());
    ASSERT_EQ(screen->campaigns().size(), 1U);
    EXPECT_TRUE(child<QCheckBox>("loyalty-promo-enabled")->isChecked());
    // Four codes were loaded; the first three are printed and the ellipsis stands for SPRING-4.
    EXPECT_EQ(child<QLabel>("loyalty-campaign-codes")->text(), QStringLiteral("SPRING-1, SPRING-2, SPRING-3 …"));
    // Only the text before the first line break is compared. The count of 4 comes from the whole
    // list, not from the three codes printed above.
    EXPECT_EQ(child<QLabel>("loyalty-campaign-policy")->text().section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("15.00% · кодов: 4"));
    EXPECT_EQ(child<QPushButton>("loyalty_tab_3"), nullptr);  // no common rules panel given

    testing::runTask(screen->switchLoyaltyTab(1));
    testing::spinPending();
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("loyalty-use-title")).size(), 2);
    // Two uses are listed but only the reserved one can be released, so there is a single button.
    EXPECT_EQ(screen->findChildren<QPushButton*>(QStringLiteral("loyalty-use-release")).size(), 1);
    // Tab 2 keeps only the uses still reserved, so the released SPRING-2 row drops out and one
    // title is left.
    testing::runTask(screen->switchLoyaltyTab(2));
    testing::spinPending();
    ASSERT_EQ(screen->findChildren<QLabel*>(QStringLiteral("loyalty-use-title")).size(), 1);
    EXPECT_EQ(child<QLabel>("loyalty-use-title")->text(), QStringLiteral("Петров Иван · SPRING-1"));
    // The time is shown in local form: 08:00 UTC appears as 11:00, so the expected text relies on
    // a zone three hours ahead. Whole roubles lose their kopecks, 90.00 becoming 90.
    EXPECT_EQ(child<QLabel>("loyalty-use-subtitle")->text(),
              QStringLiteral("Скидка 90 ₽ · Центр\n02.05.2026 11:00 · Зарезервирован"));

    // A settings contract the program does not know fails the load.
    server.route("GET", "/api/rental-promotions/settings",
                 FakeResponse::json(200, Json{{"contract", "rental_promo.v2"}, {"enabled", true}, {"revision", 4}}));
    // The page is already open and loaded, so this also checks that a later load can fail and put
    // its error on a page that was fine before.
    testing::runTask(screen->loadPromotionCampaigns());
    EXPECT_EQ(screen->errorText().value_or(""), "Сервер не поддерживает текущие промокоды.");
    EXPECT_EQ(child<QLabel>("loyalty-error")->text(), QStringLiteral("Сервер не поддерживает текущие промокоды."));
}

// The same refusal has two readers: the person gets a sentence with no technical words, and the
// debug log gets the server's own error code.
TEST_F(LoyaltyScreenTest, ARefusedLoadShowsASentenceAndLogsTheAnswer) {
    server.route("GET", "/api/rental-promotions/campaigns",
                 FakeResponse::json(404, Json{{"error", "campaigns_not_found"}}));
    open();
    const std::string shown = screen->errorText().value_or("");
    EXPECT_EQ(shown, "Сервер не отдаёт списки промокодов и акций. Обратитесь к администратору сервера.");
    EXPECT_EQ(child<QLabel>("loyalty-error")->text().toStdString(), shown);
    EXPECT_EQ(shown.find("API"), std::string::npos);
    EXPECT_EQ(shown.find("campaigns_not_found"), std::string::npos);
    // A hard check, because the lines below index the first entry. It also holds the page to one
    // log line per failed load.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("loyalty:action_failed"), std::string::npos);
    EXPECT_NE(logged[0].find("campaigns_not_found"), std::string::npos);
}

// After a dropped connection nobody knows whether the server created the series. The page
// therefore keeps the whole request and blocks a new creation until the same one, with the same
// id, has been sent again and answered.
TEST_F(LoyaltyScreenTest, ADroppedCreationIsRetriedWithTheSameId) {
    open();
    // The id is part of the form's result and not given by the server, which is what lets a second
    // send name the same series.
    Json created{{"id", "5c5c5c5c-0000-4000-8000-00000000000b"},
                 {"name", "Лето"},
                 {"code", "SUMMER"},
                 {"quantity", 5},
                 {"policy", Json{{"discount_type", "fixed"}, {"discount_value", "300.00"}}}};
    answer = created;
    // The connection breaks with no HTTP answer at all, unlike the 422 in the next test, which is
    // a definite refusal.
    server.route("POST", "/api/rental-promotions/campaigns", FakeResponse::reset());
    testing::runTask(screen->openCampaignCreation());
    settle();
    EXPECT_TRUE(screen->errorText());
    ASSERT_TRUE(screen->pendingCampaign());
    // With a series still pending, a second one can't be started; the retry button is the way
    // forward.
    EXPECT_FALSE(child<QPushButton>("loyalty-create")->isEnabled());
    ASSERT_NE(child<QPushButton>("loyalty-retry-series"), nullptr);

    // The route has to change before the click, because the click sends the request at once.
    server.route("POST", "/api/rental-promotions/campaigns",
                 FakeResponse::json(201, Json{{"id", "5c5c5c5c-0000-4000-8000-00000000000b"}}));
    QTest::mouseClick(child<QPushButton>("loyalty-retry-series"), Qt::LeftButton);
    settle();
    std::vector<Json> bodies;
    for (const auto& request : server.requests())
        if (request.method == "POST" && request.path == "/api/rental-promotions/campaigns")
            bodies.push_back(request.json());
    // At least two, not exactly two: what matters is that the first and the last body carry one
    // id, however many sends lie between them.
    ASSERT_GE(bodies.size(), 2U);
    EXPECT_EQ(bodies.back(), created);
    EXPECT_EQ(bodies.front().at("id"), bodies.back().at("id"));
    EXPECT_FALSE(screen->pendingCampaign());
    // The series is kept in the database as well, so success has to clear the stored copy along
    // with what the page reports.
    EXPECT_EQ(readAppMetaValue(*database, kPendingCampaignKey), std::string());
    EXPECT_TRUE(child<QPushButton>("loyalty-create")->isEnabled());
}

// A 422 is an answer: the server did not create the series, so there is nothing uncertain to send
// again. The error is shown, but no series is stored and creation stays open.
TEST_F(LoyaltyScreenTest, ARefusedCreationLeavesNoSeriesToRepeat) {
    open();
    answer = Json{{"id", "5c5c5c5c-0000-4000-8000-00000000000c"},
                  {"name", "Осень"},
                  {"code", "AUTUMN"},
                  {"quantity", 1},
                  {"policy", Json{{"discount_type", "percent"}, {"discount_value", "10.00"}}}};
    server.route("POST", "/api/rental-promotions/campaigns",
                 FakeResponse::json(422, Json{{"detail", "Код уже занят"}}));
    testing::runTask(screen->openCampaignCreation());
    settle();
    EXPECT_TRUE(screen->errorText());
    EXPECT_EQ(readAppMetaValue(*database, kPendingCampaignKey), std::string());
    EXPECT_FALSE(screen->pendingCampaign());
    EXPECT_EQ(child<QPushButton>("loyalty-retry-series"), nullptr);
    EXPECT_TRUE(child<QPushButton>("loyalty-create")->isEnabled());
}

TEST_F(LoyaltyScreenTest, AReleaseLeavesItsConfirmationMark) {
    open();
    server.route("POST", "/api/rental-promotions/reservations/" + std::string(kLoyaltyReservation) + "/release",
                 FakeResponse::json(200, Json{{"id", kLoyaltyReservation}, {"state", "released"}}));
    testing::runTask(screen->switchLoyaltyTab(2));
    testing::spinPending();
    // A click gives the test no task to wait for, so settle() does the waiting. Tab 2 holds one
    // reserved use, so the button found can only be that one's.
    QTest::mouseClick(child<QPushButton>("loyalty-use-release"), Qt::LeftButton);
    settle();
    EXPECT_EQ(asked, std::vector<std::string>{"Освободить резерв промокода?"});
    // The text after << is evaluated only when the check fails, and then errorText() does hold a
    // value to dereference.
    EXPECT_FALSE(screen->errorText()) << *screen->errorText();
    // The mark is keyed by the rental's id, while the request path uses the reservation's id.
    EXPECT_EQ(
        sql("SELECT value FROM app_meta WHERE key = 'rental_promotions.cancel." + std::string(kLoyaltyRental) + "'"),
        "confirmed");
}

// The edited conditions and switch reach the server with the campaign's
// revision (the values an action carries into its call stay whole).
TEST_F(LoyaltyScreenTest, AnEditAndASwitchSendTheCampaignsRevision) {
    open();
    const std::string path = "/api/rental-promotions/campaigns/" + std::string(kLoyaltyCampaign);
    server.route("PUT", path, FakeResponse::json(200, loyaltyCampaign(4)));
    server.route("PUT", path + "/state", FakeResponse::json(200, loyaltyCampaign(4)));
    // An edit's result carries just the name and the policy; the campaign's id and revision have
    // to come from the campaign passed to the action.
    answer = Json{{"name", "Весна 2027"}, {"policy", Json{{"discount_type", "percent"}, {"discount_value", "20.00"}}}};
    testing::runTask(screen->editCampaignConditions(loyaltyCampaign(4)));
    testing::runTask(screen->setCampaignEnabled(loyaltyCampaign(4), false));
    EXPECT_FALSE(screen->errorText()) << *screen->errorText();
    ASSERT_NE(server.lastRequestTo(path), nullptr);
    // Compared as a whole, so an extra field would fail as well: the body is the form's answer
    // plus expected_revision 6 and nothing else.
    EXPECT_EQ(server.lastRequestTo(path)->json(),
              (Json{{"name", "Весна 2027"}, {"policy", answer->at("policy")}, {"expected_revision", 6}}));
    ASSERT_NE(server.lastRequestTo(path + "/state"), nullptr);
    EXPECT_EQ(server.lastRequestTo(path + "/state")->json(), (Json{{"enabled", false}, {"expected_revision", 6}}));
}

// A section switch deletes the page while an action's call is out: the
// answer that comes in later touches nothing of the page, and the reload
// that follows it is not started.
TEST_F(LoyaltyScreenTest, APageDeletedDuringACallIsLeftAloneByItsAnswer) {
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        Json answer;
        std::function<QCoro::Task<void>(LoyaltyScreen&)> start;
        // How many requests may still go out once the held answer has arrived: 0 for the actions,
        // whose reload must not start, and 1 for a load, which still reads its last list.
        std::size_t readsAfter = 0;
    };
    const std::string campaignPath = "/api/rental-promotions/campaigns/" + std::string(kLoyaltyCampaign);
    const Json created{{"id", "5c5c5c5c-0000-4000-8000-00000000000d"},
                       {"name", "Лето"},
                       {"code", "SUMMER"},
                       {"quantity", 5},
                       {"policy", Json{{"discount_type", "fixed"}, {"discount_value", "300.00"}}}};
    const std::vector<Case> cases{
        {"create", "POST", "/api/rental-promotions/campaigns", Json{{"id", created.at("id")}},
         [](LoyaltyScreen& page) { return page.openCampaignCreation(); }},
        {"retry", "POST", "/api/rental-promotions/campaigns", Json{{"id", created.at("id")}},
         [this, created](LoyaltyScreen& page) {
             // Written after the page has opened and right before the retry, so the retry has to
             // read the stored series at the time of the call for its POST to go out.
             writeAppMetaValue(*database, kPendingCampaignKey, created.dump());
             return page.retryPendingCampaign();
         }},
        {"edit", "PUT", campaignPath, loyaltyCampaign(4),
         [](LoyaltyScreen& page) { return page.editCampaignConditions(loyaltyCampaign(4)); }},
        {"switch a campaign", "PUT", campaignPath + "/state", loyaltyCampaign(4),
         [](LoyaltyScreen& page) { return page.setCampaignEnabled(loyaltyCampaign(4), false); }},
        {"switch the codes", "PUT", "/api/rental-promotions/settings",
         Json{{"contract", "rental_promo.v1"}, {"enabled", false}, {"revision", 4}},
         [](LoyaltyScreen& page) { return page.setPromotionsEnabled(false); }},
        {"release", "POST", "/api/rental-promotions/reservations/" + std::string(kLoyaltyReservation) + "/release",
         Json{{"id", kLoyaltyReservation}, {"state", "released"}},
         [](LoyaltyScreen& page) { return page.releaseReservationFromUses(loyaltyUses()[0]); }},
        {"load", "GET", "/api/rental-promotions/campaigns", Json{{"campaigns", Json::array({loyaltyCampaign(4)})}},
         [](LoyaltyScreen& page) { return page.loadPromotionCampaigns(); }, 1},
    };
    // Only the creation and the edit open the form; the other rows never read this.
    answer = created;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        open();
        // Set after open(), because the load row delays a GET that open() itself needs. Routes
        // stay from row to row, which is why that row closes the table: another open() after it
        // would wait on the delay.
        server.route(row.method, row.path, FakeResponse::json(200, row.answer).withDelay(std::chrono::seconds(1)));
        // Starts the action without waiting for its end, so the test gets control back while the
        // call is still out.
        testing::StartedTask<void> task(row.start(*screen));
        // Also stops when the task ends early, so an action that never sent its request fails on
        // the next check, with the request log, and not on a timeout.
        ASSERT_TRUE(testing::spinUntil([&] { return server.requestsHeld() == 1 || task.done(); }));
        ASSERT_EQ(server.requestsHeld(), 1u) << server.requestLog() << screen->errorText().value_or("");
        // Taken while the request is held, so that request is already counted and only later ones
        // make a difference.
        const std::size_t before = server.requestCount();
        // The page goes while its coroutine is suspended inside the call; everything the coroutine
        // does from here on has to manage without it.
        screen.reset();
        // Exactly the delay given to the route, which lets the held answer through.
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(testing::spinUntil([&task] { return task.done(); }));
        testing::spinPending();
        EXPECT_FALSE(task.error());
        // A load reads its last list; an action's reload is not started.
        EXPECT_EQ(server.requestCount(), before + row.readsAfter) << server.requestLog();
    }
}

TEST_F(LoyaltyScreenTest, ARefusedPromotionFormSendsNothing) {
    PromotionDialog dialog(newPromoCodeForm("5c5c5c5c-0000-4000-8000-00000000000c"), nullptr);
    // The Cyrillic part is set directly because keyClicks turns its characters into Latin-1. The
    // rest is typed after it, which gives "Лето 2027".
    dialog.findChild<QLineEdit*>(QStringLiteral("promotion-name"))->setText(QStringLiteral("Лето"));
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("promotion-name")), QStringLiteral(" 2027"));
    // Two characters, one short of the minimum of 3, so the save is refused. Typing "c" later
    // makes it "abc", which passes and comes back as "ABC".
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("promotion-code")), QStringLiteral("ab"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("promotion-save")), Qt::LeftButton);
    testing::spinPending();
    ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("promotion-error")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("promotion-error"))->text(),
              QStringLiteral("Укажи название и код из 3–32 букв, цифр, дефисов или подчёркиваний."));
    // A refusal leaves the dialog without a result, so its caller gets nothing to send.
    EXPECT_FALSE(dialog.result());
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("promotion-code")), QStringLiteral("c"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("promotion-save")), Qt::LeftButton);
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->at("code"), "ABC");
    EXPECT_EQ(dialog.result()->at("name"), "Лето 2027");
    EXPECT_TRUE(server.requests().empty());
}

// A reservation whose rental has an intent in the local table is not unfinished business, so the
// panel leaves it out and offers only the one this computer knows nothing about.
TEST_F(LoyaltyScreenTest, TheReservationsPanelHidesRentalsKnownHere) {
    SqliteDatabase& db = *database->open();
    // The table has to exist before the insert below and before the panel compares the server's
    // list with it.
    ensureRentalContractIntentTable(db);
    db.execute(
        "INSERT INTO next_rental_contract_intents (intent_id, actor_id, rental_id, kind, state, payload_json, "
        "payload_sha256, occurred_at, updated_at) VALUES ('i-1', 'u-1', 'r-known', 'create', 'pending', '{}', "
        "'x', 't', 't')");
    // Two reservations come back: r-known matches the row just inserted and is hidden, so only
    // SPRING-1 is left.
    server.route(
        "GET", "/api/rental-promotions/reservations/pending",
        FakeResponse::json(
            200, Json{{"reservations", Json::array({Json{{"id", "x-1"}, {"rental_id", "r-known"}, {"code", "A1"}},
                                                    Json{{"id", kLoyaltyReservation},
                                                         {"rental_id", kLoyaltyRental},
                                                         {"code", "SPRING-1"}}})}}));
    server.route("POST", "/api/rental-promotions/reservations/" + std::string(kLoyaltyReservation) + "/release",
                 FakeResponse::json(200, Json{{"id", kLoyaltyReservation}, {"state", "released"}}));
    std::vector<std::string> questions;
    PromoReservationsList panel(*service, *database, [&questions](QWidget*, std::string code) -> QCoro::Task<bool> {
        questions.push_back(code);
        co_return true;
    });
    // The panel starts loading when it is built, so the test only waits for the end.
    ASSERT_TRUE(testing::spinUntil([&] { return !panel.loading(); }));
    testing::spinPending();
    ASSERT_EQ(panel.rows().size(), 1U);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("promo-reservation-title"))->text(),
              QStringLiteral("Незавершённый резерв: SPRING-1"));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget frame;
        registerAppPalette(&frame, dark);
        testing::fillWithPageBackground(frame);
        // Declared after frame, so it is destroyed first and takes itself off its parent; in the
        // other order frame would try to delete an object on the stack. No question callback is
        // needed, as nothing here is clicked.
        PromoReservationsList shot(*service, *database, nullptr, &frame);
        frame.resize(560, 90);
        shot.resize(540, 80);
        ASSERT_TRUE(testing::spinUntil([&] { return !shot.loading(); }));
        frame.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&frame));
        testing::spinPending();
        EXPECT_TRUE(testing::saveScreenshot(
            frame, dark ? QStringLiteral("promo_reservations_dark") : QStringLiteral("promo_reservations_light")));
    }
    // The mode belongs to the whole application, so it is put back for the tests that follow.
    setAppDarkMode(false);

    // After the cancellation the server lists nothing: the panel takes no room.
    server.route("GET", "/api/rental-promotions/reservations/pending",
                 FakeResponse::json(200, Json{{"reservations", Json::array()}}));
    // The click asks, releases the reservation and then reads the list again, which is why the
    // empty list had to be routed beforehand.
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("promo-reservation-cancel")), Qt::LeftButton);
    // Waits for both: rows can be empty while the action is still finishing, and the checks below
    // need its mark already written.
    ASSERT_TRUE(testing::spinUntil([&] { return panel.rows().empty() && !panel.busy(); }));
    EXPECT_EQ(questions, std::vector<std::string>{"SPRING-1"});
    EXPECT_TRUE(panel.isHidden());
    // The same mark the loyalty page leaves, again under the rental's id.
    EXPECT_EQ(
        sql("SELECT value FROM app_meta WHERE key = 'rental_promotions.cancel." + std::string(kLoyaltyRental) + "'"),
        "confirmed");

    // Unreachable: only the retry button.
    server.route("GET", "/api/rental-promotions/reservations/pending", FakeResponse::json(503, Json::object()));
    testing::runTask(panel.loadPendingReservations());
    testing::spinPending();
    // An empty list hides the panel, but a failed read must not look like one: it stays visible so
    // that the check can be repeated.
    EXPECT_FALSE(panel.isHidden());
    ASSERT_NE(panel.findChild<QPushButton*>(QStringLiteral("promo-reservations-retry")), nullptr);
    EXPECT_EQ(panel.findChild<QPushButton*>(QStringLiteral("promo-reservations-retry"))->text(),
              QStringLiteral("Проверить незавершённые резервы промокодов"));
}

TEST_F(LoyaltyScreenTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        QWidget frame;
        registerAppPalette(&frame, dark);
        testing::fillWithPageBackground(frame);
        frame.resize(900, 820);
        // Owned by frame and not by the fixture, so it is gone at the end of each pass, before
        // TearDown releases the service and client it points to.
        auto* page = new LoyaltyScreen(inputs(), &frame);
        page->resize(900, 820);
        frame.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&frame));
        ASSERT_TRUE(testing::spinUntil([&] { return !page->busy(); }));
        // Tabs 0 to 2 only; a fourth exists when a common rules panel is given, and inputs() gives
        // none.
        for (int tab = 0; tab < 3; ++tab) {
            testing::runTask(page->switchLoyaltyTab(tab));
            testing::spinPending();
            EXPECT_TRUE(testing::saveScreenshot(frame, QStringLiteral("loyalty_tab_%1").arg(tab) + mode));
        }
        for (const bool existing : {false, true}) {
            // The new form gets its id from the caller, while the form for an existing campaign is
            // filled from that campaign.
            PromoCodeFormState form = existing ? promoCodeFormFor(loyaltyCampaign(4))
                                               : newPromoCodeForm("5c5c5c5c-0000-4000-8000-00000000000d");
            PromotionDialog dialog(form, nullptr, &frame);
            dialog.resize(760, 760);
            dialog.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
            testing::spinPending();
            EXPECT_TRUE(testing::saveScreenshot(
                dialog,
                (existing ? QStringLiteral("promotion_dialog_edit") : QStringLiteral("promotion_dialog_new")) + mode));
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
