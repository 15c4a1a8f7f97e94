/*
 * Checks how the store creates, normalises, caches and protects the installation id and the device
 * session, and how the identity generation follows their changes. The tests go through the store
 * or put raw values straight into its table, then compare both the returned value and the stored
 * text, since a right answer alone would not show that the row is protected. The id is cached
 * after its first read, so a test that wants the table read again calls restart() first. Provoked
 * failures are lifted again before the next normal step.
 */
#include "session/store/auth_session_store.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv {
namespace {

using nurv::testing::runTask;

// A version 4 id in lower case, already in normal form, so results can be compared with it
// directly.
constexpr const char* kDeviceInstallationId = "0b6f7d3e-2c4a-4e8f-9a1b-3c5d7e9f1a2b";

class DeviceSessionStoreTest : public nurv::testing::SessionStoreTest {
protected:
    // Builds a value under the fixture's own protector, so a test can place a row the store is
    // able to read without storing through it.
    std::string protect(const std::string& text) { return DpapiProtector(protector).protect(text); }
    std::string installationId() { return runTask(store->installationIdFuture()); }
    // The installation id and the owner are passed with spaces around them, so the tests built on
    // this helper also rely on the store trimming both.
    DeviceSession storeDevice(const std::string& point = "12", bool scopeAll = false,
                              const std::string& installation = kDeviceInstallationId) {
        return store->storeDeviceSession({"dev-1", "device-key-1", point, scopeAll}, " " + installation + " ", " u1 ");
    }
};

TEST_F(DeviceSessionStoreTest, FirstCallCreatesStoresAndCachesANewId) {
    // Both futures are taken before either is awaited. The two callers must get one shared id, not
    // one new id each.
    auto first = store->installationIdFuture();
    auto second = store->installationIdFuture();
    const std::string id = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), id);
    // Normalising changes nothing, so a generated id is already in the accepted form.
    EXPECT_EQ(normalizeInstallationId(id), id);
    const std::string stored = *raw(kInstallationIdKey);
    ASSERT_TRUE(stored.starts_with("dpapi:v1:"));
    EXPECT_EQ(store->unwrapProtectedValue(stored), id);
    // Cached: later calls do not read the table again.
    putRaw(kInstallationIdKey, protect("3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c"));
    EXPECT_EQ(installationId(), id);
    // And it survives a restart.
    putRaw(kInstallationIdKey, stored);
    // The original row had to go back first: after the restart the id comes from the table, and
    // the other id would have been returned.
    restart();
    EXPECT_EQ(installationId(), id);
}

TEST_F(DeviceSessionStoreTest, StoredIdIsNormalisedAndUnprotectedOneIsRewritten) {
    // Readable, but in upper case and with spaces; the caller must still get the trimmed
    // lower-case form.
    putRaw(kInstallationIdKey, protect(" 3F1E0C2A-9B4D-4C6E-8A7B-1D2E3F4A5B6C "));
    EXPECT_EQ(installationId(), "3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c");

    restart();
    // This row is already in normal form, so the rewrite checked below can only come from its
    // missing protection.
    putRaw(kInstallationIdKey, "3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c");
    EXPECT_EQ(installationId(), "3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c");
    const std::string stored = *raw(kInstallationIdKey);
    ASSERT_TRUE(stored.starts_with("dpapi:v1:"));
    EXPECT_EQ(store->unwrapProtectedValue(stored), "3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c");
}

TEST_F(DeviceSessionStoreTest, InvalidOrUnreadableIdIsReplacedByTheDeviceSessionsId) {
    // The first two values can be unprotected but are refused as ids: one has version digit 1 in
    // its third group, the other is all zeros. The last two cannot be unprotected at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"version 1", protect("3f1e0c2a-9b4d-1c6e-8a7b-1d2e3f4a5b6c")},
        {"nil", protect("00000000-0000-0000-0000-000000000000")},
        {"other user's protection", foreignProtected("3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c")},
        {"damaged", "dpapi:v1:AAAA"},
    };
    for (const auto& [name, value] : cases) {
        // Drops the id cached in the previous round; otherwise the bad row would not be looked at.
        restart();
        storeDevice();
        putRaw(kInstallationIdKey, value);
        EXPECT_EQ(installationId(), kDeviceInstallationId) << name;
        // The replacement must also be written back, or the bad row would be met again after the
        // next restart.
        EXPECT_EQ(store->unwrapProtectedValue(*raw(kInstallationIdKey)), kDeviceInstallationId) << name;
    }
    // Without a usable device id a new one is made.
    restart();
    store->deleteDeviceSession();
    putRaw(kInstallationIdKey, protect("3f1e0c2a-9b4d-1c6e-8a7b-1d2e3f4a5b6c"));
    const std::string fresh = installationId();
    EXPECT_NE(fresh, "3f1e0c2a-9b4d-1c6e-8a7b-1d2e3f4a5b6c");
    EXPECT_EQ(normalizeInstallationId(fresh), fresh);
    EXPECT_EQ(store->unwrapProtectedValue(*raw(kInstallationIdKey)), fresh);
}

TEST_F(DeviceSessionStoreTest, FailedStoreReachesTheCallerAndIsRetriedNextTime) {
    failWritesOf(kInstallationIdKey);
    const std::int64_t generation = store->identityGeneration();
    EXPECT_THROW(installationId(), std::exception);
    // A failed store moves the generation twice, once for the attempt and once for its undoing:
    // from 5 it goes to 7, not back to 5. A reader that noted 5 or 6 therefore sees that something
    // happened.
    EXPECT_EQ(store->identityGeneration(), generation + 2);
    // The count of running writes must fall back to zero on the failure path too.
    EXPECT_EQ(store->identityWritesInFlight(), 0);
    EXPECT_EQ(raw(kInstallationIdKey), std::nullopt);
    allowWritesOf(kInstallationIdKey);
    // The id of the failed attempt was not kept as cached, so this call writes again, and the row
    // must hold the id it returns.
    const std::string id = installationId();
    EXPECT_EQ(store->unwrapProtectedValue(*raw(kInstallationIdKey)), id);
}

TEST_F(DeviceSessionStoreTest, StoringAnIdMovesTheGenerationOnlyWhenItDiffers) {
    const std::string id = installationId();
    std::int64_t generation = store->identityGeneration();
    // Storing the id already in use is no change; a different one moves the generation by exactly
    // one.
    store->storeInstallationId(id);
    EXPECT_EQ(store->identityGeneration(), generation);
    store->storeInstallationId("3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c");
    EXPECT_EQ(store->identityGeneration(), generation + 1);
}

TEST_F(DeviceSessionStoreTest, DeviceSessionIsStoredProtectedAndLoadsBack) {
    const DeviceSession stored = storeDevice("12", true);
    EXPECT_EQ(stored.ownerUserId, "u1");
    EXPECT_EQ(stored.installationId, kDeviceInstallationId);
    EXPECT_EQ(stored.savedAt, clock.now());
    EXPECT_TRUE(raw(kDeviceSessionKey)->starts_with("dpapi:v1:"));
    // Makes the load below read the protected row instead of anything held in memory.
    restart();
    const std::optional<DeviceSession> loaded = store->loadDeviceSession();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(deviceSessionFingerprint(*loaded), deviceSessionFingerprint(stored));
    // Compared on its own, because a different save time alone does not count as a change of
    // device.
    EXPECT_EQ(loaded->savedAt, stored.savedAt);
    EXPECT_TRUE(loaded->scopeAll);
}

TEST_F(DeviceSessionStoreTest, GenerationFollowsTheDevicePointAndScope) {
    std::int64_t generation = store->identityGeneration();
    // Tells whether the generation moved since the previous call and takes the new value as the
    // base, so each check covers only the step just before it.
    auto moved = [&] {
        const bool result = store->identityGeneration() != generation;
        generation = store->identityGeneration();
        return result;
    };
    storeDevice("12");
    EXPECT_TRUE(moved());
    clock.advance(std::chrono::hours(1));
    storeDevice("12");  // the same device again: only the time differs
    EXPECT_FALSE(moved());
    storeDevice("14");
    EXPECT_TRUE(moved());
    // The point stays 14 and only the scope widens, which is enough to count as a change.
    storeDevice("14", true);
    EXPECT_TRUE(moved());
    // Reading a session that is already protected must leave the generation alone.
    store->loadDeviceSession();
    EXPECT_FALSE(moved());
    store->deleteDeviceSession();
    EXPECT_TRUE(moved());
    EXPECT_EQ(store->loadDeviceSession(), std::nullopt);
    EXPECT_EQ(raw(kDeviceSessionKey), std::nullopt);
    EXPECT_EQ(store->identityWritesInFlight(), 0);
}

TEST_F(DeviceSessionStoreTest, FailedStoreUndoesTheFingerprint) {
    storeDevice("12");
    const std::int64_t generation = store->identityGeneration();
    protector->setFailureCode(87);
    EXPECT_THROW(storeDevice("14"), StateError);
    protector->setFailureCode(std::nullopt);
    // One step for the attempt and one for the undo, as with a failed installation id.
    EXPECT_EQ(store->identityGeneration(), generation + 2);
    EXPECT_EQ(store->identityWritesInFlight(), 0);
    storeDevice("12");  // fingerprint unknown after the undo: counts as a change
    // The same device would normally not move the generation. From 5 the failed store led to 7,
    // and this one leads to 8.
    EXPECT_EQ(store->identityGeneration(), generation + 3);
    EXPECT_EQ(store->loadDeviceSession()->pointId, "12");
}

TEST_F(DeviceSessionStoreTest, UnusableSessionReadsAsNoneAndStays) {
    // This value can be unprotected and parsed but has an empty point. Such a row gives no session
    // and is kept, unlike the unreadable rows further down, which are deleted.
    const std::string noPoint = protect(R"({"device_id":"d","device_key":"k","point_id":""})");
    putRaw(kDeviceSessionKey, noPoint);
    EXPECT_EQ(store->loadDeviceSession(), std::nullopt);
    EXPECT_EQ(raw(kDeviceSessionKey), noPoint);
    // Valid JSON, but an array instead of an object, which is handled in the same way.
    const std::string notObject = protect("[]");
    putRaw(kDeviceSessionKey, notObject);
    EXPECT_EQ(store->loadDeviceSession(), std::nullopt);
    EXPECT_EQ(raw(kDeviceSessionKey), notObject);
}

TEST_F(DeviceSessionStoreTest, UnprotectedSessionIsRewrittenWithoutAnEmptyInstallationId) {
    // The plain row has no installation_id, so the loaded session has none to write back.
    putRaw(kDeviceSessionKey, R"({"device_id":"d","device_key":"plain-key","point_id":"3","scope_all":false})");
    const std::optional<DeviceSession> loaded = store->loadDeviceSession();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->deviceKey, "plain-key");
    const std::string stored = *raw(kDeviceSessionKey);
    ASSERT_TRUE(stored.starts_with("dpapi:v1:"));
    const Json rewritten = Json::parse(store->unwrapProtectedValue(stored));
    // The key must be left out of the rewritten row, not written with an empty text.
    EXPECT_FALSE(rewritten.contains("installation_id"));
    EXPECT_EQ(rewritten["device_key"], "plain-key");
}

TEST_F(DeviceSessionStoreTest, UnreadableSessionIsDeleted) {
    // Three ways to be unreadable: protected for another user, marked as protected but damaged,
    // and plain text that is not JSON.
    const std::vector<std::string> values = {foreignProtected(R"({"device_id":"d"})"), "dpapi:v1:!!", "{broken"};
    for (const std::string& value : values) {
        putRaw(kDeviceSessionKey, value);
        const std::int64_t generation = store->identityGeneration();
        EXPECT_EQ(store->loadDeviceSession(), std::nullopt) << value;
        EXPECT_EQ(raw(kDeviceSessionKey), std::nullopt) << value;
        // Removing the row changes the identity, so even this load moves the generation.
        EXPECT_GT(store->identityGeneration(), generation);
    }
    // A plain session that cannot be protected again is not left in the clear.
    putRaw(kDeviceSessionKey, R"({"device_id":"d","device_key":"plain-key","point_id":"3"})");
    // Loading a plain row tries to write it back protected; with the protector failing, the load
    // gives no session and removes the row.
    protector->setFailureCode(5);
    EXPECT_EQ(store->loadDeviceSession(), std::nullopt);
    protector->setFailureCode(std::nullopt);
    EXPECT_EQ(raw(kDeviceSessionKey), std::nullopt);
}

}  // namespace
}  // namespace nurv
