#pragma once
// A session store over a real main database in a temporary data folder,
// with the in-memory data protector and a fake clock. restart() drops the
// store and the connection and opens both again over the same file.

#include "core/main_database.h"
#include "core/platform/memory_data_protector.h"
#include "session/auth_session_store.h"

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
