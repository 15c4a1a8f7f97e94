#pragma once
// Downloading the installer named by the manifest: streamed to disk under a
// temporary name through its own HTTP client, within a size cap and stall
// limits, and made the installer only when its SHA-256 is the manifest's.

#include "core/base/clock.h"
#include "core/update/update_manifest.h"

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct UpdateDownloadLimits {
    Duration headTimeout = std::chrono::seconds(45);
    // No byte of the body for this long: the download hangs.
    Duration stallTimeout = std::chrono::seconds(60);
    Duration totalTimeout = std::chrono::minutes(30);
    std::int64_t maxBytes = std::int64_t{1024} * 1024 * 1024;
};

inline constexpr const char* kDownloadStalledText = "Скачивание обновления зависло. Проверьте соединение и повторите.";
inline constexpr const char* kChecksumMismatchText = "Контрольная сумма обновления не совпала";
inline constexpr const char* kNotExeInstallerText = "Windows update package must be an EXE installer";

// Bytes received so far and the response's total length, when it gives one.
using DownloadProgress = std::function<void(std::int64_t received, std::optional<std::int64_t> total)>;

// The decoded last segment of the package URL's path when it consists of
// ASCII letters, digits, "_", "." and "-" and ends in ".exe" (any case);
// otherwise "Karisto_Setup_" + the sanitised version + ".exe".
std::string updatePackageFileName(const UpdateManifest& manifest);

// The file, moved to the ".exe" name when it is not one and starts with
// "MZ"; any other file unchanged.
std::filesystem::path ensureExeInstaller(const std::filesystem::path& file);

// Cleans the leftovers of `temporaryFolder`, makes "karisto_updates" anew
// and owner-only (refused when another user holds that name) and downloads
// into it. Failures: "Update package checksum is missing or
// invalid", "desktop update url is not trusted", "Не удалось скачать
// обновление: HTTP " + status, the stalled text, a too large file, the
// checksum text, the EXE text, and network or file errors with their own
// text. A failed download leaves no file behind.
QCoro::Task<std::filesystem::path> downloadUpdatePackage(Clock& clock, std::filesystem::path temporaryFolder,
                                                         UpdateManifest manifest, DownloadProgress progress,
                                                         UpdateDownloadLimits limits = {});

}  // namespace nurv
