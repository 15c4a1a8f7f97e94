/*
 * Turns a photo file into its name, MIME type and Base64 data URL, with the reading and encoding
 * done in a worker job. preparePhotoFile sends the path and the byte limit as JSON, and
 * preparePhotoFileJob answers in JSON that is unpacked into the result. The member names are the
 * contract between the two, so they must be changed on both sides together.
 */
#include "clients/photos/prepare_photo_file.h"

#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"

#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>
#include <QString>

#include <filesystem>

namespace nurv {

namespace {

// 1,048,576 bytes for each read, which also bounds how far a growing file can be read past the
// limit.
constexpr qint64 kPreparePhotoChunkBytes = 1 << 20;
constexpr char kPreparePhotoFallbackMime[] = "image/jpeg";

std::string preparePhotoMimeOf(const std::string& path, const QByteArray& bytes) {
    // The type comes from the file name and at most the first 4096 bytes. When Qt recognises
    // nothing it reports its generic default type, which the fallback replaces.
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QString::fromStdString(path), bytes.left(4096));
    if (!type.isValid() || type.isDefault()) return kPreparePhotoFallbackMime;
    return type.name().toStdString();
}

}  // namespace

Json preparePhotoFileJob(const Json& payload) {
    // The members are checked by hand so that a malformed payload fails with a FormatError naming
    // the member, not with an exception of the JSON library.
    if (!payload.contains("path") || !payload.at("path").is_string()) throw FormatError("path: expected text");
    if (!payload.contains("maxBytes") || !payload.at("maxBytes").is_number_integer())
        throw FormatError("maxBytes: expected an integer");
    const std::string path = payload.at("path").get<std::string>();
    const std::int64_t maxBytes = payload.at("maxBytes").get<std::int64_t>();

    QFile file(QString::fromStdString(path));
    const std::int64_t size = file.size();
    // A file of exactly maxBytes passes. The check comes before opening, so a file known to be too
    // large is not read at all.
    if (size > maxBytes) throw PayloadTooLargeError(size, maxBytes);
    QByteArray bytes;
    if (size > 0) {
        if (!file.open(QIODevice::ReadOnly)) throw StateError("Фото не удалось открыть");
        // The size can change between the check and the read: count what is
        // actually read and stop as soon as it passes the limit.
        std::int64_t read = 0;
        while (true) {
            const QByteArray chunk = file.read(kPreparePhotoChunkBytes);
            if (chunk.isEmpty()) break;
            read += chunk.size();
            // Tested before the append, so the buffer never grows past maxBytes. With a limit of
            // 1,500,000 and a file grown to 2 MiB, the first chunk is kept and the second brings
            // the count to 2,097,152 and throws.
            if (read > maxBytes) throw PayloadTooLargeError(read, maxBytes);
            bytes.append(chunk);
        }
    }
    // A missing file ends here as well, because QFile gives its size as 0 and the read is skipped.
    if (bytes.isEmpty()) throw FormatError("Фото пустое");
    const std::string mime = preparePhotoMimeOf(path, bytes);
    std::string dataUrl = "data:" + mime + ";base64," + bytes.toBase64().toStdString();
    return Json{{"path", path},
                {"name", std::filesystem::path(path).filename().string()},
                {"mime", mime},
                {"dataUrl", std::move(dataUrl)}};
}

QCoro::Task<PreparedPhoto> preparePhotoFile(std::string path, BackgroundWorkerPool* pool) {
    if (path.empty()) throw ArgumentError("filePath: must not be empty");
    BackgroundWorkerPool& workers = pool ? *pool : BackgroundWorkerPool::shared();
    // The path is copied, not moved, because the job key below is built from it too.
    Json request = {{"path", path}, {"maxBytes", kPhotoFileMaxBytes}};
    Completion<Json> job =
        workers.submitKeyedWorkerJob(preparePhotoFileJob, BackgroundComputePriority::interactive, std::move(request),
                                     workerJobKey(kPhotoPrepareJobKind, path), "NURV photo preparation");
    const Json result = co_await job;
    PreparedPhoto photo;
    // A member absent from the answer becomes empty text here, not an exception.
    photo.path = result.value("path", std::string());
    photo.name = result.value("name", std::string());
    photo.mime = result.value("mime", std::string());
    photo.dataUrl = result.value("dataUrl", std::string());
    co_return photo;
}

}  // namespace nurv
