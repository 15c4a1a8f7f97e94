#pragma once
// The back-off of a failed outbox send: 5 s doubled per counted send up to
// 300 s, plus a jitter of up to one fifth taken from the event id, so that
// the same event and count always wait the same time.

#include "core/base/instant.h"

#include <cstdint>
#include <string_view>

namespace nurv {

inline constexpr std::int64_t kOutboxRetryBaseMillis = 5000;
inline constexpr std::int64_t kOutboxRetryCapMillis = 300000;

Duration outboxRetryDelay(std::string_view key, std::int64_t count);

// The 32-bit FNV-1a hash of the bytes of a text.
std::uint32_t fnv1a32(std::string_view text);

}  // namespace nurv
