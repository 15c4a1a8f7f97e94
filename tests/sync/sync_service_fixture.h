#pragma once
// The transport fixture with a session store holding a registered sync
// device and the sync transport service over all of them; the workspace
// callback records every set of changed types it receives.

#include "core/platform/memory_data_protector.h"
#include "session/store/auth_session_store.h"
#include "sync/pull/sync_transport_service.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "transport/transport_fixture.h"

namespace nurv::testing {

class SyncServiceTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        openService();
    }
    void TearDown() override {
        closeService();
        TransportTest::TearDown();
    }
    // The session store with its registered device and the transport service.
    void openService() {
        sessions = std::make_unique<AuthSessionStore>(*database, std::make_shared<MemoryDataProtector>("sync"), clock);
        DeviceSession device;
        device.deviceId = "dev-1";
        device.deviceKey = "device-secret-1";
        device.pointId = "7";
        device.ownerUserId = "u1";
        sessions->writeDeviceSession(device);
        service = std::make_unique<SyncTransportService>(*api, *sessions, *cache, *outbox, clock);
        service->applySyncedScopes = [this](const std::set<std::string>& types) { notified.push_back(types); };
    }
    void closeService() {
        service.reset();
        sessions.reset();
    }

    std::optional<std::string> meta(const std::string& key) {
        const Json value = db().queryValue("SELECT value FROM app_meta WHERE key = ?", {key});
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }
    void putMeta(const std::string& key, const std::string& value) {
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {key, value});
    }
    // The stored payload of a cached row, or null.
    Json cached(const std::string& type, const std::string& id) {
        const Json value = db().queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?", {type, id});
        return value.is_string() ? Json::parse(value.get<std::string>()) : Json();
    }
    std::int64_t cachedCount(const std::string& type) {
        return db()
            .queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = ?", {type})
            .get<std::int64_t>();
    }
    void cacheRow(const std::string& type, const std::string& id, const Json& payload, std::int64_t revision = 1) {
        cache->runEntityCacheTransaction([&](SqliteDatabase& executor) {
            cache->upsertEntityCacheRow(executor, std::nullopt, id, type, payload, revision);
        });
    }

    // Runs the event loop, moving the fake clock by the rule of runOnClock,
    // until `done` holds.
    void runUntil(const std::function<bool()>& done) { EXPECT_TRUE(runOnClock(clock, done)); }

    std::unique_ptr<AuthSessionStore> sessions;
    std::unique_ptr<SyncTransportService> service;
    std::vector<std::set<std::string>> notified;
};

}  // namespace nurv::testing
