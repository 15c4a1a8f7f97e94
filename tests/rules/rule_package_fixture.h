#pragma once
// Signed rule packages for the tests: an Ed25519 pair made with libsodium
// from a fixed seed signs them, and the keyring is built from its public
// half in the build settings' form, as the application builds its own.

#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/text/base64.h"
#include "rule_snapshot_fixture.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/package/signed_rule_package.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

class RulePackageSigner {
public:
    explicit RulePackageSigner(unsigned char seedByte = 7, std::string keyId = "test-key") : keyId_(std::move(keyId)) {
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(seedByte);
        crypto_sign_seed_keypair(publicKey_.data(), secretKey_.data(), seed.data());
    }

    const std::string& keyId() const { return keyId_; }
    std::string publicKeyBase64() const {
        return encodeBase64Url(std::string(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size()));
    }
    // The settings-form key list of this key.
    std::string keyListJson() const { return Json{{keyId_, publicKeyBase64()}}.dump(); }
    PinnedRuleKeyring keyring() const {
        std::optional<PinnedRuleKeyring> keyring = loadSettingsSigningKeyring({keyListJson(), ""});
        if (!keyring) throw std::runtime_error("test keyring");
        return *keyring;
    }

    std::string signatureHex(const std::string& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey_.data());
        std::string hex;
        char digits[3];
        for (unsigned char byte : signature) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        return hex;
    }

    // The envelope of a payload, without signature, with every member taken
    // from the payload.
    Json envelopeFor(const Json& payload, const std::optional<std::string>& previousEnvelope) const {
        return Json{{"algorithm", "ed25519"},
                    {"channel", "stable"},
                    {"content_sha256", domainSeparatedSha256(kRuleSnapshotDomain, payload)},
                    {"evaluator_max_version", payload.at("evaluator_max_version")},
                    {"evaluator_min_version", payload.at("evaluator_min_version")},
                    {"format", "nurv.signed_rule_package.v1"},
                    {"hash_algorithm", "sha256"},
                    {"key_id", keyId_},
                    {"payload", payload},
                    {"previous_envelope_sha256", previousEnvelope ? Json(*previousEnvelope) : Json(nullptr)},
                    {"product", "nurv_stable"},
                    {"ruleset_revision", payload.at("ruleset_revision")},
                    {"schema_version", payload.at("schema_version")}};
    }

    // Signs the envelope as it stands and answers the package text.
    std::string sign(Json envelope) const {
        envelope.erase("signature");
        const std::string unsignedText = encodeSignedRuleCanonicalJson(envelope);
        envelope["signature"] = signatureHex(std::string(kSignedRulePackageSigningDomain) + "\n" + unsignedText);
        return encodeSignedRuleCanonicalJson(envelope);
    }

private:
    std::string keyId_;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

// The snapshot payload of one revision of a chain: its own snapshot id,
// the previous revision one below.
inline Json rulePayloadOfRevision(int revision) {
    Json payload = sampleSnapshotPayload();
    char id[40];
    std::snprintf(id, sizeof id, "0f8e4a52-6d1b-4c3e-9a7f-%012d", revision);
    payload["snapshot_id"] = id;
    payload["ruleset_revision"] = revision;
    payload["previous_revision"] = revision == 1 ? Json(nullptr) : Json(revision - 1);
    return payload;
}

// A trusted time at which the sample snapshots are fresh.
inline Instant freshRuleTime() { return ruleTime("2025-03-02T12:00:00.000Z"); }

// Signed packages of revisions 1..count, each bound to the one before.
inline std::vector<std::string> signedRuleChain(const RulePackageSigner& signer, int count) {
    std::vector<std::string> chain;
    std::optional<std::string> previous;
    for (int revision = 1; revision <= count; ++revision) {
        chain.push_back(signer.sign(signer.envelopeFor(rulePayloadOfRevision(revision), previous)));
        previous = rulePackageExactEnvelopeSha256(chain.back());
    }
    return chain;
}

}  // namespace nurv::testing
