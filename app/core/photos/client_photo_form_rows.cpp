/*
 * Loads a client's photo rows into an open form without losing rows the form already shows. The
 * loader suspends while it waits, and the form may be closed, changed or switched to another
 * client meanwhile, so its state is asked again after the wait. The form and the loader are held
 * by value, which keeps them alive until the coroutine ends.
 */
#include "core/photos/client_photo_form_rows.h"

#include <algorithm>
#include <exception>
#include <map>
#include <string>

namespace nurv {

std::vector<ClientPhotoOutboxRow> mergeClientPhotoRowsByLocalId(const std::vector<ClientPhotoOutboxRow>& current,
                                                                const std::vector<ClientPhotoOutboxRow>& loaded) {
    std::vector<ClientPhotoOutboxRow> merged;
    // Maps each local id to its position in the merged list, so a repeat overwrites in place:
    // current a, b and loaded b, c give a, b, c with the loaded b.
    std::map<std::string, std::size_t> at;
    const auto put = [&](const ClientPhotoOutboxRow& row) {
        const auto found = at.find(row.local_id);
        if (found != at.end()) {
            merged[found->second] = row;
            return;
        }
        at.emplace(row.local_id, merged.size());
        merged.push_back(row);
    };
    for (const ClientPhotoOutboxRow& row : current) put(row);
    for (const ClientPhotoOutboxRow& row : loaded) put(row);
    return merged;
}

QCoro::Task<void> loadSelectedClientPhotos(std::shared_ptr<ClientPhotoFormTarget> form, std::int64_t clientId,
                                           ClientPhotoRowsLoader load) {
    if (!form->formOpen()) co_return;
    const std::vector<ClientPhotoOutboxRow> shown = form->formPhotoRows();
    // One row of this client is enough to skip the load.
    if (std::any_of(shown.begin(), shown.end(),
                    [clientId](const ClientPhotoOutboxRow& row) { return row.client_id == clientId; }))
        co_return;
    form->setPhotosLoadingClientId(clientId);
    std::exception_ptr failure;
    try {
        const std::vector<ClientPhotoOutboxRow> loaded = co_await load(clientId);
        // Merges with the rows the form holds now, not those read before the wait, so changes made
        // meanwhile survive.
        if (form->formOpen() && !loaded.empty())
            form->setFormPhotoRows(mergeClientPhotoRowsByLocalId(form->formPhotoRows(), loaded));
    } catch (...) {
        // Kept instead of thrown at once, so that the loading marker is cleared first.
        failure = std::current_exception();
    }
    // A later load may have set the marker for another client; clearing it then would end that
    // client's loading state too early.
    if (form->formOpen() && form->photosLoadingClientId() == clientId) form->setPhotosLoadingClientId(std::nullopt);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv
