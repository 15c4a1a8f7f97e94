/*
 * Runs the kassa calls against a fake HTTP server, then checks the reader and widget for a
 * provider's steps. The server answers by method and path, and its request log shows what was
 * really sent. Calls are coroutines: most tests run them to the end with runTask, one starts the
 * task and polls it. Callers receive the inner object of an answer, such as the connection, while
 * bad arguments, refusals and unusable answers surface as different exception types.
 */
#include "navigation/registers/kassa_requests.h"
#include "navigation/registers/kassa_provider_steps.h"

#include "../../ui/ui_screenshots.h"
#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "ui/theme/app_colors.h"

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

using testing::FakeResponse;

// The requests object holds a plain pointer to the client, which the fixture owns. Declaration
// order matters: clock and server come before the client, and the client before the requests, so
// each is destroyed after its users.
class KassaRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        requests.api = api.get();
        // Reads the token member on each call, so a test can change it between requests. The
        // lambda is a coroutine and uses its captured pointer while running, so the stored
        // function has to outlive the call.
        requests.accessToken = [this]() -> QCoro::Task<std::string> { co_return std::string(token); };
    }
    testing::FakeClock clock;
    testing::FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    KassaRequests requests;
    // The blanks are deliberate: the header has to arrive as "Bearer tok-1".
    std::string token = " tok-1 ";
};

TEST_F(KassaRequestsTest, EachCallItsRouteAndAnswer) {
    const Json connection = Json::object({{"provider", "atol_online"}, {"revision", 4}});
    // Routes are registered by path alone; the devices call still matches although it adds a
    // provider query.
    server.route("GET", "/api/v3/kassa/devices",
                 FakeResponse::json(200, Json::object({{"devices", Json::array()}, {"problems", Json::array()}})));
    server.route("GET", "/api/v3/kassa/connections",
                 FakeResponse::json(200, Json::parse(R"({"connections":[{"provider":"atol_online"},7]})")));
    server.route("PUT", "/api/v3/kassa/connections/atol_online",
                 FakeResponse::json(200, Json::object({{"connection", connection}})));
    server.route("POST", "/api/v3/kassa/connections/atol_online/check",
                 FakeResponse::json(200, Json::object({{"check", {{"ok", true}}}, {"connection", connection}})));
    server.route("DELETE", "/api/v3/kassa/connections/atol_online",
                 FakeResponse::json(200, Json::object({{"connection", connection}})));

    EXPECT_TRUE(testing::runTask(requests.requestKassaDevices()).contains("problems"));
    EXPECT_EQ(server.requests().back().target, "/api/v3/kassa/devices?provider=all");
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer tok-1");
    EXPECT_EQ(testing::runTask(requests.requestKassaConnections()).size(), 1u);  // 7 is no object
    EXPECT_EQ(testing::runTask(requests.updateKassaConnection("atol_online", {{"login", "shop"}}, true, 4)),
              connection);
    // The entered values travel under "keys", and the last argument becomes expected_revision, the
    // revision the caller believes is current.
    EXPECT_EQ(server.requests().back().json(),
              Json::parse(R"({"keys":{"login":"shop"},"enabled":true,"expected_revision":4})"));
    // Only the "check" part comes back, though the answer must carry a connection too, as the next
    // test shows.
    EXPECT_EQ(testing::runTask(requests.checkKassaConnection("atol_online")), Json::parse(R"({"ok":true})"));
    EXPECT_EQ(testing::runTask(requests.deleteKassaConnection("atol_online", 4)), connection);
    // A delete passes the expected revision in the query, where the update puts it in the body.
    EXPECT_EQ(server.requests().back().target, "/api/v3/kassa/connections/atol_online?expected_revision=4");
}

TEST_F(KassaRequestsTest, RefusedCodesAndAnswersWithoutAConnection) {
    // The code becomes a path segment, so its form is restricted. The samples are empty, one
    // letter, a capital, path characters, a leading digit, a hyphen and 25 letters; atol_online
    // shows that an underscore is accepted.
    for (const char* code : {"", "a", "Atol", "atol/../x", "9atol", "atol-online", "abcdefghijklmnopqrstuvwxy"}) {
        EXPECT_THROW(testing::runTask(requests.checkKassaConnection(code)), ArgumentError) << code;
    }
    // The refusal comes before any network traffic.
    EXPECT_EQ(server.requestCount(), 0u);
    server.route("POST", "/api/v3/kassa/connections/evotor/check",
                 FakeResponse::json(200, Json::object({{"check", {{"ok", true}}}})));
    // Caught by hand instead of with EXPECT_THROW, because the message is compared too; reaching
    // the next statement counts as a failure.
    try {
        testing::runTask(requests.checkKassaConnection("evotor"));
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "Ответ без подключения кассы.");
    }
    // Blank after trimming, so it is treated as no token and refused as a bad argument.
    token = "  ";
    EXPECT_THROW(testing::runTask(requests.requestKassaProviders()), ArgumentError);
}

TEST_F(KassaRequestsTest, EnteredKeysNeverReachTheErrorText) {
    // The server repeats the entered values in its error, the case in which they could end up in a
    // message or a log.
    server.route("PUT", "/api/v3/kassa/connections/atol_online",
                 FakeResponse::json(422, Json::parse(R"({"error":"bad key s3cr3t-KEY for login shop-1"})")));
    try {
        testing::runTask(
            requests.updateKassaConnection("atol_online", {{"password", "s3cr3t-KEY"}, {"login", "shop-1"}}, true, 0));
        ADD_FAILURE();
    } catch (const ApiHttpError& e) {
        EXPECT_EQ(e.status(), 422);
        const std::string text = e.what();
        EXPECT_EQ(text.find("s3cr3t-KEY"), std::string::npos) << text;
        EXPECT_EQ(text.find("shop-1"), std::string::npos) << text;
        // The marker shows that the values were replaced within the server's text, not that the
        // text was dropped.
        EXPECT_NE(text.find("<redacted>"), std::string::npos);
    }
    // One value begins another, so the longer has to be replaced first; taking "ab" first would
    // leave a stray "c" behind the second marker. The blank value is skipped, or the space between
    // the words would be replaced too.
    EXPECT_EQ(redactEnteredKeys("ab abc", {{"a", "ab"}, {"b", "abc"}, {"c", " "}}), "<redacted> <redacted>");
}

// A save answered with a small body that unpacks past the bound is refused
// at once, the clock standing, and keeps its kind, so that the form tells it
// as an answer too large, not as a lost connection.
TEST_F(KassaRequestsTest, ASaveAnsweredPastItsBoundWhenUnpackedIsRefusedAtOnceAsTooLarge) {
    // 1 MiB of spaces packs into very little. qCompress puts a four-byte length before the stream,
    // which mid(4) removes because a deflate body does not have it.
    const QByteArray packed = qCompress(QByteArray(1024 * 1024, ' '), 9).mid(4);  // a zlib stream
    server.route(
        "PUT", "/api/v3/kassa/connections/atol_online",
        FakeResponse::text(200, packed.toStdString(), "application/json").withHeader("Content-Encoding", "deflate"));
    // Started and polled without moving the fake clock, so a timeout on that clock cannot be what
    // ends the call.
    testing::StartedTask<Json> save(requests.updateKassaConnection("atol_online", {{"login", "shop-1"}}, true, 0));
    ASSERT_TRUE(testing::spinUntil([&] { return save.done(); }));
    EXPECT_TRUE(testing::failedWith<ResponseTooLargeError>(save));
}

TEST(KassaProviderStepsTest, ProviderEntriesAndTheirView) {
    // Steps, site and note are all optional, and without them the view creates no labels.
    const KassaProviderSteps empty = readKassaProviderSteps(Json::parse(R"({"provider":"evotor"})"));
    KassaProviderStepsView emptyView(empty);
    EXPECT_TRUE(emptyView.findChildren<QLabel*>().isEmpty());

    const KassaProviderSteps atol = readKassaProviderSteps(Json::parse(
        R"({"provider":"atol_online","steps":[" Войдите в кабинет ","",5,"Создайте группу касс","Скопируйте ключ"],
            "site":"online.atol.example","note":"Ключ действует год.","kind":"cloud"})"));
    // Of five entries the empty one and the number 5 are dropped and the first is trimmed. Three
    // remain, and the view numbers those 1 to 3 rather than by their place in the source list.
    EXPECT_EQ(atol.steps, (std::vector<std::string>{"Войдите в кабинет", "Создайте группу касс", "Скопируйте ключ"}));
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        KassaProviderStepsView view(atol);
        for (int i = 1; i <= 3; ++i) {
            auto* number = view.findChild<QLabel*>(QStringLiteral("kassa-steps-atol_online-number-%1").arg(i));
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->text(), QStringLiteral("%1.").arg(i));
        }
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("kassa-steps-atol_online-site"))->text(),
                  QStringLiteral("Личный кабинет: online.atol.example"));
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("kassa-steps-atol_online-note"))->text(),
                  QStringLiteral("Ключ действует год."));
        QWidget page;
        testing::fillWithPageBackground(page);
        page.resize(460, 220);
        // Attached before the page is shown, so the view appears together with it.
        view.setParent(&page);
        view.setGeometry(16, 16, 428, 190);
        page.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        EXPECT_TRUE(testing::saveScreenshot(
            page, dark ? QStringLiteral("kassa_provider_steps_dark") : QStringLiteral("kassa_provider_steps_light")));
        // The page is destroyed before the view and deletes its children; detaching keeps it from
        // deleting an object on the stack.
        view.setParent(nullptr);
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
