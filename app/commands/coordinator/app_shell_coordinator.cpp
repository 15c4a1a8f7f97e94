#include "commands/coordinator/app_shell_coordinator.h"

#include "core/errors/errors_pilot.h"

#include <string>
#include <utility>
#include <vector>

namespace nurv {

namespace {

[[noreturn]] void raiseAppShell(std::string_view code, std::string_view message, std::exception_ptr cause = nullptr) {
    throw NurvV3ClientPilotAppShellException(std::string(code), std::string(message), std::move(cause));
}

QCoro::Task<void> nothingToAwait() { co_return; }

}  // namespace

std::shared_ptr<AppShellCoordinator> AppShellCoordinator::create(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                                 AppShellSessionProvider provider) {
    std::shared_ptr<AppShellCoordinator> coordinator(new AppShellCoordinator(std::move(host), std::move(provider)));
    std::weak_ptr<AppShellCoordinator> weak = coordinator;
    coordinator->hostListener_ = coordinator->host_->addChangeListener([weak] {
        if (const std::shared_ptr<AppShellCoordinator> self = weak.lock()) self->onHostChanged();
    });
    return coordinator;
}

AppShellCoordinator::AppShellCoordinator(std::shared_ptr<ClientPilotRuntimeHost> host, AppShellSessionProvider provider)
    : host_(std::move(host)), provider_(std::move(provider)) {
    snapshot_.status = host_->status();
}

AppShellCoordinator::~AppShellCoordinator() {
    if (hostListener_ != 0) host_->removeChangeListener(hostListener_);
}

int AppShellCoordinator::addListener(Listener listener) {
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void AppShellCoordinator::removeListener(int id) { listeners_.erase(id); }

void AppShellCoordinator::attachHostSession(CoordinatorHostSession session) {
    if (disposed_) return;
    attached_ = std::move(session);
    publishCoordinatorSnapshot();
}

CoordinatorOperationTicket AppShellCoordinator::beginCoordinatorOperationTicket() {
    if (disposed_) raiseAppShell("coordinator_disposed", kCoordinatorDisposedMessage);
    if (!attached_) raiseAppShell("host_session_detached", kHostSessionDetachedMessage);
    const CoordinatorOperationTicket ticket{generation_, *attached_};
    verifyOperationSessionUnchanged(ticket);
    return ticket;
}

void AppShellCoordinator::verifyOperationSessionUnchanged(const CoordinatorOperationTicket& ticket) {
    if (disposed_ || ticket.generation != generation_ || !attached_ || *attached_ != ticket.session) {
        raiseAppShell("operation_lifecycle_stale", kOperationLifecycleStaleMessage);
    }
    const std::optional<CoordinatorHostSession> present = callHostSessionProvider();
    if (present && *present == ticket.session) return;
    refreshPilotCoordinator();
    raiseAppShell("host_session_changed", kHostSessionChangedMessage);
}

std::optional<CoordinatorHostSession> AppShellCoordinator::callHostSessionProvider() {
    try {
        if (!provider_) return std::nullopt;
        return provider_();
    } catch (...) {
        const std::exception_ptr cause = std::current_exception();
        refreshPilotCoordinator();
        raiseAppShell("host_session_provider_failed", kHostSessionProviderFailedMessage, cause);
    }
}

QCoro::Task<void> AppShellCoordinator::refreshPilotCoordinator() {
    if (disposed_ || evaluating_) return nothingToAwait();
    evaluating_ = true;
    ++generation_;
    attached_.reset();
    // The detach runs up to its first wait before this returns, so the host's
    // notifications of it arrive while evaluating and are ignored. A snapshot
    // is published either way: the dropped session must not stay on show.
    std::exception_ptr failure;
    std::optional<QCoro::Task<void>> detach;
    try {
        detach.emplace(host_->detachPilotRuntimeContext());
    } catch (...) {
        failure = std::current_exception();
    }
    evaluating_ = false;
    publishCoordinatorSnapshot();
    if (failure) std::rethrow_exception(failure);
    return std::move(*detach);
}

void AppShellCoordinator::publishCoordinatorSnapshot() {
    if (disposed_) return;
    snapshot_ = CoordinatorSnapshot{generation_, attached_, host_->status()};
    std::vector<Listener> current;
    for (const auto& [id, listener] : listeners_) current.push_back(listener);
    for (const Listener& listener : current) listener();
}

QCoro::Task<void> AppShellCoordinator::dispose() {
    if (disposed_) return nothingToAwait();
    disposed_ = true;
    ++generation_;
    attached_.reset();
    if (hostListener_ != 0) host_->removeChangeListener(hostListener_);
    hostListener_ = 0;
    listeners_.clear();
    return host_->dispose();
}

void AppShellCoordinator::onHostChanged() {
    if (disposed_ || evaluating_) return;
    if (attached_) {
        std::optional<CoordinatorHostSession> present;
        try {
            present = callHostSessionProvider();
        } catch (...) {
            // The provider's failure already refreshed the coordinator.
            return;
        }
        if (!present || *present != *attached_) {
            refreshPilotCoordinator();
            return;
        }
    }
    publishCoordinatorSnapshot();
}

}  // namespace nurv
