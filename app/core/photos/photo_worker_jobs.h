#pragma once
// The submitters of the photo jobs of the worker pool: decoding a data
// address and making a thumbnail. Each joins a job of the same key that is
// still queued or running.

#include "core/async/background_worker_pool.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

inline constexpr char kDataUrlDecodeJobKind[] = "data-url-decode:26214400";
inline constexpr char kPhotoThumbnailJobKind[] = "photo-thumbnail";
inline constexpr int kThumbnailJpegQuality = 82;
inline constexpr int kThumbnailMinSize = 96;
inline constexpr int kThumbnailMaxSize = 1024;
// The base64 length of kDataUrlDecodeLimitBytes.
inline constexpr std::int64_t kDataUrlDecodeMaxTextLength = 34952536;

// Decodes the base64 part of `dataUrl` (after its first ","). A text longer
// than the base64 form of the limit is refused before it reaches a worker.
// Job key: "data-url-decode:26214400:" + `key`.
QCoro::Task<std::string> decodeDataUrlOnWorker(std::string dataUrl, BackgroundComputePriority mode, std::string key,
                                               BackgroundWorkerPool* pool = nullptr);

// A JPEG thumbnail whose longer side is `size` clamped to 96..1024, quality
// 82. Job key: "photo-thumbnail:" + photo key + ":" + size + ":82".
QCoro::Task<std::string> renderThumbnailInWorker(std::string imageBytes, std::string photoKey, int size,
                                                 BackgroundComputePriority mode, BackgroundWorkerPool* pool = nullptr);

}  // namespace nurv
