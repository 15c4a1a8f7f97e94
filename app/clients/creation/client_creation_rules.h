#pragma once
// The small rules of client creation: the failure dialog's message, the
// pending state of a legacy row, the ids made on this computer.

#include "core/base/clock.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kClientCreationFailedTitle = "Создание клиента не завершено";

// A short text about the phone unchanged; a duplicate phone as the
// duplicate message; anything else as the "check the list first" message.
std::string describeClientCreationFailure(std::string_view error);

// "pending_patch" for a positive id, else "pending_create".
std::string legacyPendingStateFor(std::int64_t id);

// "vantle_client_" and the clock's microseconds since the epoch.
std::string newLegacyLocalClientId(const Clock& clock);

// 32 lower-case hex digits from the shared secure source.
std::string newLocalPhotoId();

}  // namespace nurv
