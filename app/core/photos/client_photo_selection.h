#pragma once
// Which queued photo rows are a client's photos, how an ordinary photo that
// repeats a scanned document is hidden, and how photos and clients are
// keyed.

#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The fields of a client that the photo selection reads.
struct ClientPhotoOwner {
    std::int64_t local_id = 0;
    std::optional<std::string> server_id;
    std::optional<std::string> photo_url;
};

// Same local client, same server owner when both sides know one, a local id,
// and not deleted, removed or a tombstone.
bool photoBelongsToClient(const ClientPhotoOutboxRow& row, const ClientPhotoOwner& client);
// A passport or document scan, by its kind or its file name.
bool isDocumentScanPhoto(const ClientPhotoOutboxRow& row);
// The trimmed data address after its first ",", or all of it without one.
std::string dataUrlPayload(const ClientPhotoOutboxRow& row);

// The client's rows in their given order; unless duplicates are asked for,
// an ordinary photo whose data equals a document scan's is left out.
std::vector<ClientPhotoOutboxRow> listClientPhotos(const ClientPhotoOwner& client,
                                                   const std::vector<ClientPhotoOutboxRow>& rows,
                                                   bool includeDuplicates = false);

// "server:" + the server document id when there is one, else "local:" +
// the local id (both trimmed).
std::string clientPhotoIdentityKey(const ClientPhotoOutboxRow& row);
// The trimmed server id when there is one, else the local id in decimal.
std::string clientKeyText(const ClientPhotoOwner& client);

}  // namespace nurv
