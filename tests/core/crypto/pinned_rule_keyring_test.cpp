// The pinned keyring's form, the one Ed25519 check, and the keyring read
// from the build settings (none when the build defines no key).

#include "core/crypto/pinned_rule_keyring.h"
#include "core/crypto/settings_signing_keyring.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace nurv {
namespace {

// An Ed25519 key pair derived from one repeated seed byte. The same byte gives the same pair on
// every run, and different bytes give the tests keys that do not match each other.
struct KeyringTestPair {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    explicit KeyringTestPair(unsigned char seedByte) {
        // sodium_init returns 1 when the library is already initialised, as it is from the second
        // pair on, so only a negative result is a failure.
        EXPECT_GE(sodium_init(), 0);
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(seedByte);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    }
    // The keyring builder takes key bytes as ints, which is why the tests can also hand it values
    // no byte can hold.
    std::vector<int> values() const { return std::vector<int>(publicKey.begin(), publicKey.end()); }
    std::string base64() const {
        // The size is passed because a key may contain zero bytes, and a plain C string would stop
        // at the first.
        return encodeBase64Url(std::string(reinterpret_cast<const char*>(publicKey.data()), publicKey.size()));
    }
    std::string signHex(const std::string& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // The length output is not requested: a detached signature has the fixed size of the
        // array, 64 bytes, or 128 hex digits.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey.data());
        std::string hex;
        // Two digits and the terminating NUL that snprintf writes.
        char digits[3];
        for (unsigned char byte : signature) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        return hex;
    }
};

TEST(PinnedRuleKeyringTest, BuildRefusesEveryMalformedMap) {
    const std::vector<int> key(32, 1);
    std::vector<int> key31(31, 1);
    std::vector<int> key256 = key;
    key256[5] = 256;
    std::vector<int> negative = key;
    negative[0] = -1;
    using Entries = std::vector<std::pair<std::string, std::vector<int>>>;
    // The entries are a list of pairs and not a map, so the same id can reach the builder twice
    // and be refused there.
    struct Case {
        const char* name;
        Entries entries;
        bool accepted;
    };
    // A ring holds one to four keys, each of 32 values from 0 to 255. Ids are taken literally, so
    // the blank in " k1" is an error here and is not trimmed away.
    const std::vector<Case> cases = {
        {"one key", {{"k1", key}}, true},
        {"four keys", {{"k1", key}, {"k2", key}, {"k3", key}, {"k4", key}}, true},
        {"five keys", {{"k1", key}, {"k2", key}, {"k3", key}, {"k4", key}, {"k5", key}}, false},
        {"no key", {}, false},
        {"31 bytes", {{"k1", key31}}, false},
        {"a value of 256", {{"k1", key256}}, false},
        {"a negative value", {{"k1", negative}}, false},
        {"id starting with a dot", {{".k1", key}}, false},
        {"id with blanks", {{" k1", key}}, false},
        {"upper-case id", {{"K1", key}}, false},
        {"id of 65 characters", {{std::string(65, 'k'), key}}, false},
        {"the same id twice", {{"k1", key}, {"k1", key}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_EQ(buildPinnedRuleKeyring(c.entries).keys().size(), c.entries.size());
        } else {
            try {
                buildPinnedRuleKeyring(c.entries);
                ADD_FAILURE() << "accepted";
            } catch (const ArgumentError& error) {
                // Every refusal gives the same message, so the trace name is what tells the cases
                // apart.
                EXPECT_STREQ(error.what(), "Invalid pinned NURV rule keyring.");
            }
        }
    }
}

TEST(PinnedRuleKeyringTest, OneKeyIsTrimmedAndChecked) {
    // Unlike the builder for a whole map, this entry point trims the id before checking it, and
    // the key is then found under the trimmed form.
    EXPECT_NE(pinnedRuleKeyringFromKey("  k1 ", std::vector<int>(32, 3)).find("k1"), nullptr);
    for (const auto& [id, size] : std::vector<std::pair<std::string, std::size_t>>{{".k1", 32}, {"k1", 33}}) {
        try {
            pinnedRuleKeyringFromKey(id, std::vector<int>(size, 3));
            ADD_FAILURE() << id;
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid pinned NURV rule public key.");
        }
    }
}

TEST(PinnedRuleKeyringTest, SignatureVerifiesOnlyUnderItsKeyAndForItsMessage) {
    const KeyringTestPair pair(11);
    const KeyringTestPair other(12);
    const PinnedRuleKeyring keyring = buildPinnedRuleKeyring({{"main", pair.values()}, {"spare", other.values()}});
    const std::string message = "NURV_SIGNED_RULE_PACKAGE_SIGNATURE_V1\n{}";
    const std::string signature = pair.signHex(message);
    std::string upper = signature;
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // plain char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string flipped = signature;
    // Picks a digit that is sure to differ from the present one, whatever the signature holds at
    // that place.
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string keyId;
        std::string message;
        std::string signature;
        bool verified;
    };
    // Malformed input gives false and does not throw: an unknown id, 126 digits instead of 128, or
    // the right length with letters outside hex. Upper-case hex is refused as well, although it
    // stands for the same bytes.
    const std::vector<Case> cases = {
        {"its key", "main", message, signature, true},
        {"another key of the ring", "spare", message, signature, false},
        {"unknown key id", "absent", message, signature, false},
        {"another message", "main", message + " ", signature, false},
        {"one digit changed", "main", message, flipped, false},
        {"upper-case hex", "main", message, upper, false},
        {"short", "main", message, signature.substr(2), false},
        {"not hex", "main", message, std::string(128, 'g'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verifyEd25519Signature(keyring, c.keyId, c.message, c.signature), c.verified);
    }
}

TEST(SettingsSigningKeyringTest, ReadFromTheBuildSettingsOrNone) {
    const KeyringTestPair a(21);
    const KeyringTestPair b(22);
    // The second key is padded with blanks on purpose; the cases below expect it to load all the
    // same.
    const std::string list = Json{{"k-a", a.base64()}, {"k-b", " " + b.base64() + " "}}.dump();
    struct Case {
        const char* name;
        SettingsSigningBuildSettings settings;
        std::vector<std::string> keyIds;  // empty: no keyring
    };
    // The list wins over the demo key when both are given. A list that cannot be parsed yields no
    // keyring at all, even with a usable demo key beside it. One bad value also rejects the list
    // as a whole.
    const std::vector<Case> cases = {
        {"nothing defined", {"", ""}, {}},
        {"a key list", {list, ""}, {"k-a", "k-b"}},
        {"the list before the demo key", {list, a.base64()}, {"k-a", "k-b"}},
        {"the demo key", {"", a.base64()}, {kDemoSettingsSigningKeyId}},
        {"a demo key of 43 characters", {"", a.base64().substr(1)}, {}},
        {"a list that is not JSON", {"{", a.base64()}, {}},
        {"a list that is not an object", {"[\"x\"]", ""}, {}},
        {"a value that is no text", {"{\"k-a\":5}", ""}, {}},
        {"a value that is no base64", {"{\"k-a\":\"@@@@\"}", ""}, {}},
        {"a key of 31 bytes", {Json{{"k-a", encodeBase64Url(std::string(31, 'x'))}}.dump(), ""}, {}},
        {"five keys",
         {Json{{"k1", a.base64()}, {"k2", a.base64()}, {"k3", a.base64()}, {"k4", a.base64()}, {"k5", a.base64()}}
              .dump(),
          ""},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PinnedRuleKeyring> keyring = loadSettingsSigningKeyring(c.settings);
        // An empty id list in the case stands for no keyring. The assertion stops the test on a
        // mismatch, before the ids are compared.
        ASSERT_EQ(keyring.has_value(), !c.keyIds.empty());
        if (!keyring) continue;
        std::vector<std::string> ids;
        for (const auto& [id, key] : keyring->keys()) ids.push_back(id);
        EXPECT_EQ(ids, c.keyIds);
    }
    const std::optional<PinnedRuleKeyring> keyring = loadSettingsSigningKeyring({list, ""});
    ASSERT_TRUE(keyring);
    // Matching ids alone would not show that the padded value was decoded to the right key; a
    // signature made with its secret half does.
    EXPECT_TRUE(verifyEd25519Signature(*keyring, "k-b", "m", b.signHex("m")));
}

// Holds only for a build that defines neither setting. Configuring the tests with a signing key
// makes these expectations fail.
TEST(SettingsSigningKeyringTest, ThisBuildCarriesNoKey) {
    const SettingsSigningBuildSettings settings = SettingsSigningBuildSettings::current();
    EXPECT_EQ(settings.keyListJson, "");
    EXPECT_EQ(settings.demoKeyBase64, "");
    EXPECT_FALSE(loadSettingsSigningKeyring());
}

}  // namespace
}  // namespace nurv
