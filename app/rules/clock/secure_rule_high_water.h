#pragma once
// The secure high-water mark of the verified rule store: the highest
// committed package this device has used, with the hash of its whole
// envelope lineage, kept in the credential store beside a bootstrap marker.
// A committed head that is neither the mark nor a continuation of its
// lineage is refused, so a rolled-back or replaced folder cannot load.

#include "core/async/keyed_serializer.h"
#include "core/platform/credential_store.h"
#include "core/secrets/credential_vault_slot.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kSecureRuleHighWaterFormat = "nurv.secure_rule_high_water.v1";
inline constexpr const char* kSecureRuleHighWaterTarget = "NURV/Stable/RuleSidecar/v1/high-water";
inline constexpr const char* kSecureRuleBootstrapMarkerTarget = "NURV/Stable/RuleSidecar/v1/bootstrap-marker";
inline constexpr const char* kSecureRuleBootstrapMarkerText = "nurv.secure_rule_high_water.initialized.v1";
inline constexpr std::size_t kSecureRuleHighWaterMaxLineage = 4096;
inline constexpr std::size_t kSecureRuleHighWaterMaxText = 4096;

struct HighWaterCandidate {
    std::int64_t revision = 0;
    std::string snapshotId;
    std::string product;
    std::string channel;
    std::int64_t schemaVersion = 0;
    std::int64_t evaluatorMinVersion = 0;
    std::int64_t evaluatorMaxVersion = 0;
    std::string contentSha256;
    std::string envelopeSha256;
    std::optional<std::string> previousEnvelopeSha256;
    std::string keyId;
    std::vector<std::string> lineage;  // exact envelope hashes of revisions 1..revision
    std::string lineageChainSha256;

    bool operator==(const HighWaterCandidate& other) const = default;
};

// "NURV_VERIFIED_RULE_ENVELOPE_LINEAGE_V1" over {"envelope_sha256_lineage": lineage}.
std::string envelopeLineageChainSha256(const std::vector<std::string>& lineage);

struct SecureRuleHighWaterRecord {
    std::int64_t revision = 0;
    std::string snapshotId;
    std::string product;
    std::string channel;
    std::int64_t schemaVersion = 0;
    std::int64_t evaluatorMinVersion = 0;
    std::int64_t evaluatorMaxVersion = 0;
    std::string contentSha256;
    std::string envelopeSha256;
    std::optional<std::string> previousEnvelopeSha256;
    std::string keyId;
    std::string lineageChainSha256;
};

// These three raise FormatError "Secure rule high-water record rejected."
// (a JSON syntax error keeps the decoder's text).
SecureRuleHighWaterRecord highWaterRecordFromCandidate(const HighWaterCandidate& candidate);
SecureRuleHighWaterRecord parseSecureRuleHighWaterRecord(std::string_view text);
void validateSecureRuleHighWaterRecord(const SecureRuleHighWaterRecord& record);
// The canonical text with the format; equal texts are the same record.
std::string secureRuleHighWaterRecordJson(const SecureRuleHighWaterRecord& record);
bool isHighWaterAdvance(const SecureRuleHighWaterRecord& stored, const HighWaterCandidate& candidate);

// The mark belongs to one server and organisation: a chain signed for
// another (a data folder set up afresh against them) keeps a mark of its
// own instead of being refused for ever by a record it can never match.
// The scope is 32 lower-case hex digits of SHA-256 over the server's
// origin (scheme, host and port, lower-cased) and the organisation.
std::string secureRuleHighWaterScope(std::string_view serverBaseUrl, std::string_view organization);
// The two targets with "/" + the scope appended (the bare targets for an
// empty scope).
std::string secureRuleHighWaterTarget(std::string_view scope);
std::string secureRuleBootstrapMarkerTarget(std::string_view scope);

class SecureRuleHighWaterGuard {
public:
    explicit SecureRuleHighWaterGuard(std::shared_ptr<CredentialStore> store = systemCredentialStore(),
                                      std::string scope = {});

    // True when the stored mark equals the candidate or was advanced to it;
    // with no mark and no marker, `allowBootstrap` lets the first one be
    // written, and with the candidate's own mark but no marker it lets the
    // marker be written (a bootstrap cut short between its two writes). Never raises: every failure answers false.
    // Checks of one guard run one after another in call order.
    QCoro::Task<bool> checkSecureRuleHighWater(HighWaterCandidate candidate, bool allowBootstrap);

private:
    QCoro::Task<bool> checkInChain(HighWaterCandidate candidate, bool allowBootstrap);

    CredentialVaultSlot highWater_;
    CredentialVaultSlot marker_;
    KeyedSerializer chain_;
};

}  // namespace nurv
