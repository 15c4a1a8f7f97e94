// Secrets that the server echoes back in an error answer, under keys that do
// not name them, reach neither the error text nor the debug log.

#include "core/files/debug_log.h"
#include "session/signin/device_registration.h"
#include "session/signin/sync_device_registrar.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace nurv::testing {
namespace {

// The answer a validating server gives: the offending input echoed back.
Json echoOf(const std::string& field, const std::string& value) {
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
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
        const auto path = log->filePath();
        ASSERT_TRUE(path);
        std::ifstream in(*path, std::ios::binary);
        const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    EXPECT_TRUE(text.starts_with("Сервер отклонил вход (код 422).")) << text;
    expectHidden(text, password);
}

TEST_F(SecretEchoTest, RefreshTokenEchoedByTheServerStaysOutOfTheSessionCallError) {
    const std::string refreshToken = "rt-echo-90817";
    server.route("POST", "/api/auth/refresh", FakeResponse::json(500, echoOf("refresh_token", refreshToken)));
    save("verifier", {"access-old", refreshToken, "bearer"}, user("7", "anna"));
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
    StartedTask<DeviceRegistrationAnswer> task(registerSyncDevice(api.get(), call));
    settle(task);
    ASSERT_TRUE(task.error());
    EXPECT_EQ(server.requests().at(0).json().value("api_key", ""), deviceKey);
    expectHidden(failureText(task), deviceKey);
}

}  // namespace
}  // namespace nurv::testing
