#pragma once
// The read-only client shadow comparison of the client selected in the
// clients section, for administrators: a bootstrap, then the selected
// client's read model, published to the listeners (the diagnostics panel)
// and read again every 60 s while a client stays selected. It never changes
// local data; failures only leave nothing published.

#include "clients/pilot/client_shadow_read_api.h"
#include "commands/shadow/client_shadow_read_loading.h"
#include "core/base/clock.h"
#include "session/scope/client_shadow_refresh.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr Duration kClientShadowRetryDelay = std::chrono::seconds(60);

class ClientShadowReadController final : public ClientShadowRefresher,
                                         public ClientShadowLoadTarget,
                                         public std::enable_shared_from_this<ClientShadowReadController> {
public:
    // `binding`: the login generation and the user's, device's and point's
    // ids the shell made the controller for.
    ClientShadowReadController(ClientShadowReadApi api, ClientShadowRefreshKey binding, Clock& clock);

    // --- the shell's refresher ---
    const ClientShadowRefreshKey& key() const override { return binding_; }
    void refresh() override { refreshClientShadowReadModel(); }
    // For good: every later answer or timer finds it disposed.
    void dispose() override;
    bool disposed() const override { return state_.disposed; }

    // A new bootstrap, then the selected client's read.
    void refreshClientShadowReadModel();
    // The clients list's selected record id; one that is not a UUID (a
    // local id) counts as no client. An unchanged id does nothing.
    void selectShadowClient(const std::optional<std::string>& clientId);
    // A new read of one client's model.
    void bumpShadowRefreshGeneration(const std::string& clientId);
    void clearClientShadowPendingResult() override;
    void scheduleShadowRetry() override;
    // Forgets the selected client and all state without telling the
    // listeners; the next selection starts with a bootstrap.
    void resetClientShadowController();

    const std::optional<ClientShadowReadModel>& publishedModel() const { return state_.model; }
    const ClientShadowLoadState& state() const { return state_; }
    bool retryArmed() const { return timer_.active(); }
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // --- the loads' side ---
    ClientShadowLoadState& shadowLoadState() override { return state_; }
    QCoro::Task<ClientShadowReadBootstrap> fetchShadowBootstrap() override;
    QCoro::Task<ClientShadowReadModel> fetchShadowReadModel(std::string clientId) override;
    void publishShadowReadModel(ClientShadowReadModel model) override;

private:
    void notifyListeners();

    ClientShadowReadApi api_;
    ClientShadowRefreshKey binding_;
    Clock& clock_;
    ScheduledCall timer_;
    ClientShadowLoadState state_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

}  // namespace nurv
