// One club card activation against the fake server: the four calls with
// their bodies and the bearer token, the dialog's poll on the fake clock,
// the close 0.9 s after "active", blocking and the password reset, the
// customer page following the state, and the outcome client.

#include "clients/screens/clubcard/club_card_activation.h"
#include "clients/screens/clubcard/club_card_access_calls.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "shell/clubcard/club_card_access_poll.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// Given without a query, because the routes and the request counts go by path; the status call
// adds its phone behind it.
constexpr const char* kIssuePath = "/api/integrations/club-card/access/issue";
constexpr const char* kStatusPath = "/api/integrations/club-card/access/status";
constexpr const char* kBlockPath = "/api/integrations/club-card/access/block";
constexpr const char* kResetPath = "/api/integrations/club-card/access/reset-password";
// A small but valid drawing with a view box, because the dialog has to render it into a pixmap
// that the activation test checks for not being null.
const std::string kQrSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 21 21\"><rect width=\"7\" height=\"7\"/>"
    "<rect x=\"14\" width=\"7\" height=\"7\"/><rect y=\"14\" width=\"7\" height=\"7\"/>"
    "<rect x=\"9\" y=\"9\" width=\"3\" height=\"3\"/></svg>";

// The two phones are written differently so that a test can tell which was sent, and the local id
// is padded with spaces so that its trimming shows in the request bodies.
ClientRecord activationClient(bool hasCard) {
    ClientRecord client;
    client.id = 12;
    client.last_name = "Петров";
    client.first_name = "Иван";
    client.phone = "8 (912) 123-45-67";
    client.phone_normalized = "+79121234567";
    client.local_client_id = " c1c1c1c1-0000-4000-8000-000000000001 ";
    client.has_card = hasCard;
    return client;
}

// Keeps file name and HTML in one string per page, in the order shown, so a test can follow the
// customer's screen from the first state to the closing.
class RecordingDisplay final : public CustomerPageDisplay {
public:
    void showCustomerPage(const std::string& fileName, const std::string& html) override {
        pages.push_back(fileName + ":" + html);
    }
    void closeCustomerPage(const std::string& fileName) override { closed.push_back(fileName); }
    std::vector<std::string> pages;
    std::vector<std::string> closed;
};

// Stands in for the shell around an activation. Permissions and backend are plain flags a test may
// switch before starting the flow, and what the flow reports back is collected in lists. The API
// client and the clock are held by reference and must outlive the host; the view is a QPointer,
// which turns null if the widget goes first.
class FakeActivationHost final : public ClubCardActivationHost {
public:
    FakeActivationHost(ApiClient& api, testing::FakeClock& clock, QWidget* view)
        : api_(api), clock_(clock), view_(view) {}
    bool shellMounted() override { return mounted; }
    bool isNextBackend() override { return next; }
    bool isSuperAdministrator() override { return superAdmin; }
    // The call is taken by value, so it lives in the coroutine frame until the awaited request has
    // ended, even when the caller's own function object is gone.
    QCoro::Task<Json> withSessionToken(std::function<QCoro::Task<Json>(std::string token)> call) override {
        co_return co_await call("token-1");
    }
    ApiClient& api() override { return api_; }
    Clock& clock() override { return clock_; }
    QPointer<QWidget> dialogContext() override { return view_; }
    std::vector<ClientRecord> loadedClients() override { return clients; }
    void selectClientWithNotice(ClientRecord client, std::string notice) override {
        selected.push_back(client);
        notices.push_back(notice);
    }
    void startClubCardBackgroundRefresh(ClientRecord client) override { refreshed.push_back(client); }
    // Null until a test fills the optional, which is how a run without a customer screen looks.
    // The pointer leads into the host, so it is good for the host's lifetime.
    CustomerPageDisplay* findCustomerDisplay() override { return display ? &*display : nullptr; }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }

    bool mounted = true;
    bool next = true;
    bool superAdmin = true;
    std::vector<ClientRecord> clients;
    std::vector<ClientRecord> selected;
    std::vector<std::string> notices;
    std::vector<ClientRecord> refreshed;
    std::optional<RecordingDisplay> display;
    std::vector<std::string> log;

private:
    ApiClient& api_;
    testing::FakeClock& clock_;
    QPointer<QWidget> view_;
};

// A complete answer with a code: 245 seconds from the given time, shown as 4:05. The time is taken
// when this is called and not when the server sends it, so an answer prepared early has less time
// left on arrival.
Json pendingState(std::int64_t now, int attempts = 3) {
    return Json{{"status", "pending_activation"},
                {"pin", "482913"},
                {"qr_svg", kQrSvg},
                {"expires_at", now + 245},
                {"attempts_left", attempts}};
}

// The order of the members matters: the server is given the clock's address, the API client the
// server's URL and the clock, and the host all of these. They are destroyed in reverse, so none
// outlives what it refers to.
class ClubCardActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed start on a full second, so that the seconds left and the poll times below come
        // out the same in each run.
        clock.setNow(*Instant::parseIso8601("2027-01-10T09:00:00Z"));
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        window.resize(900, 700);
        window.show();
        host = std::make_unique<FakeActivationHost>(*api, clock, &window);
    }
    std::int64_t now() const { return clock.now().microsSinceEpoch() / 1000000; }
    // The activation makes its own dialog, so it has to be looked for among the top-level windows.
    // A hidden panel is passed over, which is why null also means that the dialog was closed.
    ClubCardAccessPanel* dialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<ClubCardAccessPanel*>(widget); panel != nullptr && panel->isVisible())
                return panel;
        }
        return nullptr;
    }
    // Turns the loop until the dialog's state has no request in flight.
    void settle() {
        // A dialog that has closed also ends the wait, otherwise a flow that finishes on its own
        // would hold the loop until it times out. The second call then handles what the last
        // answer posted.
        testing::spinUntil([&] { return dialog() == nullptr || !dialog()->panelState().busy(); });
        testing::spinPending();
    }
    // Searches anew at each use, because parts of the panel come and go with its state; a pointer
    // kept over a state change may lead to a deleted widget. Null means no dialog or no such part.
    template <typename T>
    T* find(const char* name) {
        return dialog() == nullptr ? nullptr : dialog()->findChild<T*>(QString::fromLatin1(name));
    }
    std::size_t count(const std::string& path) { return server.requestCount(path); }

    testing::FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    QWidget window;
    std::unique_ptr<FakeActivationHost> host;
};

TEST_F(ClubCardActivationTest, TheCallsSendTheirBodiesWithTheBearerOnly) {
    server.route("POST", kIssuePath, FakeResponse::json(200, Json{{"status", "pending_activation"}}));
    server.route("GET", kStatusPath, FakeResponse::json(200, Json{{"status", "missing"}}));
    server.route("POST", kBlockPath, FakeResponse::json(200, Json{{"status", "blocked"}}));
    server.route("POST", kResetPath, FakeResponse::json(200, Json{{"status", "pending_activation"}}));
    ClientRecord client = activationClient(true);
    testing::runTask(requestClubCardIssue(*api, "token-1", client));
    testing::runTask(requestClubCardStatus(*api, "token-1", client));
    testing::runTask(requestClubCardBlock(*api, "token-1", client));
    testing::runTask(requestClubCardPasswordReset(*api, "token-1", client, "  клиент забыл пароль  "));
    // Both fields hold just spaces from here on, so the next two calls show what a body looks like
    // when the canonical phone and the local id are blank.
    client.phone_normalized = " ";
    client.local_client_id = "   ";
    testing::runTask(requestClubCardIssue(*api, "token-1", client));
    testing::runTask(requestClubCardPasswordReset(*api, "token-1", client, "   "));

    const auto& sent = server.requests();
    ASSERT_EQ(sent.size(), 6U);
    // Joins the keys in the order of the body. The expected "phone,full_name,client_id,source," is
    // not alphabetical, so this fixes the order as well as the set of keys.
    const auto keys = [](const Json& body) {
        std::string joined;
        for (const auto& entry : body.items()) joined += entry.key() + ",";
        return joined;
    };
    EXPECT_EQ(sent[0].json(), (Json{{"phone", "+79121234567"},
                                    {"full_name", "Петров Иван"},
                                    {"client_id", "c1c1c1c1-0000-4000-8000-000000000001"},
                                    {"source", "rental_admin"}}));
    EXPECT_EQ(keys(sent[0].json()), "phone,full_name,client_id,source,");
    // The status call has no body and carries the phone in the query. The plus must be escaped as
    // %2B, since a bare one is commonly read as a space there.
    EXPECT_EQ(sent[1].target, std::string(kStatusPath) + "?phone=%2B79121234567");
    EXPECT_EQ(sent[2].json(), (Json{{"phone", "+79121234567"}, {"reason", kClubCardBlockReason}}));
    EXPECT_EQ(sent[3].json().at("reason"), "клиент забыл пароль");
    EXPECT_EQ(keys(sent[3].json()), "phone,full_name,client_id,reason,");
    // The stored phone stands in for an empty canonical one; a blank id is left out.
    EXPECT_EQ(sent[4].json(),
              (Json{{"phone", "8 (912) 123-45-67"}, {"full_name", "Петров Иван"}, {"source", "rental_admin"}}));
    // A blank reason is sent as an empty text and not left out, unlike the blank client id. The
    // limit of three characters belongs to the question dialog, not to this call.
    EXPECT_EQ(sent[5].json(), (Json{{"phone", "8 (912) 123-45-67"}, {"full_name", "Петров Иван"}, {"reason", ""}}));
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("authorization"), "Bearer token-1") << request.path;
        EXPECT_FALSE(request.hasHeader("x-device-id")) << request.path;
        EXPECT_FALSE(request.hasHeader("x-device-key")) << request.path;
    }
}

TEST_F(ClubCardActivationTest, AnActivationPollsUntilActiveAndClosesAfter900Ms) {
    host->display.emplace();
    host->clients = {activationClient(false)};
    host->clients[0].id = 40;  // the list's copy has no card yet: the flow's copy with the card wins
    server.route("POST", kIssuePath, FakeResponse::json(200, pendingState(now())));
    // The status path has no route in this test, so the two polls take the queued answers in turn:
    // first the same code with two attempts left, then "active".
    server.enqueue(FakeResponse::json(200, pendingState(now(), 2)));
    server.enqueue(FakeResponse::json(200, Json{{"status", "active"}, {"activated_at", now()}}));
    ClubCardActivationRequest request;
    request.client = activationClient(false);
    // Started and not run to its end, because the flow waits for the dialog, and the test must
    // meanwhile move the clock and turn the loop.
    testing::StartedTask<ClientRecord> activation(activateClubCardWithConfirmation(host.get(), request));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
    settle();
    EXPECT_EQ(count(kIssuePath), 1U);
    ASSERT_NE(find<QLabel>("club-card-pin"), nullptr);
    EXPECT_EQ(find<QLabel>("club-card-pin")->text(), QStringLiteral("482913"));
    ASSERT_NE(find<QLabel>("club-card-qr"), nullptr);
    EXPECT_FALSE(find<QLabel>("club-card-qr")->pixmap().isNull());
    // The code expires 245 s after the unchanged clock time: 4 * 60 + 5.
    EXPECT_EQ(find<QLabel>("club-card-time-left")->text(), QStringLiteral("Действует ещё 4:05 · попыток: 3"));

    // No poll before 2 s; one at 2 s.
    clock.advance(std::chrono::milliseconds(1999));
    settle();
    EXPECT_EQ(count(kStatusPath), 0U);
    clock.advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(count(kStatusPath), 1U);
    // Two seconds have passed, so 245 - 2 = 243 s remain, which is 4:03; the attempts come from
    // the poll's answer.
    EXPECT_EQ(find<QLabel>("club-card-time-left")->text(), QStringLiteral("Действует ещё 4:03 · попыток: 2"));

    clock.advance(std::chrono::seconds(2));
    settle();
    EXPECT_EQ(count(kStatusPath), 2U);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_NE(find<QWidget>("club-card-profile"), nullptr);
    // 899 ms and then 1 ms put the clock on either side of the 900 ms limit, so closing too early
    // fails as well as not closing.
    clock.advance(std::chrono::milliseconds(899));
    settle();
    EXPECT_NE(dialog(), nullptr);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return activation.done(); }));
    const ClientRecord updated = activation.result();
    EXPECT_TRUE(updated.has_card);
    // The list's client has id 40 and no card, so 12 proves that the flow's own client was
    // returned with the card set.
    EXPECT_EQ(updated.id, 12);
    ASSERT_EQ(host->notices.size(), 1U);
    EXPECT_EQ(host->notices[0], "Клубная карта активирована: Петров Иван");
    EXPECT_EQ(host->refreshed.size(), 1U);
    // The poll stopped with "active".
    clock.advance(std::chrono::seconds(10));
    testing::spinPending();
    EXPECT_EQ(count(kStatusPath), 2U);

    // The customer page followed every state and ended finished.
    const std::vector<std::string>& pages = host->display->pages;
    // The first two and the last two pages are checked by position; repeated pages for the states
    // between them are allowed, hence a lower limit and no exact count.
    ASSERT_GE(pages.size(), 4U);
    EXPECT_NE(pages.front().find("Получаем QR-код"), std::string::npos);
    EXPECT_NE(pages[1].find("<div class=\"pin\">482913</div>"), std::string::npos);
    EXPECT_NE(pages[pages.size() - 2].find("Профиль подтверждён"), std::string::npos);
    EXPECT_NE(pages.back().find("Окно подтверждения закрыто"), std::string::npos);
    EXPECT_EQ(host->display->closed, std::vector<std::string>{"club_card_confirmation.html"});
    // The PIN never reached the log.
    for (const std::string& line : host->log) EXPECT_EQ(line.find("482913"), std::string::npos) << line;
}

TEST_F(ClubCardActivationTest, BlockingClosesWithTheCardCleared) {
    server.route("GET", kStatusPath, FakeResponse::json(200, Json{{"status", "active"}}));
    // The answer's status is a word the states do not know. The outcome must still be a blocked
    // card, so a successful reply is enough and its text does not decide.
    server.route("POST", kBlockPath, FakeResponse::json(200, Json{{"status", "something_else"}}));
    ClubCardActivationRequest request;
    request.client = activationClient(true);
    request.autoClose = false;
    testing::StartedTask<ClientRecord> activation(activateClubCardWithConfirmation(host.get(), request));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
    settle();
    // A client who already has a card is asked for the status first; issuing here would replace a
    // working access with a new code.
    EXPECT_EQ(count(kStatusPath), 1U);
    EXPECT_EQ(count(kIssuePath), 0U);
    // Active without the close flag: the dialog stays on the profile card.
    clock.advance(std::chrono::seconds(5));
    // Five seconds are well past the 900 ms after which an active state closes a dialog that has
    // autoClose set.
    settle();
    ASSERT_NE(find<QPushButton>("club-card-block"), nullptr);
    QTest::mouseClick(find<QPushButton>("club-card-open-profile"), Qt::LeftButton);
    ASSERT_NE(find<QLabel>("club-card-profile-phone"), nullptr);
    EXPECT_EQ(find<QLabel>("club-card-profile-phone")->text(), QStringLiteral("Телефон: +79121234567"));
    QTest::mouseClick(find<QPushButton>("club-card-block"), Qt::LeftButton);
    QDialog* question = nullptr;
    // The question opens through the event loop after the click, so it is waited for, and it must
    // be visible as well as present before its button is clicked.
    ASSERT_TRUE(testing::spinUntil([&] {
        question = dialog()->findChild<QDialog*>(QStringLiteral("club-card-block-question"));
        return question != nullptr && question->isVisible();
    }));
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("club-card-block-confirm")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return activation.done(); }));
    EXPECT_FALSE(activation.result().has_card);
    EXPECT_EQ(host->notices, std::vector<std::string>{"Доступ к профилю заблокирован"});
    EXPECT_EQ(server.requests().back().json().at("reason"), kClubCardBlockReason);
}

TEST_F(ClubCardActivationTest, AResetNeedsAReasonOfThreeCharacters) {
    server.route("POST", kResetPath, FakeResponse::json(200, pendingState(now())));
    ClubCardActivationRequest request;
    request.client = activationClient(true);
    // A state given by the caller takes the place of the first load. "active" needs no action, so
    // there is nothing to ask the server.
    request.initialState = Json{{"status", "active"}};
    request.autoClose = false;
    testing::StartedTask<ClientRecord> activation(activateClubCardWithConfirmation(host.get(), request));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
    settle();
    EXPECT_TRUE(server.requests().empty());  // a given state without a need is shown as it is
    QTest::mouseClick(find<QPushButton>("club-card-reset"), Qt::LeftButton);
    QDialog* question = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("club-card-reset-question") && widget->isVisible())
                question = qobject_cast<QDialog*>(widget);
        }
        return question != nullptr;
    }));
    auto* field = question->findChild<QLineEdit*>(QStringLiteral("club-card-reset-reason"));
    auto* confirm = question->findChild<QPushButton*>(QStringLiteral("club-card-reset-confirm"));
    // Two characters once trimmed, so the click must leave the question open and send nothing; the
    // count of one reset request after the second click confirms it.
    field->setText(QStringLiteral("  аб  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_TRUE(question->isVisible());
    field->setText(QStringLiteral("  забыл пароль  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return count(kResetPath) == 1U; }));
    settle();
    EXPECT_EQ(server.requests().back().json().at("reason"), "забыл пароль");
    // The reset answers with a pending state, so the panel goes from the profile back to a code
    // that the client has to use.
    EXPECT_EQ(find<QLabel>("club-card-pin")->text(), QStringLiteral("482913"));
    QTest::mouseClick(find<QPushButton>("club-card-continue"), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return activation.done(); }));
    // Leaving by the continue button changes nothing: the client keeps the card it came with, and
    // neither a notice nor a background refresh follows.
    EXPECT_TRUE(activation.result().has_card);
    EXPECT_TRUE(host->notices.empty());
    EXPECT_TRUE(host->refreshed.empty());
}

TEST_F(ClubCardActivationTest, AFailedFirstLoadIsUnavailableAndTheNextPollIssues) {
    // The first load fails, yet the activation goes on: the dialog opens in its unavailable state,
    // from which a later poll can recover.
    server.route("POST", kIssuePath, FakeResponse::json(503, Json{{"detail", "down"}}));
    ClubCardActivationRequest request;
    request.client = activationClient(false);
    testing::StartedTask<ClientRecord> activation(activateClubCardWithConfirmation(host.get(), request));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
    settle();
    ASSERT_NE(find<QLabel>("club-card-case-title"), nullptr);
    EXPECT_EQ(find<QLabel>("club-card-case-title")->text(), QStringLiteral("QR пока недоступен"));
    EXPECT_EQ(find<QPushButton>("club-card-continue")->text(), QStringLiteral("Закрыть, получить QR позже"));
    // From here the poll learns that access is missing and issues it in the same turn. Both routes
    // have to be set before the clock moves, because the advance sets off the poll.
    server.route("GET", kStatusPath, FakeResponse::json(200, Json{{"status", "missing"}}));
    server.route("POST", kIssuePath, FakeResponse::json(200, pendingState(now())));
    clock.advance(std::chrono::seconds(2));
    // The issue call follows the answer to the status call, so waiting for the second issue covers
    // both requests.
    ASSERT_TRUE(testing::spinUntil([&] { return count(kIssuePath) >= 2U; }));
    settle();
    EXPECT_EQ(find<QLabel>("club-card-pin")->text(), QStringLiteral("482913"));
    QTest::mouseClick(
        find<QWidget>("club-card-close") ? qobject_cast<QAbstractButton*>(find<QWidget>("club-card-close")) : nullptr,
        Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return activation.done(); }));
    // Closing the dialog without a confirmation returns the client as it was, though a code had
    // been issued.
    EXPECT_FALSE(activation.result().has_card);
}

TEST_F(ClubCardActivationTest, IssuingNeedsTheNextBackend) {
    // The backend is checked before anything is sent: the refusal is a StateError with a text for
    // the user, and the server sees no request.
    host->next = false;
    try {
        testing::runTask(issueClubCardAccess(host.get(), activationClient(false)));
        FAIL() << "issued on the legacy backend";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Активация клубной карты доступна только при подключении к серверу.");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(ClubCardOutcome, TheListsCopyWinsOnlyWithTheCard) {
    ClientRecord flow = activationClient(false);
    ClientRecord listed = activationClient(true);
    // The listed client has another id and a phone in another format, while the local client id is
    // the same; it still has to be recognised as the flow's client.
    listed.id = 99;
    listed.phone_normalized = "";
    listed.phone = "+7 912 123 45 67";
    EXPECT_EQ(clubCardOutcomeClient(flow, ClubCardActivationResult::activated, {listed}).id, 99);
    // Without the card the list's copy is out of date, so the flow's own client is returned with
    // the card set.
    listed.has_card = false;
    const ClientRecord copy = clubCardOutcomeClient(flow, ClubCardActivationResult::activated, {listed});
    EXPECT_EQ(copy.id, 12);
    EXPECT_TRUE(copy.has_card);
    flow.has_card = true;
    // A block clears the card even on a client that had it, while continuing leaves the flag
    // alone. The empty list leaves the flow's client as the one to return.
    EXPECT_FALSE(clubCardOutcomeClient(flow, ClubCardActivationResult::blocked, {}).has_card);
    EXPECT_TRUE(clubCardOutcomeClient(flow, ClubCardActivationResult::continued, {}).has_card);
}

// The page on the client's screen gone on its own (its browser ended): the
// dialog says so and what to do, and «На экран клиента» opens it again.
TEST_F(ClubCardActivationTest, AClientScreenThatWentAwayIsToldAndOpensAgain) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        registerAppPalette(&window, dark);
        // Declared before the panel, as is the counter below, because the panel's hooks refer to
        // both and must not outlive them.
        std::function<void(std::string)> lost;
        int opens = 0;
        ClubCardPanelInputs inputs;
        inputs.clientName = "Петров Иван";
        inputs.clientPhone = "+79121234567";
        inputs.initialState = pendingState(now());
        inputs.openOnCustomerDisplay = [&opens](Json) -> QCoro::Task<void> {
            ++opens;
            co_return;
        };
        // Hands the panel's own callback to the test, which can then report the lost screen as the
        // shell would, with no browser involved.
        inputs.watchCustomerDisplay = [&lost](std::function<void(std::string)> told) { lost = std::move(told); };
        ClubCardAccessPanel panel(std::move(inputs), clock, &window);
        panel.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&panel));
        // Calling an empty std::function throws, so the test stops here if the panel did not
        // register its callback.
        ASSERT_TRUE(lost);
        // The no-break spaces keep the button's name on one line, and the label must show the text
        // with them unchanged.
        const std::string notice =
            "Окно на мониторе клиента закрылось: браузер завершил работу. Нажмите «На\u00a0экран\u00a0"
            "клиента», чтобы открыть его снова.";
        lost(notice);
        testing::spinPending();
        const auto* error = panel.findChild<QLabel*>(QStringLiteral("club-card-error"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text().toStdString(), notice);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(testing::saveScreenshot(panel, QStringLiteral("club_card_dialog_screen_lost_%1")
                                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        // The button is offered because pendingState has a QR image, attempts and time left; it
        // must stay usable after the loss, as it is the way back.
        auto* again = panel.findChild<QPushButton*>(QStringLiteral("club-card-customer-display"));
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(again->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        ASSERT_TRUE(testing::spinUntil([&] { return opens == 1; }));
        testing::spinPending();
        // Opening the screen again takes the message away, widget included, so it does not stay
        // beside a page that is showing.
        EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("club-card-error")), nullptr);
        panel.finish(ClubCardActivationResult::continued);
    }
    setAppDarkMode(false);
}

TEST_F(ClubCardActivationTest, Screenshots) {
    // Taken once, so the states of both themes are built from the same second and their pictures
    // differ in colour alone.
    const std::int64_t at = now();
    const struct {
        const char* name;
        Json state;
        bool profile;
    } states[] = {
        {"loading", Json{{"status", "loading"}}, false},
        {"code", pendingState(at), false},
        {"expired", Json{{"status", "pending_activation"}, {"attempts_left", 2}, {"expires_at", at - 5}}, false},
        {"blocked", Json{{"status", "blocked"}}, false},
        {"profile", Json{{"status", "active"}, {"activated_at", at - 3600}, {"consent_at", at - 3500}}, true},
    };
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        registerAppPalette(&window, dark);
        for (const auto& s : states) {
            ClubCardPanelInputs inputs;
            inputs.clientName = "Петров Иван";
            inputs.clientPhone = "+79121234567";
            inputs.initialState = s.state;
            inputs.resetPermitted = true;
            inputs.openOnCustomerDisplay = [](Json) -> QCoro::Task<void> { co_return; };
            ClubCardAccessPanel panel(std::move(inputs), clock, &window);
            // The profile card appears after a click and not from the state by itself, so it is
            // opened before the picture is taken.
            if (s.profile)
                QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("club-card-open-profile")),
                                  Qt::LeftButton);
            panel.redraw();
            panel.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&panel));
            testing::spinPending();
            // Nothing lies over the QR code, and every action shows its
            // whole label inside the dialog.
            const auto box = [&panel](QWidget* part) { return QRect(part->mapTo(&panel, QPoint(0, 0)), part->size()); };
            // Just the states with a code have a QR image; for the others this check is passed
            // over.
            if (QWidget* qr = panel.findChild<QWidget*>(QStringLiteral("club-card-qr"))) {
                QWidget* pin = panel.findChild<QWidget*>(QStringLiteral("club-card-pin-box"));
                ASSERT_NE(pin, nullptr);
                EXPECT_LE(box(qr).bottom(), box(pin).top()) << s.name;
            }
            for (QPushButton* action :
                 panel.findChild<QWidget*>(QStringLiteral("club-card-actions"))->findChildren<QPushButton*>()) {
                // A button narrower than its size hint would cut its label; the next check catches
                // one that is wide enough but reaches past the dialog's edge.
                EXPECT_GE(action->width(), action->sizeHint().width()) << action->text().toStdString();
                EXPECT_TRUE(panel.rect().contains(box(action))) << action->text().toStdString();
            }
            EXPECT_TRUE(testing::saveScreenshot(
                panel, QStringLiteral("club_card_dialog_%1_%2")
                           .arg(QString::fromLatin1(s.name), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            panel.finish(ClubCardActivationResult::continued);
        }
    }
    setAppDarkMode(false);
    // The panels were built from their inputs with no activation behind them, so drawing and
    // finishing them must not contact the server.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace nurv
