#include "commands/coordinator/rental_close_history.h"

#include "core/base/errors.h"

#include <functional>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<std::vector<RentalCloseHistoryEntry>> readProtectedCloseHistory(
    std::shared_ptr<ClientPilotRuntimeHost> host) {
    RuntimeReadHostStateSource state = [host] { return runtimeReadHostStateOf(*host); };
    RuntimeBindingLoad load = [host] { return host->loadRuntimeBindingForUse(); };
    co_await runProtectedLocalRead(ProtectedLocalRead::closeHistory, std::move(state), std::move(load));
    // The read above never returns normally in this client.
    co_return std::vector<RentalCloseHistoryEntry>{};
}

}  // namespace

RuntimeReadHostState runtimeReadHostStateOf(const ClientPilotRuntimeHost& host) {
    RuntimeReadHostState state;
    state.disposed = host.disposed();
    state.lifecycleGeneration = host.lifecycleGeneration();
    state.contextEpoch = host.sessionEpoch();
    state.status = host.status();
    return state;
}

QCoro::Task<std::vector<RentalCloseHistoryEntry>> loadRentalCloseHistory(
    std::shared_ptr<AppShellCoordinator> coordinator, std::optional<std::int64_t> beforeSequence) {
    if (beforeSequence && *beforeSequence < 1) throw ArgumentError("beforeSequence must be a positive integer");
    const std::shared_ptr<ClientPilotRuntimeHost> host = coordinator->host();
    std::function<QCoro::Task<std::vector<RentalCloseHistoryEntry>>()> read = [host] {
        return readProtectedCloseHistory(host);
    };
    co_return co_await runGuardedPilotOperation<std::vector<RentalCloseHistoryEntry>>(coordinator, std::move(read));
}

}  // namespace nurv
