#pragma once
// The server's cash drawer of one point, as the cash lists carry it.

#include "core/base/instant.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct CashDrawerSnapshot {
    std::string point_id;
    bool initialized = false;
    Money opening_amount;
    Money current_amount;
    std::optional<std::int64_t> drawer_version;
    std::optional<std::string> drawer_hash;
    std::optional<Instant> observed_at;
    std::optional<std::string> optimistic_operation_id;
    std::optional<std::string> open_shift_id;
    std::optional<std::int64_t> open_shift_revision;
    std::optional<Instant> reset_at;
    std::optional<Instant> initialized_at;
};

}  // namespace nurv
