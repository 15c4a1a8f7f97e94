#pragma once
// The photo store: files derived from client and bike photos on the local
// disk (downloaded images, JPEG thumbnails, the cached bike photo lists),
// named by a digest of scope, id and variant. A file is reused when it is
// there, else made in the background from bytes the caller supplies. Every
// key has a change counter; a job that started under an older value stores
// nothing. After each job the folder is trimmed to 512 files and 64 MiB.
// A job still in flight when the store ends stops at its next step without
// touching the store: it stores nothing and gives no file.

#include "core/async/async_completion.h"
#include "core/async/keyed_serializer.h"
#include "core/base/json.h"
#include "core/enums/enums_core.h"
#include "core/photos/photo_store_prune.h"
#include "core/photos/photo_thumbnails.h"

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BackgroundWorkerPool;
class Clock;

inline constexpr std::size_t kPhotoStoreMaxFiles = 512;
inline constexpr std::uintmax_t kPhotoStoreMaxBytes = 67108864;
inline constexpr std::size_t kPhotoStoreMaxInFlight = 24;
inline constexpr std::int64_t kPhotoStoreMaxImageBytes = 26214400;
inline constexpr int kPhotoStoreMaxByteThumbnailBuilds = 2;
inline constexpr std::uintmax_t kBikePhotoCatalogMaxBytes = 524288;
inline constexpr int kDefaultPhotoThumbnailSize = 360;

// Gives image bytes, or nothing.
using PhotoBytesLoader = std::function<QCoro::Task<std::optional<std::string>>()>;
using PhotoFile = std::optional<std::filesystem::path>;

struct PhotoStoreSettings {
    // The folder; made absolute and normalised on first use.
    std::function<std::filesystem::path()> folder;
    Clock* clock = nullptr;
    BackgroundWorkerPool* pool = nullptr;  // none: the shared pool
    std::int64_t processId = 0;            // 0: this process's id
    std::size_t maxFiles = kPhotoStoreMaxFiles;
    std::uintmax_t maxBytes = kPhotoStoreMaxBytes;
};

// First 32 lower-case hex digits of SHA-256(trimmed scope, NUL, trimmed id).
std::string photoStoreKey(const std::string& scope, const std::string& id);

class PhotoStore final : public PhotoThumbnailStore {
public:
    explicit PhotoStore(PhotoStoreSettings settings);
    ~PhotoStore() override;
    PhotoStore(const PhotoStore&) = delete;
    PhotoStore& operator=(const PhotoStore&) = delete;

    // Expires when the store ends.
    std::weak_ptr<const void> life() const { return life_; }

    // PhotoThumbnailStore.
    PhotoJobSlots& photoJobSlots() override { return slots_; }
    std::uint64_t photoChangeCounter(const std::string& photoKey) const override;
    // The write of a job's result (no change check: the job checked it
    // right before). StateError when the file lies outside the folder.
    bool writePhotoFile(const std::filesystem::path& file, const std::string& bytes) override;

    std::uint64_t photoStoreVersionOf(const std::string& key) const { return photoChangeCounter(key); }
    std::filesystem::path photoStoreDirectory();

    std::filesystem::path storedImageFile(const std::string& scope, const std::string& id, const std::string& variant);
    std::filesystem::path photoThumbnailFile(int maxDimension, const std::string& scope, const std::string& id,
                                             const std::string& variant);
    std::filesystem::path bikePhotoCatalogFile(const std::string& bikeServerId);

    QCoro::Task<PhotoFile> findCachedPhotoFile(std::filesystem::path file, std::string key, std::uint64_t counter);

    QCoro::Task<PhotoFile> getOrCreateStoredImage(PhotoBytesLoader loader, std::string scope, std::string id,
                                                  std::string variant);
    QCoro::Task<PhotoFile> thumbnailFromBytes(
        std::string bytes, std::string scope, std::string id, std::string variant,
        int maxDimension = kDefaultPhotoThumbnailSize,
        BackgroundComputePriority priority = BackgroundComputePriority::background);
    QCoro::Task<PhotoFile> getOrBuildThumbnailFromLoader(
        PhotoBytesLoader loader, std::string scope, std::string id, std::string variant,
        BackgroundComputePriority priority = BackgroundComputePriority::background);

    // Raises the key's counter at once, then deletes every file of the key.
    QCoro::Task<void> invalidatePhotoKey(std::string scope, std::string id);

    // Joins the pass that runs, or starts one.
    QCoro::Task<void> trimPhotoStoreOnce();

    QCoro::Task<void> writeBikePhotoCatalog(std::string bikeServerId, std::vector<Json> entries);
    QCoro::Task<std::vector<Json>> readBikePhotoCatalog(std::string bikeServerId);

    // Actions of one lock key run one after another, in the order queued.
    template <typename T, typename Action>
    QCoro::Task<T> runPhotoStoreSerialized(std::string lockKey, Action action) {
        return locks_.run<T>(std::move(lockKey), std::move(action));
    }

    std::size_t jobsInFlight() const { return inFlight_->size(); }
    // The store's settings as built (folder provider, clock, limits).
    const PhotoStoreSettings& photoStoreSettings() const { return settings_; }
    std::filesystem::path photoStoreTempFile(const std::filesystem::path& target) const;

private:
    using InFlightTable = std::map<std::string, Completion<PhotoFile>>;

    bool writeStoredImageNow(const std::filesystem::path& file, const std::string& bytes, std::uint64_t counter,
                             const std::string& key);
    void checkInsideFolder(const std::filesystem::path& file);
    QCoro::Task<PhotoFile> finishPhotoJob(PhotoFile file, std::string key, std::uint64_t counter);
    // Joins the job of that file and counter, or starts `start` when fewer
    // than 24 are in flight (`allowed` also agrees); no file otherwise.
    QCoro::Task<PhotoFile> runTrackedJob(std::string inFlightKey, std::function<QCoro::Task<PhotoFile>()> start,
                                         std::function<bool()> allowed);
    QCoro::Task<void> trimPhotoStore();
    QCoro::Task<bool> writeStoredImage(std::filesystem::path file, std::string bytes, std::uint64_t counter,
                                       std::string key);
    QCoro::Task<PhotoFile> storedImageJob(PhotoBytesLoader loader, std::filesystem::path file, std::string key,
                                          std::uint64_t counter);
    QCoro::Task<PhotoFile> buildAndStoreThumbnail(std::string bytes, std::filesystem::path file, int maxDimension,
                                                  BackgroundComputePriority priority, std::string key,
                                                  std::uint64_t counter);
    QCoro::Task<PhotoFile> loaderThumbnailJob(PhotoBytesLoader loader, std::filesystem::path file,
                                              BackgroundComputePriority priority, std::string key,
                                              std::uint64_t counter);
    QCoro::Task<PhotoFile> findCachedNow(std::filesystem::path file, std::string key, std::uint64_t counter);
    QCoro::Task<void> deleteKeyFiles(std::string key);
    QCoro::Task<bool> writeCatalogIfCurrent(std::filesystem::path file, std::string bytes, std::string lockKey,
                                            std::shared_ptr<int> token);
    QCoro::Task<std::vector<Json>> readCatalogNow(std::filesystem::path file);
    void touchPhotoFile(const std::filesystem::path& file) const;
    std::filesystem::file_time_type fileNow() const;
    std::vector<std::string> inFlightKeys() const;

    // Declared first: a continuation checks it before it touches the store.
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    PhotoStoreSettings settings_;
    std::optional<std::filesystem::path> folder_;
    std::shared_ptr<InFlightTable> inFlight_ = std::make_shared<InFlightTable>();
    std::map<std::string, std::uint64_t> counters_;
    std::map<std::string, std::shared_ptr<int>> catalogTokens_;
    KeyedSerializer locks_;
    PhotoStorePruneSchedule trimming_;
    std::shared_ptr<int> byteThumbnailBuilds_ = std::make_shared<int>(0);
    PhotoJobSlots slots_;
};

// The photo store as a job that may outlive it holds it: taken from a living
// store (or none), it gives nothing once that store has ended.
class PhotoStoreRef {
public:
    PhotoStoreRef() = default;
    PhotoStoreRef(PhotoStore* store)  // NOLINT(google-explicit-constructor): stands for the pointer
        : store_(store), life_(store != nullptr ? store->life() : std::weak_ptr<const void>()) {}

    PhotoStore* get() const { return life_.expired() ? nullptr : store_; }

private:
    PhotoStore* store_ = nullptr;
    std::weak_ptr<const void> life_;
};

}  // namespace nurv
