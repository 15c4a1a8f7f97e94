#pragma once
// A session store over a real main database in a temporary data folder,
// with the in-memory data protector and a fake clock. restart() drops the
// store and the connection and opens both again over the same file.

#include "core/database/main_database.h"
#include "core/platform/memory_data_protector.h"
#include "session/store/auth_session_store.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <memory>
#include <optional>
#include <string>

namespace nurv::testing {

class SessionStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        open();
    }
    void TearDown() override {
        close();
        TempDirTest::TearDown();
    }

    AppDataLocation location() const {
        AppDataLocation l;
        l.buildOverride = (tempDir() / "data").string();
        return l;
    }
    void open(std::shared_ptr<MemoryDataProtector> with = nullptr) {
        if (with) protector = std::move(with);
        database = std::make_unique<MainDatabase>(location());
        store = std::make_unique<AuthSessionStore>(*database, protector, clock);
    }
    void close() {
        store.reset();
        if (database) database->open()->close();
        database.reset();
    }
    void restart(std::shared_ptr<MemoryDataProtector> with = nullptr) {
        close();
        open(std::move(with));
    }

    std::optional<std::string> raw(const std::string& key) { return readAppMetaValue(*database, key); }
    void putRaw(const std::string& key, const std::string& value) { writeAppMetaValue(*database, key, value); }
    // Every later write of the key fails, as a full disk would.
    void failWritesOf(const std::string& key) {
        database->open()->executeScript("CREATE TRIGGER fail_" + key + " BEFORE INSERT ON app_meta WHEN NEW.key = '" +
                                        key + "' BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    void allowWritesOf(const std::string& key) { database->open()->executeScript("DROP TRIGGER fail_" + key); }

    // Text protected by another user's protector: unreadable here.
    std::string foreignProtected(const std::string& text) {
        return DpapiProtector(std::make_shared<MemoryDataProtector>("someone-else")).protect(text);
    }

    static SessionUser user(const std::string& id, const std::string& login, bool active = true) {
        SessionUser u;
        u.id = id;
        u.login = login;
        u.role = "admin";
        u.fullName = "Пользователь " + id;
        u.active = active;
        return u;
    }
    static AuthTokenSet tokens(const std::string& tag) { return {"access-" + tag, "refresh-" + tag, "bearer"}; }

    void save(const std::string& verifier, const AuthTokenSet& t, const SessionUser& u,
              std::optional<std::string> loginSessionId = std::nullopt) {
        runTask(store->saveAuthSession(verifier, t, u, std::move(loginSessionId)));
    }
    std::optional<AuthSession> load() { return runTask(store->loadAuthSession()); }

    std::shared_ptr<MemoryDataProtector> protector = std::make_shared<MemoryDataProtector>("user");
    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AuthSessionStore> store;
};

}  // namespace nurv::testing

// --- a session store with the fake server behind an ApiClient ---

#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "session/signin/sync_device_registrar.h"
#include "session/store/offline_password_verifier.h"

#include "support/clock_drive.h"
#include "support/fake_http_server.h"

namespace nurv::testing {

inline BackendConfig sessionTestConfig(const std::string& baseUrl) {
    BackendConfigSources sources;
    sources.build.baseUrl = baseUrl;
    sources.build.updateChannel = "stable";
    sources.workingFolder = "/nonexistent-nurv-config";
    return BackendConfig(sources);
}

class ServerSessionTest : public SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        useServer(server.baseUrl());
    }
    void TearDown() override {
        registrar.reset();
        api.reset();
        SessionStoreTest::TearDown();
    }
    // Points the client at `baseUrl` (the fake server, or a refused port).
    void useServer(const std::string& baseUrl) {
        registrar.reset();
        AuthSessionStore* s = store.get();
        api = std::make_unique<ApiClient>(
            sessionTestConfig(baseUrl), [s]() { return s->installationIdFuture(); }, clock);
        registrar = std::make_unique<SyncDeviceRegistrar>(*api, *store, clock);
    }
    static std::string refusedBaseUrl() { return "http://127.0.0.1:" + std::to_string(FakeHttpServer::refusedPort()); }

    // Turns the loop, moving the fake clock on while the task waits on it
    // (back-off between attempts), until the task has ended.
    template <typename T>
    void settle(const StartedTask<T>& task) {
        ASSERT_TRUE(runOnClock(clock, [&] { return task.done(); }));
    }
    // The error text of a failed task; empty when it did not fail.
    template <typename T>
    static std::string failureText(const StartedTask<T>& task) {
        if (!task.done() || !task.error()) return {};
        try {
            std::rethrow_exception(task.error());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "?";
    }

    // A session saved as an online login of `login` with `password` leaves it.
    void saveWithPassword(const SessionUser& u, const std::string& password, const AuthTokenSet& t) {
        save(offlinePasswordVerifier(u.login, password), t, u);
    }

    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SyncDeviceRegistrar> registrar;
};

}  // namespace nurv::testing
