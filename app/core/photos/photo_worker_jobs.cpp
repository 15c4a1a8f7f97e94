/*
 * Wraps two photo tasks, decoding a data URL and rendering a thumbnail, as keyed jobs for the
 * worker pool. Each packs its input into a Json payload, awaits the Json result and turns the
 * binary value in it back into a byte string.
 */
#include "core/photos/photo_worker_jobs.h"

#include "core/base/errors.h"
#include "core/photos/photo_jobs.h"

#include <algorithm>
#include <vector>

namespace nurv {

namespace {

// Image bytes travel as a Json binary value because a Json string is meant to hold UTF-8 text.
Json binaryOf(const std::string& bytes) { return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

std::string bytesOf(const Json& binary) {
    const auto& data = binary.get_binary();
    return std::string(data.begin(), data.end());
}

BackgroundWorkerPool& poolOr(BackgroundWorkerPool* pool) { return pool ? *pool : BackgroundWorkerPool::shared(); }

}  // namespace

QCoro::Task<std::string> decodeDataUrlOnWorker(std::string dataUrl, BackgroundComputePriority mode, std::string key,
                                               BackgroundWorkerPool* pool) {
    const std::size_t comma = dataUrl.find(',');
    // Drops the header up to the first comma; text without a comma is taken as the encoded data
    // itself.
    std::string encoded = comma == std::string::npos ? std::move(dataUrl) : dataUrl.substr(comma + 1);
    const auto length = static_cast<std::int64_t>(encoded.size());
    // Rejects oversized text before a job is queued. Four base64 characters carry three bytes, so
    // 400 characters would be reported as 300 bytes.
    if (length > kDataUrlDecodeMaxTextLength) throw PayloadTooLargeError(length * 3 / 4, kDataUrlDecodeLimitBytes);
    Json payload = {{"payload", std::move(encoded)}, {"maxBytes", kDataUrlDecodeLimitBytes}};
    Completion<Json> job =
        poolOr(pool).submitKeyedWorkerJob(decodeDataUrlPayload, mode, std::move(payload),
                                          workerJobKey(kDataUrlDecodeJobKind, key), "NURV photo data URL decode");
    const Json result = co_await job;
    co_return bytesOf(result);
}

QCoro::Task<std::string> renderThumbnailInWorker(std::string imageBytes, std::string photoKey, int size,
                                                 BackgroundComputePriority mode, BackgroundWorkerPool* pool) {
    // Clamping comes before the key is built, so two sizes above the maximum give the same key for
    // the same photo.
    const int side = std::clamp(size, kThumbnailMinSize, kThumbnailMaxSize);
    Json payload = {{"bytes", binaryOf(imageBytes)}, {"maxDimension", side}, {"jpegQuality", kThumbnailJpegQuality}};
    const std::string key = photoKey + ":" + std::to_string(side) + ":" + std::to_string(kThumbnailJpegQuality);
    Completion<Json> job = poolOr(pool).submitKeyedWorkerJob(
        resizePhotoToJpeg, mode, std::move(payload), workerJobKey(kPhotoThumbnailJobKind, key), "NURV photo thumbnail");
    const Json result = co_await job;
    co_return bytesOf(result.at("bytes"));
}

}  // namespace nurv
