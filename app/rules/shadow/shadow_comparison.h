#pragma once
// The shadow comparison of a protected action: whether its context is
// sampled, how the legacy decision compares with the signed rules'
// candidate, and the redacted observation queued for upload.

#include "core/base/json.h"
#include "core/enums/enums_rules.h"
#include "rules/evaluation/rule_evaluation.h"
#include "rules/guard/protected_action_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr int kShadowObservationContractVersion = 2;

// The "rule_shadow" part of the signed common settings in force.
struct ShadowSamplingSettings {
    bool shadowSettingsPresent = false;
    bool shadowEnabled = false;
    int shadowSamplePercent = 0;
};

// h = 17, then h = (h * 31 + u) AND 0x7FFFFFFF for every UTF-16 code unit.
std::int64_t shadowSamplingHash(std::string_view key);
// By the hash of "action|role|status|point" mod 100 against the percentage.
bool isShadowObservationSampled(const ShadowSamplingSettings& settings, const ProtectedActionRequest& request);

struct ShadowComparison {
    LegacyDecision legacy;
    std::optional<GuardPlatform> platform;
    std::optional<ProtectedAction> action;
    ShadowObservationClassification classification = ShadowObservationClassification::legacyOnly;
    std::optional<LegacyOnlyReason> reason;            // legacyOnly only
    std::optional<CandidateRuleEvaluation> candidate;  // match and mismatch only
};

ShadowComparison compareShadowDecision(const GuardAdapterInput& input,
                                       const std::optional<CandidateRuleEvaluation>& candidate,
                                       const LegacyProbe& probe, const ProvenInvariantSet& proven);

// The ten keys of the observation, in the order of the table.
Json buildShadowObservation(const ShadowComparison& comparison);

// The observation in the redacted contract (keys in contract order), or a
// FormatError naming what is wrong.
Json redactShadowObservation(const Json& observation);

}  // namespace nurv
