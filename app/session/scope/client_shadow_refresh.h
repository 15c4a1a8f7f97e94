#pragma once
// The periodic read of the server's client shadow model for administrators,
// started, kept or stopped so that it follows the signed-in user, device and
// point exactly.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "session/scope/session_shell_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ClientShadowRefreshKey {
    std::int64_t loginGeneration = 0;
    std::string userId;
    std::string deviceId;
    std::string devicePointId;
    bool operator==(const ClientShadowRefreshKey&) const = default;
};

// What the shell holds while a shadow read runs for its session: bound to
// one login, user, device and point, refreshed at once and disposed when
// the binding goes.
class ClientShadowRefresher {
public:
    virtual ~ClientShadowRefresher() = default;
    virtual const ClientShadowRefreshKey& key() const = 0;
    virtual void refresh() = 0;
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;
};

class ClientShadowRefreshScheduler final : public ClientShadowRefresher,
                                           public std::enable_shared_from_this<ClientShadowRefreshScheduler> {
public:
    using Request = std::function<QCoro::Task<Json>()>;

    ClientShadowRefreshScheduler(ClientShadowRefreshKey key, Request request, Clock& clock,
                                 Duration interval = std::chrono::seconds(60));

    const ClientShadowRefreshKey& key() const override { return key_; }
    // Cancels the timer, starts a new generation and fetches; the next
    // refresh follows the interval after the answer. Nothing once disposed.
    void refresh() override;
    // disposeClientShadowRefreshScheduler: stops for good; a request still
    // under way finds the counters moved and drops its result.
    void dispose() override;
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

    bool disposed() const override { return disposed_; }
    bool loading() const { return loading_; }
    bool refreshPending() const { return refreshPending_; }
    bool timerActive() const { return timer_.active(); }
    std::int64_t generation() const { return generation_; }
    std::int64_t requestCounter() const { return requestCounter_; }
    const std::optional<Json>& lastResult() const { return lastResult_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    static QCoro::Task<void> fetch(std::weak_ptr<ClientShadowRefreshScheduler> self, Request request,
                                   std::int64_t generation);
    void notify();

    ClientShadowRefreshKey key_;
    Request request_;
    Clock& clock_;
    Duration interval_;
    ScheduledCall timer_;
    std::int64_t generation_ = 0;
    std::int64_t requestCounter_ = 0;
    bool disposed_ = false;
    bool loading_ = false;
    bool refreshPending_ = false;
    std::optional<Json> lastResult_;
    std::optional<std::string> lastError_;
    std::optional<Json> pendingResult_;
    std::vector<std::function<void()>> listeners_;
};

// The role, trimmed and lower-cased, is "admin" or "super_admin".
bool isAdminOrSuperAdminRole(const std::string& role);

// Called after every successful device registration. The shell's refresher
// factory is used when it is set, else a scheduler over its request factory.
void startClientShadowRefresh(SessionShellState& shell, Clock& clock, const AuthSession& session,
                              const DeviceSession& device, std::int64_t loginGeneration);
void stopClientShadowRefresh(SessionShellState& shell, bool rebuild = true);

}  // namespace nurv
