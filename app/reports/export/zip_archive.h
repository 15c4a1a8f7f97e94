#pragma once
// A ZIP archive built in memory: every entry deflated, with the Unix mode
// 0644 and the DOS modification time of the given local moment, in the order
// given.

#include "core/base/instant.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace nurv {

// The deflate level of every entry: the fastest. The sheets' XML repeats
// itself row after row, so the fastest level packs it almost as tightly
// (about 1.4 times the default level's size) in a quarter of the time.
inline constexpr int kZipDeflateLevel = 1;

// The bytes are held as the writers render them (a season's sheet is
// hundreds of megabytes: a copy into another byte type would cost as much
// as a quarter of the deflating).
struct ZipEntry {
    std::string name;
    std::string bytes;
};

// The archive's bytes. Throws std::runtime_error when the archive cannot be built.
QByteArray buildDeflatedZipArchive(const std::vector<ZipEntry>& entries, const Instant& modifiedAt);

}  // namespace nurv
