#pragma once
// Fetching the update manifest from the server's feed with a client of its
// own that is closed after the one request.

#include "core/base/clock.h"
#include "core/update/update_manifest.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

// A silent or endless feed must not block every later check.
struct UpdateFeedLimits {
    Duration timeout = std::chrono::seconds(20);
    std::int64_t byteLimit = 1024 * 1024;
};

inline constexpr const char* kFeedNotPublishedText = "Обновления пока не опубликованы";
inline constexpr const char* kFeedFailedPrefix = "Ошибка проверки обновлений: ";
inline constexpr const char* kFeedInvalidText = "Сервер вернул неверный манифест";
inline constexpr const char* kFeedInsecureText = "Адрес обновлений не защищён: обновления принимаются только по https.";

// GET "desktop/update.json" under the base address with only the Accept
// header, redirects (at most 5) kept on the feed's origin. Failures:
// StateError with the feed texts above, FormatError of the decoder or of
// readUpdateManifest, and the HTTP client's own errors.
QCoro::Task<UpdateManifest> fetchUpdateManifest(Clock& clock, std::string baseUrl, UpdateFeedLimits limits = {});

}  // namespace nurv
