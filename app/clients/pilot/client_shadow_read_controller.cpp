/*
 * Starts the loads of the bootstrap and of the selected client's model, with their progress kept
 * in state_. Each load is given a new generation number; a refresh, a new selection, a reset or a
 * dispose raises one or both counters, which lets an older load be told from the current one.
 * Loads and the retry timer get weak pointers, so the object must be owned by a shared_ptr:
 * weak_from_this() is empty without one.
 */
#include "clients/pilot/client_shadow_read_controller.h"

#include "core/base/text.h"
#include "core/json/contract_readers.h"

#include <vector>

namespace nurv {

ClientShadowReadController::ClientShadowReadController(ClientShadowReadApi api, ClientShadowRefreshKey binding,
                                                       Clock& clock)
    : api_(std::move(api)), binding_(std::move(binding)), clock_(clock) {}

void ClientShadowReadController::dispose() {
    if (state_.disposed) return;
    state_.disposed = true;
    timer_.cancel();
    ++state_.bootstrapGeneration;
    ++state_.readGeneration;
    state_.available = false;
    state_.loading = false;
    state_.organizationId.reset();
    state_.selectedClientId.reset();
    state_.model.reset();
    listeners_.clear();
}

void ClientShadowReadController::refreshClientShadowReadModel() {
    if (state_.disposed) return;
    timer_.cancel();
    const std::int64_t generation = ++state_.bootstrapGeneration;
    // A read begun under the previous bootstrap becomes outdated with it.
    ++state_.readGeneration;
    state_.available = false;
    state_.loading = true;
    state_.organizationId.reset();
    // Comes after the flags, because it may call listeners at once and they should find loading
    // set.
    clearClientShadowPendingResult();
    static_cast<void>(loadShadowBootstrap(weak_from_this(), generation));
}

void ClientShadowReadController::selectShadowClient(const std::optional<std::string>& clientId) {
    if (state_.disposed) return;
    std::optional<std::string> id;
    if (clientId) {
        std::string lowered = toLowerText(trimText(*clientId));
        if (isLowercaseUuidText(lowered)) id = std::move(lowered);
    }
    // Compared in normal form, so the same UUID in upper case starts nothing. A malformed id
    // counts as none and clears the selection.
    if (id == state_.selectedClientId) return;
    state_.selectedClientId = id;
    ++state_.readGeneration;
    clearClientShadowPendingResult();
    if (!id) return;
    // With no bootstrap and none loading, the selection itself starts one; while one is loading,
    // the id is only stored here.
    if (state_.available) {
        bumpShadowRefreshGeneration(*id);
    } else if (!state_.loading) {
        refreshClientShadowReadModel();
    }
}

void ClientShadowReadController::bumpShadowRefreshGeneration(const std::string& clientId) {
    if (state_.disposed) return;
    const std::int64_t generation = ++state_.readGeneration;
    static_cast<void>(loadShadowReadModel(weak_from_this(), generation, clientId));
}

void ClientShadowReadController::clearClientShadowPendingResult() {
    timer_.cancel();
    if (!state_.model || state_.disposed) return;
    state_.model.reset();
    notifyListeners();
}

void ClientShadowReadController::scheduleShadowRetry() {
    // Without a selected client no retry is set; an earlier one is replaced, so at most one is
    // waiting.
    if (state_.disposed || !state_.selectedClientId) return;
    timer_.cancel();
    std::weak_ptr<ClientShadowReadController> weak = weak_from_this();
    timer_ = ScheduledCall(clock_, kClientShadowRetryDelay, [weak] {
        if (const auto controller = weak.lock()) controller->refreshClientShadowReadModel();
    });
}

// Unlike dispose(), leaves the listeners registered and the controller usable; they are not called
// for the cleared model.
void ClientShadowReadController::resetClientShadowController() {
    if (state_.disposed) return;
    ++state_.bootstrapGeneration;
    state_.selectedClientId.reset();
    ++state_.readGeneration;
    state_.available = false;
    state_.loading = false;
    state_.organizationId.reset();
    timer_.cancel();
    state_.model.reset();
}

int ClientShadowReadController::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    if (!state_.disposed) listeners_.emplace(id, std::move(listener));
    return id;
}

void ClientShadowReadController::removeListener(int id) { listeners_.erase(id); }

QCoro::Task<ClientShadowReadBootstrap> ClientShadowReadController::fetchShadowBootstrap() {
    return fetchClientShadowBootstrap(api_);
}

QCoro::Task<ClientShadowReadModel> ClientShadowReadController::fetchShadowReadModel(std::string clientId) {
    return fetchClientShadowReadModel(api_, std::move(clientId));
}

void ClientShadowReadController::publishShadowReadModel(ClientShadowReadModel model) {
    if (state_.disposed) return;
    state_.model = std::move(model);
    notifyListeners();
}

void ClientShadowReadController::notifyListeners() {
    // Called from a copy, so a listener may add or remove listeners without breaking the loop.
    std::vector<std::function<void()>> listeners;
    for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
    for (const auto& listener : listeners) listener();
}

}  // namespace nurv
