/*
 * Answers two permission questions from the login record; the super-administrator answer also
 * depends on the backend, which is tested first.
 */
#include "repairs/operations/vocabulary/repair_rights.h"

#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

namespace nurv {

bool canCreateRepairs(const LoginRecord* login) { return canCreateInSection(login, "repair"); }

bool isSuperAdminOnNextBackend(const LoginRecord* login, BackendKind backend) {
    return backend == BackendKind::next && isSuperAdminLogin(login);
}

}  // namespace nurv
