// What the store leaves on disk: after a restart everything comes back, and
// neither the database file nor its journal holds a secret in the clear.

#include "session/store/auth_session_store.h"
#include "session/store/offline_password_verifier.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

#include <fstream>
#include <iterator>

namespace nurv {
namespace {

using nurv::testing::runTask;

// Reads in binary mode so that the bytes are not translated. A file that cannot be opened gives an
// empty string, not an error.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SessionStorageSafetyTest : public nurv::testing::SessionStoreTest {
protected:
    // Every file of the database (main file, journal, shared memory).
    static std::string databaseBytes(const std::filesystem::path& file) {
        std::string bytes;
        // The empty suffix stands for the main file; the others are SQLite's side files, which may
        // not exist, hence the check below.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const std::filesystem::path path = file.string() + suffix;
            if (std::filesystem::exists(path)) bytes += fileBytes(path);
        }
        return bytes;
    }
};

TEST_F(SessionStorageSafetyTest, EverythingSurvivesARestartAndNoSecretIsStoredInTheClear) {
    // The password is not ASCII, while the tokens and the device key share the word SECRET, which
    // the search at the end looks for on its own.
    const std::string password = "Пароль-очень-секретный-42";
    const std::string verifier = offlinePasswordVerifier("Anna", password);
    const AuthTokenSet secretTokens{"access-token-SECRET-a1b2c3", "refresh-token-SECRET-d4e5f6", "bearer"};
    save(verifier, secretTokens, user("u1", "Anna"), "ls-1");
    const std::string installationId = runTask(store->installationIdFuture());
    store->storeDeviceSession({"dev-1", "device-key-SECRET-g7h8i9", "12", false}, installationId, "u1");

    // From here on the values have to come from disk, not from the store's memory.
    restart();
    const std::optional<AuthSession> session = load();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->tokens.accessToken, secretTokens.accessToken);
    EXPECT_EQ(session->tokens.refreshToken, secretTokens.refreshToken);
    EXPECT_EQ(session->loginSessionId, "ls-1");
    EXPECT_TRUE(verifyOfflinePassword(session->passwordVerifier, "anna", password));
    // The offline cache is a second copy of the session, found by login without regard to case,
    // and it must carry a working verifier too.
    const std::optional<AuthSession> offline = runTask(store->findCachedSessionForLogin("ANNA"));
    ASSERT_TRUE(offline);
    EXPECT_TRUE(verifyOfflinePassword(offline->passwordVerifier, "anna", password));
    EXPECT_EQ(runTask(store->installationIdFuture()), installationId);
    const std::optional<DeviceSession> device = store->loadDeviceSession();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->deviceKey, "device-key-SECRET-g7h8i9");
    EXPECT_EQ(device->installationId, installationId);

    for (const char* key : {kAuthSessionKey, kOfflineAuthCacheKey, kDeviceSessionKey, kInstallationIdKey}) {
        const std::optional<std::string> value = raw(key);
        ASSERT_TRUE(value) << key;
        EXPECT_TRUE(value->starts_with("dpapi:v1:")) << key;
    }
    // The path is taken while the database is still open, because the files are read after it is
    // closed.
    const std::filesystem::path file = *database->filePath();
    close();
    const std::string bytes = databaseBytes(file);
    // Without this check the search below would pass on an empty string and prove nothing.
    ASSERT_FALSE(bytes.empty());
    // The last entry also catches a value that was written only in part. The verifier is searched
    // for as well, since it must not lie readable on disk either.
    for (const std::string& secret :
         {secretTokens.accessToken, secretTokens.refreshToken, std::string("device-key-SECRET-g7h8i9"), password,
          verifier, std::string("SECRET")}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }
    // Gives the fixture its open database back.
    open();
}

TEST_F(SessionStorageSafetyTest, AnotherUsersProtectorReadsNothingAndReplacesTheIds) {
    save("v", tokens("1"), user("u1", "anna"));
    const std::string installationId = runTask(store->installationIdFuture());
    store->storeDeviceSession({"dev-1", "key", "12", false}, installationId, "u1");

    // The same database, now read with the protector of a different user.
    restart(std::make_shared<MemoryDataProtector>("intruder"));
    // The session cannot be unprotected, so the load gives nothing and also removes its row.
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(raw(kAuthSessionKey), std::nullopt);
    EXPECT_TRUE(store->loadOfflineAuthCache().empty());
    // The old id could have been recovered from the device session, but that is unreadable too, so
    // a new id is made.
    EXPECT_NE(runTask(store->installationIdFuture()), installationId);
    // The test never loads the device session itself; its row is already gone after the calls
    // above.
    EXPECT_EQ(raw(kDeviceSessionKey), std::nullopt);
}

}  // namespace
}  // namespace nurv
