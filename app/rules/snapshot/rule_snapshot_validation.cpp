/*
 * Checks a constructed rule snapshot for contradictions and turns what it finds into fixed texts.
 * ruleSnapshotProblems looks first at the snapshot's own fields, then at the rules in index order,
 * then at pairs of enabled rules; all three stages write to one RuleProblemList, whose cap ends
 * the work early. validateRuleSnapshot runs this and throws when something was found, passing the
 * raw texts through redactValidationProblems first. Raw texts and redaction are coupled by
 * wording: redactedProblemText recognises a problem by phrases in it, so a reworded message can
 * land in another category.
 */
#include "rules/snapshot/rule_snapshot_validation.h"

#include "core/base/text.h"
#include "core/errors/errors_rules.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/snapshot/rule_vocabulary.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace nurv {

namespace {

class RuleProblemList {
public:
    bool full() const { return problems_.size() >= kRuleValidationMaxProblems; }
    // False once the list is full (the problem is not kept).
    bool add(std::string problem) {
        // Storing the 64th problem still returns true; the refusal of the next one is what tells
        // ruleChecks to stop.
        if (full()) return false;
        problems_.push_back(std::move(problem));
        return true;
    }
    std::vector<std::string> take() { return std::move(problems_); }

private:
    std::vector<std::string> problems_;
};

// The results of add are ignored here because the list starts empty and these checks can add at
// most eleven problems, well under the cap.
void snapshotChecks(const RuleSnapshot& s, RuleProblemList& list) {
    if (s.schema_version != 1) {
        list.add("Unsupported schema_version " + std::to_string(s.schema_version) + "; expected 1.");
    }
    if (s.ruleset_revision < 1) list.add("ruleset_revision must be positive.");
    if (s.evaluator_min_version < 1 || s.evaluator_max_version < s.evaluator_min_version) {
        list.add("Evaluator compatibility range is invalid.");
    }
    if (isBlank(s.author_id) || isBlank(s.reviewer_id)) list.add("author_id and reviewer_id are required.");
    // Compared in normalizedKey form, so ids that differ only before normalisation count as the
    // same person. Two empty ids yield both this problem and the one above.
    if (normalizedKey(s.author_id) == normalizedKey(s.reviewer_id)) {
        list.add("author_id and reviewer_id must be different.");
    }
    const std::size_t reason = utf16Length(trimText(s.reason));
    if (reason < 3 || reason > 500) list.add("reason must contain 3..500 characters.");
    const auto micros = [](const Instant& t) { return t.microsSinceEpoch(); };
    if (micros(s.effective_at) < micros(s.published_at)) list.add("effective_at cannot precede published_at.");
    // Publication and effect may coincide, but the next two steps must strictly increase. With
    // published 10, effective 10, stale 20 and expires 20, only the expires_at check reports a
    // problem.
    if (micros(s.stale_at) <= micros(s.effective_at)) list.add("stale_at must be after effective_at.");
    if (micros(s.expires_at) <= micros(s.stale_at)) list.add("expires_at must be after stale_at.");
    // An absent revision passes. At ruleset_revision 5 the values 1 to 4 pass while 0 and 5 are
    // reported; at ruleset_revision 1 no present value can pass.
    if (s.previous_revision && (*s.previous_revision < 1 || *s.previous_revision >= s.ruleset_revision)) {
        list.add("previous_revision must be positive and lower than revision.");
    }
    if (s.rollback_of && (*s.rollback_of < 1 || *s.rollback_of >= s.ruleset_revision)) {
        list.add("rollback_of must point to an older positive revision.");
    }
}

// The checks of one rule; false when a check found the list full.
bool ruleChecks(const RuleItem& rule, std::size_t r, RuleProblemList& list) {
    const std::string head = "Rule at index " + std::to_string(r);
    // The checks below pair a bad value with !fail(...): the problem is recorded and checking goes
    // on, so one rule can report several. The function returns early only when the text could not
    // be stored.
    const auto fail = [&](const std::string& ending) { return list.add(head + ending); };
    const std::string id = normalizedKey(rule.id);
    const std::string action = normalizedKey(rule.action);
    const std::string prefix = ruleDomainPrefix(rule.domain);
    if (!isRuleIdentifierText(id) && !fail(" has an invalid id.")) return false;
    const std::size_t title = utf16Length(trimText(rule.title));
    if ((title == 0 || title > 120) && !fail(" title must contain 1..120 characters.")) return false;
    const std::size_t description = utf16Length(trimText(rule.description));
    if ((description == 0 || description > 500) && !fail(" description must contain 1..500 characters.")) {
        return false;
    }
    if (!isProtectedRuleAction(action) && !fail(" targets an unsupported or protected action.")) return false;
    // Separate from the vocabulary check above: repair.edit is a known action but is reported here
    // in a rental rule, and an unknown word without the prefix yields both problems.
    if (!action.starts_with(prefix) && !fail(" action does not belong to its domain.")) return false;
    if ((rule.priority < 0 || rule.priority > 1000) && !fail(" priority must be within 0..1000.")) return false;
    // A missing bound leaves that side open, so the order is tested only when both are present.
    // Equal bounds are refused.
    if (rule.valid_from && rule.valid_until &&
        rule.valid_until->microsSinceEpoch() <= rule.valid_from->microsSinceEpoch() &&
        !fail(" valid_until must be after valid_from.")) {
        return false;
    }
    const RuleCondition& c = rule.condition;
    for (std::size_t j = 0; j < c.roles.size(); ++j) {
        // Roles are matched as written, without the normalizedKey step used for id and action, so
        // "Admin" is reported although "admin" is in the vocabulary.
        if (!isProtectedRuleRole(c.roles[j]) && !fail(" uses a non-canonical role at index " + std::to_string(j) + "."))
            return false;
    }
    for (std::size_t j = 0; j < c.statuses.size(); ++j) {
        // The word must belong to this rule's own domain: "returned" can pass in a rental rule but
        // is reported in a repair rule.
        const bool canonical = isStatusWordText(c.statuses[j]) && isRuleDomainStatus(rule.domain, c.statuses[j]);
        if (!canonical && !fail(" uses a non-canonical status at index " + std::to_string(j) + ".")) return false;
    }
    for (std::size_t j = 0; j < c.point_ids.size(); ++j) {
        if (!isRuleUuidText(c.point_ids[j]) && !fail(" point_id at index " + std::to_string(j) + " must be a UUID."))
            return false;
    }
    for (std::size_t j = 0; j < c.required_permissions.size(); ++j) {
        const std::string& permission = c.required_permissions[j];
        const std::string at = " at index " + std::to_string(j) + ".";
        // A known permission of the other domain and an unknown one get different texts. The
        // substr drops the final period of `at` so that the sentence can continue, as in
        // "permission at index 2 belongs to another domain."
        if (isProtectedRulePermission(permission)) {
            if (!permission.starts_with(prefix) &&
                !fail(" permission" + at.substr(0, at.size() - 1) + " belongs to another domain.")) {
                return false;
            }
        } else if (!fail(" uses an unsupported permission" + at)) {
            return false;
        }
    }
    for (std::size_t j = 0; j < rule.knowledge_article_ids.size(); ++j) {
        if (!isRuleIdentifierText(rule.knowledge_article_ids[j]) &&
            !fail(" knowledge article ID at index " + std::to_string(j) + " is invalid.")) {
            return false;
        }
    }
    return true;
}

bool ruleConflictSetsOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // An empty list is a condition without restriction, so it overlaps with everything, another
    // empty list included.
    if (a.empty() || b.empty()) return true;
    for (const std::string& value : a) {
        if (std::find(b.begin(), b.end(), value) != b.end()) return true;
    }
    return false;
}

// A list naming admin also admits super_admin, but a list naming only super_admin does not admit
// admin.
bool ruleConflictAdmits(const std::vector<std::string>& roles, const std::string& role) {
    const auto has = [&roles](const char* word) { return std::find(roles.begin(), roles.end(), word) != roles.end(); };
    return has(role.c_str()) || (role == "super_admin" && has("admin"));
}

// Comparing the lists word by word would miss that inheritance. One list with only admin and one
// with only super_admin share no word, yet both admit super_admin, so they overlap; employee
// against admin finds no common role.
bool ruleConflictRolesOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return true;
    for (const std::string& role : protectedRuleRoles()) {
        if (ruleConflictAdmits(a, role) && ruleConflictAdmits(b, role)) return true;
    }
    return false;
}

// The end is exclusive: a window ending at 100 and one starting at 100 do not overlap. A missing
// bound cannot separate two windows, so two rules without any bounds overlap.
bool ruleConflictWindowsOverlap(const RuleItem& a, const RuleItem& b) {
    const auto before = [](const std::optional<Instant>& until, const std::optional<Instant>& from) {
        return until && from && until->microsSinceEpoch() <= from->microsSinceEpoch();
    };
    return !before(a.valid_until, b.valid_from) && !before(b.valid_until, a.valid_from);
}

// Two rules conflict only when one case could match both, so a single disjoint dimension clears
// the pair. With equal effects the overlap is harmless, as both rules decide alike.
bool rulesConflict(const RuleItem& a, const RuleItem& b) {
    return a.effect != b.effect && ruleConflictRolesOverlap(a.condition.roles, b.condition.roles) &&
           ruleConflictSetsOverlap(a.condition.statuses, b.condition.statuses) &&
           ruleConflictSetsOverlap(a.condition.point_ids, b.condition.point_ids) && ruleConflictWindowsOverlap(a, b);
}

void conflictAnalysis(const std::vector<RuleItem>& rules, RuleProblemList& list) {
    // The map iterates in key order, so this list keeps the order of first appearance and the
    // problems follow the order of the rules.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::size_t>> buckets;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const RuleItem& rule = rules[i];
        if (!rule.enabled) continue;
        // Only rules with the same domain, normalised action and priority are compared. The zero
        // characters keep the parts apart: without them action "a1" at priority 2 and action "a"
        // at priority 12 would share a key.
        std::string key = std::string(rule.domain == RuleDomain::rental ? "rental" : "repair");
        key += '\0';
        key += normalizedKey(rule.action);
        key += '\0';
        key += std::to_string(rule.priority);
        auto [at, fresh] = buckets.try_emplace(key);
        if (fresh) order.push_back(key);
        at->second.push_back(i);
    }
    for (const std::string& key : order) {
        if (list.full()) return;
        const std::vector<std::size_t>& bucket = buckets.at(key);
        const std::string priority = std::to_string(rules[bucket.front()].priority);
        // The pairs grow with the square of the bucket: 256 rules need 256 * 255 / 2 = 32640
        // comparisons. From 257 rules on, the bucket gets this one problem and its pairs are not
        // examined.
        if (bucket.size() > kRuleConflictBucketLimit) {
            list.add("Decision bucket at priority " + priority + " exceeds the 256 rule conflict-analysis limit.");
            continue;
        }
        for (std::size_t x = 0; x < bucket.size(); ++x) {
            for (std::size_t y = x + 1; y < bucket.size(); ++y) {
                if (list.full()) return;
                if (rulesConflict(rules[bucket[x]], rules[bucket[y]])) {
                    list.add("Rules at indices " + std::to_string(bucket[x]) + " and " + std::to_string(bucket[y]) +
                             " overlap at priority " + priority + " with different effects.");
                }
            }
        }
    }
}

std::string redactedProblemText(const std::string& raw, std::size_t i) {
    const std::string indexed = "Validation problem at index " + std::to_string(i) + " was redacted.";
    // Such text is not searched for phrases; only its position survives.
    if (raw.empty() || utf16Length(raw) > 256 || hasUnsafeRuleCharacter(raw)) return indexed;
    if (raw == kRuleProblemsTruncated) return kRuleProblemsTruncated;
    const std::string lower = toLowerText(raw);
    const auto has = [&lower](const char* word) { return lower.find(word) != std::string::npos; };
    // The first match wins, so specific phrases must stay before general ones. "Rule at index 2
    // title must contain 1..120 characters." also contains "rule" and would get the generic text
    // if that test came first.
    if (has("non-canonical")) return "Rule uses a non-canonical bounded value.";
    if (has("title must contain")) return "Rule title must contain a bounded non-empty value.";
    if (has("description must contain")) return "Rule description must contain a bounded non-empty value.";
    if (has("conflict-analysis limit")) return "Decision bucket exceeds the conflict-analysis limit.";
    if (has("overlap")) return "Rules overlap at one priority with different effects.";
    if (has("rollback")) return "Draft rollback metadata is invalid.";
    if (has("effective_at") || has("stale_at") || has("expires_at")) return "Rule schedule is invalid.";
    if (has("permission")) return "Rule permission contract is invalid.";
    if (has("snapshot") || has("ruleset_revision") || has("schema_version") || has("evaluator")) {
        return "Rule snapshot metadata is invalid.";
    }
    if (has("rule")) return "Rule failed bounded semantic validation.";
    // Raw texts without a known phrase end here, for example "reason must contain 3..500
    // characters."
    return indexed;
}

}  // namespace

std::vector<std::string> ruleSnapshotProblems(const RuleSnapshot& snapshot) {
    RuleProblemList list;
    snapshotChecks(snapshot, list);
    std::set<std::string> seen;
    for (std::size_t r = 0; r < snapshot.rules.size() && !list.full(); ++r) {
        if (!ruleChecks(snapshot.rules[r], r, list) || list.full()) break;
        // The later rule is the one reported: equal ids at 0 and 4 give a problem for index 4. The
        // set holds the same normalised form that ruleChecks tested.
        if (!seen.insert(normalizedKey(snapshot.rules[r].id)).second) {
            list.add("Duplicate rule id at rule index " + std::to_string(r) + ".");
        }
    }
    if (!list.full()) conflictAnalysis(snapshot.rules, list);
    return list.take();
}

void validateRuleSnapshot(const RuleSnapshot& snapshot) {
    const std::vector<std::string> problems = ruleSnapshotProblems(snapshot);
    if (!problems.empty()) throw RuleSnapshotValidationException(redactValidationProblems(problems));
}

std::vector<std::string> redactValidationProblems(const std::vector<std::string>& problems) {
    std::vector<std::string> redacted;
    std::size_t total = 0;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        // Reached only when a further problem is waiting. 70 problems give 63 texts and the
        // marker, because the last text is overwritten to stay at 64 entries; exactly 64 problems
        // get no marker.
        if (redacted.size() == kRuleValidationMaxProblems) {
            redacted.back() = kRuleProblemsTruncated;
            break;
        }
        std::string text = redactedProblemText(problems[i], redacted.size());
        if (total + utf16Length(text) > 32768) {
            redacted.push_back(kRuleProblemsTruncated);
            break;
        }
        total += utf16Length(text);
        redacted.push_back(std::move(text));
    }
    return redacted;
}

}  // namespace nurv
