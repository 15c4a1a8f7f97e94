#pragma once
// Thumbnail jobs of the photo store: made by the worker pool inside the
// store's job slots, written through the store, and dropped when the photo
// changed meanwhile.

#include "core/enums/enums_core.h"
#include "core/photos/photo_job_slots.h"

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nurv {

class BackgroundWorkerPool;

// What a thumbnail job needs of the photo store.
class PhotoThumbnailStore {
public:
    virtual ~PhotoThumbnailStore() = default;
    virtual PhotoJobSlots& photoJobSlots() = 0;
    // Grows whenever the photo of that key changes; 0 for an unknown key.
    virtual std::uint64_t photoChangeCounter(const std::string& photoKey) const = 0;
    // False when the file could not be written.
    virtual bool writePhotoFile(const std::filesystem::path& file, const std::string& bytes) = 0;
};

struct ThumbnailJobRequest {
    std::filesystem::path file;
    std::string imageBytes;
    int size = 0;
    BackgroundComputePriority mode = BackgroundComputePriority::background;
    std::uint64_t changeCounter = 0;
    std::string photoKey;
};

// Nothing when the photo's change counter no longer equals the request's
// (before or after the thumbnail is made), when the write fails, or on any
// failure; else the written file.
QCoro::Task<std::optional<std::filesystem::path>> makePhotoThumbnailJob(PhotoThumbnailStore* store,
                                                                        ThumbnailJobRequest request,
                                                                        BackgroundWorkerPool* pool = nullptr);

// makePhotoThumbnailJob inside the store's job slots.
QCoro::Task<std::optional<std::filesystem::path>> startThumbnailJobInSlot(PhotoThumbnailStore* store,
                                                                          ThumbnailJobRequest request,
                                                                          BackgroundWorkerPool* pool = nullptr);

}  // namespace nurv
