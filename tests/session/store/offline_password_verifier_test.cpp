/*
 * Checks the verifier that stands in for a password at offline login: it is an Argon2id string
 * bound to the login, whose case and outer spaces do not matter, and to the exact password.
 */
#include "session/store/offline_password_verifier.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(OfflinePasswordVerifierTest, SaltedSlowHashMatchesTheNormalisedLoginAndTheExactPassword) {
    const std::string verifier = offlinePasswordVerifier(" Admin ", "Секрет 1");
    EXPECT_TRUE(verifier.starts_with("$argon2id$")) << verifier;
    EXPECT_EQ(verifier.find("Секрет"), std::string::npos);
    EXPECT_TRUE(verifyOfflinePassword(verifier, "admin", "Секрет 1"));
    // Spaces around the stored verifier are tolerated, and so is another case of the login.
    EXPECT_TRUE(verifyOfflinePassword(" " + verifier + " ", "ADMIN", "Секрет 1"));
    // Differs from the right password only in the case of its first letter.
    EXPECT_FALSE(verifyOfflinePassword(verifier, "admin", "секрет 1"));
    EXPECT_FALSE(verifyOfflinePassword(verifier, "admin", "Секрет 1 "));  // the password is not trimmed
    EXPECT_FALSE(verifyOfflinePassword(verifier, "admin2", "Секрет 1"));
    // A new salt each time.
    EXPECT_NE(offlinePasswordVerifier("admin", "Секрет 1"), verifier);
}

TEST(OfflinePasswordVerifierTest, AnythingElseNeverMatches) {
    const std::string sha256Hex = "8c6976e5b5410415bde908bd4dee15dfb167a9c873fc4bb8a81f6f2ab448a918";
    // Empty, blank, a bare hex digest, a broken Argon2id string and long junk must all give false
    // without throwing.
    for (const std::string& stored :
         {std::string(), std::string("   "), sha256Hex, std::string("$argon2id$v=19$broken"), std::string(200, 'x')}) {
        EXPECT_FALSE(verifyOfflinePassword(stored, "admin", "admin")) << stored;
    }
}

}  // namespace
}  // namespace nurv
