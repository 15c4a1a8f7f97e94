#pragma once
// The application's one settings-signing keyring, from the build's
// settings. Nothing here carries a key: a build that defines neither a key
// list nor the demo settings key has no keyring, and then signed settings,
// signed catalogs and the signed-rule runtime stay off.

#include "core/crypto/pinned_rule_keyring.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kDemoSettingsSigningKeyId = "nurv-demo-settings";

// Values fixed by the build.
struct SettingsSigningBuildSettings {
    // A JSON object of key id → base64 of a 32-byte Ed25519 public key, 1 to
    // 4 entries; empty when the build defines none.
    std::string keyListJson;
    // The 44 base64 characters of the "nurv-demo-settings" public key; empty
    // when the build defines none.
    std::string demoKeyBase64;

    // The settings of this build (NURV_SETTINGS_SIGNING_KEYS and
    // NURV_DEMO_SETTINGS_SIGNING_KEY may be defined at compile time).
    static SettingsSigningBuildSettings current();
};

// The key list when one is defined, else the demo settings key when it is
// defined, else nothing. A list or key that does not read as the keyring's
// form gives nothing (never a part of it).
std::optional<PinnedRuleKeyring> loadSettingsSigningKeyring(const SettingsSigningBuildSettings& settings);
std::optional<PinnedRuleKeyring> loadSettingsSigningKeyring();

}  // namespace nurv
