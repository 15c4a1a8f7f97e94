/*
 * Connects the client's callbacks to parts a test can inspect: requests pass through ApiClient and
 * the session store to the local server, and settings go to app_meta. SetUp has to run before
 * signIn, transport or client, because these use objects it creates. The fixture owns those
 * objects and clients only borrow them, so a client must not be used after TearDown.
 */
#pragma once
// A catalogue engine client of user "u1" over the fake server's signed
// catalogues, a real main database in a temporary folder (its app_meta holds
// the cache and the login session) and a fake clock.

#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/net/http_test_support.h"
#include "core/platform/memory_data_protector.h"
#include "navigation/catalog/catalog_engine_client.h"
#include "navigation/catalog/catalog_engine_requests.h"
#include "session/store/auth_session_store.h"
#include "support/async_test.h"
#include "support/catalog_engine_routes.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nurv::testing {

class CatalogEngineTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
        sessions =
            std::make_unique<AuthSessionStore>(*database, std::make_shared<MemoryDataProtector>("tester"), clock);
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
    }
    // The session store and ApiClient go first, since the store works on the database. The
    // connection is then closed explicitly before the database object and the temporary folder are
    // given up. The null check covers a SetUp that stopped early, as GoogleTest still runs
    // TearDown then.
    void TearDown() override {
        sessions.reset();
        api.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    // The default token has blanks around it on purpose for the header checks; pass a blank token
    // to get a session without a usable one.
    void signIn(const std::string& userId = "u1", const std::string& token = " access-1 ") {
        SessionUser user;
        user.id = userId;
        user.login = "anna";
        user.role = "admin";
        user.fullName = "Анна";
        user.active = true;
        runTask(sessions->saveAuthSession("", AuthTokenSet{token, "refresh-1", "bearer"}, user));
    }

    CatalogEngineTransport transport() { return {api.get(), sessions.get()}; }

    // userId selects the client's cache keys only; the session used for requests comes from
    // signIn, and the two may differ.
    CatalogEngineClientPtr client(const std::string& userId = "u1") {
        auto made = std::make_shared<CatalogEngineClient>();
        const CatalogEngineTransport t = transport();
        // The callback takes kind, action, method, but requestCatalogEngine takes method, kind,
        // action. All are strings, so a mix-up would compile.
        made->kindRequest = [t](std::string kind, std::string action, std::string method, std::optional<Json> body) {
            return requestCatalogEngine(t, std::move(method), std::move(kind), std::move(action), std::move(body));
        };
        made->keyring = signer.keyring();
        MainDatabase* db = database.get();
        made->readSetting = [db](const std::string& key) { return readAppMetaValue(*db, key); };
        made->writeSetting = [db](const std::string& key, const std::string& value) {
            writeAppMetaValue(*db, key, value);
        };
        made->userId = userId;
        made->clock = &clock;
        return made;
    }

    std::optional<std::string> stored(const std::string& key) { return readAppMetaValue(*database, key); }

    // Declaration order matters: the server takes the clock's address, and the engine takes the
    // server and the signer, so those must be constructed first.
    FakeClock clock;
    FakeHttpServer server{&clock};
    CatalogSigner signer;
    FakeCatalogEngineRoutes engine{server, signer};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AuthSessionStore> sessions;
    std::unique_ptr<ApiClient> api;
};

}  // namespace nurv::testing
