/*
 * Bounds are checked on values as they were read, and only afterwards are sets and order
 * normalised, so a limit applies to what the payload holds and not to what survives. Each
 * construct function covers its own level: constructRuleSnapshot does not recheck its rules, and
 * constructRuleItem does not recheck its condition. Build conditions first, then items, then the
 * snapshot.
 */
#include "rules/snapshot/rule_snapshot.h"

#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"

#include <algorithm>
#include <stdexcept>

namespace nurv {

namespace {

// Length counts UTF-16 units, so a character outside the basic plane uses two of the maximum.
// Empty text passes.
bool ruleSnapshotBounded(const std::string& text, std::size_t maximum) {
    return utf16Length(text) <= maximum && !hasUnsafeRuleCharacter(text);
}

void requireRuleSnapshotBounded(const std::string& text, std::size_t maximum, const std::string& name) {
    if (!ruleSnapshotBounded(text, maximum)) {
        throw std::invalid_argument(name + " exceeds its bounded safe scalar contract.");
    }
}

std::vector<std::string> ruleSnapshotConditionSet(const std::vector<std::string>& values, const std::string& name) {
    // The count is taken before blanks and duplicates go: 257 copies of one role are refused
    // although the set would hold one value.
    if (values.size() > kRuleConditionMaxValues) {
        throw std::invalid_argument(name + " exceeds the condition value count limit.");
    }
    for (const std::string& value : values) requireRuleSnapshotBounded(value, kRuleScalarMaxLength, name);
    return normalizedRuleValueSet(values);
}

}  // namespace

std::vector<std::string> normalizedRuleValueSet(const std::vector<std::string>& values) {
    std::vector<std::string> set;
    for (const std::string& value : values) {
        std::string key = normalizedKey(value);
        if (!key.empty()) set.push_back(std::move(key));
    }
    // std::unique removes only neighbouring equals, so the sort has to come first. {" Admin",
    // "admin", ""} becomes {"admin"}.
    std::sort(set.begin(), set.end(), Utf16Less());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

RuleCondition constructRuleCondition(std::vector<std::string> roles, std::vector<std::string> statuses,
                                     std::vector<std::string> pointIds, std::vector<std::string> requiredPermissions) {
    RuleCondition condition;
    condition.roles = ruleSnapshotConditionSet(roles, "roles");
    condition.statuses = ruleSnapshotConditionSet(statuses, "statuses");
    condition.point_ids = ruleSnapshotConditionSet(pointIds, "pointIds");
    condition.required_permissions = ruleSnapshotConditionSet(requiredPermissions, "requiredPermissions");
    return condition;
}

// The id and action are checked but kept as read; only the article ids are normalised here.
RuleItem constructRuleItem(RuleItem item) {
    requireRuleSnapshotBounded(item.id, kRuleScalarMaxLength, "rule id");
    requireRuleSnapshotBounded(item.action, kRuleScalarMaxLength, "rule action");
    requireRuleSnapshotBounded(item.title, kRuleTitleMaxLength, "rule title");
    requireRuleSnapshotBounded(item.description, kRuleDescriptionMaxLength, "rule description");
    if (item.knowledge_article_ids.size() > kRuleKnowledgeArticleMaxCount) {
        throw std::invalid_argument("knowledge article IDs exceeds its value count limit.");
    }
    for (const std::string& id : item.knowledge_article_ids) {
        requireRuleSnapshotBounded(id, kRuleScalarMaxLength, "knowledge article IDs");
    }
    item.knowledge_article_ids = normalizedRuleValueSet(item.knowledge_article_ids);
    return item;
}

// A rule with id "r1", action "rent", role "admin" and nothing else counts 2 + 4 + 5 = 11. Domain
// and effect are enums by now and add nothing.
std::size_t ruleStructuralCharacters(const std::vector<RuleItem>& rules) {
    std::size_t total = 0;
    const auto add = [&total](const std::vector<std::string>& values) {
        for (const std::string& value : values) total += utf16Length(value);
    };
    for (const RuleItem& rule : rules) {
        total +=
            utf16Length(rule.id) + utf16Length(rule.action) + utf16Length(rule.title) + utf16Length(rule.description);
        add(rule.condition.roles);
        add(rule.condition.statuses);
        add(rule.condition.point_ids);
        add(rule.condition.required_permissions);
        add(rule.knowledge_article_ids);
    }
    return total;
}

RuleSnapshot constructRuleSnapshot(RuleSnapshot snapshot) {
    // The rule count is tested first, which bounds the walk that adds up the characters. A total
    // equal to the budget still passes.
    if (snapshot.rules.size() > kRuleSnapshotMaxRules) {
        throw std::invalid_argument("Snapshot exceeds the rule count limit.");
    }
    if (ruleStructuralCharacters(snapshot.rules) > kRuleSnapshotCharacterBudget) {
        throw std::invalid_argument("Rule list exceeds the bounded structural character budget.");
    }
    if (!isRuleUuidText(snapshot.snapshot_id)) {
        throw std::invalid_argument("snapshotId must be an exact lowercase UUID.");
    }
    requireRuleSnapshotBounded(snapshot.author_id, 128, "snapshot author");
    requireRuleSnapshotBounded(snapshot.reviewer_id, 128, "snapshot reviewer");
    requireRuleSnapshotBounded(snapshot.reason, 500, "snapshot reason");
    // Equal ids are not refused here; the stable sort keeps them in their incoming order, so the
    // result is deterministic.
    std::stable_sort(snapshot.rules.begin(), snapshot.rules.end(),
                     [](const RuleItem& a, const RuleItem& b) { return compareUtf16(a.id, b.id) < 0; });
    return snapshot;
}

}  // namespace nurv
