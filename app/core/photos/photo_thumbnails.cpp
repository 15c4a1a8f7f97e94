/*
 * Runs one thumbnail job from request to stored file: a slot of the store admits it, the worker
 * pool renders the JPEG, and the store writes it. The change counter taken with the request is
 * compared on both sides of the rendering, so a stale job ends without a file.
 */
#include "core/photos/photo_thumbnails.h"

#include "core/photos/photo_worker_jobs.h"

#include <exception>

namespace nurv {

namespace {

QCoro::Task<std::optional<std::filesystem::path>> makeThumbnail(PhotoThumbnailStore* store, ThumbnailJobRequest request,
                                                                BackgroundWorkerPool* pool) {
    if (store->photoChangeCounter(request.photoKey) != request.changeCounter) co_return std::nullopt;
    const std::string thumbnail =
        co_await renderThumbnailInWorker(request.imageBytes, request.photoKey, request.size, request.mode, pool);
    // The counter may have grown while the worker ran. No suspension lies between this check and
    // the write, which makes no check of its own, so keep the two together.
    if (store->photoChangeCounter(request.photoKey) != request.changeCounter) co_return std::nullopt;
    if (!store->writePhotoFile(request.file, thumbnail)) co_return std::nullopt;
    co_return request.file;
}

}  // namespace

QCoro::Task<std::optional<std::filesystem::path>> makePhotoThumbnailJob(PhotoThumbnailStore* store,
                                                                        ThumbnailJobRequest request,
                                                                        BackgroundWorkerPool* pool) {
    // The await must stay inside the try block, because a failed render is rethrown there.
    try {
        co_return co_await makeThumbnail(store, std::move(request), pool);
    } catch (const std::exception&) {
        co_return std::nullopt;  // a thumbnail that cannot be made is simply not shown
    }
}

QCoro::Task<std::optional<std::filesystem::path>> startThumbnailJobInSlot(PhotoThumbnailStore* store,
                                                                          ThumbnailJobRequest request,
                                                                          BackgroundWorkerPool* pool) {
    // The request moves into the by-value parameter of the job's coroutine, so the running job
    // does not depend on this lambda's captures.
    auto job = [store, request = std::move(request), pool]() mutable {
        return makePhotoThumbnailJob(store, std::move(request), pool);
    };
    QCoro::Task<std::optional<std::filesystem::path>> slotted =
        store->photoJobSlots().runInPhotoJobSlots(std::move(job));
    co_return co_await std::move(slotted);
}

}  // namespace nurv
