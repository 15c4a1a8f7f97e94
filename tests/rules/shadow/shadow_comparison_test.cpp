// Sampling, comparison and the redacted observation of the shadow
// evaluation.

#include "rules/shadow/shadow_comparison.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv::testing {
namespace {

// Checks the three stages of a shadow evaluation: picking requests by a hash and a percentage,
// classifying the candidate's result against the legacy one, and reducing the comparison to an
// observation that meets a fixed contract. In the comparison table the result of
// compareShadowDecision goes on to buildShadowObservation and then to redactShadowObservation, so
// one row covers that whole path. The contract table starts from a valid hand-written observation
// and changes it, with FormatError as the sign of refusal.
ProtectedActionRequest shadowRequest() {
    ProtectedActionRequest request;
    request.action = "rental.close";
    request.role = "admin";
    request.status = "active";
    return request;
}

// 1896037516 leaves 16 when divided by 100, which agrees with the loop: percentages up to 16 leave
// the request out and those from 17 take it in. A request once sampled stays sampled as the
// percentage grows.
TEST(ShadowComparisonTest, TheSamplingHashIsStableAndRaisingThePercentageOnlyAddsRequests) {
    EXPECT_EQ(shadowSamplingHash("rental.close|admin|active|"), 1896037516);
    for (int p = 0; p <= 100; ++p) {
        EXPECT_EQ(isShadowObservationSampled({true, true, p}, shadowRequest()), p >= 17) << p;
    }
    // At 100 the percentage cannot be what excludes the request, so either switch being off is
    // enough.
    EXPECT_FALSE(isShadowObservationSampled({false, true, 100}, shadowRequest()));
    EXPECT_FALSE(isShadowObservationSampled({true, false, 100}, shadowRequest()));
    // Cyrillic counts by its UTF-16 code units.
    EXPECT_EQ(shadowSamplingHash("я"), (17 * 31 + 0x44f) & 0x7FFFFFFF);
}

// Revision and digest are filled in only together with an outcome, so an evaluated status without
// an outcome yields a candidate that lacks all three.
CandidateRuleEvaluation candidateOf(ShadowCandidateStatus status, std::optional<ShadowCandidateOutcome> outcome = {}) {
    CandidateRuleEvaluation candidate;
    candidate.status = status;
    candidate.outcome = outcome;
    if (outcome) {
        candidate.ruleset_revision = 2;
        candidate.content_sha256 = std::string(64, 'a');
    }
    return candidate;
}

TEST(ShadowComparisonTest, TheFirstApplicableRuleClassifiesTheComparison) {
    const GuardAdapterInput resolved = buildGuardAdapterInput(ProtectedAction::rentalClose);
    const GuardAdapterInput ambiguous =
        makeGuardAdapterInput({GuardPlatform::windows}, {ProtectedAction::rentalClose, ProtectedAction::rentalEdit});
    const LegacyProbe done = legacyProbeForChange(true);
    const LegacyProbe notDone = legacyProbeForChange(false);
    const LegacyProbe unclear{{true, "x"}, TransactionResultState::ambiguous};
    const ProvenInvariantSet proven = provenInvariantSetFor(true);
    const auto evaluated = [](ShadowCandidateOutcome effect) {
        return candidateOf(ShadowCandidateStatus::evaluated, effect);
    };
    // A row that expects legacyOnly spoils one input and keeps the others usable, so its reason
    // can come from that input alone. The "not applied" row pairs a deny with a legacy change that
    // did not happen: that might pass for agreement, yet it counts as an unavailable probe.
    // Requiring confirmation is not the same as a legacy allow, so it is a mismatch.
    const struct {
        const char* what;
        GuardAdapterInput input;
        std::optional<CandidateRuleEvaluation> candidate;
        LegacyProbe probe;
        ProvenInvariantSet set;
        ShadowObservationClassification classification;
        std::optional<LegacyOnlyReason> reason;
    } cases[] = {
        {"no input", GuardAdapterInput{}, evaluated(ShadowCandidateOutcome::allow), done, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::unknownAdapterInput},
        {"two actions", ambiguous, evaluated(ShadowCandidateOutcome::allow), done, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::ambiguousAdapterInput},
        {"not proven", resolved, evaluated(ShadowCandidateOutcome::allow), done, provenInvariantSetFor(false),
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::protectedGuard},
        {"not applied", resolved, evaluated(ShadowCandidateOutcome::deny), notDone, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::legacyProbeUnavailable},
        {"probe unclear", resolved, evaluated(ShadowCandidateOutcome::allow), unclear, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::legacyProbeAmbiguous},
        {"no candidate", resolved, std::nullopt, done, proven, ShadowObservationClassification::legacyOnly,
         LegacyOnlyReason::candidateUnavailable},
        {"candidate ambiguous", resolved, candidateOf(ShadowCandidateStatus::ambiguous), done, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::candidateAmbiguous},
        {"candidate error", resolved, candidateOf(ShadowCandidateStatus::error), done, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::candidateError},
        {"evaluated without outcome", resolved, candidateOf(ShadowCandidateStatus::evaluated), done, proven,
         ShadowObservationClassification::legacyOnly, LegacyOnlyReason::candidateError},
        {"allow and allow", resolved, evaluated(ShadowCandidateOutcome::allow), done, proven,
         ShadowObservationClassification::match, std::nullopt},
        {"allow and confirmation", resolved, evaluated(ShadowCandidateOutcome::requireConfirmation), done, proven,
         ShadowObservationClassification::mismatch, std::nullopt},
    };
    for (const auto& c : cases) {
        const ShadowComparison comparison = compareShadowDecision(c.input, c.candidate, c.probe, c.set);
        EXPECT_EQ(comparison.classification, c.classification) << c.what;
        EXPECT_EQ(comparison.reason, c.reason) << c.what;
        // The comparison carries the candidate just for match and mismatch; with a legacy-only
        // reason it is left out, even where the row passed in an evaluated one.
        EXPECT_EQ(comparison.candidate.has_value(), !c.reason.has_value()) << c.what;
        const Json observation = buildShadowObservation(comparison);
        // Exactly one action candidate means the action is resolved. The empty input has none and
        // the ambiguous one has two, so both take the other branch.
        if (c.input.actionCandidates.size() == 1) {
            EXPECT_EQ(redactShadowObservation(observation).at("classification"), observation.at("classification"));
        } else {
            // Without a resolved action the observation says "unresolved" and is refused.
            EXPECT_EQ(observation.at("action"), "unresolved");
            EXPECT_THROW(redactShadowObservation(observation), FormatError) << c.what;
        }
    }
}

// A valid legacy-only observation to start from. The candidate members are present as null and not
// left out, because a missing key is refused.
Json legacyOnlyObservation() {
    return Json{{"contract_version", 2},
                {"platform", "windows"},
                {"action", "rental.view"},
                {"classification", "legacyOnly"},
                {"legacy_outcome", "allow"},
                {"legacy_only_reason", "candidateUnavailable"},
                {"candidate_status", nullptr},
                {"candidate_outcome", nullptr},
                {"candidate_ruleset_revision", nullptr},
                {"candidate_content_sha256", nullptr}};
}

TEST(ShadowComparisonTest, TheRedactedContractRefusesWhatItDoesNotAdmit) {
    using Change = std::function<void(Json&)>;
    const std::string evaluatedText = "Invalid evaluated NURV shadow observation.";
    const std::string legacyText = "Invalid Legacy-only NURV shadow observation.";
    const std::string invalid = "Invalid redacted NURV shadow observation.";
    // An empty message means accepted. A value that is wrong in itself gets the general text
    // before the members are weighed together: revision 0 is refused as invalid, while revision 3
    // is well formed and fails because a legacy-only observation may not carry one. An empty
    // reason gets past the first check and is refused by the second.
    const struct {
        const char* what;
        Change change;
        std::string message;
    } cases[] = {
        {"as built", [](Json&) {}, ""},
        {"android", [](Json& o) { o["platform"] = "android"; }, ""},
        {"padded action", [](Json& o) { o["action"] = " rental.view "; }, ""},
        {"extra key", [](Json& o) { o["user"] = "anna"; },
         "NURV shadow observation must contain only the redacted contract fields."},
        {"missing key", [](Json& o) { o.erase("platform"); },
         "NURV shadow observation must contain only the redacted contract fields."},
        {"version 1", [](Json& o) { o["contract_version"] = 1; }, invalid},
        {"unknown action", [](Json& o) { o["action"] = "rental.fly"; }, invalid},
        {"unknown reason", [](Json& o) { o["legacy_only_reason"] = "tired"; }, invalid},
        {"empty reason", [](Json& o) { o["legacy_only_reason"] = ""; }, legacyText},
        {"legacy only with a candidate", [](Json& o) { o["candidate_status"] = "evaluated"; }, legacyText},
        {"legacy only with a revision", [](Json& o) { o["candidate_ruleset_revision"] = 3; }, legacyText},
        {"revision zero", [](Json& o) { o["candidate_ruleset_revision"] = 0; }, invalid},
        {"upper-case digest", [](Json& o) { o["candidate_content_sha256"] = std::string(64, 'A'); }, invalid},
        {"match without candidate", [](Json& o) { o["classification"] = "match"; }, evaluatedText},
        {"match",
         [](Json& o) {
             // A match needs these members changed together; with the classification alone
             // changed, as in the row "match without candidate", the observation is refused.
             o["classification"] = "match";
             o["legacy_only_reason"] = nullptr;
             o["candidate_status"] = "evaluated";
             o["candidate_outcome"] = "allow";
             o["candidate_ruleset_revision"] = 1000000000;
             o["candidate_content_sha256"] = std::string(64, 'f');
         },
         ""},
    };
    for (const auto& c : cases) {
        Json observation = legacyOnlyObservation();
        c.change(observation);
        std::string message;
        try {
            const Json redacted = redactShadowObservation(observation);
            // Sorted by name, "action" would come first, so this shows that the redacted object
            // keeps an order of its own.
            EXPECT_EQ(redacted.begin().key(), "contract_version") << c.what;
            // The padded row sends the action with a leading space; a first character of 'r' shows
            // that it was trimmed.
            EXPECT_EQ(redacted.at("action").get<std::string>().front(), 'r') << c.what;
        } catch (const FormatError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace nurv::testing
