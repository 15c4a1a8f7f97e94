/*
 * Feeds a file to SHA-256 in pieces of at most 65,536 bytes and returns 64 hex characters.
 */
#include "core/files/file_digest.h"

#include "core/base/errors.h"

#include <QCryptographicHash>
#include <QFile>

namespace nurv {

std::string sha256FileHex(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError("Cannot open file for digest: " + path.string());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kChunk = 1 << 16;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) break;
        hash.addData(chunk);
    }
    // An empty chunk means end of file or a failed read; without this check a partial digest would
    // pass as complete.
    if (file.error() != QFileDevice::NoError) {
        throw AppError("Cannot read file for digest: " + path.string());
    }
    return hash.result().toHex().toStdString();
}

}  // namespace nurv
