#pragma once
// The shell's pilot coordinator: which host session the pilot may serve,
// the generation that every refresh, sign-out or dispose moves on, the
// tickets an operation takes and checks after its awaits, and the published
// snapshot of generation, session and the host's pilot status.
//
// The shell never attaches a session here, so every ticket request fails
// with "host_session_detached" and no guarded operation runs.

#include "commands/coordinator/coordinator_snapshot.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace nurv {

// The shell's current host session, or none; it may throw, which the
// coordinator takes as a failed-closed answer.
using AppShellSessionProvider = std::function<std::optional<CoordinatorHostSession>()>;

class AppShellCoordinator : public std::enable_shared_from_this<AppShellCoordinator> {
public:
    using Listener = std::function<void()>;

    // Listens to the host at once; the first snapshot has generation 0, no
    // session and the host's status.
    static std::shared_ptr<AppShellCoordinator> create(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                       AppShellSessionProvider provider);
    ~AppShellCoordinator();
    AppShellCoordinator(const AppShellCoordinator&) = delete;
    AppShellCoordinator& operator=(const AppShellCoordinator&) = delete;

    const CoordinatorSnapshot& snapshot() const { return snapshot_; }
    std::int64_t generation() const { return generation_; }
    bool disposed() const { return disposed_; }
    const std::optional<CoordinatorHostSession>& attachedSession() const { return attached_; }
    const std::shared_ptr<ClientPilotRuntimeHost>& host() const { return host_; }

    // Told after every published snapshot.
    int addListener(Listener listener);
    void removeListener(int id);

    // The session the pilot's evaluation found the host serving; nothing in
    // this client calls it. Ignored once disposed.
    void attachHostSession(CoordinatorHostSession session);

    // "coordinator_disposed" once disposed, "host_session_detached" without
    // an attached session; the new ticket is verified at once.
    CoordinatorOperationTicket beginCoordinatorOperationTicket();
    // "operation_lifecycle_stale" when the coordinator was disposed, its
    // generation moved or the attached session is another; then the provider
    // must still answer the ticket's session, else the coordinator refreshes
    // and raises "host_session_changed" (or "host_session_provider_failed"
    // when the provider throws).
    void verifyOperationSessionUnchanged(const CoordinatorOperationTicket& ticket);
    // The provider's answer; a throwing provider refreshes the coordinator
    // and raises "host_session_provider_failed" with the provider's error.
    std::optional<CoordinatorHostSession> callHostSessionProvider();

    // Unless disposed or already evaluating: moves the generation on, drops
    // the session, starts the host's context detach and publishes. The task
    // returned is the detach's.
    QCoro::Task<void> refreshPilotCoordinator();
    // A new snapshot (generation, session, the host's status) and the
    // listeners told; nothing once disposed.
    void publishCoordinatorSnapshot();
    // Once: disposed, generation moved on, session dropped, host listener
    // removed, host disposed, listeners dropped. The task is the host's
    // dispose.
    QCoro::Task<void> dispose();

private:
    AppShellCoordinator(std::shared_ptr<ClientPilotRuntimeHost> host, AppShellSessionProvider provider);
    void onHostChanged();

    std::shared_ptr<ClientPilotRuntimeHost> host_;
    AppShellSessionProvider provider_;
    std::int64_t generation_ = 0;
    bool disposed_ = false;
    bool evaluating_ = false;
    std::optional<CoordinatorHostSession> attached_;
    CoordinatorSnapshot snapshot_;
    int hostListener_ = 0;
    std::map<int, Listener> listeners_;
    int nextListenerId_ = 1;
};

// Runs `action` under a fresh ticket, and checks the ticket again after the
// action ended either way: a failed check replaces the action's outcome, so
// no result reaches a session other than the one it started for.
template <typename T>
QCoro::Task<T> runGuardedPilotOperation(std::shared_ptr<AppShellCoordinator> coordinator,
                                        std::function<QCoro::Task<T>()> action) {
    const CoordinatorOperationTicket ticket = coordinator->beginCoordinatorOperationTicket();
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
            value.emplace();
        } else {
            value.emplace(co_await action());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    coordinator->verifyOperationSessionUnchanged(ticket);
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace nurv
