/*
 * Brings a client's server documents into the local photo rows, in two variants around the same
 * `syncServerClientPhotos` call. Both build a `ClientDocumentsService` from the shell's stores and
 * hold the database open in the coroutine while the sync runs. `mirrorClientServerPhotos` gives
 * nothing back and asks for a queue reload when a new row turns up. `loadClientPhotoRows` waits
 * under a deadline, publishes the merged rows into the workspace queue and returns them. On a
 * backend other than `next` neither starts a sync.
 */
#include "clients/screens/section/client_card_server_photos.h"

#include "clients/photos/client_documents.h"
#include "clients/photos/client_photo_references.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/async/async_time.h"
#include "core/database/main_database.h"
#include "core/photos/client_photo_form_rows.h"
#include "shell/state/app_shell_runtime.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

namespace nurv {

namespace {

constexpr auto kRentalPhotoRowsTimeout = std::chrono::seconds(15);

// Fills the service with borrowed pointers, so the shell, its stores and `db` must outlive the
// sync. The device session is read anew for each call.
ClientDocumentsService clientDocumentsServiceOf(ShellClientCards* cards, SqliteDatabase* db) {
    AppShellRuntime& runtime = cards->runtime();
    ClientDocumentsService service;
    service.api = &runtime.services.mainApi.get();
    service.db = db;
    service.entityCache = &cards->entityCache();
    service.photos = &cards->photoStore();
    service.device = runtime.services.authSessions.get().loadDeviceSession();
    service.clock = &cards->clock();
    if (runtime.services.outbox.isSet()) {
        OutboxRepository* outbox = &runtime.services.outbox.get();
        service.resolveServerClientId = [outbox](std::int64_t id) { return outbox->resolveClientIdByNumericKey(id); };
    }
    service.debugLog = [cards](const std::string& line) { cards->appendDebugLog(line); };
    return service;
}

}  // namespace

QCoro::Task<void> mirrorClientServerPhotos(ShellClientCards* cards, ClientRecord client) {
    if (cards->backendKind() != BackendKind::next) co_return;
    std::vector<ClientPhotoOutboxRow> rows;
    try {
        // Held for the whole mirror: the service keeps a plain pointer.
        const std::shared_ptr<SqliteDatabase> db = cards->mainDatabase().open();
        rows = co_await syncServerClientPhotos(clientDocumentsServiceOf(cards, db.get()), client);
    } catch (const std::exception& error) {
        cards->appendDebugLog("client_photo:server_mirror_error client_id=" + std::to_string(client.id) + " " +
                              error.what());
        co_return;
    }
    // The shell may have been taken down during the await, so this is tested before its queue is
    // touched.
    if (!cards->isShellMounted()) co_return;
    // New to the workspace's queue: the lists and the open card take them.
    const std::vector<ClientPhotoOutboxRow> known = cards->queuedClientPhotoRows(client);
    // Compares by `local_id`: with a and b held, the rows a and c count as an arrival because of
    // c, while a alone causes no reload, even if its contents changed.
    const bool arrived = std::any_of(rows.begin(), rows.end(), [&known](const ClientPhotoOutboxRow& row) {
        return std::none_of(known.begin(), known.end(),
                            [&row](const ClientPhotoOutboxRow& held) { return held.local_id == row.local_id; });
    });
    if (arrived) cards->reloadClientPhotoQueue();
}

QCoro::Task<std::vector<ClientPhotoOutboxRow>> loadClientPhotoRows(ShellClientCards* cards, ClientRecord client) {
    std::vector<ClientPhotoOutboxRow> own;
    try {
        // Read before the backend test and the sync, so that each later exit, the failure path
        // included, can return these rows.
        own = cards->clientPhotoRows(client);
        if (cards->backendKind() != BackendKind::next) co_return own;
        // Held for the whole mirror: the service keeps a plain pointer.
        const std::shared_ptr<SqliteDatabase> db = cards->mainDatabase().open();
        Clock* clock = &cards->runtime().state.clock();
        QCoro::Task<std::vector<ClientPhotoOutboxRow>> mirror =
            syncServerClientPhotos(clientDocumentsServiceOf(cards, db.get()), client);
        std::string what = "Client photo rows deadline exceeded.";
        // A failed sync is rethrown by this await, and the handler below falls back to `own`.
        const std::vector<ClientPhotoOutboxRow> server =
            co_await withDeadline(clock, kRentalPhotoRowsTimeout, std::move(mirror), std::move(what));
        // Without server rows there is nothing to merge, and the workspace queue stays as it is.
        if (server.empty()) co_return own;
        std::vector<ClientPhotoOutboxRow> merged = mergeClientPhotoRowsByLocalId(own, server);
        AppShellState* shell = &cards->runtime().state;
        // The queue is read inside the change, not before the await, so rows added to it meanwhile
        // are taken into account.
        shell->applyChange([shell, &client, &merged] {
            std::vector<ClientPhotoOutboxRow>& queue = shell->lists.workspace.clientPhotoQueue;
            queue = replaceClientPhotoRows(queue, client, merged);
        });
        co_return merged;
    } catch (const std::exception& error) {
        cards->appendDebugLog("rental_client_photo:load_error client_id=" + std::to_string(client.id) + " " +
                              error.what());
    }
    co_return own;
}

}  // namespace nurv
