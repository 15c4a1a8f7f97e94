#pragma once
// The semantic validation of a constructed rule snapshot: snapshot checks,
// rule checks and the conflict analysis of enabled rules that could decide
// one action differently. Problems are collected (at most 64) and leave only
// in their redacted form, so no rule text reaches a message.

#include "rules/snapshot/rule_snapshot.h"

#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kRuleValidationMaxProblems = 64;
inline constexpr std::size_t kRuleConflictBucketLimit = 256;
inline constexpr const char* kRuleProblemsTruncated = "Additional validation problems were truncated.";

// Returns when the snapshot is valid; otherwise RuleSnapshotValidationException
// with the redacted problems.
void validateRuleSnapshot(const RuleSnapshot& snapshot);

// The raw problems in the order found (at most 64); empty for a valid one.
std::vector<std::string> ruleSnapshotProblems(const RuleSnapshot& snapshot);

// The fixed short texts of raw problems (at most 64, at most 32768
// characters in all).
std::vector<std::string> redactValidationProblems(const std::vector<std::string>& problems);

}  // namespace nurv
