#include "commands/coordinator/client_directory_synchronization.h"

#include "commands/coordinator/pilot_failure_reason.h"
#include "core/async/async_completion.h"
#include "core/async/serial_chain.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <exception>
#include <string>
#include <utility>

namespace nurv {

namespace {

// Without a directory login generation the store refuses the drain with
// this code while the runtime is still being set up; the next
// synchronisation runs with one.
bool isLoginGenerationRequired(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() == "directory_login_generation_required";
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> runDirectorySynchronization(std::shared_ptr<ClientPilotRuntimeHost> host,
                                              std::shared_ptr<ClientPilotAttachedRuntime> runtime,
                                              DirectoryBootstrapDrain drain, Completion<void> done) {
    const std::int64_t generation = host->lifecycleGeneration();
    const std::optional<std::int64_t> loginGeneration = runtime->directoryLoginGeneration;
    host->publishDirectorySnapshot(ClientDirectorySnapshot(kDirectorySynchronizationInProgressReason));
    std::exception_ptr failure;
    try {
        co_await requireAuthorizedPilotClient(runtime, std::move(drain));
    } catch (...) {
        failure = std::current_exception();
    }
    const bool current =
        !host->disposed() && host->lifecycleGeneration() == generation && host->attachedRuntime() == runtime;
    if (failure && current) {
        const bool tolerated = (!loginGeneration && host->status().readiness == ClientPilotReadiness::readyOnline &&
                                isLoginGenerationRequired(failure)) ||
                               isRetryableDirectoryFailure(failure);
        if (!tolerated) host->publishStatus(drainOnlyPilotStatus(host->status(), pilotFailureReason(failure)));
    }
    if (runtime->pendingDirectorySynchronisation && runtime->pendingDirectorySynchronisation->sameAs(done)) {
        runtime->pendingDirectorySynchronisation.reset();
    }
    // A late outcome of a superseded runtime reaches its waiters as nothing.
    if (failure && current) {
        done.setError(failure);
    } else {
        done.setValue();
    }
}

}  // namespace

QCoro::Task<void> requireAuthorizedPilotClient(std::shared_ptr<ClientPilotAttachedRuntime> runtime,
                                               DirectoryBootstrapDrain drain) {
    if (!runtime->hasBootstrapResult || !drain) throw StateError(kPilotClientNotAuthorizedText);
    const std::optional<std::int64_t> loginGeneration = runtime->directoryLoginGeneration;
    std::function<QCoro::Task<void>()> call = [runtime, drain, loginGeneration] {
        return drain(runtime, loginGeneration);
    };
    co_await runSeriallyOnChain<void>(runtime->clientChain, std::move(call));
}

ClientPilotStatus drainOnlyPilotStatus(ClientPilotStatus status, std::string reason) {
    return buildPilotStatus(status, ClientPilotReadiness::drainOnly, std::move(reason));
}

QCoro::Task<void> synchronizeClientDirectoryOnce(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                 DirectoryBootstrapDrain drain) {
    const std::shared_ptr<ClientPilotAttachedRuntime> runtime = host->attachedRuntime();
    if (host->disposed() || !runtime || !host->status().onlineReady) co_return;
    if (runtime->pendingDirectorySynchronisation) {
        const Completion<void> pending = *runtime->pendingDirectorySynchronisation;
        co_await pending;
        co_return;
    }
    Completion<void> done;
    runtime->pendingDirectorySynchronisation = done;
    runDirectorySynchronization(host, runtime, std::move(drain), done);
    co_await done;
}

}  // namespace nurv
