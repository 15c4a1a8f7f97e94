/*
 * Connects the bike photo gallery to the running application. bikePhotoGalleryHostOf wraps the
 * shell's services and state into callbacks, openBikePhotoGalleryDialog checks that the bike can
 * have a server gallery and opens the panel, and ServerBikePhotoOperations carries out the panel's
 * loads and changes. A change posts its notice at once, while the pull of server changes and the
 * workspace reload wait until the gallery closes. The caller's closed callback runs after both.
 */
#include "inventory/screens/photos/bike_photo_gallery_host.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_client.h"
#include "rentals/operations/rules/bike_availability.h"
#include "session/signin/network_budget.h"
#include "session/store/auth_session_store.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <QWidget>

#include <exception>

namespace nurv {

namespace {

constexpr auto kBikeGallerySyncTimeout = std::chrono::seconds(15);

// host is taken by value and lives in the coroutine's frame, which keeps the reference in the
// shown lambda valid across the awaits. A host without isWorkspaceShown counts as shown.
QCoro::Task<void> bikeGalleryAfterClose(BikePhotoGalleryHost host, std::string bikeServerId,
                                        std::function<void()> closed) {
    const auto shown = [&host] { return !host.isWorkspaceShown || host.isWorkspaceShown(); };
    if (shown()) {
        std::string failure;
        try {
            if (host.pullServerChanges) co_await host.pullServerChanges();
        } catch (const std::exception& error) {
            failure = personErrorText(error);
        }
        // A failed pull is logged and announced, but the reload below still runs; a failed reload
        // is merely logged.
        if (!failure.empty()) {
            if (host.appendDebugLog)
                host.appendDebugLog("bike_photo_gallery:post_mutation_sync_error bike_id=" + bikeServerId +
                                    " error=" + failure);
            if (host.showStatusNotice) host.showStatusNotice(kBikeGalleryStaleRevisionNotice);
        }
        try {
            if (host.reloadWorkspaceData) co_await host.reloadWorkspaceData();
        } catch (const std::exception& error) {
            if (host.appendDebugLog)
                host.appendDebugLog(std::string("bike_photo_gallery:reload_error error=") + error.what());
        }
    }
    // Reached after a failed pull or reload and when the workspace is not shown, so the strip
    // reloads in these cases too.
    if (closed) closed();
}

QCoro::Task<std::optional<DeviceSession>> bikeGalleryDeviceSession(AppShellRuntime* runtime) {
    // The deadline is counted from the application's clock at this call: started at 12:00:00, the
    // budget ends at 12:00:15.
    const NetworkBudget budget{runtime->state.clock().now() + kBikeGallerySyncTimeout, kBikeGallerySyncTimeout, 1};
    std::string failure;
    try {
        co_await runtime->sync.ensureSyncDeviceRegistration(budget, false);
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    }
    // A device registered before works on when the check cannot reach the
    // server; without one the caller says the device is not registered.
    if (!failure.empty())
        runtime->state.appendDebugLog("bike_photo_gallery:device_registration_error error=" + failure);
    co_return runtime->services.authSessions.get().loadDeviceSession();
}

QCoro::Task<void> bikeGalleryPull(AppShellRuntime* runtime) {
    const NetworkBudget budget{runtime->state.clock().now() + kBikeGallerySyncTimeout, kBikeGallerySyncTimeout, 1};
    static_cast<void>(co_await runtime->sync.pullChanges(budget, 8));
}

QCoro::Task<void> bikeGalleryReload(AppShellRuntime* runtime) { co_await reloadWorkspaceData(&runtime->state); }

}  // namespace

ServerBikePhotoOperations::ServerBikePhotoOperations(BikePhotoGalleryHost host, InventoryItemRecord bike)
    : host_(std::move(host)), bike_(std::move(bike)) {}

// The coroutines of this class read host_ and bike_ through this, so the object has to live until
// a started task ends; the gallery settings hold it by shared_ptr.
QCoro::Task<std::vector<BikePhotoEntry>> ServerBikePhotoOperations::loadBikePhotos() {
    co_return co_await loadBikePhotoList(host_.service, bike_);
}

QCoro::Task<std::optional<std::string>> ServerBikePhotoOperations::loadBikePhotoBytes(BikePhotoEntry photo) {
    co_return co_await downloadRecordPhotoBytes(host_.service, bike_, std::move(photo));
}

QCoro::Task<std::optional<std::filesystem::path>> ServerBikePhotoOperations::loadBikePhotoThumbnail(
    BikePhotoEntry photo) {
    co_return co_await loadCachedBikePhotoFile(host_.service, bike_, std::move(photo));
}

QCoro::Task<void> ServerBikePhotoOperations::uploadBikePhoto(std::string bytes, std::string fileName,
                                                             std::optional<std::string> replacedPhotoRef) {
    // The nurv:: prefix is needed: a plain uploadBikePhoto would find this member function, which
    // hides the free one. If the call throws, the notice is skipped and the error goes to the
    // caller.
    co_await nurv::uploadBikePhoto(host_.service, bike_, std::move(bytes), std::move(fileName),
                                   std::move(replacedPhotoRef));
    noticeAfterChange(kBikePhotoUploadedNotice);
}

QCoro::Task<void> ServerBikePhotoOperations::saveBikePhotoOrder(std::vector<std::string> photoRefs) {
    co_await nurv::saveBikePhotoOrder(host_.service, bike_, std::move(photoRefs));
    noticeAfterChange(kBikePhotoOrderSavedNotice);
}

QCoro::Task<void> ServerBikePhotoOperations::deleteBikePhoto(BikePhotoEntry photo) {
    // A photo without a record reference is left alone: no delete call and no notice.
    if (photoRecordRef(photo).empty()) co_return;
    co_await nurv::deleteBikePhoto(host_.service, bike_, std::move(photo));
    noticeAfterChange(kBikePhotoDeletedNotice);
}

void ServerBikePhotoOperations::noticeAfterChange(const char* notice) {
    if (host_.repaint) host_.repaint();
    const bool shown = !host_.isWorkspaceShown || host_.isWorkspaceShown();
    if (shown && host_.showStatusNotice) host_.showStatusNotice(notice);
}

// Both refusals return null after a notice, and closed is not called for them.
BikePhotoGalleryPanel* openBikePhotoGalleryDialog(BikePhotoGalleryHost host, InventoryItemRecord bike, QWidget* parent,
                                                  std::function<void()> closed) {
    if (host.isLegacyBackend && host.isLegacyBackend()) {
        if (host.showStatusNotice) host.showStatusNotice(kBikeGalleryLegacyBackendNotice);
        return nullptr;
    }
    std::optional<InventoryItemRecord> current;
    // The caller's copy may predate a sync. If it has no local_ref but the workspace's copy has
    // one, the gallery opens with the latter.
    if (host.currentBikeCopy) current = host.currentBikeCopy(bike);
    if (current) bike = std::move(*current);
    const std::string serverId = trimText(bike.local_ref.value_or(std::string()));
    if (serverId.empty()) {
        if (host.showStatusNotice) host.showStatusNotice(kBikeGalleryNotSyncedNotice);
        return nullptr;
    }
    BikePhotoGallerySettings settings;
    settings.bike = bike;
    settings.operations = std::make_shared<ServerBikePhotoOperations>(host, bike);
    settings.chooseImages = host.chooseImages;
    settings.pool = host.pool;
    settings.log = host.appendDebugLog;
    // The callback holds copies, because this function has returned by the time the panel closes.
    // serverId serves the log line alone.
    return openBikePhotoGalleryPanel(std::move(settings), parent, [host, serverId, closed] {
        static_cast<void>(bikeGalleryAfterClose(host, serverId, closed));
    });
}

// The callbacks keep a raw pointer to the runtime and the service keeps unowned pointers, so
// runtime and photos must outlive the host and its copies, including those in an open gallery.
// chooseImages, pool and repaint are not set here.
BikePhotoGalleryHost bikePhotoGalleryHostOf(AppShellRuntime& runtime, PhotoStore* photos) {
    AppShellRuntime* shell = &runtime;
    BikePhotoGalleryHost host;
    host.service.api = &runtime.services.mainApi.get();
    host.service.photos = photos;
    host.service.deviceSession = [shell] { return bikeGalleryDeviceSession(shell); };
    host.service.database = &runtime.services.outbox.get().database();
    host.service.clock = &runtime.state.clock();
    // Asked at call time, so a later change of backend is seen by hosts already made.
    host.isLegacyBackend = [shell] { return shell->state.backend == BackendKind::legacy; };
    host.currentBikeCopy = [shell](const InventoryItemRecord& bike) -> std::optional<InventoryItemRecord> {
        // The first match is returned as a copy, so a reload that replaces the list does not
        // affect it.
        for (const InventoryItemRecord& listed : shell->state.lists.workspace.bikes)
            if (isSameBike(listed, bike)) return listed;
        return std::nullopt;
    };
    host.showStatusNotice = [shell](const std::string& text) { shell->state.postStatus(text); };
    host.appendDebugLog = [shell](const std::string& line) { shell->state.appendDebugLog(line); };
    host.isWorkspaceShown = [shell] { return shell->state.mounted(); };
    host.pullServerChanges = [shell] { return bikeGalleryPull(shell); };
    host.reloadWorkspaceData = [shell] { return bikeGalleryReload(shell); };
    return host;
}

}  // namespace nurv
