/*
 * Builds small keyrings of Ed25519 public keys and checks signatures against them. Both builders
 * pass key values through the same length and range check and throw on a bad entry, so a keyring
 * is returned whole or not at all. Verification instead answers false for bad input: the key is
 * looked up by id, the hex signature is decoded, and libsodium decides.
 */
#include "core/crypto/pinned_rule_keyring.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/secure_random.h"

#include <sodium.h>

#include <optional>

namespace nurv {

namespace {

constexpr const char* kPinnedKeyringInvalid = "Invalid pinned NURV rule keyring.";
constexpr const char* kPinnedKeyInvalid = "Invalid pinned NURV rule public key.";

// Punctuation is allowed only after the first character, so "a-1" passes and "-a1" does not.
bool pinnedKeyringIdChar(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return !first && (c == '.' || c == '_' || c == '-');
}

std::optional<Ed25519PublicKey> pinnedKeyringKeyBytes(const std::vector<int>& values) {
    if (values.size() != kEd25519PublicKeyBytes) return std::nullopt;
    Ed25519PublicKey key{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The range is checked before narrowing, since a cast would turn 256 into 0 and yield a
        // different key.
        if (values[i] < 0 || values[i] > 255) return std::nullopt;
        key[i] = static_cast<unsigned char>(values[i]);
    }
    return key;
}

// Gives -1 for upper-case digits too, so a signature has a single accepted spelling.
int pinnedKeyringHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The pointer leads into the keyring's own map, so it must not outlive the keyring; null means an
// unknown id.
const Ed25519PublicKey* PinnedRuleKeyring::find(std::string_view keyId) const {
    const auto it = keys_.find(std::string(keyId));
    return it == keys_.end() ? nullptr : &it->second;
}

bool isPinnedKeyIdText(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!pinnedKeyringIdChar(text[i], i == 0)) return false;
    }
    return true;
}

PinnedRuleKeyring buildPinnedRuleKeyring(const std::vector<std::pair<std::string, std::vector<int>>>& entries) {
    if (entries.empty() || entries.size() > kPinnedRuleKeyringMaxKeys) throw ArgumentError(kPinnedKeyringInvalid);
    PinnedRuleKeyring keyring;
    for (const auto& [keyId, values] : entries) {
        if (trimText(keyId) != keyId || !isPinnedKeyIdText(keyId)) throw ArgumentError(kPinnedKeyringInvalid);
        const std::optional<Ed25519PublicKey> key = pinnedKeyringKeyBytes(values);
        // A repeated id is refused here because emplace would silently keep the first key and drop
        // the second.
        if (!key || keyring.keys_.count(keyId) != 0) throw ArgumentError(kPinnedKeyringInvalid);
        keyring.keys_.emplace(keyId, *key);
    }
    return keyring;
}

// Unlike the list builder, this trims the id and stores the trimmed form, so later lookups must
// use that form.
PinnedRuleKeyring pinnedRuleKeyringFromKey(std::string_view keyId, const std::vector<int>& key) {
    const std::string id = trimText(keyId);
    const std::optional<Ed25519PublicKey> bytes = pinnedKeyringKeyBytes(key);
    if (!isPinnedKeyIdText(id) || !bytes) throw ArgumentError(kPinnedKeyInvalid);
    PinnedRuleKeyring keyring;
    keyring.keys_.emplace(id, *bytes);
    return keyring;
}

bool verifyEd25519Signature(const PinnedRuleKeyring& keyring, std::string_view keyId, std::string_view message,
                            std::string_view signatureHex) {
    const Ed25519PublicKey* key = keyring.find(keyId);
    return key != nullptr && verifyEd25519SignatureWithKey(*key, message, signatureHex);
}

bool verifyEd25519SignatureWithKey(const Ed25519PublicKey& key, std::string_view message,
                                   std::string_view signatureHex) {
    // The exact length is settled first, so the loop can read two digits per signature byte
    // without further bounds checks.
    if (signatureHex.size() != 2 * crypto_sign_BYTES) return false;
    unsigned char signature[crypto_sign_BYTES];
    for (std::size_t i = 0; i < crypto_sign_BYTES; ++i) {
        const int high = pinnedKeyringHexValue(signatureHex[2 * i]);
        const int low = pinnedKeyringHexValue(signatureHex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        signature[i] = static_cast<unsigned char>(high * 16 + low);
    }
    ensureSodiumInitialized();
    // libsodium returns 0 for a valid signature and -1 otherwise.
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

}  // namespace nurv
