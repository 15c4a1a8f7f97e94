// The shell's catalogue engine over the real service set, a temporary main
// database and the fake server's signed catalogues: one client per signed-in
// user, its cache keys carrying that user's id.

#include "shell/state/shell_catalog_engine.h"

#include "services_fixture.h"
#include "shell/state/app_shell_state.h"
#include "support/catalog_engine_routes.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <string>
#include <vector>

namespace nurv::testing {

class ShellCatalogEngineTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        AppShellServiceInputs in = inputs();
        in.actorUserId = [this] { return shell.actorUserId; };
        services->initialize(std::move(in));
        engine = std::make_unique<ShellCatalogEngine>(shell, *services);
        engine->loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            if (!keyringPresent) return std::nullopt;
            return signer.keyring();
        };
        routes.publish(catalogDocumentJson("menu", 1, Json::array({catalogRecord("rentals", "Прокаты")})));
    }
    void TearDown() override {
        endRequestsInFlight();
        engine.reset();
        AppShellServicesTest::TearDown();
    }

    void signInAs(const std::string& userId) {
        SessionUser user;
        user.id = userId;
        user.login = "user-" + userId;
        user.role = "admin";
        user.fullName = "Пользователь";
        user.active = true;
        settleOnClock(
            clock, services->authSessions.get().saveAuthSession("", {"access-" + userId, "refresh", "bearer"}, user));
        shell.actorUserId = " " + userId + " ";
    }
    std::vector<std::string> cachedKeys() {
        return sqlite3Lines(*database->filePath(),
                            "SELECT key FROM app_meta WHERE key LIKE 'nurv3.catalog.%' ORDER BY key");
    }

    AppShellState shell{clock};
    CatalogSigner signer;
    FakeCatalogEngineRoutes routes{server, signer};
    bool keyringPresent = true;
    std::unique_ptr<ShellCatalogEngine> engine;
};

TEST_F(ShellCatalogEngineTest, NoClientWithoutUserKeyringOrNextBackend) {
    EXPECT_EQ(engine->catalogEngineClientForCurrentServer(), nullptr);
    shell.actorUserId = "   ";
    EXPECT_EQ(engine->catalogEngineClientForCurrentServer(), nullptr);
    signInAs("u1");
    keyringPresent = false;
    EXPECT_EQ(engine->catalogEngineClientForCurrentServer(), nullptr);
    keyringPresent = true;
    shell.backend = BackendKind::legacy;
    EXPECT_EQ(engine->catalogEngineClientForCurrentServer(), nullptr);
    // Without a client the entry points give nothing and ask nobody.
    const CatalogDelivery delivery = settleOnClock(clock, engine->fetchWithCachedFallback("menu"));
    EXPECT_TRUE(delivery.document.kind.empty());
    EXPECT_FALSE(settleOnClock(clock, engine->headRevisions()));
    EXPECT_EQ(server.requestCount(), 0u);
    shell.backend = BackendKind::next;
    const CatalogEngineClientPtr client = engine->catalogEngineClientForCurrentServer();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->userId, "u1");
    EXPECT_EQ(engine->catalogEngineClientForCurrentServer(), client);
}

TEST_F(ShellCatalogEngineTest, AUserSwitchMakesANewClientAndTheFirstUsersCacheStays) {
    signInAs("u1");
    const CatalogEngineClientPtr first = engine->catalogEngineClientForCurrentServer();
    const CatalogDelivery fromServer = settleOnClock(clock, engine->fetchWithCachedFallback("menu"));
    EXPECT_TRUE(fromServer.fresh);
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer access-u1");
    EXPECT_EQ(settleOnClock(clock, engine->headRevisions()), (CatalogRevisionList{{"menu", 1}}));

    routes.publish(catalogDocumentJson("menu", 2, Json::array({catalogRecord("rentals", "Аренда")})));
    signInAs("u2");
    const CatalogEngineClientPtr second = engine->catalogEngineClientForCurrentServer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->userId, "u2");
    EXPECT_EQ(settleOnClock(clock, engine->fetchWithCachedFallback("menu")).document.revision, 2);
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer access-u2");
    EXPECT_EQ(cachedKeys(), (std::vector<std::string>{"nurv3.catalog.u1.menu.v1", "nurv3.catalog.u2.menu.v1"}));
    EXPECT_EQ(sqlite3Lines(*database->filePath(),
                           "SELECT json_extract(value, '$.document.revision') FROM app_meta WHERE key = "
                           "'nurv3.catalog.u1.menu.v1'"),
              (std::vector<std::string>{"1"}));

    // Back to the first user while the server is down: that user's own copy.
    server.route("GET", "/api/v3/catalogs/menu", FakeResponse::json(503, Json::object()));
    signInAs("u1");
    const CatalogDelivery offline = settleOnClock(clock, engine->fetchWithCachedFallback("menu"));
    EXPECT_FALSE(offline.fresh);
    EXPECT_EQ(offline.document.revision, 1);
    EXPECT_EQ(offline.document.entries[0].title, "Прокаты");
}

}  // namespace nurv::testing
