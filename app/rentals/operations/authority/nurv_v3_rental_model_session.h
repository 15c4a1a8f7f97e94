#pragma once
// The rental workspace model session: the models the rental close workspace
// loaded (inventory, rental context, tariffs), the three context notifiers
// that tell its views whether they may use them, and the one-way life of the
// session: active, invalidated once (every context blocked), closed once
// (contexts disposed, pending reads awaited, caches closed).

#include "core/async/async_completion.h"
#include "core/enums/enums_rentals.h"
#include "rentals/operations/authority/nurv_v3_rental_authority_bundle.h"
#include "rentals/operations/authority/nurv_v3_rental_snapshot_cache.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_cache.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// A change notifier: listeners are called when its status changes; after
// disposal it no longer changes or notifies.
template <typename Status>
struct ContextNotifier {
    Status status = Status::online;
    std::int64_t version = 0;
    bool disposed = false;
    std::vector<std::function<void()>> listeners;

    void addListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
    void notifyListeners() const {
        const std::vector<std::function<void()>> called = listeners;
        for (const auto& listener : called) listener();
    }
};

struct TariffContextNotifier : ContextNotifier<TariffContextStatus> {};
struct RentalContextNotifier : ContextNotifier<RentalContextStatus> {
    std::optional<std::string> reason;
};
struct InventoryContextNotifier : ContextNotifier<InventoryContextStatus> {};

// The reserved bikes of the pipeline's pending rentals, read under the
// application coordinator's guarded operation.
using RentalReservedBikeReader = std::function<QCoro::Task<std::set<std::string>>()>;

struct RentalWorkspaceModelSession {
    RentalAuthorityCacheConfig cacheConfig;
    RentalBindingProvider bindingProvider;
    RentalReservedBikeReader reservedBikeReader;
    std::string deviceKey;
    std::int64_t startGeneration = 0;
    std::function<std::int64_t()> generationProvider;
    std::optional<std::string> authorityDigest;
    std::optional<std::string> organizationId;
    std::optional<InventorySnapshotCache> inventoryCache;
    std::optional<RentalContextSnapshotCache> rentalContextCache;
    std::optional<TariffScheduleCache> tariffCache;
    std::shared_ptr<InventoryContextNotifier> inventoryContext;
    std::shared_ptr<RentalContextNotifier> rentalContext;
    std::shared_ptr<TariffContextNotifier> tariffContext;
    bool invalidated = false;
    bool closed = false;
    std::int64_t invalidationGeneration = 0;
    // The last queued model read; done while none is pending.
    Completion<void> readChainTail = settledCompletion();
    std::optional<Completion<void>> closeFuture;

    static Completion<void> settledCompletion();
};

void blockTariffContext(TariffContextNotifier& notifier);
void blockRentalContext(RentalContextNotifier& notifier);
void blockInventoryContext(InventoryContextNotifier& notifier);

// Disposed set, version plus one, listeners dropped.
template <typename Status>
void disposeContextNotifier(ContextNotifier<Status>& notifier) {
    notifier.disposed = true;
    notifier.version += 1;
    notifier.listeners.clear();
}

// Invalidates once: the generation grows by one and the inventory, rental
// and tariff contexts (those present) are blocked; later calls do nothing.
void raiseRentalContextInvalidation(RentalWorkspaceModelSession& session);

// Unless the session is neither closed nor invalidated and its generation
// provider still answers the start generation, invalidates it and raises
// NurvV3RentalWorkspaceException "workspace_invalidated".
void checkWorkspaceCurrent(RentalWorkspaceModelSession& session);

// checkWorkspaceCurrent, then NurvV3RentalWorkspaceException
// "models_unavailable" unless all three contexts are present and usable.
void requireRentalContextsAvailable(RentalWorkspaceModelSession& session);

// The session's close: the same completion on every call; the first call
// invalidates, marks the session closed and starts the disposal.
Completion<void> closeRentalWorkspaceModelSession(std::shared_ptr<RentalWorkspaceModelSession> session);

// Disposes the three contexts, waits for the read chain, closes the tariff,
// rental context and inventory caches; every step runs, and the first
// failure is raised at the end.
QCoro::Task<void> disposeWorkspaceModelSession(std::shared_ptr<RentalWorkspaceModelSession> session);

}  // namespace nurv
