#pragma once
// Who may call each path of the stand-in, as the organisation's server
// decides it before any handler runs: every "METHOD /pattern" of the route
// table has one rule (anyone, any signed-in account, the staff, the
// administrators, the super-administrator), some with the right of a
// section the caller needs besides. A path without a rule is refused, so a
// path added later without one is never open to everyone signed in. The
// handlers' own checks (whose record, which partner) come after.

#include "core/base/json.h"
#include "standin_operation_rights.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv::standin {

enum class RouteCaller { anyone, anyAccount, staff, administrator, superAdministrator };

struct RouteRule {
    std::string_view route;  // "METHOD /pattern", as the route table lists it
    RouteCaller caller;
    std::optional<OperationRight> right;  // a section right asked besides the role
};

// The rule of a route, none for a route the table of rules leaves out.
std::optional<RouteRule> standinRouteRule(std::string_view route);

// The refusal of a call of `route` (a StandinRefusal, "route_permission_denied")
// by `account` (as the routes read it: its "user" holds the role and the
// permissions text; empty for no account); none when the rule lets it
// through. The staff are the employee, administrator and
// super-administrator roles; "any account" adds the partner; no account
// (an empty role) passes "anyone" only, as does any other role.
std::optional<StandinRefusal> standinRouteRefusal(std::string_view route, const Json& account);

}  // namespace nurv::standin
