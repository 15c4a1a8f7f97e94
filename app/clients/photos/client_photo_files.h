#pragma once
// The files the client screens show for a client's photos, all kept in the
// photo store: the server's avatar of a client, a queued photo's 360-pixel
// thumbnail, the face preview (avatar, face photo, or the face cut from a
// passport scan) and the thumbnail of the client's photo address.

#include "core/base/clock.h"
#include "core/net/http_types.h"
#include "core/photos/client_photo_selection.h"
#include "core/photos/photo_store.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
struct DeviceSession;

inline constexpr char kClientPhotoStoreScope[] = "client-photo";
inline constexpr char kClientFacePreviewScope[] = "client-face-preview";
inline constexpr char kClientRemotePhotoScope[] = "client-remote-photo";
inline constexpr int kClientFacePreviewSize = 320;

// The row's photo store variant: server owner, MIME type, kind and UTC
// creation time joined by "|".
std::string imageIdentityKey(const ClientPhotoOutboxRow& row);

// GET of `url` with the API's identification headers, `headers` and
// "Connection: close" within `timeout` (StateError "Download timeout must be
// positive" otherwise), one deadline for the headers and the answer
// (HttpTimeoutError "Photo download timed out"). 404 gives nothing; 2xx the
// body of at most 25 MiB (StateError past it); any other status ApiHttpError
// with a body of at most 64 KiB, a larger one standing in as
// "Response body exceeds the safe error limit".
QCoro::Task<std::optional<std::string>> downloadWithDeviceHeaders(ApiClient* api, std::string url, HttpHeaders headers,
                                                                  Duration timeout);

// GET /api/clients/{id}/avatar ("image/webp,image/*", the device's id and
// key, 15 s); nothing when the server has none. The id must be a server id
// (FormatError otherwise) and goes into the address as one encoded segment.
QCoro::Task<std::optional<std::string>> fetchServerClientAvatar(ApiClient* api, std::string clientServerId,
                                                                DeviceSession device);

// Full-size bytes of one queued photo, or nothing.
using ClientPhotoBytesLoader = std::function<QCoro::Task<std::optional<std::string>>(ClientPhotoOutboxRow)>;

// The store's current 360-pixel file of the client photo (scope
// "client-photo", the photo's identity key and image identity): only while
// the key's change counter has not moved and the file is not empty; none
// for an empty key.
QCoro::Task<PhotoFile> findStoredClientPhotoFile(PhotoStore& store, std::string clientPhotoKey,
                                                 std::string imageIdentity);

// The row's cached 360-pixel thumbnail (scope "client-photo"), else one made
// from its full-size bytes at interactive priority.
QCoro::Task<PhotoFile> resolveImageFile(PhotoStoreRef store, ClientPhotoBytesLoader fullImage,
                                        ClientPhotoOutboxRow row);

struct ClientFacePreviewInputs {
    PhotoStoreRef store;
    ClientPhotoBytesLoader fullImage;
    // The server's avatar; none without a server id or a registered device.
    PhotoBytesLoader serverAvatar;
};

// The client's face preview file: the server's avatar stored under the
// client's scope and version, else each live row by rank (a face photo's
// thumbnail; a passport's cut-out face at 320 pixels, else its thumbnail;
// another photo's thumbnail); nothing when none gives a file.
QCoro::Task<PhotoFile> resolveClientFacePreviewFile(ClientFacePreviewInputs inputs, ClientPhotoOwner client,
                                                    std::vector<ClientPhotoOutboxRow> rows);

// The stored thumbnail of the client's server photo (scope
// "client-remote-photo", id "client:" + local id, the address as variant),
// downloaded with `download` when missing.
QCoro::Task<PhotoFile> fetchRemoteClientThumbnail(PhotoStoreRef store, PhotoBytesLoader download,
                                                  std::int64_t clientLocalId, std::string url);

}  // namespace nurv
