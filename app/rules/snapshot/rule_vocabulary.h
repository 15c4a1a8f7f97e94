#pragma once
// The canonical vocabularies of protected actions, shared by the snapshot
// validation, the evaluator and the protected-action guard.

#include "core/enums/enums_rules.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

const std::vector<std::string>& protectedRuleActions();  // the 14 actions
const std::vector<std::string>& protectedRuleRoles();    // employee, admin, super_admin
const std::vector<std::string>& protectedRulePermissions();
const std::vector<std::string>& ruleDomainStatuses(RuleDomain domain);

// "rental." or "repair.".
std::string ruleDomainPrefix(RuleDomain domain);

bool isProtectedRuleAction(std::string_view action);
bool isProtectedRuleRole(std::string_view role);
bool isProtectedRulePermission(std::string_view permission);
bool isRuleDomainStatus(RuleDomain domain, std::string_view status);

}  // namespace nurv
