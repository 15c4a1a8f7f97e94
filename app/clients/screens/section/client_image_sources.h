#pragma once
// Where the client screens take a client's pictures from: the full-size
// photo (first live photo, else the server's photo address), the small
// photo (a row's thumbnail, else the address's stored thumbnail), the face
// preview of the current backend, and the loading of any of them.

#include "cache/records/client_record.h"
#include "clients/photos/client_photo_files.h"
#include "core/net/http_types.h"
#include "ui/deferred_image.h"

#include <QCoroTask>
#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nurv {

class ApiClient;
class Clock;
class ShellClientCards;

// A full-size server photo fetched from its address with these headers.
struct NetworkPhotoImage {
    std::string url;
    HttpHeaders headers;
};

using ClientImageSource =
    std::variant<std::filesystem::path, NetworkPhotoImage, DeferredMemoryImage, DeferredFileImage>;

// What the sources read of the shell.
struct ClientPhotoContext {
    PhotoStoreRef store;
    ApiClient* api = nullptr;
    Clock* clock = nullptr;
    ClientPhotoBytesLoader fullImage;
    // The face preview file; none on the legacy backend.
    std::function<QCoro::Task<PhotoFile>(ClientRecord, std::vector<ClientPhotoOutboxRow>)> facePreview;
};

ClientPhotoContext clientPhotoContextOf(ShellClientCards& cards);

// The live photos of the client in the given order, without ordinary
// photos that repeat a document: the first one decoded (keyed
// `clientPhotoCacheKey` "original"); without any, the server's photo
// address with the API key for the configured server only; else none.
std::optional<ClientImageSource> clientFullPhotoSource(const ClientRecord& client,
                                                       const std::vector<ClientPhotoOutboxRow>& rows,
                                                       const ClientPhotoContext& context);

// A row's 360-pixel thumbnail, keyed `clientPhotoCacheKey` "thumbnail".
DeferredFileImage clientRowThumbnailSource(const ClientPhotoOutboxRow& row, const ClientPhotoContext& context);

// The first live row's thumbnail, else the stored thumbnail of the photo
// address ("client-remote-thumbnail:" + local id + ":" + a digest of the
// address); none without either.
std::optional<DeferredFileImage> remoteClientThumbnailSource(const ClientRecord& client,
                                                             const std::vector<ClientPhotoOutboxRow>& rows,
                                                             const ClientPhotoContext& context);

// The list's hover photo: the face preview on the current backend (when the
// client has live rows, a photo address or a server id), else the small
// photo; none when there is nothing to show.
std::optional<DeferredFileImage> clientHoverPhotoSource(const ClientRecord& client,
                                                        const std::vector<ClientPhotoOutboxRow>& rows,
                                                        const ClientPhotoContext& context);

// The list row's avatar: the face preview on the current backend (when the
// client has live rows, a photo address or a server id); none on the legacy
// backend or when there is nothing to show.
std::optional<DeferredFileImage> clientRowAvatarSource(const ClientRecord& client,
                                                       const std::vector<ClientPhotoOutboxRow>& rows,
                                                       const ClientPhotoContext& context);

// The card's photo panel: the face preview on the current backend (when the
// client has live rows or a photo address), else the small photo; none
// when there is nothing to show.
std::optional<DeferredFileImage> clientCardPhotoSource(const ClientRecord& client,
                                                       const std::vector<ClientPhotoOutboxRow>& rows,
                                                       const ClientPhotoContext& context);

// The image of any source; a null image when it cannot be had.
QCoro::Task<QImage> loadClientImage(ClientImageSource source, std::shared_ptr<DeferredImageCache> cache,
                                    ClientPhotoContext context);

}  // namespace nurv
