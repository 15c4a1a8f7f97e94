#pragma once
// The query of the rule distribution: where the local chain ends (the
// newest verified package's revision and exact envelope hash, 0 and none
// for an empty store), with a fresh request id the answer must repeat.

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr std::int64_t kDistributionEvaluatorVersion = 1;
inline constexpr std::int64_t kDistributionQueryLimit = 16;

struct RuleDistributionQuery {
    std::string requestId;
    std::int64_t afterRevision = 0;
    std::optional<std::string> afterEnvelopeSha256;
    std::int64_t evaluatorVersion = kDistributionEvaluatorVersion;
    std::int64_t limit = kDistributionQueryLimit;
};

// True for a query the server may be asked: a request id of UUID form, an
// after revision of 0..1000000000, and an after hash of 64 lower-case hex
// digits exactly when the revision is above 0.
bool isValidRuleDistributionQuery(const std::string& requestId, std::int64_t afterRevision,
                                  const std::optional<std::string>& afterEnvelopeSha256);

// ArgumentError "Invalid rule distribution query." unless valid.
RuleDistributionQuery buildRuleDistributionQuery(std::optional<std::string> afterEnvelopeSha256,
                                                 std::int64_t afterRevision, std::string requestId);

}  // namespace nurv
