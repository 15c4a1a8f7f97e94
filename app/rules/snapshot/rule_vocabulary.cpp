/*
 * Holds the fixed word lists that rules are checked against and answers membership questions about
 * them. The lists are function-local statics, built on first call and returned by reference, so
 * callers share one copy. Matching is exact and case-sensitive; a caller that accepts other
 * spellings must normalise first.
 */
#include "rules/snapshot/rule_vocabulary.h"

#include <algorithm>

namespace nurv {

namespace {

bool ruleVocabularyHas(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

const std::vector<std::string>& protectedRuleActions() {
    static const std::vector<std::string> actions = {
        "rental.view",          "rental.create", "rental.edit",   "rental.close",  "rental.cancel",
        "rental.reopen",        "rental.delete", "repair.view",   "repair.create", "repair.edit",
        "repair.status_change", "repair.issue",  "repair.reopen", "repair.delete"};
    return actions;
}

// ruleConflictRolesOverlap walks this list to find a role that two rules both admit, so a role
// absent here can't produce an overlap between two non-empty role lists.
const std::vector<std::string>& protectedRuleRoles() {
    static const std::vector<std::string> roles = {"employee", "admin", "super_admin"};
    return roles;
}

// Not parallel to the actions: rental.close, for instance, is an action without a permission of
// the same name.
const std::vector<std::string>& protectedRulePermissions() {
    static const std::vector<std::string> permissions = {"rental.access", "rental.create", "rental.edit",
                                                         "rental.delete", "repair.access", "repair.create",
                                                         "repair.edit",   "repair.delete"};
    return permissions;
}

// The domains share some words, such as "active" and "paid", while "returned" is rental only and
// "issued" repair only. Both "cancelled" and "canceled" are accepted.
const std::vector<std::string>& ruleDomainStatuses(RuleDomain domain) {
    static const std::vector<std::string> rental = {"active",    "open",     "started",   "rented",
                                                    "completed", "closed",   "cancelled", "canceled",
                                                    "done",      "finished", "paid",      "returned"};
    static const std::vector<std::string> repair = {"active",    "accepted",     "created",  "in_progress", "in_work",
                                                    "new",       "open",         "pending",  "ready",       "received",
                                                    "repair",    "repair_ready", "work",     "issued",      "closed",
                                                    "completed", "cancelled",    "canceled", "done",        "paid"};
    // Every value other than rental gets the repair list, and ruleDomainPrefix chooses the same
    // way, so the two must change together.
    return domain == RuleDomain::rental ? rental : repair;
}

// The dot is part of the prefix, so a starts_with test does not take "rentals.edit" for a rental
// word.
std::string ruleDomainPrefix(RuleDomain domain) { return domain == RuleDomain::rental ? "rental." : "repair."; }

bool isProtectedRuleAction(std::string_view action) { return ruleVocabularyHas(protectedRuleActions(), action); }
bool isProtectedRuleRole(std::string_view role) { return ruleVocabularyHas(protectedRuleRoles(), role); }
bool isProtectedRulePermission(std::string_view permission) {
    return ruleVocabularyHas(protectedRulePermissions(), permission);
}
bool isRuleDomainStatus(RuleDomain domain, std::string_view status) {
    return ruleVocabularyHas(ruleDomainStatuses(domain), status);
}

}  // namespace nurv
