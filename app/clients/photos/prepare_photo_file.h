#pragma once
// Reads a photo file for the upload queue in the worker pool: its size is
// checked before and while it is read, its type found from its first bytes
// and its name, and the whole image returned as a data URL.

#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

class BackgroundWorkerPool;

inline constexpr char kPhotoPrepareJobKind[] = "photo-prepare";
inline constexpr std::int64_t kPhotoFileMaxBytes = 26214400;

struct PreparedPhoto {
    std::string path;
    std::string name;  // the last part of the path
    std::string mime;
    std::string dataUrl;
};

// The job body: {"path", "maxBytes"} → {"path", "name", "mime", "dataUrl"}.
// A file over maxBytes (by its size, or by the bytes read so far when it
// grows) raises PayloadTooLargeError; an empty one FormatError "Фото пустое".
Json preparePhotoFileJob(const Json& payload);

// The job under "photo-prepare:" + path at interactive priority; an empty
// path raises ArgumentError before any job starts.
QCoro::Task<PreparedPhoto> preparePhotoFile(std::string path, BackgroundWorkerPool* pool = nullptr);

}  // namespace nurv
