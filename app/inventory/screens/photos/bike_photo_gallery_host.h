#pragma once
// The bike photo gallery of the inventory card: when it may open, the six
// server operations it is handed (list, download, thumbnail, upload, order,
// delete) with the notices after each, and the pull of server changes once
// it closes, because the bike's revision moved on the server.

#include "inventory/photos/bike_photo_service.h"
#include "shell/photos/bike_photo_gallery_panel.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace nurv {

class AppShellRuntime;
class BackgroundWorkerPool;

inline constexpr char kBikeGalleryLegacyBackendNotice[] = "Галерея велосипедов доступна только на новом сервере";
inline constexpr char kBikeGalleryNotSyncedNotice[] =
    "Сначала синхронизируйте велосипед с сервером, потом добавляйте фото";
inline constexpr char kBikeGalleryStaleRevisionNotice[] =
    "Фото сохранено, но ревизия велосипеда не обновилась. Нажмите «Синх» перед сохранением карточки.";
inline constexpr char kBikePhotoDeletedNotice[] = "Фото велосипеда удалено";
inline constexpr char kBikePhotoOrderSavedNotice[] = "Порядок фото велосипеда сохранен";
inline constexpr char kBikePhotoUploadedNotice[] = "Фото велосипеда сохранено на сервере";

// What the gallery needs of the shell; every hook may be empty.
struct BikePhotoGalleryHost {
    BikePhotoService service;
    std::function<bool()> isLegacyBackend;
    // The workspace list's copy of the bike; none: the list has none.
    std::function<std::optional<InventoryItemRecord>(const InventoryItemRecord&)> currentBikeCopy;
    std::function<void(const std::string&)> showStatusNotice;
    std::function<void(const std::string&)> appendDebugLog;
    std::function<bool()> isWorkspaceShown;
    std::function<QCoro::Task<void>()> pullServerChanges;
    std::function<QCoro::Task<void>()> reloadWorkspaceData;
    // Redraws what shows the bike's photos after a change.
    std::function<void()> repaint;
    // The image picker (several files); empty: the platform's file dialog.
    std::function<QCoro::Task<std::vector<ChosenPhotoFile>>()> chooseImages;
    BackgroundWorkerPool* pool = nullptr;  // the rotation jobs; none: the shared pool
};

// The gallery's operations over the server for one bike.
class ServerBikePhotoOperations final : public BikePhotoGalleryOperations {
public:
    ServerBikePhotoOperations(BikePhotoGalleryHost host, InventoryItemRecord bike);

    QCoro::Task<std::vector<BikePhotoEntry>> loadBikePhotos() override;
    QCoro::Task<std::optional<std::string>> loadBikePhotoBytes(BikePhotoEntry photo) override;
    QCoro::Task<std::optional<std::filesystem::path>> loadBikePhotoThumbnail(BikePhotoEntry photo) override;
    QCoro::Task<void> uploadBikePhoto(std::string bytes, std::string fileName,
                                      std::optional<std::string> replacedPhotoRef) override;
    QCoro::Task<void> saveBikePhotoOrder(std::vector<std::string> photoRefs) override;
    QCoro::Task<void> deleteBikePhoto(BikePhotoEntry photo) override;

private:
    void noticeAfterChange(const char* notice);

    BikePhotoGalleryHost host_;
    InventoryItemRecord bike_;
};

// Opens the gallery of the bike over `parent` unless the backend is the
// legacy one or the bike (its copy in the workspace list) has no server id,
// which only show a notice; none then. Once closed while the workspace is
// shown, server changes are pulled (a failure is logged and noticed) and
// the workspace data reloaded; `closed` runs after that.
BikePhotoGalleryPanel* openBikePhotoGalleryDialog(BikePhotoGalleryHost host, InventoryItemRecord bike, QWidget* parent,
                                                  std::function<void()> closed = {});

// The host over the shell's runtime and the application's photo store.
BikePhotoGalleryHost bikePhotoGalleryHostOf(AppShellRuntime& runtime, PhotoStore* photos);

}  // namespace nurv
