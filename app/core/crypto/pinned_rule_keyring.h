#pragma once
// The pinned Ed25519 public keys that signed rules, settings and catalogs
// are verified with, by key id, and the one Ed25519 check every signed
// document of the application goes through.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kPinnedRuleKeyringMaxKeys = 4;

using Ed25519PublicKey = std::array<unsigned char, kEd25519PublicKeyBytes>;

// One to four 32-byte public keys by key id; unchangeable once built.
class PinnedRuleKeyring {
public:
    const std::map<std::string, Ed25519PublicKey>& keys() const { return keys_; }
    const Ed25519PublicKey* find(std::string_view keyId) const;

private:
    friend PinnedRuleKeyring buildPinnedRuleKeyring(const std::vector<std::pair<std::string, std::vector<int>>>&);
    friend PinnedRuleKeyring pinnedRuleKeyringFromKey(std::string_view keyId, const std::vector<int>& key);
    std::map<std::string, Ed25519PublicKey> keys_;
};

// A key id: [a-z0-9][a-z0-9._-]{0,63}.
bool isPinnedKeyIdText(std::string_view text);

// Builds the keyring from the pairs in order: 1 to 4 of them, each key id
// equal to its trimmed form and of the key id form, each key exactly 32
// values of 0..255, no key id twice. Otherwise ArgumentError "Invalid
// pinned NURV rule keyring.".
PinnedRuleKeyring buildPinnedRuleKeyring(const std::vector<std::pair<std::string, std::vector<int>>>& entries);

// The keyring of one key; the key id is trimmed first. Otherwise
// ArgumentError "Invalid pinned NURV rule public key.".
PinnedRuleKeyring pinnedRuleKeyringFromKey(std::string_view keyId, const std::vector<int>& key);

// True when the signature (128 lower-case hex digits of 64 bytes) is a pure
// Ed25519 signature of the message under the key named by the key id. An
// unknown key id or a malformed signature answers false, never an error.
bool verifyEd25519Signature(const PinnedRuleKeyring& keyring, std::string_view keyId, std::string_view message,
                            std::string_view signatureHex);
// The same check under one public key, for documents whose keyrings are not
// the rule keyring.
bool verifyEd25519SignatureWithKey(const Ed25519PublicKey& key, std::string_view message,
                                   std::string_view signatureHex);

}  // namespace nurv
