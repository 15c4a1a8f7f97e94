#include "rentals/operations/authority/nurv_v3_rental_reservations.h"

#include "commands/scopes/authority_digests.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"

#include <exception>

namespace nurv {

namespace {

// Steps 2 to 6 of the authority read; any failure invalidates the session.
ClientPilotRuntimeBinding pinReadAuthority(RentalWorkspaceModelSession& session,
                                           const std::optional<ClientPilotRuntimeBinding>& binding) {
    checkWorkspaceCurrent(session);
    const bool intakeValid = binding && session.cacheConfig.bindingRules.intakeIsValid(*binding) &&
                             bindingDeviceKeyMatches(*binding, session.deviceKey);
    if (!intakeValid || !grantAllowsProtectedRentalRead(binding->fields().grant)) {
        throw NurvV3RentalWorkspaceException("authority_unavailable");
    }
    const std::string digest = clientDirectoryAuthorityDigest(*binding);
    if (session.authorityDigest && *session.authorityDigest != digest) {
        throw NurvV3RentalWorkspaceException("authority_changed");
    }
    session.authorityDigest = digest;
    session.organizationId = binding->fields().finalBootstrap.organizationId;
    return *binding;
}

QCoro::Task<std::set<std::string>> checkReservationReadScope(RentalReservationRuntime runtime,
                                                             ClientPilotRuntimeBinding first,
                                                             std::string organizationId, std::string userId) {
    const OfflineActorGrant& grant = first.fields().grant;
    if (organizationId != grant.organizationId || userId != grant.userId) {
        throw NurvV3ClientPilotMutationException("rental_reservations_authority_changed", "Rental scope changed.");
    }
    if (!runtime.reservationBody) refuseV3LocalRead();
    co_return co_await runtime.reservationBody(organizationId, userId);
}

}  // namespace

bool bindingDeviceKeyMatches(const ClientPilotRuntimeBinding& binding, const std::string& deviceKey) {
    return sha256HexOfText(deviceKey) == binding.fields().deviceKeySha256;
}

QCoro::Task<ClientPilotRuntimeBinding> requireWorkspaceReadAuthority(
    std::shared_ptr<RentalWorkspaceModelSession> session) {
    checkWorkspaceCurrent(*session);
    std::optional<ClientPilotRuntimeBinding> binding;
    std::exception_ptr failure;
    try {
        binding = co_await session->bindingProvider();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (failure) std::rethrow_exception(failure);
        co_return pinReadAuthority(*session, binding);
    } catch (...) {
        raiseRentalContextInvalidation(*session);
        throw;
    }
}

QCoro::Task<std::set<std::string>> readWorkspaceReservedBikeIds(std::shared_ptr<RentalWorkspaceModelSession> session,
                                                                std::string organizationId) {
    checkWorkspaceCurrent(*session);
    if (session->organizationId != organizationId) {
        throw NurvV3RentalWorkspaceException("reservation_scope_changed");
    }
    if (!session->reservedBikeReader) refuseV3LocalRead();
    const std::set<std::string> reserved = co_await session->reservedBikeReader();
    checkWorkspaceCurrent(*session);
    co_return reserved;
}

QCoro::Task<std::set<std::string>> readReservedBikeIds(RentalReservationRuntime runtime) {
    const RuntimeReadHostState start = runtime.host();
    const std::optional<ClientPilotRuntimeBinding> first = co_await runtime.load();
    if (!first || !grantAllowsProtectedRentalRead(first->fields().grant)) {
        throw NurvV3ClientPilotMutationException("rental_reservations_authority_unavailable",
                                                 "Protected rental read authority is unavailable.");
    }
    RuntimeReadCapture capture;
    capture.deviceId = first->fields().grant.deviceId;
    capture.organizationId = first->fields().grant.organizationId;
    capture.contextEpoch = start.contextEpoch;
    capture.lifecycleGeneration = start.lifecycleGeneration;
    ensureRuntimeReadScopeCurrent(runtime.host(), capture);
    const ClientPilotRuntimeBinding firstBinding = *first;
    const V3LocalReadBody<std::set<std::string>> body = [runtime, firstBinding](std::string organizationId,
                                                                                std::string userId) {
        return checkReservationReadScope(runtime, firstBinding, std::move(organizationId), std::move(userId));
    };
    const std::set<std::string> reserved = co_await runV3LocalRead(body);
    const std::optional<ClientPilotRuntimeBinding> second = co_await runtime.load();
    if (!second || clientDirectoryAuthorityDigest(*second) != clientDirectoryAuthorityDigest(firstBinding)) {
        throw NurvV3ClientPilotMutationException("rental_reservations_authority_changed",
                                                 "Rental authority changed during read.");
    }
    ensureRuntimeReadScopeCurrent(runtime.host(), capture);
    co_return reserved;
}

}  // namespace nurv
