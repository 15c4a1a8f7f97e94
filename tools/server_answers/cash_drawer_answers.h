#pragma once
// GET /api/cash/drawer/<point>: the authoritative cash drawer of a point in
// the shape the application reads, for the tests' fake server and the
// stand-in server.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv::serving {

struct CashDrawerState {
    std::string pointId;
    bool initialized = false;
    Money openingAmount;
    Money currentAmount;
    std::int64_t version = 0;
    std::string hash;        // 64 lower-case hex digits
    std::string observedAt;  // ISO-8601 UTC
    std::optional<std::string> initializedAt;
    std::optional<std::string> resetAt;
    std::optional<std::string> openShiftId;
    std::optional<std::int64_t> openShiftRevision;
};

// {"state": {point_id, initialized, opening_amount, reset_at,
// initialized_at}, current_amount, drawer_version, drawer_hash, observed_at,
// open_shift_id, open_shift_revision, setting}.
Json cashDrawerAnswer(const CashDrawerState& drawer);

}  // namespace nurv::serving
