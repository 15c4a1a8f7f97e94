// The rule-centre credentials: limits and order of the checks, errors that
// never carry a value, the device session of the rule centre, and the
// promotions client sending the credentials it was given.

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "rentals/operations/promotions/rental_promotions_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "operations_fixture.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeResponse;

// The tests check the credentials at three levels: the validation alone, the device session that
// joins a requested token with a stored device, and the promotions client talking to a fake
// server. Errors are reduced to a kind and a text so that tables of cases can compare them. The
// kind matters: a value that is malformed or too long gives "argument", while a device that is not
// registered gives "state". The text is kept to show which field was blamed and that no value
// leaks into it.
struct RuleCentreOutcome {
    std::string kind;  // "ok", "argument" or "state"
    std::string text;
};

// Only these two error types are turned into an outcome; any other exception leaves the function
// and fails the test.
template <typename Run>
RuleCentreOutcome ruleCentreOutcome(Run run) {
    try {
        run();
    } catch (const ArgumentError& error) {
        return {"argument", error.what()};
    } catch (const StateError& error) {
        return {"state", error.what()};
    }
    return {"ok", ""};
}

// Fills the fields by name, so the order of the arguments (token, id, key) does not depend on the
// order in the struct.
RuleCentreDeviceCredentials ruleCentreCredentials(std::string token, std::string id, std::string key) {
    RuleCentreDeviceCredentials value;
    value.accessToken = std::move(token);
    value.deviceId = std::move(id);
    value.deviceKey = std::move(key);
    return value;
}

struct RuleCentreLimitCase {
    const char* name;
    RuleCentreDeviceCredentials input;
    // When set, the error text has to begin with this name.
    const char* field;  // nullptr: accepted
};

TEST(RuleCentreCredentialsTest, LimitsBlanksAndOrderOfTheChecks) {
    // Each text is exactly as long as its limit allows, so one more character is the shortest
    // value that must be refused.
    const std::string token(16384, 't');
    const std::string id(128, 'i');
    const std::string key(512, 'k');
    // "spaces do not count" passes a token of 16386 characters and is accepted, because trimming
    // comes before measuring. The last two rows break several fields at once to pin the order:
    // with a short token, an id of 129 and a key of 513, the id is the one reported.
    const std::vector<RuleCentreLimitCase> cases = {
        {"all at their limits", ruleCentreCredentials(token, id, key), nullptr},
        {"token one over", ruleCentreCredentials(token + "t", id, key), "accessToken"},
        {"id one over", ruleCentreCredentials(token, id + "i", key), "deviceId"},
        {"key one over", ruleCentreCredentials(token, id, key + "k"), "deviceKey"},
        {"blank token", ruleCentreCredentials(" \t ", id, key), "accessToken"},
        {"blank id", ruleCentreCredentials(token, "  ", key), "deviceId"},
        {"blank key", ruleCentreCredentials(token, id, ""), "deviceKey"},
        {"spaces do not count", ruleCentreCredentials(" " + token + " ", " " + id + " ", " " + key + " "), nullptr},
        {"token checked before id", ruleCentreCredentials("", "", ""), "accessToken"},
        {"id checked before key", ruleCentreCredentials("tok", id + "i", key + "k"), "deviceId"},
    };
    for (const RuleCentreLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RuleCentreDeviceCredentials> valid;
        // Assigned only when the validation returns; after a throw it stays empty.
        const RuleCentreOutcome outcome = ruleCentreOutcome([&] { valid = validRuleCentreDeviceCredentials(c.input); });
        if (c.field == nullptr) {
            // Has to stop the test here on failure, because the lines below read the optional.
            ASSERT_EQ(outcome.kind, "ok") << outcome.text;
            EXPECT_EQ(valid->accessToken, token);
            EXPECT_EQ(valid->deviceId, id);
            EXPECT_EQ(valid->deviceKey, key);
        } else {
            ASSERT_EQ(outcome.kind, "argument");
            // rfind with position 0 can match only at the very start, so this asks whether the
            // text begins with the field's name.
            EXPECT_EQ(outcome.text.rfind(c.field, 0), 0U) << outcome.text;
        }
    }
}

TEST(RuleCentreCredentialsTest, NoErrorTextCarriesTheValue) {
    const std::string secret = "secret-token-value";
    // Each row makes one field too long and keeps the ones checked before it valid, so the long
    // value really is the one being refused.
    const std::vector<RuleCentreDeviceCredentials> inputs = {
        ruleCentreCredentials(secret + std::string(16384, 'x'), "id", "key"),
        ruleCentreCredentials(secret, secret + std::string(128, 'x'), "key"),
        ruleCentreCredentials(secret, "id", secret + std::string(512, 'x')),
    };
    for (const RuleCentreDeviceCredentials& input : inputs) {
        const RuleCentreOutcome outcome = ruleCentreOutcome([&] { validRuleCentreDeviceCredentials(input); });
        // Without an error the text would be empty and the two searches below would pass for
        // nothing.
        ASSERT_EQ(outcome.kind, "argument");
        EXPECT_EQ(outcome.text.find("secret"), std::string::npos) << outcome.text;
        // Looks for the filler as well, since an error that quoted only the middle or the end of
        // the value would not contain "secret".
        EXPECT_EQ(outcome.text.find("xxxx"), std::string::npos) << outcome.text;
    }
}

// The token is taken by value, so the coroutine has its own copy for as long as it runs. The
// counter belongs to the caller and must outlive the task.
QCoro::Task<std::string> ruleCentreToken(std::string token, int* asked) {
    ++*asked;
    co_return token;
}

struct RuleCentreSessionCase {
    const char* name;
    // Empty when no device session is stored at all, which is a different case from a session with
    // blank fields.
    std::optional<RuleCentreDeviceCredentials> stored;
    const char* token;
    const char* kind;
};

TEST(RuleCentreCredentialsTest, TheDeviceSessionNeedsARegisteredDevice) {
    const std::string notRegistered = "Устройство не зарегистрировано для центра правил.";
    // A blank id or key means that the device isn't registered ("state"), but an id of 129
    // characters is a bad value ("argument"), and so is an empty token on a registered device. The
    // stored token is blank in each row, so the token in the result must come from the request.
    const std::vector<RuleCentreSessionCase> cases = {
        {"registered", ruleCentreCredentials("", " device-1 ", " key-1 "), " token-1 ", "ok"},
        {"no session", std::nullopt, "token-1", "state"},
        {"blank id", ruleCentreCredentials("", "  ", "key-1"), "token-1", "state"},
        {"blank key", ruleCentreCredentials("", "device-1", " "), "token-1", "state"},
        {"no token", ruleCentreCredentials("", "device-1", "key-1"), "", "argument"},
        {"id too long", ruleCentreCredentials("", std::string(129, 'i'), "key-1"), "token-1", "argument"},
    };
    for (const RuleCentreSessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const std::string token = c.token;
        // Holds the counter by reference; runTask finishes the task within this pass of the loop,
        // while the counter still exists.
        std::function<QCoro::Task<std::string>()> request = [token, &asked] { return ruleCentreToken(token, &asked); };
        const std::optional<RuleCentreDeviceCredentials> stored = c.stored;
        std::function<std::optional<RuleCentreDeviceCredentials>()> device = [stored] { return stored; };
        RuleCentreDeviceCredentials result;
        const RuleCentreOutcome outcome = ruleCentreOutcome(
            [&] { result = testing::runTask(ensureRuleCentreDeviceSession(std::move(request), std::move(device))); });
        EXPECT_EQ(outcome.kind, c.kind) << outcome.text;
        // The token is asked for exactly once in each row, also where the device turns out to be
        // missing, so a missing device does not cut that request short.
        EXPECT_EQ(asked, 1);
        if (outcome.kind == "state") {
            EXPECT_EQ(outcome.text, notRegistered);
        }
        if (outcome.kind == "ok") {
            EXPECT_EQ(result.accessToken, "token-1");
            EXPECT_EQ(result.deviceId, "device-1");
            EXPECT_EQ(result.deviceKey, "key-1");
        }
    }
}

QCoro::Task<RuleCentreDeviceCredentials> ruleCentreSession(RuleCentreDeviceCredentials value) { co_return value; }

class RuleCentreClientTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
    }
    void TearDown() override {
        // The client was built on *api and has to go before it.
        client.reset();
        api.reset();
        OperationsDatabaseTest::TearDown();
    }
    // May be called again within a test to change the credentials. The server stays the same, so
    // its list of requests goes on growing across clients.
    void make(RuleCentreDeviceCredentials session, std::string fallbackToken) {
        // Both lambdas hold copies, because they are called long after the arguments of make() are
        // gone.
        client = std::make_unique<RentalPromotionsClient>(
            *api, [session] { return ruleCentreSession(session); }, [fallbackToken] { return fallbackToken; });
    }
    // The answer itself is dropped; the tests look at the outcome here and at the headers on the
    // server.
    RuleCentreOutcome get() {
        return ruleCentreOutcome(
            [&] { testing::runTask(client->requestRentalPromotionsJson("GET", "/settings", std::nullopt)); });
    }
    testing::FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalPromotionsClient> client;
};

TEST_F(RuleCentreClientTest, SendsTheTrimmedCredentialsOfTheDeviceSession) {
    // The client is asked for "/settings" and adds the "/api/rental-promotions" part itself.
    server.route("GET", "/api/rental-promotions/settings", FakeResponse::json(200, Json::object()));
    make(ruleCentreCredentials(" session-token ", " device-1 ", " key-1 "), "fallback-token");
    ASSERT_EQ(get().kind, "ok");
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer session-token");
    EXPECT_EQ(server.requests()[0].header("x-device-id"), "device-1");
    EXPECT_EQ(server.requests()[0].header("x-device-key"), "key-1");

    // A session without a token takes the client's own one.
    make(ruleCentreCredentials("", "device-1", "key-1"), "fallback-token");
    ASSERT_EQ(get().kind, "ok");
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer fallback-token");
}

TEST_F(RuleCentreClientTest, BadCredentialsSendNothing) {
    // The route would answer with 200, so an empty list of requests at the end shows that the
    // client itself stopped them.
    server.route("GET", "/api/rental-promotions/settings", FakeResponse::json(200, Json::object()));
    // The session has no token and the fallback is a single space: the fallback goes through the
    // same blank check.
    make(ruleCentreCredentials("", "device-1", "key-1"), " ");
    EXPECT_EQ(get().kind, "argument");
    // The token is good this time, so the refusal is due to the blank id alone.
    make(ruleCentreCredentials("token-1", "", "key-1"), "token-1");
    const RuleCentreOutcome unregistered = get();
    EXPECT_EQ(unregistered.kind, "state");
    EXPECT_EQ(unregistered.text, "Устройство не зарегистрировано для центра правил.");
    // One character over the limit for a key.
    make(ruleCentreCredentials("token-1", "device-1", std::string(513, 'k')), "token-1");
    EXPECT_EQ(get().kind, "argument");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace nurv
