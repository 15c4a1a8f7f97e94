#pragma once
// The two authority digests of a runtime binding. A caller keeps the digest
// of the binding it started with and compares it with the digest of the
// binding it loads later: a difference means the binding, its offline grant
// or the device facts changed while it worked.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

inline constexpr const char* kClientDirectoryAuthorityFormat = "nurv.client_directory_authority.v1";
inline constexpr const char* kRentalHistoryNavigationScopeFormat = "nurv.rental_history_navigation_scope.v1";

// The record whose canonical text the client directory authority digest
// hashes: the local identity, the grant's epoch and digests, and the
// binding's device facts.
Json clientDirectoryAuthorityRecord(const ClientPilotRuntimeBinding& binding);

// The record of the rental history navigation scope: the local identity,
// the grant's points (sorted) and policy, and the device facts. A point
// listed twice raises NurvV3ClientPilotRuntimeBindingException
// "runtime_binding_array_not_unique".
Json rentalHistoryNavigationScopeRecord(const ClientPilotRuntimeBinding& binding);

// SHA-256 hex (64 lower-case digits) of the canonical JSON text of each record.
std::string clientDirectoryAuthorityDigest(const ClientPilotRuntimeBinding& binding);
std::string rentalHistoryNavigationScopeDigest(const ClientPilotRuntimeBinding& binding);

}  // namespace nurv
