/*
 * Chooses which requests are observed, compares the legacy decision with the candidate decision,
 * and turns the comparison into a JSON observation with a fixed set of keys. A comparison is
 * either legacyOnly with a reason and no candidate data, or match or mismatch with the candidate
 * attached. Redaction checks the same split again on the JSON and builds a new object from the
 * checked values.
 */
#include "rules/shadow/shadow_comparison.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace nurv {

namespace {

std::string shadowValueName(NamedEnum auto value) { return std::string(enumValueName(value)); }

template <NamedEnum E>
bool shadowValueOf(const std::string& value) {
    return parseEnumValueName<E>(value).has_value();
}

// Works on a copy and leaves the candidate unset, so the observation built from it has null in its
// candidate fields, as redaction demands for legacyOnly.
ShadowComparison shadowLegacyOnly(ShadowComparison comparison, LegacyOnlyReason reason) {
    comparison.classification = ShadowObservationClassification::legacyOnly;
    comparison.reason = reason;
    return comparison;
}

// The exact key set of an observation. Redaction compares the count and then each name, so a new
// field must be added here, in buildShadowObservation and in redactShadowObservation together.
const std::vector<std::string> kShadowContractKeys = {
    "contract_version",        "platform",          "action",
    "classification",          "legacy_outcome",    "legacy_only_reason",
    "candidate_status",        "candidate_outcome", "candidate_ruleset_revision",
    "candidate_content_sha256"};

bool shadowOneOf(const std::string& value, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return value == word; });
}

// A null or any other value that is not a string reads as empty text. The key must exist, since
// at() throws otherwise; redaction checks the keys first.
std::string shadowText(const Json& map, const char* key) {
    const Json& value = map.at(key);
    return value.is_string() ? trimText(value.get<std::string>()) : std::string();
}

// Null and blank text both count as absent.
std::optional<std::string> shadowOptionalText(const Json& map, const char* key) {
    std::string text = shadowText(map, key);
    if (text.empty()) return std::nullopt;
    return text;
}

[[noreturn]] void shadowRefuse(const char* message) { throw FormatError(message); }

}  // namespace

// A rolling hash over UTF-16 units, starting at 17. For "a" it is 17 * 31 + 97 = 624, and for "ab"
// 624 * 31 + 98 = 19442. Changing the seed, the factor or the unit would change which requests are
// sampled.
std::int64_t shadowSamplingHash(std::string_view key) {
    const std::u16string units = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).toStdU16String();
    std::uint32_t h = 17;
    // The product may wrap at 32 bits, which is defined for unsigned numbers and leaves the low 31
    // bits correct. The mask keeps just those, so the result is never negative and the remainder
    // taken later is 0..99.
    for (const char16_t unit : units) h = (h * 31u + unit) & 0x7FFFFFFFu;
    return h;
}

// The choice is not random: equal requests under equal settings get the same answer, and raising
// the percentage keeps those already sampled.
bool isShadowObservationSampled(const ShadowSamplingSettings& settings, const ProtectedActionRequest& request) {
    if (!settings.shadowSettingsPresent || !settings.shadowEnabled || settings.shadowSamplePercent <= 0) return false;
    if (settings.shadowSamplePercent >= 100) return true;
    // A missing point id adds empty text, so the key still ends with its third separator.
    const std::string key =
        request.action + "|" + request.role + "|" + request.status + "|" + request.point_id.value_or(std::string());
    // With a hash of 19442 the remainder is 42, so the request is sampled from 43 percent upwards
    // but not at 42.
    return shadowSamplingHash(key) % 100 < settings.shadowSamplePercent;
}

// The checks run in a fixed order and the first that applies gives the reason: adapter input,
// proven invariants, legacy probe, candidate. With an ambiguous probe and no candidate, for
// example, the reason is legacyProbeAmbiguous.
ShadowComparison compareShadowDecision(const GuardAdapterInput& input,
                                       const std::optional<CandidateRuleEvaluation>& candidate,
                                       const LegacyProbe& probe, const ProvenInvariantSet& proven) {
    ShadowComparison comparison;
    comparison.legacy = probe.decision;
    const GuardResolution resolution = guardAdapterResolution(input);
    // Only a resolved input has its first candidates taken; otherwise platform and action stay
    // unset.
    if (resolution == GuardResolution::resolved) {
        comparison.platform = input.platformCandidates.front();
        comparison.action = input.actionCandidates.front();
    }
    if (resolution == GuardResolution::unknown) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::unknownAdapterInput);
    }
    if (resolution == GuardResolution::ambiguous) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::ambiguousAdapterInput);
    }
    if (!isInvariantSetFullyProven(proven)) return shadowLegacyOnly(comparison, LegacyOnlyReason::protectedGuard);
    if (probe.state == TransactionResultState::unavailable) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::legacyProbeUnavailable);
    }
    if (probe.state == TransactionResultState::ambiguous) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::legacyProbeAmbiguous);
    }
    if (!candidate || candidate->status == ShadowCandidateStatus::unavailable) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::candidateUnavailable);
    }
    if (candidate->status == ShadowCandidateStatus::ambiguous) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::candidateAmbiguous);
    }
    // A candidate that has no outcome is an error here even if its status says evaluated, so the
    // comparison below always has an outcome to work with.
    if (candidate->status == ShadowCandidateStatus::error || !candidate->outcome) {
        return shadowLegacyOnly(comparison, LegacyOnlyReason::candidateError);
    }
    // A legacy outcome maps to the candidate outcome of the same name.
    const std::optional<ShadowCandidateOutcome> legacy =
        sameNamedEnumValue<ShadowCandidateOutcome>(legacyProbeOutcomeOf(probe.decision));
    // Two optionals are compared. If no candidate outcome has the legacy name, the left side is
    // empty, the right side is not, and the result is mismatch.
    comparison.classification = legacy == candidate->outcome ? ShadowObservationClassification::match
                                                             : ShadowObservationClassification::mismatch;
    // The one place where the candidate is attached, so its revision and digest appear only in a
    // match or mismatch.
    comparison.candidate = candidate;
    return comparison;
}

// Absent values are written as null rather than left out, because redaction requires every key to
// be present.
Json buildShadowObservation(const ShadowComparison& comparison) {
    const std::optional<CandidateRuleEvaluation>& candidate = comparison.candidate;
    Json observation = Json::object();
    observation["action"] = comparison.action ? protectedActionCode(*comparison.action) : std::string("unresolved");
    observation["candidate_content_sha256"] =
        candidate && candidate->content_sha256 ? Json(*candidate->content_sha256) : Json(nullptr);
    observation["candidate_outcome"] =
        candidate && candidate->outcome ? Json(shadowValueName(*candidate->outcome)) : Json(nullptr);
    observation["candidate_ruleset_revision"] =
        candidate && candidate->ruleset_revision ? Json(*candidate->ruleset_revision) : Json(nullptr);
    observation["candidate_status"] = candidate ? Json(shadowValueName(candidate->status)) : Json(nullptr);
    observation["classification"] = shadowValueName(comparison.classification);
    observation["contract_version"] = kShadowObservationContractVersion;
    observation["legacy_only_reason"] = comparison.reason ? Json(shadowValueName(*comparison.reason)) : Json(nullptr);
    observation["legacy_outcome"] = shadowValueName(legacyProbeOutcomeOf(comparison.legacy));
    // Redaction accepts only windows and android here, so an observation with an unresolved
    // platform does not pass it.
    observation["platform"] = comparison.platform ? shadowValueName(*comparison.platform) : std::string("unresolved");
    return observation;
}

Json redactShadowObservation(const Json& observation) {
    const char* invalid = "Invalid redacted NURV shadow observation.";
    // Equal size plus every contract key present means no extra key either. This has to come
    // before the reads below, which rely on the keys being there.
    bool exact = observation.is_object() && observation.size() == kShadowContractKeys.size();
    for (const std::string& key : kShadowContractKeys) exact = exact && observation.contains(key);
    if (!exact) shadowRefuse("NURV shadow observation must contain only the redacted contract fields.");
    const std::string platform = shadowText(observation, "platform");
    const std::string action = shadowText(observation, "action");
    const std::string classification = shadowText(observation, "classification");
    const std::string legacy = shadowText(observation, "legacy_outcome");
    const std::optional<std::string> reason = shadowOptionalText(observation, "legacy_only_reason");
    const std::optional<std::string> status = shadowOptionalText(observation, "candidate_status");
    const std::optional<std::string> outcome = shadowOptionalText(observation, "candidate_outcome");
    const std::optional<std::string> digest = shadowOptionalText(observation, "candidate_content_sha256");
    const Json& version = observation.at("contract_version");
    const Json& revision = observation.at("candidate_ruleset_revision");

    // The type is tested before the number is read, because get would throw a JSON error instead
    // of the FormatError. Required texts that were missing or blank are empty by now and match
    // none of the names.
    if (!version.is_number_integer() || version.get<std::int64_t>() != kShadowObservationContractVersion ||
        !shadowOneOf(platform, {"windows", "android"}) || !protectedActionOfCode(action) ||
        !shadowValueOf<ShadowObservationClassification>(classification) ||
        !shadowValueOf<ShadowCandidateOutcome>(legacy)) {
        shadowRefuse(invalid);
    }
    // Each optional field is checked only if present. The revision must be an integer from 1 to
    // 1000000000, so 0, 3.0 and "3" are all refused.
    if ((reason && !shadowValueOf<LegacyOnlyReason>(*reason)) ||
        (status && !shadowValueOf<ShadowCandidateStatus>(*status)) ||
        (outcome && !shadowValueOf<ShadowCandidateOutcome>(*outcome)) ||
        (!revision.is_null() && (!revision.is_number_integer() || revision.get<std::int64_t>() < 1 ||
                                 revision.get<std::int64_t>() > 1000000000)) ||
        (digest && !isDigestText(*digest))) {
        shadowRefuse(invalid);
    }
    const bool hasRevision = !revision.is_null();
    if (classification != "legacyOnly") {
        // A match or mismatch needs the status evaluated, an outcome, a revision and a digest, and
        // must have no reason. An absent status also differs from "evaluated" and is refused.
        if (status != std::string("evaluated") || !outcome || !hasRevision || !digest || reason) {
            shadowRefuse("Invalid evaluated NURV shadow observation.");
        }
    } else if (!reason || status == std::string("evaluated") || outcome || hasRevision || digest) {
        // The reverse case: legacyOnly needs a reason and must carry no outcome, revision or
        // digest. The status may be absent or any known one except evaluated.
        shadowRefuse("Invalid Legacy-only NURV shadow observation.");
    }
    const auto optional = [](const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); };
    // Built anew rather than edited, so the output holds the trimmed, checked texts; blank
    // optional texts come out as null.
    Json redacted = Json::object();
    redacted["contract_version"] = kShadowObservationContractVersion;
    redacted["platform"] = platform;
    redacted["action"] = action;
    redacted["classification"] = classification;
    redacted["legacy_outcome"] = legacy;
    redacted["legacy_only_reason"] = optional(reason);
    redacted["candidate_status"] = optional(status);
    redacted["candidate_outcome"] = optional(outcome);
    redacted["candidate_ruleset_revision"] = hasRevision ? revision : Json(nullptr);
    redacted["candidate_content_sha256"] = optional(digest);
    return redacted;
}

}  // namespace nurv
