// The login remembered for the login window: kept protected, rewritten
// protected when found in the clear, ignored when unreadable.

#include "session/signin/legacy_login.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

class RememberedLoginTest : public SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        // Gives the store its legacy client over a loopback address; the tests here only save,
        // load and read raw values, so no server is started.
        legacy = std::make_unique<LegacyApiClient>(sessionTestConfig("http://127.0.0.1:9"), clock);
        logins = std::make_unique<RememberedLoginStore>(*database, *legacy, clock, protector);
    }
    void TearDown() override {
        // The store was built over *database and *legacy, so it goes first, then the client, and
        // the base fixture is torn down last.
        logins.reset();
        legacy.reset();
        SessionStoreTest::TearDown();
    }
    std::unique_ptr<LegacyApiClient> legacy;
    std::unique_ptr<RememberedLoginStore> logins;
};

TEST_F(RememberedLoginTest, SavesProtectedAndForgetsOnEmptyLogin) {
    logins->saveRememberedLogin("  anna ");
    const std::optional<std::string> stored = raw(kRememberedLoginKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->starts_with("dpapi:v1:"));
    EXPECT_EQ(stored->find("anna"), std::string::npos);
    EXPECT_EQ(logins->loadRememberedLogin(), "anna");

    // Only spaces trim to nothing, which removes the stored value instead of remembering a blank
    // name.
    logins->saveRememberedLogin("   ");
    EXPECT_EQ(raw(kRememberedLoginKey), std::nullopt);
    EXPECT_EQ(logins->loadRememberedLogin(), std::nullopt);
}

TEST_F(RememberedLoginTest, ClearValueIsReturnedAndRewrittenProtected) {
    putRaw(kRememberedLoginKey, R"({"username":" boris "})");
    EXPECT_EQ(logins->loadRememberedLogin(), "boris");
    // The first load also writes: it replaces the clear value. The second load then reads the
    // protected form and must give the same trimmed name.
    EXPECT_TRUE(raw(kRememberedLoginKey)->starts_with("dpapi:v1:"));
    EXPECT_EQ(logins->loadRememberedLogin(), "boris");
}

TEST_F(RememberedLoginTest, UnreadableValuesAreIgnoredAndLeftInPlace) {
    // Each value fails at another step: parsing, a blank name after trimming, an array where an
    // object is expected, base64 decoding, and unprotecting.
    for (const std::string& value :
         {std::string("not json"), std::string(R"({"username":"  "})"), std::string(R"(["anna"])"),
          std::string("dpapi:v1:@@@"), foreignProtected(R"({"username":"anna"})")}) {
        SCOPED_TRACE(value);
        putRaw(kRememberedLoginKey, value);
        EXPECT_EQ(logins->loadRememberedLogin(), std::nullopt);
        EXPECT_EQ(raw(kRememberedLoginKey), value);
    }
}

}  // namespace
}  // namespace nurv::testing
