// The candidate decision of the signed rules for one protected action:
// subjects, priorities, validity windows, contexts and the snapshot's time.

#include "rules/evaluation/rule_evaluation.h"

#include "rules/snapshot/rule_snapshot_document.h"

#include "rule_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv::testing {
namespace {

// Builds small signed-rule snapshots in memory, puts one protected action to them and checks the
// candidate decision that comes back. Rules are written as JSON, run through the real payload
// parser and wrapped as a loaded snapshot; a request and a trusted time then go with it into the
// evaluator. The table tests start from a case that evaluates and change one circumstance, so the
// status shows how that change is answered. The last test asks the matching step directly, which
// tells reasons apart that the candidate result folds into "unavailable". The tests share this
// constant moment, which serves both as the action's time and as the usual trusted time.
const Instant kEvaluationNow = ruleTime("2025-03-02T12:00:00Z");

// Swaps the sample payload's rules for the given ones and parses the result, so a rule the parser
// refuses fails here and not in the evaluator. Everything else, such as the revision and the stale
// and expiry times, stays as the sample has it.
LoadedRuleSnapshot loadedWith(const std::vector<Json>& rules) {
    Json payload = sampleSnapshotPayload();
    payload["rules"] = rules;
    LoadedRuleSnapshot loaded;
    loaded.snapshot = parseRuleSnapshotPayload(payload);
    // A digest of the right form, 64 lower-case hex digits, but not computed from the payload;
    // tests compare it only to see that it is carried through.
    loaded.content_sha256 = std::string(64, 'e');
    // 26 hours before kEvaluationNow, because a trusted time earlier than the load makes the
    // candidate unavailable.
    loaded.loaded_at = ruleTime("2025-03-01T10:00:00Z");
    return loaded;
}

// An empty roles array leaves the rule open to any role; the other conditions come from the sample
// rule.
Json ruleWith(const std::string& id, const std::string& effect, int priority, const Json& roles) {
    Json rule = sampleRulePayload(id, effect);
    rule["priority"] = priority;
    rule["condition"]["roles"] = roles;
    return rule;
}

ProtectedActionRequest closeRequest(const std::string& role = "admin") {
    ProtectedActionRequest request;
    request.domain = RuleDomain::rental;
    request.action = "rental.close";
    request.role = role;
    request.status = "active";
    request.time = kEvaluationNow;
    return request;
}

TEST(RuleEvaluationTest, TheHighestPriorityMatchingRuleDecides) {
    // The deny rule stands first in the list and has the lower number, so neither list order nor a
    // preference for deny could give the expected allow: 20 beats 10.
    const LoadedRuleSnapshot loaded = loadedWith({ruleWith("rental.close.deny", "deny", 10, Json::array()),
                                                  ruleWith("rental.close.allow", "allow", 20, Json::array())});
    const CandidateRuleEvaluation result = evaluateRuleCandidate(loaded, closeRequest(), kEvaluationNow);
    ASSERT_EQ(result.status, ShadowCandidateStatus::evaluated);
    EXPECT_EQ(result.outcome, ShadowCandidateOutcome::allow);
    EXPECT_EQ(result.ruleset_revision, 3);
    EXPECT_EQ(result.content_sha256, std::string(64, 'e'));
}

// The role match goes one way: a rule for "admin" also covers "super_admin", while a rule for
// "super_admin" leaves "admin" without a matching rule, which reads as unavailable and not as a
// denial.
TEST(RuleEvaluationTest, AdminRulesAdmitSuperAdminsButNotTheOtherWayRound) {
    const struct {
        Json roles;
        const char* role;
        ShadowCandidateStatus status;
    } cases[] = {
        {Json::array({"admin"}), "super_admin", ShadowCandidateStatus::evaluated},
        {Json::array({"super_admin"}), "admin", ShadowCandidateStatus::unavailable},
        {Json::array({"employee"}), "employee", ShadowCandidateStatus::evaluated},
        {Json::array(), "employee", ShadowCandidateStatus::evaluated},
    };
    for (const auto& c : cases) {
        const LoadedRuleSnapshot loaded = loadedWith({ruleWith("rental.close.one", "deny", 10, c.roles)});
        EXPECT_EQ(evaluateRuleCandidate(loaded, closeRequest(c.role), kEvaluationNow).status, c.status)
            << c.roles.dump() << " " << c.role;
    }
}

// Here "error" answers a request or snapshot that is malformed or contradicts itself, and
// "unavailable" one that is well formed but has no rule in force for it. A new case has to choose
// between the two by that line.
TEST(RuleEvaluationTest, ContextsAndTimesThatTheRulesCannotAnswer) {
    using Change = std::function<void(ProtectedActionRequest&, LoadedRuleSnapshot&, Instant&)>;
    const struct {
        const char* what;
        // The change works on the parsed snapshot and not on its JSON, so it can set values
        // without passing the parser again.
        Change change;
        ShadowCandidateStatus status;
    } cases[] = {
        {"padded action", [](ProtectedActionRequest& r, LoadedRuleSnapshot&, Instant&) { r.action = " Rental.Close "; },
         ShadowCandidateStatus::evaluated},
        {"action of repairs",
         [](ProtectedActionRequest& r, LoadedRuleSnapshot&, Instant&) { r.action = "repair.view"; },
         ShadowCandidateStatus::error},
        {"repair status on a rental",
         [](ProtectedActionRequest& r, LoadedRuleSnapshot&, Instant&) { r.status = "in_work"; },
         ShadowCandidateStatus::error},
        {"rented in repairs",
         [](ProtectedActionRequest& r, LoadedRuleSnapshot&, Instant&) {
             // The action moves to repairs together with the domain, so that the rental status is
             // the only thing left that does not fit.
             r.domain = RuleDomain::repair;
             r.action = "repair.view";
             r.status = "rented";
         },
         ShadowCandidateStatus::error},
        {"no rule for the action",
         [](ProtectedActionRequest& r, LoadedRuleSnapshot&, Instant&) { r.action = "rental.view"; },
         ShadowCandidateStatus::unavailable},
        {"rule ends at the action's time",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant&) {
             // The end of a rule's window is exclusive: a rule valid until 12:00:00 no longer
             // applies to an action at 12:00:00.
             l.snapshot.rules[0].valid_until = kEvaluationNow;
         },
         ShadowCandidateStatus::unavailable},
        {"rule starts at the action's time",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant&) {
             // The start is inclusive: the same moment as valid_from already counts.
             l.snapshot.rules[0].valid_from = kEvaluationNow;
         },
         ShadowCandidateStatus::evaluated},
        {"a microsecond before stale",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant& t) { t = l.snapshot.stale_at - Duration(1); },
         ShadowCandidateStatus::evaluated},
        {"at stale", [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant& t) { t = l.snapshot.stale_at; },
         ShadowCandidateStatus::unavailable},
        {"before the load",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant& t) { t = l.loaded_at - Duration(1); },
         ShadowCandidateStatus::unavailable},
        {"local trusted time", [](ProtectedActionRequest&, LoadedRuleSnapshot&, Instant& t) { t = t.toLocal(); },
         ShadowCandidateStatus::unavailable},
        {"not yet effective",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant& t) {
             // The load time moves back along with the trusted time. Otherwise the trusted time
             // would lie before the load, and that check alone would explain the result.
             t = l.snapshot.effective_at - Duration(1);
             l.loaded_at = t;
         },
         ShadowCandidateStatus::unavailable},
        {"evaluator 2 only",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant&) {
             // Both bounds move to 2, which keeps the range well formed and merely leaves out the
             // evaluator in use.
             l.snapshot.evaluator_min_version = 2;
             l.snapshot.evaluator_max_version = 2;
         },
         ShadowCandidateStatus::unavailable},
        {"snapshot invalid now",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant&) { l.snapshot.schema_version = 2; },
         ShadowCandidateStatus::error},
        {"digest upper case",
         [](ProtectedActionRequest&, LoadedRuleSnapshot& l, Instant&) { l.content_sha256 = std::string(64, 'E'); },
         ShadowCandidateStatus::error},
    };
    for (const auto& c : cases) {
        // Request, snapshot and time are built anew for every case, as the change edits them in
        // place.
        ProtectedActionRequest request = closeRequest();
        LoadedRuleSnapshot loaded = loadedWith({ruleWith("rental.close.one", "deny", 10, Json::array())});
        Instant trusted = kEvaluationNow;
        c.change(request, loaded, trusted);
        const CandidateRuleEvaluation result = evaluateRuleCandidate(loaded, request, trusted);
        EXPECT_EQ(result.status, c.status) << c.what;
        if (result.status != ShadowCandidateStatus::evaluated) {
            // A candidate that was not evaluated must carry no outcome, revision or digest, so a
            // caller cannot take a leftover value for a decision.
            EXPECT_FALSE(result.outcome || result.ruleset_revision || result.content_sha256) << c.what;
        }
    }
}

TEST(RuleEvaluationTest, TheMatchNamesWhyTheRulesDoNotSpeak) {
    LoadedRuleSnapshot loaded = loadedWith({ruleWith("rental.close.one", "deny", 10, Json::array())});
    loaded.snapshot.evaluator_min_version = 2;
    loaded.snapshot.evaluator_max_version = 2;
    EXPECT_EQ(matchRuleContext(RuleEvaluator{}, loaded.snapshot, closeRequest(), kEvaluationNow).status,
              RuleContextMatchStatus::incompatibleEvaluator);
    // Loads afresh to bring back the sample's evaluator range; with the range still at 2 the
    // incompatible evaluator would be reported instead of the expiry.
    loaded = loadedWith({ruleWith("rental.close.one", "deny", 10, Json::array())});
    // Expiry counts from the very moment of expires_at.
    EXPECT_EQ(matchRuleContext(RuleEvaluator{}, loaded.snapshot, closeRequest(), loaded.snapshot.expires_at).status,
              RuleContextMatchStatus::snapshotExpired);
    // Staleness is not judged by the match: at stale_at it still finds the deny rule, while
    // evaluateRuleCandidate answers unavailable at that same moment. A caller of the match alone
    // has to look at stale_at itself.
    const RuleContextMatch stale =
        matchRuleContext(RuleEvaluator{}, loaded.snapshot, closeRequest(), loaded.snapshot.stale_at);
    EXPECT_EQ(stale.status, RuleContextMatchStatus::matched);
    EXPECT_EQ(stale.effect, RuleEffect::deny);
}

}  // namespace
}  // namespace nurv::testing
