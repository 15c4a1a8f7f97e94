#pragma once
// Signed settings deliveries ("nurv.settings_delivery.v1"): one numbered,
// Ed25519-signed envelope per revision of a settings profile, carrying the
// settings profile document ("nurv.settings_profile.v1"). The checks run in
// a fixed order and each refusal is one SettingsDeliveryRejection; only a
// delivery that passed all of them, the signature last, is used or kept.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/enums/enums_rules.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

using SettingsProfile = NurvSettingsProfile;

inline constexpr std::size_t kSettingsDeliveryMaxBytes = 307200;
inline constexpr std::size_t kSettingsDocumentMaxBytes = 262144;
inline constexpr const char* kSettingsDeliveryFormat = "nurv.settings_delivery.v1";
inline constexpr const char* kSettingsProfileDocumentFormat = "nurv.settings_profile.v1";
inline constexpr const char* kSettingsDeliverySignatureDomain = "nurv.settings.delivery.signature.v1";
// 366 days.
inline constexpr std::int64_t kSettingsProfileMaxSpanMicros = 31622400000000;

// "common", "android" or "windows" exactly; nothing for any other text.
std::optional<SettingsProfile> settingsProfileFromText(std::string_view text);
std::string settingsProfileText(SettingsProfile profile);

// A canonical UTC timestamp: YYYY-MM-DDTHH:MM:SS, then ".ffffff" only when
// the microseconds are not zero, then "Z".
std::optional<Instant> parseCanonicalSettingsTime(std::string_view text);
std::string canonicalSettingsTimeText(const Instant& at);

struct VerifiedSettingsDelivery {
    SettingsProfile profile = SettingsProfile::common;
    std::int64_t revision = 0;
    std::optional<std::string> previousEnvelopeSha256;  // none for revision 1
    std::string keyId;
    std::string signatureHex;
    Instant effectiveAt;
    Instant expiresAt;
    // The document's "settings" object; never changed once verified.
    std::shared_ptr<const Json> settings;
    // The canonical envelope without "signature_hex".
    std::string signingInput;
    // "nurv.settings.delivery.v1" over the whole envelope.
    std::string envelopeSha256;
};

struct SignedSettingsProfileDocument {
    Instant effectiveAt;
    Instant expiresAt;
    std::shared_ptr<const Json> settings;
};

// Every check but the signature; SettingsDeliveryError otherwise.
VerifiedSettingsDelivery verifySignedSettingsDelivery(std::string_view envelopeBytes);
// The Ed25519 check under the keyring; SettingsDeliveryError `signature`.
VerifiedSettingsDelivery verifySettingsDeliverySignature(VerifiedSettingsDelivery delivery,
                                                         const PinnedRuleKeyring& keyring);
// Both in sequence: what every reader of deliveries calls.
VerifiedSettingsDelivery verifySettingsDeliveryBytes(std::string_view envelopeBytes, const PinnedRuleKeyring& keyring);

// The six-key document for the expected profile.
SignedSettingsProfileDocument parseSignedSettingsProfileDocument(const Json& document, SettingsProfile expected);
// The bounded walk over the settings values; SettingsDeliveryError
// `integrity` on the first violation.
void checkSettingsValueIntegrity(const Json& settings);

}  // namespace nurv
