#pragma once
// The photo rows of a chosen client published into a form that shows them
// (the new-rental form): the rows merged by `local_id` while the form marks
// the client as loading.

#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

// Keyed by `local_id`: the current rows, then the loaded ones, a loaded row
// replacing a current row of the same key in its place.
std::vector<ClientPhotoOutboxRow> mergeClientPhotoRowsByLocalId(const std::vector<ClientPhotoOutboxRow>& current,
                                                                const std::vector<ClientPhotoOutboxRow>& loaded);

// A form that shows a chosen client's photo rows. Every change rebuilds it.
class ClientPhotoFormTarget {
public:
    virtual ~ClientPhotoFormTarget() = default;
    virtual bool formOpen() = 0;
    virtual std::vector<ClientPhotoOutboxRow> formPhotoRows() = 0;
    virtual void setFormPhotoRows(std::vector<ClientPhotoOutboxRow> rows) = 0;
    virtual std::optional<std::int64_t> photosLoadingClientId() = 0;
    virtual void setPhotosLoadingClientId(std::optional<std::int64_t> clientId) = 0;
};

// A client's photo rows by its local id.
using ClientPhotoRowsLoader = std::function<QCoro::Task<std::vector<ClientPhotoOutboxRow>>(std::int64_t)>;

// When the form holds none of the client's rows: marks the client as
// loading, loads its rows, merges a non-empty result into the form while it
// is open, and at the end (also after a failure, which then propagates)
// clears the marker only if it still names this client.
QCoro::Task<void> loadSelectedClientPhotos(std::shared_ptr<ClientPhotoFormTarget> form, std::int64_t clientId,
                                           ClientPhotoRowsLoader load);

}  // namespace nurv
