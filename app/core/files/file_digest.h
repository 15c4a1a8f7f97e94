#pragma once
// Digests of files read as a stream, so that large files (database copies)
// never sit in memory whole.

#include <filesystem>
#include <string>

namespace nurv {

// Lower-case hexadecimal SHA-256 of the file's bytes as they lie. Throws
// AppError when the file cannot be opened or read.
std::string sha256FileHex(const std::filesystem::path& path);

}  // namespace nurv
