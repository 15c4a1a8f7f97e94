#pragma once
// A ZIP archive built in memory: every entry deflated, with the Unix mode
// 0644 and the DOS modification time of the given local moment, in the order
// given.

#include "core/base/instant.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace nurv {

struct ZipEntry {
    std::string name;
    QByteArray bytes;
};

// The archive's bytes. Throws std::runtime_error when the archive cannot be built.
QByteArray buildDeflatedZipArchive(const std::vector<ZipEntry>& entries, const Instant& modifiedAt);

}  // namespace nurv
