/*
 * Builds a payroll client whose surroundings a test can steer and read back. SetUp makes the
 * database first, then the session store and the API client, and last the payroll client, which is
 * built from those three. signIn writes a session through the store; when the client calls its
 * refresh callback, refreshSession writes a second session for the same user. A test then looks at
 * refreshes, at the server and, through stored, at single app_meta values.
 */
#pragma once
// A payroll client of user "u1" over the fake server, a real main database
// in a temporary folder (its app_meta holds the caches and the session), a
// fake clock and a session refresh that counts its runs and stores a new
// token.

#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/net/http_test_support.h"
#include "core/platform/memory_data_protector.h"
#include "session/store/auth_session_store.h"
#include "staff/payroll/payroll_rules_client.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nurv::testing {

class PayrollClientTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
        sessions =
            std::make_unique<AuthSessionStore>(*database, std::make_shared<MemoryDataProtector>("tester"), clock);
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        client = std::make_unique<PayrollRulesClient>(
            *api, *sessions, *database, [this] { return refreshSession(); }, clock);
    }
    // Takes the objects apart with the client first and the database last, so that nothing
    // outlives an object it was built from. The base class has its turn once the database is
    // closed.
    void TearDown() override {
        client.reset();
        sessions.reset();
        api.reset();
        // GoogleTest runs TearDown after a failed SetUp as well, and then there may be no database
        // yet.
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    void signIn(const std::string& userId = "u1", const std::string& token = "access-1") {
        SessionUser user;
        user.id = userId;
        user.login = "anna";
        user.role = "admin";
        user.fullName = "Анна";
        user.active = true;
        runTask(sessions->saveAuthSession("", AuthTokenSet{token, "refresh-1", "bearer"}, user));
        // Kept for refreshSession, which has to renew the session of this user and not of another.
        signedInUser = userId;
    }

    QCoro::Task<void> refreshSession() {
        // Counted before the save is awaited, so a refresh whose save throws is counted too.
        ++refreshes;
        SessionUser user;
        user.id = signedInUser;
        user.login = "anna";
        user.role = "admin";
        user.active = true;
        // The tokens, like the user and the verifier, are named locals of the coroutine, so they
        // live on while the save is suspended.
        AuthTokenSet tokens{"access-2", "refresh-2", "bearer"};
        std::string verifier;
        co_await sessions->saveAuthSession(verifier, tokens, user);
    }

    std::optional<std::string> stored(const std::string& key) { return readAppMetaValue(*database, key); }

    FakeClock clock;
    // The server takes the clock's address; members are initialised in the order of their
    // declaration, so the clock has to stay above it.
    FakeHttpServer server{&clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AuthSessionStore> sessions;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<PayrollRulesClient> client;
    std::string signedInUser = "u1";
    int refreshes = 0;
};

}  // namespace nurv::testing
