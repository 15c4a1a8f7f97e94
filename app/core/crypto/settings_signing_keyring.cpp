/*
 * Reads the build's key settings into an optional keyring. A non-blank key list decides alone: if
 * it fails, the demo key is not tried. Helpers answer nothing for a wrong shape and let exceptions
 * from decoding or the keyring builders rise to the loader, which turns them into nothing as well.
 */
#include "core/crypto/settings_signing_keyring.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/text/base64.h"

#include <exception>
#include <utility>
#include <vector>

#ifndef NURV_SETTINGS_SIGNING_KEYS
#define NURV_SETTINGS_SIGNING_KEYS ""
#endif
#ifndef NURV_DEMO_SETTINGS_SIGNING_KEY
#define NURV_DEMO_SETTINGS_SIGNING_KEY ""
#endif

namespace nurv {

namespace {

// Base64 writes 32 bytes as 11 groups of 4 characters, padding included.
constexpr std::size_t kDemoSettingsKeyBase64Length = 44;

std::vector<int> settingsSigningKeyValues(const std::string& base64) {
    const std::string bytes = decodeBase64(trimText(base64));
    std::vector<int> values;
    values.reserve(bytes.size());
    // The cast keeps bytes in 0..255; with a signed char, 0xFF would become -1 and the keyring
    // would refuse the key.
    for (char c : bytes) values.push_back(static_cast<unsigned char>(c));
    return values;
}

std::optional<PinnedRuleKeyring> settingsSigningKeyringFromList(const std::string& listJson) {
    const std::optional<Json> list = tryParseJson(listJson);
    if (!list || !list->is_object()) return std::nullopt;
    std::vector<std::pair<std::string, std::vector<int>>> entries;
    for (const auto& [keyId, value] : list->items()) {
        // One value that is not a string rejects the whole list, so no partial keyring arises.
        if (!value.is_string()) return std::nullopt;
        entries.emplace_back(keyId, settingsSigningKeyValues(value.get<std::string>()));
    }
    // Count, id form and key length are checked here, by throwing.
    return buildPinnedRuleKeyring(entries);
}

std::optional<PinnedRuleKeyring> settingsSigningKeyringFromDemoKey(const std::string& base64) {
    const std::string text = trimText(base64);
    // Measured after trimming, so surrounding whitespace does not count towards the length.
    if (text.size() != kDemoSettingsKeyBase64Length || !isPinnedKeyIdText(kDemoSettingsSigningKeyId)) {
        return std::nullopt;
    }
    return pinnedRuleKeyringFromKey(kDemoSettingsSigningKeyId, settingsSigningKeyValues(text));
}

}  // namespace

SettingsSigningBuildSettings SettingsSigningBuildSettings::current() {
    return SettingsSigningBuildSettings{NURV_SETTINGS_SIGNING_KEYS, NURV_DEMO_SETTINGS_SIGNING_KEY};
}

std::optional<PinnedRuleKeyring> loadSettingsSigningKeyring(const SettingsSigningBuildSettings& settings) {
    try {
        if (!isBlank(settings.keyListJson)) return settingsSigningKeyringFromList(settings.keyListJson);
        if (!isBlank(settings.demoKeyBase64)) return settingsSigningKeyringFromDemoKey(settings.demoKeyBase64);
    } catch (const std::exception&) {
        // A key that does not decode or a keyring refusal: no keyring.
    }
    return std::nullopt;
}

std::optional<PinnedRuleKeyring> loadSettingsSigningKeyring() {
    return loadSettingsSigningKeyring(SettingsSigningBuildSettings::current());
}

}  // namespace nurv
