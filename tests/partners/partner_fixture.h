/*
 * Sends each client call through the partner route and a real ApiClient to the fake server, so
 * tests cover the request code and not a replacement for it. The signed-in user is just the fields
 * `actor` and `generation`, which the callbacks read at the moment they are called, so a change
 * takes effect even while a request is pending. An empty actor means signed out and empties the
 * login record and the login scope with it. SetUp builds the database, the request layer, the
 * route and then the client, because later parts hold pointers to earlier ones.
 */
#pragma once
// The partner rentals client of the tests: the shell's partner route over a
// real request layer to the fake server, a temporary main database, and a
// signed-in user whose id and login generation each test can change.

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "partners/client/partner_rentals_api_client.h"
#include "rentals/operations/contracts/partner_route_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/failure_text.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv::testing {

inline constexpr const char* kPartnerId = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e5f";
inline constexpr const char* kPointId = "7c0d5f9e-1111-4a2b-8c3d-000000000001";

// A free function and not a lambda: the coroutine keeps its by-value parameter until it finishes,
// whereas the captures of a coroutine lambda die with the lambda object.
inline QCoro::Task<Json> fixtureTokenCall(std::function<QCoro::Task<Json>(std::string)> call) {
    co_return co_await call("token-1");
}

// The strings and the body are taken by value for the same reason. The context is a bare pointer
// and must outlive the task.
inline QCoro::Task<Json> fixturePartnerRoute(const PartnerRouteContext* context, std::string method, std::string path,
                                             std::optional<Json> body) {
    co_return co_await requestPartnerRouteJson(context, std::move(method), std::move(path), std::move(body));
}

inline Json partnerRecordJson(std::int64_t revision = 3) {
    return Json{{"id", kPartnerId},     {"name", "ИП Кузнецов"}, {"share_bps", 5000},
                {"revision", revision}, {"terms_version", 1},    {"is_active", true}};
}

class PartnerClientTest : public TempDirTest {
protected:
    void SetUp() override {
        // Runs first because the database below is placed in the temporary directory.
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        login.role = "superadmin";
        route.api = api.get();
        route.currentActorId = [this] { return actor; };
        // Returns a copy of the login at each call, so a test's later change to `login` is seen by
        // the next request.
        route.loginRecord = [this] { return actor.empty() ? std::nullopt : std::optional(login); };
        route.withSessionToken = [](std::function<QCoro::Task<Json>(std::string)> call) {
            return fixtureTokenCall(std::move(call));
        };
        route.deviceSession = [] { return std::optional(PartnerRouteDevice{"device-1", "device-key"}); };
        // The base address given here is not where requests go: that is decided by the fake
        // server's address in the ApiClient above. The two stay apart, so a test can tell the
        // client's idea of its server from the real connection.
        client = std::make_unique<PartnerRentalsApiClient>(
            [this](std::string method, std::string path, std::optional<Json> body) {
                return fixturePartnerRoute(&route, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [this] { return actor; }, baseAddress, [this] { return loginScope(); });
    }

    // Gives "admin-1:1" at first and "admin-1:2" after signInAgain(): the same user in a new login
    // is a different scope.
    std::string loginScope() const { return actor.empty() ? std::string() : actor + ":" + std::to_string(generation); }
    // Signs the same user in again: the login scope changes.
    void signInAgain() { ++generation; }

    template <typename T>
    T run(QCoro::Task<T> task) {
        return runTask(std::move(task));
    }
    // For calls expected to fail: gives the text of the failure, so a test can compare it.
    template <typename T>
    std::string failureOf(QCoro::Task<T> task) {
        return failureText([&] { runTask(std::move(task)); });
    }

    // Members are destroyed in reverse order, so the client goes before the layers it points to,
    // and the clock outlives the server that was given its address.
    FakeClock clock;
    FakeHttpServer server{&clock};
    std::string baseAddress = "https://partners.example";
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    PartnerRouteContext route;
    LoginRecord login;
    std::string actor = "admin-1";
    int generation = 1;
    std::unique_ptr<PartnerRentalsApiClient> client;
};

}  // namespace nurv::testing
