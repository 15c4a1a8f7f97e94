#pragma once
// The small operations the client photo service builds on when it merges
// local rows with the server's documents: the data URL of an image, the
// order in which documents are taken, a row without its image, and the
// list updates that publish one client's merged rows.

#include "core/base/json.h"
#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct ClientRecord;

// "data:" + the trimmed MIME type (application/octet-stream when blank) +
// ";base64," + the standard Base64 of the bytes.
std::string buildDataUrl(std::string_view bytes, const std::string& mimeType);

// The job body: `bytes` (a list of integers or binary, required) and
// `mimeType` (absent: empty) → {"dataUrl": …}. Throws FormatError when the
// bytes are missing or not a list.
Json encodeDataUrlJob(const Json& payload);

// Trimmed and lower-cased: face, photo and client_photo 0; any other kind
// containing "passport" 1; everything else 2.
int photoKindRank(const std::string& kind);

// The rank of `a`'s type minus the rank of `b`'s (absent type = empty).
int comparePhotoDocumentsByKind(const Json& a, const Json& b);

// The row with an empty `data_url`, every other field kept.
ClientPhotoOutboxRow stripPhotoRowData(const ClientPhotoOutboxRow& row);

bool isPhotoRowOfClient(const ClientPhotoOutboxRow& row, const ClientRecord& client);

// The rows of other clients, then the client's merged rows.
std::vector<ClientPhotoOutboxRow> replaceClientPhotoRows(const std::vector<ClientPhotoOutboxRow>& rows,
                                                         const ClientRecord& client,
                                                         std::vector<ClientPhotoOutboxRow> merged);

// Keyed by `local_id`: the current rows, then the loaded ones, a loaded row
// replacing a current row of the same key in its place.
std::vector<ClientPhotoOutboxRow> mergeClientPhotoRowsByLocalId(const std::vector<ClientPhotoOutboxRow>& current,
                                                                const std::vector<ClientPhotoOutboxRow>& loaded);

// A form that shows a chosen client's photo rows while they load (the
// new-rental form). Every change rebuilds the form.
class ClientPhotoFormTarget {
public:
    virtual ~ClientPhotoFormTarget() = default;
    virtual bool formOpen() = 0;
    virtual std::vector<ClientPhotoOutboxRow> formPhotoRows() = 0;
    virtual void setFormPhotoRows(std::vector<ClientPhotoOutboxRow> rows) = 0;
    virtual std::optional<std::int64_t> photosLoadingClientId() = 0;
    virtual void setPhotosLoadingClientId(std::optional<std::int64_t> clientId) = 0;
};

using ClientPhotoRowsLoader = std::function<QCoro::Task<std::vector<ClientPhotoOutboxRow>>(ClientRecord)>;

// When the form holds none of the client's rows: marks the client as
// loading, loads its rows, merges a non-empty result into the form while it
// is open, and at the end (also after a failure) clears the marker only if
// it still names this client.
QCoro::Task<void> loadClientPhotosIntoForm(std::shared_ptr<ClientPhotoFormTarget> form, ClientRecord client,
                                           ClientPhotoRowsLoader load);

}  // namespace nurv
