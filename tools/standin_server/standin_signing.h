#pragma once
// The stand-in's demo signing key and the signed documents it serves with
// it: settings deliveries of a profile, rule packages, the rule
// distribution's head and pages. The key is read from the file the demo
// build made (tools/demo_signing_key); the secret stays in this object and
// is wiped with it, and no text here ever carries it.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::standin {

class StandinSigningKey {
public:
    // The key of a secret key file (the base64 of a 32-byte seed): a regular
    // file its owner alone may read. std::runtime_error naming the file,
    // never its content, otherwise.
    static StandinSigningKey fromFile(const std::filesystem::path& file);
    // The key of a seed (the tests' own pairs).
    static StandinSigningKey fromSeed(const std::array<unsigned char, 32>& seed, std::string keyId);

    StandinSigningKey(const StandinSigningKey& other);
    StandinSigningKey& operator=(const StandinSigningKey& other);
    ~StandinSigningKey();

    const std::string& keyId() const { return keyId_; }
    // The 44 base64 characters of the public key.
    std::string publicKeyBase64() const;
    // 128 lower-case hex digits of the Ed25519 signature of the message.
    std::string signatureHex(std::string_view message) const;

private:
    StandinSigningKey() = default;

    std::string keyId_;
    std::array<unsigned char, 32> publicKey_{};
    std::array<unsigned char, 64> secretKey_{};
};

// The signed settings delivery (the envelope object) of one revision of a
// profile over its settings sections, valid in [effective, expires).
Json signSettingsDelivery(const StandinSigningKey& key, const std::string& profile, std::int64_t revision,
                          const std::optional<std::string>& previousEnvelopeSha256, const Json& settings,
                          Instant effectiveAt, Instant expiresAt);
// "nurv.settings.delivery.v1" over the delivery's canonical text.
std::string settingsDeliveryEnvelopeSha256(const Json& delivery);

// The package text of one rule snapshot payload (in normal form) bound to
// the package before it.
std::string signRulePackage(const StandinSigningKey& key, const Json& payload,
                            const std::optional<std::string>& previousEnvelopeSha256);
// The head text at the newest package of the chain.
std::string signDistributionHead(const StandinSigningKey& key, const std::string& packageText);

struct DistributionPageQuery {
    std::string requestId;
    std::int64_t afterRevision = 0;
    std::optional<std::string> afterEnvelopeSha256;
};

// The page text answering the query with the packages after it (at most
// 16), valid for 900 s from `issuedAt`.
std::string signDistributionPage(const StandinSigningKey& key, const DistributionPageQuery& query,
                                 const std::string& headText, const std::vector<std::string>& packages, bool isLastPage,
                                 Instant issuedAt);

// The stand-in's rule snapshot payload of a revision: published at
// `publishedAt`, fresh for 180 days and valid for 365, with the rules the
// demo organisation keeps (every role may view rentals and repairs).
Json standinRuleSnapshotPayload(std::int64_t revision, Instant publishedAt, const std::string& snapshotId);
// The sections of the demo organisation's signed settings of a profile
// ("common" or "android"; nothing for another).
std::optional<Json> standinSettingsSections(const std::string& profile);

}  // namespace nurv::standin
