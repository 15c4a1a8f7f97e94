/*
 * Builds the storage and network side of a shell test in order of dependency, and takes it down in
 * reverse. The clock is shared by the server, the client and the session store, so moving it moves
 * them together. Tests call the sign-in and device helpers themselves, since setup leaves both
 * out.
 */
#pragma once
// A main database in a temporary data folder, the fake server behind an
// ApiClient, a session store with a signed-in user and a registered device,
// and a fake clock; settle() runs a task to its end while moving the clock.

#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "core/platform/memory_data_protector.h"
#include "session/store/auth_session_store.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/settle_task.h"
#include "support/temp_dir.h"

#include <memory>
#include <optional>
#include <string>

namespace nurv::testing {

class ShellTest : public TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first because the database location below is built from tempDir().
        TempDirTest::SetUp();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
        // The folder is one that should not exist, so the configuration rests on the build values
        // set here and not on files of the machine running the test.
        sources.workingFolder = "/nonexistent-nurv-config";
        api = std::make_unique<ApiClient>(
            BackendConfig(sources), []() -> QCoro::Task<std::string> { co_return std::string("install-1"); }, clock);
        sessions = std::make_unique<AuthSessionStore>(*database, std::make_shared<MemoryDataProtector>("shell"), clock);
    }
    void TearDown() override {
        // The session store was given the database, so it goes before it. The connection is then
        // closed ahead of the base teardown. The check on database covers a setup that stopped
        // before creating it.
        sessions.reset();
        api.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    void signIn(const std::string& userId = "u1") {
        SessionUser user;
        user.id = userId;
        user.login = "anna";
        user.role = "admin";
        user.fullName = "Анна";
        user.active = true;
        settle(sessions->saveAuthSession("", {"access-1", "refresh-1", "bearer"}, user));
    }
    void registerDevice() {
        DeviceSession device;
        device.deviceId = "dev-1";
        device.deviceKey = "device-secret-1";
        device.pointId = "7";
        // The owner matches the default user of signIn(). A test that signs in under another id
        // gets a device owned by someone else.
        device.ownerUserId = "u1";
        sessions->writeDeviceSession(device);
    }

    std::optional<std::string> meta(const std::string& key) { return readAppMetaValue(*database, key); }
    void putMeta(const std::string& key, const std::string& value) { writeAppMetaValue(*database, key, value); }
    SqliteDatabase& db() { return *database->open(); }

    template <typename T>
    T settle(QCoro::Task<T> task) {
        return settleOnClock(clock, std::move(task));
    }

    // The clock is declared first because the server takes its address. Members are destroyed in
    // reverse order, so the clock also outlives everything that uses it.
    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthSessionStore> sessions;
};

}  // namespace nurv::testing
