#pragma once
// The runtime read scope that ties a workspace to the attached session, the
// check that the host's lifecycle did not move during a local read, and the
// protected local reads. The host enters as the state it exposes and as its
// binding loader, so that these rules do not depend on the host object.
//
// The pipeline's local read model is not available in this client: every
// protected local read ends, after its authority and scope checks, in
// "runtime_read_unavailable".

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/host/pilot_status.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct RuntimeReadScope {
    std::string deviceId;
    std::string userId;
    std::string pointId;
    std::string clientDirectoryAuthorityDigest;
    std::string rentalHistoryNavigationScopeDigest;

    bool operator==(const RuntimeReadScope&) const = default;
};

// What a read captures of the runtime host.
struct RuntimeReadHostState {
    bool disposed = false;
    std::int64_t lifecycleGeneration = 0;
    std::int64_t contextEpoch = 0;
    ClientPilotStatus status;
};
using RuntimeReadHostStateSource = std::function<RuntimeReadHostState()>;

// The host's binding loader (loadRuntimeBindingForUse): none when there is
// no binding; a refusal is its own exception.
using RuntimeBindingLoad = std::function<QCoro::Task<std::optional<ClientPilotRuntimeBinding>>()>;

// The facts a read captured at its start.
struct RuntimeReadCapture {
    std::string deviceId;
    std::int64_t contextEpoch = 0;
    std::int64_t lifecycleGeneration = 0;
    std::string organizationId;
};

// The scope of a binding: the final bootstrap's device, user and point with
// both authority digests.
RuntimeReadScope runtimeReadScopeOf(const ClientPilotRuntimeBinding& binding);

// Loads the binding; none without one, else its scope.
QCoro::Task<std::optional<RuntimeReadScope>> readRuntimeReadScope(RuntimeBindingLoad load);

// Returns when the host is not disposed, its generation and epoch are the
// captured ones and its status names the captured organization and device;
// raises NurvV3ClientPilotMutationException "runtime_read_lifecycle_stale"
// otherwise.
void ensureRuntimeReadScopeCurrent(const RuntimeReadHostState& host, const RuntimeReadCapture& capture);

// The protected local reads and the authority refusal each raises.
enum class ProtectedLocalRead { rentalReservations, closeHistory, payoutHistory };

// True for a "super_admin" grant or one whose `rental` permission has
// `access` true.
bool grantAllowsProtectedRentalRead(const OfflineActorGrant& grant);

// The pipeline's local read runner: it would hand the body the grant's
// organization and user under the read lock. This client has no local read
// model, so every read is refused with NurvV3ClientPilotMutationException
// "runtime_read_unavailable" and the body never runs.
[[noreturn]] void refuseV3LocalRead();
template <typename T>
using V3LocalReadBody = std::function<QCoro::Task<T>(std::string organizationId, std::string userId)>;
template <typename T>
QCoro::Task<T> runV3LocalRead(V3LocalReadBody<T> body) {
    static_cast<void>(body);
    refuseV3LocalRead();
}

// Captures generation and epoch, loads the binding, requires a binding whose
// grant allows rental reads (else the read's authority code), checks the
// scope against the grant's organization and device, and then fails with
// "runtime_read_unavailable". Never returns normally.
QCoro::Task<void> runProtectedLocalRead(ProtectedLocalRead read, RuntimeReadHostStateSource host,
                                        RuntimeBindingLoad load);

}  // namespace nurv
