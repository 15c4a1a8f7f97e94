/*
 * Moves a model session one way, from current to invalidated to closed. The checks made before the
 * models are used invalidate the session themselves when it is no longer current, which blocks its
 * contexts and tells their listeners. Closing goes through the same invalidation, then runs the
 * disposal coroutine and hands its outcome to a completion that later callers share.
 */
#include "rentals/operations/authority/nurv_v3_rental_model_session.h"

#include "core/errors/errors_pilot.h"

#include <exception>

namespace nurv {

Completion<void> RentalWorkspaceModelSession::settledCompletion() {
    Completion<void> done;
    done.setValue();
    return done;
}

// Version and status change before the listeners run, so a listener that reads the notifier sees
// the blocked state.
void blockTariffContext(TariffContextNotifier& notifier) {
    if (notifier.disposed) return;
    notifier.version += 1;
    notifier.status = TariffContextStatus::blocked;
    notifier.notifyListeners();
}

// The version grows even on a disposed notifier; status, reason and listeners are then left alone.
void blockRentalContext(RentalContextNotifier& notifier) {
    notifier.version += 1;
    if (notifier.disposed) return;
    notifier.status = RentalContextStatus::blocked;
    notifier.reason = "rental_context_changed";
    notifier.notifyListeners();
}

void blockInventoryContext(InventoryContextNotifier& notifier) {
    if (notifier.disposed) return;
    notifier.version += 1;
    notifier.status = InventoryContextStatus::blocked;
    notifier.notifyListeners();
}

void raiseRentalContextInvalidation(RentalWorkspaceModelSession& session) {
    if (session.invalidated) return;
    // Set before the contexts are blocked, so a listener that checks the session again finds it
    // invalidated and does not start a second round.
    session.invalidated = true;
    session.invalidationGeneration += 1;
    if (session.inventoryContext) blockInventoryContext(*session.inventoryContext);
    if (session.rentalContext) blockRentalContext(*session.rentalContext);
    if (session.tariffContext) blockTariffContext(*session.tariffContext);
}

// With a start generation of 4, an answer of 5 invalidates the session and throws. It stays
// invalidated even if the provider later answers 4 again, because the flag is tested before the
// provider is asked.
void checkWorkspaceCurrent(RentalWorkspaceModelSession& session) {
    // Without a generation provider nothing shows the session is current.
    const bool current = !session.closed && !session.invalidated && session.generationProvider &&
                         session.generationProvider() == session.startGeneration;
    if (current) return;
    raiseRentalContextInvalidation(session);
    throw NurvV3RentalWorkspaceException("workspace_invalidated");
}

// A context that is missing counts the same as a blocked one; any status other than blocked is
// accepted. Unlike a stale session, this failure does not invalidate anything.
void requireRentalContextsAvailable(RentalWorkspaceModelSession& session) {
    checkWorkspaceCurrent(session);
    const bool usable = session.inventoryContext &&
                        session.inventoryContext->status != InventoryContextStatus::blocked && session.rentalContext &&
                        session.rentalContext->status != RentalContextStatus::blocked && session.tariffContext &&
                        session.tariffContext->status != TariffContextStatus::blocked;
    if (!usable) throw NurvV3RentalWorkspaceException("models_unavailable");
}

Completion<void> closeRentalWorkspaceModelSession(std::shared_ptr<RentalWorkspaceModelSession> session) {
    if (session->closeFuture) return *session->closeFuture;
    raiseRentalContextInvalidation(*session);
    session->closed = true;
    Completion<void> closing;
    // Stored before the disposal starts, so a close requested while it runs gets this same
    // completion.
    session->closeFuture = closing;
    completeFrom(disposeWorkspaceModelSession(session), closing);
    return closing;
}

QCoro::Task<void> disposeWorkspaceModelSession(std::shared_ptr<RentalWorkspaceModelSession> session) {
    std::exception_ptr failure;
    // Keeps the first exception only and lets the following steps run. If the read chain and the
    // tariff cache both fail, the caller sees the read chain's exception.
    const auto attempt = [&failure](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    attempt([&] {
        if (session->inventoryContext) disposeContextNotifier(*session->inventoryContext);
    });
    attempt([&] {
        if (session->rentalContext) disposeContextNotifier(*session->rentalContext);
    });
    attempt([&] {
        if (session->tariffContext) disposeContextNotifier(*session->tariffContext);
    });
    // Has its own try block because the helper above takes plain functions and cannot await. The
    // wait stands before the cache closes so that queued reads finish while the caches are still
    // open.
    try {
        const Completion<void> tail = session->readChainTail;
        co_await tail;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    attempt([&] {
        if (session->tariffCache) closeTariffScheduleCache(*session->tariffCache);
    });
    attempt([&] {
        if (session->rentalContextCache) closeRentalAuthorityCache(*session->rentalContextCache);
    });
    attempt([&] {
        if (session->inventoryCache) closeRentalAuthorityCache(*session->inventoryCache);
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv
