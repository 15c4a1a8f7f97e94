#pragma once
// Who may start a repair and who may correct one after the fact.

#include "core/enums/enums_core.h"
#include "session/records/login_record.h"

namespace nurv {

// The «Создание» right in the section «Ремонт»; false without a user.
bool canCreateRepairs(const LoginRecord* login);
// A super-administrator signed in on the next backend; false on legacy.
bool isSuperAdminOnNextBackend(const LoginRecord* login, BackendKind backend);

}  // namespace nurv
