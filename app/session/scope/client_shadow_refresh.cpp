#include "session/scope/client_shadow_refresh.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"

namespace nurv {

ClientShadowRefreshScheduler::ClientShadowRefreshScheduler(ClientShadowRefreshKey key, Request request, Clock& clock,
                                                           Duration interval)
    : key_(std::move(key)), request_(std::move(request)), clock_(clock), interval_(interval) {}

void ClientShadowRefreshScheduler::refresh() {
    if (disposed_) return;
    timer_.cancel();
    ++generation_;
    ++requestCounter_;
    pendingResult_.reset();
    loading_ = true;
    notify();
    fetch(weak_from_this(), request_, generation_);
}

QCoro::Task<void> ClientShadowRefreshScheduler::fetch(std::weak_ptr<ClientShadowRefreshScheduler> self, Request request,
                                                      std::int64_t generation) {
    std::optional<Json> result;
    std::string error;
    try {
        result = co_await request();
    } catch (const std::exception& failure) {
        // person-text: kept for the scheduler's state; no screen shows it
        error = personErrorText(failure);
    } catch (...) {
        error = "unknown error";
    }
    const std::shared_ptr<ClientShadowRefreshScheduler> scheduler = self.lock();
    if (!scheduler || scheduler->disposed_ || scheduler->generation_ != generation) co_return;
    scheduler->loading_ = false;
    if (result) {
        scheduler->lastResult_ = std::move(result);
        scheduler->lastError_.reset();
    } else {
        scheduler->lastError_ = error;
    }
    std::weak_ptr<ClientShadowRefreshScheduler> weak = self;
    scheduler->timer_ = ScheduledCall(scheduler->clock_, scheduler->interval_, [weak] {
        if (const auto next = weak.lock()) next->refresh();
    });
    scheduler->notify();
}

void ClientShadowRefreshScheduler::dispose() {
    if (disposed_) return;
    disposed_ = true;
    timer_.cancel();
    ++generation_;
    ++requestCounter_;
    loading_ = false;
    refreshPending_ = false;
    lastResult_.reset();
    lastError_.reset();
    pendingResult_.reset();
    listeners_.clear();
}

void ClientShadowRefreshScheduler::notify() {
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const auto& listener : listeners) listener();
}

bool isAdminOrSuperAdminRole(const std::string& role) {
    const std::string normalized = normalizedKey(role);
    return normalized == "admin" || normalized == "super_admin";
}

void stopClientShadowRefresh(SessionShellState& shell, bool rebuild) {
    const std::shared_ptr<ClientShadowRefresher> scheduler = std::move(shell.clientShadowScheduler);
    shell.clientShadowScheduler.reset();
    shell.clientShadowRole.clear();
    if (!scheduler) return;
    ++shell.clientShadowGeneration;
    scheduler->dispose();
    if (rebuild && shell.mounted && shell.rebuild) shell.rebuild();
}

void startClientShadowRefresh(SessionShellState& shell, Clock& clock, const AuthSession& session,
                              const DeviceSession& device, std::int64_t loginGeneration) {
    if (!shell.mounted || !shell.loginRecord || loginGeneration != shell.loginGeneration ||
        !deviceSessionOwnedBy(device, session.user) || isBlank(shell.selectedPointExternalId)) {
        stopClientShadowRefresh(shell, true);
        return;
    }
    const std::string role = normalizedKey(session.user.role);
    const ClientShadowRefreshKey key{loginGeneration, normalizedKey(session.user.id), normalizedKey(device.deviceId),
                                     normalizedKey(device.pointId)};
    if (shell.clientShadowScheduler && shell.clientShadowScheduler->key() == key && shell.clientShadowRole == role) {
        return;
    }
    // The view is rebuilt only when a controller stopped or started: a
    // rebuild on every device registration would tear down the dialogs a
    // user has open.
    const auto generationBefore = shell.clientShadowGeneration;
    stopClientShadowRefresh(shell, false);
    if (shell.clientShadowRefreshEnabled && isAdminOrSuperAdminRole(role)) {
        std::shared_ptr<ClientShadowRefresher> scheduler;
        if (shell.clientShadowRefresherFactory) {
            scheduler = shell.clientShadowRefresherFactory(session, device, key, clock);
        } else if (shell.clientShadowRequestFactory) {
            scheduler = std::make_shared<ClientShadowRefreshScheduler>(
                key, shell.clientShadowRequestFactory(session, device), clock);
        }
        if (scheduler) {
            shell.clientShadowScheduler = scheduler;
            shell.clientShadowRole = role;
            ++shell.clientShadowGeneration;
            scheduler->refresh();
        }
    }
    if (shell.clientShadowGeneration != generationBefore && shell.mounted && shell.rebuild) shell.rebuild();
}

}  // namespace nurv
