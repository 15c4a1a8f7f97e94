// Secrets that the server echoes back in an error answer, under keys that do
// not name them, reach neither the error text nor the debug log.

#include "core/files/debug_log.h"
#include "core/net/legacy_api_client.h"
#include "session/signin/device_registration.h"
#include "session/signin/legacy_login.h"
#include "session/signin/sync_device_registrar.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"
#include "support/secret_spellings.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

namespace nurv::testing {
namespace {

// The answer a validating server gives: the offending input echoed back.
Json echoOf(const std::string& field, const std::string& value) {
    // echoOf("password", "x") gives {"detail":[{"loc":["body","password"],"input":"x"}]}. The
    // secret sits under "input", so hiding values by the name of their own key would not find it.
    return Json{{"detail", Json::array({Json{{"loc", {"body", field}}, {"input", value}}})}};
}

class SecretEchoTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        log.emplace(location(), clock);
    }

    // Logs the failure as the callers do and checks both texts.
    void expectHidden(const std::string& text, const std::string& secret) {
        log->appendDebugLog("failure message=" + text);
        // An empty text contains no secret either, so it must not pass for a hidden one.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
        const auto path = log->filePath();
        ASSERT_TRUE(path);
        // Binary mode keeps the bytes as they were written, without newline translation on
        // Windows.
        std::ifstream in(*path, std::ios::binary);
        const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Proves that the line was written and read back; without it an empty log would satisfy
        // the next check.
        EXPECT_NE(logged.find("failure message="), std::string::npos);
        EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
    }

    // Made in SetUp, once the test's own folder exists.
    std::optional<DebugLog> log;
};

TEST_F(SecretEchoTest, PasswordEchoedByTheLoginStaysOutOfTheSignInText) {
    const std::string password = "Pw-echo-4471";
    server.route("POST", "/api/auth/login", FakeResponse::json(422, echoOf("password", password)));
    StartedTask<ServerLoginResult> task(registrar->loginWithServer("anna", password));
    settle(task);
    const std::string text = failureText(task);
    // The fixed beginning shows that the 422 answer caused the failure. A connection error would
    // hold no password and prove nothing.
    EXPECT_TRUE(text.starts_with("Сервер отклонил вход (код 422).")) << text;
    expectHidden(text, password);
}

TEST_F(SecretEchoTest, RefreshTokenEchoedByTheServerStaysOutOfTheSessionCallError) {
    const std::string refreshToken = "rt-echo-90817";
    server.route("POST", "/api/auth/refresh", FakeResponse::json(500, echoOf("refresh_token", refreshToken)));
    // The refresh takes its token from the stored session, so the secret has to be saved there
    // before the call starts.
    save("verifier", {"access-old", refreshToken, "bearer"}, user("7", "anna"));
    // Asks for the refresh itself. getValidAccessToken() falls back to the stored token after a
    // 500 and would leave no error text to check.
    StartedTask<std::optional<ServerLoginResult>> task(registrar->sharedSessionRefresh());
    settle(task);
    ASSERT_TRUE(task.error());
    expectHidden(failureText(task), refreshToken);
}

TEST_F(SecretEchoTest, DeviceKeyEchoedByTheRegistrationStaysOutOfTheLogLine) {
    const std::string deviceKey = "dk-echo-55120";
    server.route("POST", "/api/sync/register-device", FakeResponse::json(500, echoOf("api_key", deviceKey)));
    SyncDeviceRegistrationCall call;
    call.accessToken = "access-1";
    call.deviceName = "Касса";
    call.deviceId = "windows-desk-1";
    call.deviceKey = deviceKey;
    call.attempts = 1;
    StartedTask<DeviceRegistration> task(registerSyncDevice(api.get(), call));
    settle(task);
    ASSERT_TRUE(task.error());
    // Shows that the key was really sent, so its absence from the error text is not due to a call
    // that never carried it.
    EXPECT_EQ(server.requests().at(0).json().value("api_key", ""), deviceKey);
    expectHidden(failureText(task), deviceKey);
}

// --- every spelling of an echoed secret ---

// A login body of which the password is a part, base64-encoded whole.
const std::string kBodyBefore = R"({"login":"anna","password":")";
std::string encodedBodyWith(const std::string& secret) { return base64Of(kBodyBefore + secret + "\"}"); }

// The characters of that encoding that only the secret's bytes decide.
std::string secretPartOfEncodedBody(const std::string& secret) {
    // A base64 character holds 6 bits, and the first one made of the secret alone starts at 8 *
    // size / 6, rounded up. kBodyBefore has 28 bytes, 224 bits, so this is (224 + 5) / 6 = 38;
    // character 37 covers bits 222 to 227 and still mixes in the quote before the secret.
    const std::size_t first = (8 * kBodyBefore.size() + 5) / 6;
    // Rounded down, to stop before a character shared with the closing quote. A secret of 9 bytes
    // ends at bit 8 * 37 = 296, and 296 / 6 = 49, so characters 38 to 48 are taken, 11 in all.
    const std::size_t end = 8 * (kBodyBefore.size() + secret.size()) / 6;
    return encodedBodyWith(secret).substr(first, end - first);
}

// The texts inside the quotes of an echoed "input" member.
// Each spelling at two levels of nesting, and the encoded body.
std::vector<std::string> echoSpellings(const std::string& secret) {
    std::vector<std::string> spellings = spellingsAtTwoLevels(secret);
    spellings.push_back(encodedBodyWith(secret));
    return spellings;
}

// What must never be read: the secret, each of its spellings and the part
// of an encoded body that spells it.
std::set<std::string> forbiddenSpellings(const std::string& secret) {
    // A set, because several spellings of a plain secret can be the same text. The encoded part is
    // listed beside the whole encoded body so that a body cut or masked only at its edges is still
    // caught.
    std::set<std::string> forms{secret, secretPartOfEncodedBody(secret)};
    for (const std::string& spelling : echoSpellings(secret)) forms.insert(spelling);
    return forms;
}

std::string echoBodyOf(const std::string& field, const std::string& spelling) {
    // Joined as text and not built as Json: the spelling is already escaped, and dumping it
    // through Json would escape it once more and send a different spelling.
    return R"({"detail":[{"loc":["body",")" + field + R"("],"msg":"invalid","input":")" + spelling + R"("}]})";
}

// Selects the call that texts() drives, and with it the path and field of the echo.
enum class EchoedSecret { password, refreshToken, deviceKey };

// The value is the secret as the client holds and sends it; the spellings are derived from it by
// echoSpellings().
struct SecretEchoCase {
    EchoedSecret kind;
    std::string value;
};

const std::vector<SecretEchoCase> kEchoedSecrets = {
    {EchoedSecret::password, "Zq\"pw1\\Kv"},     {EchoedSecret::password, "Пароль/2024\\"},
    {EchoedSecret::password, "🔑ключ🚲\"x"},       {EchoedSecret::password, "a/b\\/c\tTab"},
    {EchoedSecret::refreshToken, "rt\"\\/Ёё"},   {EchoedSecret::refreshToken, "eyJ/ab+c==\\\\"},
    {EchoedSecret::refreshToken, "🚲🚲/токен"},    {EchoedSecret::deviceKey, "dk\\\"ключ\\\""},
    {EchoedSecret::deviceKey, "ключ😀/\\u0041"},  {EchoedSecret::deviceKey, "/\"/Ω≈ç√"},
    {EchoedSecret::password, "pass word+1 %20"},
};

class SecretEchoTableTest : public SecretEchoTest {
protected:
    // Answers `path` with the echo and returns the failure text of `call`.
    template <typename T>
    std::string failureAfterEcho(const std::string& path, const std::string& field, const std::string& spelling,
                                 int status, const std::function<QCoro::Task<T>()>& call) {
        // The route is set before call() runs. A QCoro task starts as soon as it is created, so
        // the parameter is a function; a ready task could send its request before the answer is in
        // place.
        server.route("POST", path, FakeResponse::text(status, echoBodyOf(field, spelling), "application/json"));
        StartedTask<T> task(call());
        settle(task);
        return failureText(task);
    }

    // Sends the raw secret while the server answers with one spelling of it, and returns a failure
    // text for each client that makes such a call: two for a password, one for the other kinds.
    std::vector<std::string> texts(const SecretEchoCase& c, const std::string& spelling) {
        std::vector<std::string> found;
        switch (c.kind) {
            case EchoedSecret::password: {
                found.push_back(failureAfterEcho<ServerLoginResult>("/api/auth/login", "password", spelling, 422, [&] {
                    return registrar->loginWithServer("anna", c.value);
                }));
                // The older login posts to the same path through its own client and has its own
                // error text, so it is checked separately. The client is declared before the store
                // that refers to it and is therefore destroyed after it.
                LegacyApiClient legacy(sessionTestConfig(server.baseUrl()), clock);
                RememberedLoginStore logins(*database, legacy, clock);
                found.push_back(failureAfterEcho<LegacyLoginResult>("/api/auth/login", "password", spelling, 422, [&] {
                    return logins.loginLegacyBackend("anna", c.value);
                }));
                break;
            }
            case EchoedSecret::refreshToken:
                // Saved again for each spelling, so that every refresh starts from a session
                // holding this secret.
                save("verifier", {"access-old", c.value, "bearer"}, user("7", "anna"));
                found.push_back(failureAfterEcho<std::optional<ServerLoginResult>>(
                    "/api/auth/refresh", "refresh_token", spelling, 500,
                    [&] { return registrar->sharedSessionRefresh(); }));
                break;
            case EchoedSecret::deviceKey: {
                SyncDeviceRegistrationCall call;
                call.accessToken = "access-1";
                call.deviceName = "Касса";
                call.deviceId = "windows-desk-1";
                call.deviceKey = c.value;
                call.attempts = 1;
                found.push_back(
                    failureAfterEcho<DeviceRegistration>("/api/sync/register-device", "api_key", spelling, 422,
                                                         [&] { return registerSyncDevice(api.get(), call); }));
                break;
            }
        }
        return found;
    }

    std::string loggedText() {
        const auto path = log->filePath();
        // Without a log file the result is empty, and the search for "busy:error " in the test
        // then fails.
        if (!path) return {};
        std::ifstream in(*path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(SecretEchoTableTest, NoSpellingOfAnEchoedSecretReachesTheTextOrTheLog) {
    for (const SecretEchoCase& c : kEchoedSecrets) {
        // Every form is forbidden whichever one was echoed: undoing one level of escaping on the
        // way to the text could turn the echoed spelling into another.
        const std::set<std::string> forbidden = forbiddenSpellings(c.value);
        for (const std::string& spelling : echoSpellings(c.value)) {
            for (const std::string& text : texts(c, spelling)) {
                ASSERT_FALSE(text.empty()) << c.value;
                // The mask must be there, which shows that the echoed value reached the text and
                // was replaced. An error text without the server's answer would pass the other
                // checks too.
                EXPECT_NE(text.find("<redacted>"), std::string::npos) << text;
                log->appendDebugLog("busy:error " + text);
                for (const std::string& form : forbidden) {
                    EXPECT_EQ(text.find(form), std::string::npos)
                        << "echo " << spelling << " left " << form << " in " << text;
                }
            }
        }
        // Read once per secret, after all its spellings were logged. Lines of earlier secrets may
        // still be in the file, so the marker shows that logging works but not which secret wrote
        // it.
        const std::string logged = loggedText();
        ASSERT_NE(logged.find("busy:error "), std::string::npos);
        for (const std::string& form : forbidden) {
            EXPECT_EQ(logged.find(form), std::string::npos) << form << " in the log";
        }
    }
}

}  // namespace
}  // namespace nurv::testing
