#pragma once
// The small operations the client photo service builds on when it merges
// local rows with the server's documents: the data URL of an image, the
// order in which documents are taken, a row without its image, and the
// list update that publishes one client's merged rows (the form's merge is
// core/photos/client_photo_form_rows).

#include "core/base/json.h"
#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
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

}  // namespace nurv
