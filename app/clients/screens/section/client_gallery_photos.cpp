/*
 * Builds what a client's card shows and opens for its photos: the panel image, the gallery entries
 * and the deletion behind the gallery. Entries carry deferred sources, so the bytes are decoded
 * from the stored rows or fetched from the client's photo address when a view asks for them.
 * Deletion goes from the gallery's callback through a confirmation into an exclusive busy action,
 * which picks the server document or the queued row by the ids the entry got when it was built.
 * Coroutines and callbacks hold plain pointers to the shell, which has to outlive them.
 */
#include "clients/screens/section/client_gallery_photos.h"

#include "clients/photos/client_photo_deletion.h"
#include "clients/screens/section/client_image_sources.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/photos/client_photo_ranking.h"
#include "core/photos/client_photo_sources.h"
#include "core/photos/photo_store.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/state/app_shell_runtime.h"
#include "sync/transport/client_photo_data_url.h"
#include "sync/transport/client_photo_original_cache.h"
#include "ui/controls/app_buttons.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The queue in memory holds no data addresses: the stored one is read first.
QCoro::Task<std::optional<QByteArray>> decodedRowBytes(MainDatabase* database, ClientPhotoOutboxRow row) {
    // An empty result is turned into `nullopt`, so the image source has a single form of "no
    // bytes" to handle.
    const std::optional<std::string> bytes = co_await decodeClientPhotoFullImage(database, std::move(row));
    if (!bytes || bytes->empty()) co_return std::nullopt;
    co_return QByteArray::fromStdString(*bytes);
}

QCoro::Task<std::optional<QByteArray>> serverPhotoBytes(ApiClient* api, std::optional<std::string> photoUrl) {
    AppHttpClient* transport = &api->transport();
    // The configuration is read each time the bytes are asked for, not when the gallery entry is
    // built.
    BackendConfig config = api->config();
    const std::optional<std::string> bytes =
        co_await loadClientAvatarFallback(transport, std::move(config), std::move(photoUrl));
    if (!bytes || bytes->empty()) co_return std::nullopt;
    co_return QByteArray::fromStdString(*bytes);
}

// Takes one route by the entry's ids: a document id on the `next` backend deletes through the
// server, otherwise a local id removes the queued row and its thumbnails. The arguments are values
// because the coroutine may run on after the caller's own copies are gone.
QCoro::Task<void> removeGalleryPhotoNow(ShellClientCards* cards, ClientRecord client, ClientGalleryPhoto photo) {
    const std::string documentId = trimText(photo.serverDocumentId.value_or(std::string()));
    const std::string localId = trimText(photo.localPhotoId.value_or(std::string()));
    AppShellRuntime* runtime = &cards->runtime();
    if (cards->backendKind() == BackendKind::next && !documentId.empty()) {
        // The owner recorded on the photo wins; the client's `local_client_id` stands in when that
        // is blank, and with both blank an empty owner is passed on.
        std::string owner = trimText(photo.serverOwnerClientId.value_or(std::string()));
        if (owner.empty()) owner = trimText(client.local_client_id.value_or(std::string()));
        const std::optional<DeviceSession> device = runtime->services.authSessions.get().loadDeviceSession();
        // The shared pointer stays in the coroutine frame across the await, since the deletion
        // gets just the raw pointer.
        std::shared_ptr<SqliteDatabase> db = cards->mainDatabase().open();
        std::optional<std::string> deviceId;
        std::optional<std::string> deviceKey;
        if (device) {
            deviceId = device->deviceId;
            deviceKey = device->deviceKey;
        }
        ApiClient* api = &runtime->services.mainApi.get();
        PhotoStore* photos = &cards->photoStore();
        EntityCacheStore* cache = &cards->entityCache();
        co_await deleteServerClientPhoto(api, db.get(), owner, documentId, std::move(deviceId), std::move(deviceKey),
                                         photos, cache);
    } else if (!localId.empty()) {
        std::shared_ptr<SqliteDatabase> db = cards->mainDatabase().open();
        PhotoStore* photos = &cards->photoStore();
        co_await deleteLocalClientPhotoAndThumbnails(db.get(), photos, localId);
    } else {
        // Neither id applies, so nothing was deleted: leave before the reloads and the notice.
        co_return;
    }
    // Reached after a completed deletion; an exception from it skips all three steps. The notice
    // comes last, once the lists have been read again.
    cards->reloadClientPhotoQueue();
    co_await cards->reloadWorkspaceData();
    cards->showStatusNotice(kClientPhotoDeletedNotice);
}

// `view` is a `QPointer` because the panel can be destroyed while the image loads; Qt then sets it
// to null.
QCoro::Task<void> loadPanelPhoto(QPointer<ClientPhotoMagnifier> view, DeferredFileImage source,
                                 std::shared_ptr<DeferredImageCache> images) {
    QImage image;
    try {
        image = co_await images->resolve(std::move(source));
    } catch (...) {
        // A failed load becomes a null image and so shares the path below with a load that gave no
        // picture. Nobody awaits this coroutine, so the exception would reach no handler.
        image = QImage();
    }
    if (view.isNull()) co_return;
    view->setImage(image);
    if (image.isNull()) {
        view->setEmptyText(
            QStringLiteral("Фото есть в карточке, но сейчас не загрузилось. Проверьте связь и нажмите «Обновить»."));
    }
}

}  // namespace

// The names cross over here: `id` becomes the owner's `local_id`, while `local_client_id` becomes
// its `server_id`.
ClientPhotoOwner clientPhotoOwnerOf(const ClientRecord& client) {
    ClientPhotoOwner owner;
    owner.local_id = client.id;
    owner.server_id = client.local_client_id;
    owner.photo_url = client.photo_url;
    return owner;
}

// Rows come in the order `listClientPhotos` gives, followed by at most one entry for the client's
// photo address. The result can be empty, and `showClientGallery` then shows its own dialog.
std::vector<ClientGalleryPhoto> clientGalleryPhotos(ShellClientCards& cards, const ClientRecord& client) {
    std::vector<ClientGalleryPhoto> photos;
    const std::vector<ClientPhotoOutboxRow> rows =
        listClientPhotos(clientPhotoOwnerOf(client), cards.clientPhotoRows(client), true);
    const ClientPhotoContext context = clientPhotoContextOf(cards);
    int number = 0;
    for (const ClientPhotoOutboxRow& row : rows) {
        ClientGalleryPhoto photo;
        // The number counts entries and is no id: three rows give 1, 2 and 3, and once the second
        // is deleted the third becomes 2 at the next build.
        photo.title = "Локальное фото " + std::to_string(++number);
        std::vector<std::string> parts;
        if (!trimText(row.photo_kind).empty()) parts.push_back(row.photo_kind);
        if (!trimText(row.status).empty()) parts.push_back(row.status);
        photo.subtitle = joinTexts(parts, " · ");
        MainDatabase* database = &cards.mainDatabase();
        // The row is captured by value, since `rows` is gone by the time the image is asked for.
        photo.image = DeferredMemoryImage{clientPhotoCacheKey(row, "original"),
                                          [database, row]() { return decodedRowBytes(database, row); }};
        photo.thumbnail = clientRowThumbnailSource(row, context);
        const std::string document = serverDocumentIdOf(row);
        // An entry gets one of the two ids. A row that has a server document is to be deleted
        // through the server, so its local id is not offered to `removeGalleryPhotoNow`.
        if (document.empty()) {
            photo.localPhotoId = row.local_id;
        } else {
            photo.serverDocumentId = document;
        }
        photo.serverOwnerClientId = row.server_owner_client_id;
        photos.push_back(std::move(photo));
    }
    ApiClient* api = &cards.runtime().services.mainApi.get();
    // Built here to learn whether the address resolves and to get its URL for the subtitle and the
    // cache key; the bytes are fetched later.
    const std::optional<HttpRequest> server = clientAvatarFallbackRequest(api->config(), client.photo_url);
    if (server) {
        ClientGalleryPhoto photo;
        photo.title = "Серверное фото";
        photo.subtitle = server->url;
        const std::optional<std::string> address = client.photo_url;
        // The key holds both the client id and the URL, so a changed address gets a new key
        // instead of the image kept for the old one.
        photo.image = DeferredMemoryImage{"client-remote-photo:" + std::to_string(client.id) + ":" + server->url,
                                          [api, address]() { return serverPhotoBytes(api, address); }};
        photo.thumbnail = remoteClientThumbnailSource(client, {}, context);
        photos.push_back(std::move(photo));
    }
    return photos;
}

QString clientGalleryHeader(const ClientRecord& client) {
    const std::string name = trimText(clientDisplayName(client));
    return toQString(name.empty() ? "Клиент #" + std::to_string(client.id) : name);
}

QCoro::Task<void> deleteClientGalleryPhoto(ShellClientCards* cards, ClientRecord client, ClientGalleryPhoto photo) {
    if (!isDeletableClientPhoto(photo)) co_return;
    std::string question = kDeleteClientPhotoQuestion;
    std::string title = photo.title;
    // The question is awaited outside the exclusive action, which starts after the user has
    // agreed.
    const bool confirmed = co_await cards->confirmDeletion(std::move(question), std::move(title));
    if (!confirmed) co_return;
    // The lambda is no coroutine itself: it hands copies to `removeGalleryPhotoNow`, whose frame
    // keeps them even after the lambda is gone.
    std::function<QCoro::Task<void>()> action = [cards, client, photo]() {
        return removeGalleryPhotoNow(cards, client, photo);
    };
    std::string failureTitle = "Фото не удалено";
    co_await cards->runExclusiveBusyAction(std::move(action), std::move(failureTitle));
}

// Both dialogs are shown with `open()`, which returns at once, and delete themselves on close, so
// nothing here waits for the user.
void showClientGallery(ShellClientCards& cards, const ClientRecord& client, QWidget* parent) {
    std::vector<ClientGalleryPhoto> photos = clientGalleryPhotos(cards, client);
    if (photos.empty()) {
        auto* empty = new QDialog(parent);
        empty->setObjectName(QStringLiteral("client-photo-empty-dialog"));
        empty->setWindowTitle(QStringLiteral("Фото клиента"));
        empty->setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(empty);
        column->addWidget(new QLabel(QStringLiteral("Фото клиента пока не найдено."), empty));
        QPushButton* close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("client-photo-empty-close"),
                                           AppButtonLook::text, empty);
        QObject::connect(close, &QPushButton::clicked, empty, &QDialog::reject);
        column->addWidget(close, 0, Qt::AlignRight);
        empty->open();
        return;
    }
    ShellClientCards* owner = &cards;
    ClientPhotoGallerySettings settings;
    settings.clientName = clientGalleryHeader(client);
    settings.photos = std::move(photos);
    // The busy state at the moment of opening is passed on; nothing here updates it later.
    settings.readOnly = cards.busy();
    // Captures the shell's pointer and a copy of the client, because the dialog outlives this call
    // and its reference parameters.
    settings.deletePhoto = [owner, client](ClientGalleryPhoto photo) {
        return deleteClientGalleryPhoto(owner, client, std::move(photo));
    };
    auto* gallery = new ClientPhotoGalleryDialog(std::move(settings), parent);
    gallery->setAttribute(Qt::WA_DeleteOnClose);
    gallery->open();
}

// Returns at once with a widget owned by `parent`: the initials when no photo source is found,
// else a magnifier that `loadPanelPhoto` fills later.
QWidget* clientCardPhotoView(ShellClientCards& cards, const ClientRecord& client, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    const std::vector<ClientPhotoOutboxRow> rows = cards.clientPhotoRows(client);
    const ClientPhotoContext context = clientPhotoContextOf(cards);
    std::optional<DeferredFileImage> shown = clientCardPhotoSource(client, rows, context);
    if (!shown) {
        auto* letters = new QLabel(toQString(clientInitials(client.last_name, client.first_name)), parent);
        letters->setObjectName(QStringLiteral("client-card-initials"));
        QFont heavy = letters->font();
        heavy.setPixelSize(24);
        heavy.setWeight(QFont::Black);
        letters->setFont(heavy);
        letters->setAlignment(Qt::AlignCenter);
        letters->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textSecondary.name()));
        return letters;
    }
    auto* view = new ClientPhotoMagnifier(parent);
    view->setObjectName(QStringLiteral("client-card-photo-view"));
    view->setFit(cards.backendKind() == BackendKind::next ? PhotoFit::cover : PhotoFit::contain);
    view->setEmptyText(QStringLiteral("Фото загружается..."));
    // The task is dropped on purpose: a QCoro task starts at once and goes on without its handle.
    // The guarded pointer covers the case that the view goes first.
    static_cast<void>(loadPanelPhoto(QPointer<ClientPhotoMagnifier>(view), std::move(*shown), cards.cardPhotoImages()));
    // The full-size source is chosen apart from the panel's own; without one the photo is shown
    // with no zoom button.
    if (std::optional<ClientImageSource> full = clientFullPhotoSource(client, rows, context)) {
        // A cache of its own, shared by the copies of the callback and released with the last of
        // them, so full-size images stay out of `cardPhotoImages()`.
        auto images = std::make_shared<DeferredImageCache>();
        ClientImageSource source = std::move(*full);
        EnlargedPhotoSettings enlarged;
        enlarged.image = [source, images, context] { return loadClientImage(source, images, context); };
        enlarged.title = clientGalleryHeader(client);
        overlayPhotoZoomButton(view, std::move(enlarged));
    }
    return view;
}

}  // namespace nurv
