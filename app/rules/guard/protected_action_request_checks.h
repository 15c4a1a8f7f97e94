#pragma once
// The last steps of building a protected action's request for the rule
// evaluator: the permissions an action asks of the user's section rights,
// the bounded-field checks and the normalisation. The caller reads the
// record, point and rights from its own state.

#include "rules/evaluation/protected_action_request.h"
#include "rules/guard/protected_action_model.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The user's rights in the action's section ("rental" or "repair").
struct ProtectedSectionRights {
    bool view = false;
    bool create = false;
    bool edit = false;
    bool remove = false;
};

// "<domain>.access" with the view right, then "<domain>.create", ".edit" or
// ".delete" as the action needs and the user may.
std::vector<std::string> requestPermissionsFor(ProtectedAction action, const ProtectedSectionRights& rights);

// The account's role in the words of the rules ("employee", "admin",
// "super_admin"): the employee words of an account ("user", "employee",
// "staff", "manager", "сотрудник", "менеджер", any case, trimmed) are
// "employee"; any other role is only lower-cased and trimmed.
std::string protectedRuleRoleOf(const std::string& accountRole);

// The request with its fields checked (each at most 256 characters without
// control characters, at most 128 permissions: ArgumentError otherwise) and
// normalised (the role as protectedRuleRoleOf gives it, status and point id
// lower-cased and trimmed; the
// permissions lower-cased, trimmed, blanks dropped, sorted and unique). The
// time is taken in UTC.
ProtectedActionRequest checkedProtectedActionRequest(RuleDomain domain, const std::string& action,
                                                     const std::string& role, const std::string& status, Instant time,
                                                     const std::optional<std::string>& pointId,
                                                     const std::vector<std::string>& permissions);

}  // namespace nurv
