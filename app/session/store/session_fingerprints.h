#pragma once
// Identity fingerprints: texts by which the session store tells whether a
// stored identity changed, without comparing whole records.

#include "core/base/json.h"
#include "session/records/auth_session.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The 29 section keys of a complete permission document.
const std::vector<std::string>& permissionSectionKeys();

// ["complete-permissions-v1", canonical document] for a complete permission
// document, else ["raw-permissions-v1", text]. Text that is no JSON gives the
// raw form.
Json permissionsFingerprint(std::string_view permissions);

// JSON text of [id, login, employee, role, permissions fingerprint, active].
std::string sessionIdentityFingerprint(const SessionUser& user);

}  // namespace nurv
