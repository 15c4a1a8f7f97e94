#include "sync/outbox/outbox_retry_delay.h"

#include <algorithm>
#include <string>

namespace nurv {

std::uint32_t fnv1a32(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

Duration outboxRetryDelay(std::string_view key, std::int64_t count) {
    const std::int64_t n = std::max<std::int64_t>(count, 1);
    std::int64_t delay = kOutboxRetryBaseMillis;
    for (std::int64_t i = 1; i < n && delay < kOutboxRetryCapMillis; ++i) {
        delay = std::min(delay * 2, kOutboxRetryCapMillis);
    }
    if (delay == kOutboxRetryCapMillis) return std::chrono::milliseconds(delay);
    const std::uint32_t h = fnv1a32(std::string(key) + ":" + std::to_string(n));
    const std::int64_t span = std::min(delay / 5, kOutboxRetryCapMillis - delay);
    const std::int64_t jitter = span > 0 ? static_cast<std::int64_t>(h % static_cast<std::uint64_t>(span + 1)) : 0;
    return std::chrono::milliseconds(delay + jitter);
}

}  // namespace nurv
