/*
 * Derives a comparable scope from a runtime binding and guards local reads against a host that
 * changes while they wait. A protected read captures the host's counters, awaits the binding,
 * checks the grant, and then asks the host again to compare. The order decides which refusal a
 * caller sees: missing authority comes before a stale lifecycle, and the unavailable read model
 * comes last.
 */
#include "commands/scopes/runtime_read_scope.h"

#include "commands/scopes/authority_digests.h"
#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {
namespace {

// Both pointers refer to string literals, so the struct can be copied and returned freely.
struct ProtectedReadAuthorityRefusal {
    const char* code;
    const char* message;
};

ProtectedReadAuthorityRefusal protectedReadAuthorityRefusalOf(ProtectedLocalRead read) {
    switch (read) {
        case ProtectedLocalRead::rentalReservations:
            return {"rental_reservations_authority_unavailable", "Protected rental read authority is unavailable."};
        case ProtectedLocalRead::closeHistory:
            return {"rental_close_operations_authority_unavailable",
                    "Protected rental close history authority is unavailable."};
        case ProtectedLocalRead::payoutHistory:
            return {"cash_payout_history_authority_unavailable", "Protected payout history authority is unavailable."};
    }
    // Reached only for a value outside the enumerators, which gets the same refusal as the
    // reservations read.
    return {"rental_reservations_authority_unavailable", "Protected rental read authority is unavailable."};
}

}  // namespace

// Computing the navigation digest can throw for a point listed twice, so a binding with such a
// grant yields no scope at all.
RuntimeReadScope runtimeReadScopeOf(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotBootstrap& identity = binding.fields().finalBootstrap;
    RuntimeReadScope scope;
    scope.deviceId = identity.deviceId;
    scope.userId = identity.userId;
    scope.pointId = identity.pointId;
    scope.clientDirectoryAuthorityDigest = clientDirectoryAuthorityDigest(binding);
    scope.rentalHistoryNavigationScopeDigest = rentalHistoryNavigationScopeDigest(binding);
    return scope;
}

// The loader is taken by value and so lives in the coroutine's frame while its task is awaited.
// Its exceptions pass through to the caller; only an absent binding becomes an empty result.
QCoro::Task<std::optional<RuntimeReadScope>> readRuntimeReadScope(RuntimeBindingLoad load) {
    const std::optional<ClientPilotRuntimeBinding> binding = co_await load();
    if (!binding) co_return std::nullopt;
    co_return runtimeReadScopeOf(*binding);
}

void ensureRuntimeReadScopeCurrent(const RuntimeReadHostState& host, const RuntimeReadCapture& capture) {
    // The counters are compared for equality, not order: with generation 4 captured, both 3 and 5
    // are stale.
    const bool current = !host.disposed && host.lifecycleGeneration == capture.lifecycleGeneration &&
                         host.contextEpoch == capture.contextEpoch &&
                         host.status.organizationId == capture.organizationId &&
                         host.status.deviceId == capture.deviceId;
    if (!current) {
        throw NurvV3ClientPilotMutationException("runtime_read_lifecycle_stale",
                                                 "Runtime scope changed before the v3 local read completed.");
    }
}

bool grantAllowsProtectedRentalRead(const OfflineActorGrant& grant) {
    if (grant.role == "super_admin") return true;
    // The shape is checked at each level before it is searched, so malformed permissions deny the
    // read instead of raising a JSON error. An access value of 1 or "true" is not a boolean and
    // also denies.
    if (!grant.permissions.is_object()) return false;
    const auto rental = grant.permissions.find("rental");
    if (rental == grant.permissions.end() || !rental->is_object()) return false;
    const auto access = rental->find("access");
    return access != rental->end() && access->is_boolean() && access->get<bool>();
}

QCoro::Task<void> runProtectedLocalRead(ProtectedLocalRead read, RuntimeReadHostStateSource host,
                                        RuntimeBindingLoad load) {
    // Must be captured before the await. If the epoch is 7 here and 8 once the binding is loaded,
    // the later check sees the difference; captured afterwards, both would be 8.
    const RuntimeReadHostState start = host();
    const std::optional<ClientPilotRuntimeBinding> binding = co_await load();
    if (!binding || !grantAllowsProtectedRentalRead(binding->fields().grant)) {
        const ProtectedReadAuthorityRefusal refusal = protectedReadAuthorityRefusalOf(read);
        throw NurvV3ClientPilotMutationException(refusal.code, refusal.message);
    }
    RuntimeReadCapture capture;
    // Device and organization come from the grant, not from the starting state, so the check also
    // proves that the host's status names the device and organization the grant was issued for.
    capture.deviceId = binding->fields().grant.deviceId;
    capture.organizationId = binding->fields().grant.organizationId;
    capture.contextEpoch = start.contextEpoch;
    capture.lifecycleGeneration = start.lifecycleGeneration;
    ensureRuntimeReadScopeCurrent(host(), capture);
    refuseV3LocalRead();
}

void refuseV3LocalRead() {
    throw NurvV3ClientPilotMutationException("runtime_read_unavailable", "NURV v3 local read model is unavailable.");
}

}  // namespace nurv
