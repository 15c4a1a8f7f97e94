#pragma once
// The cash drawer of a point at the stand-in: the amount counted at the last
// shift opening or closing plus the cash rows of the point written since,
// with a version that grows with every such change and a hash of both.

#include "core/base/json.h"
#include "standin_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv::standin {

struct CashDrawerReading {
    bool initialized = false;
    double openingAmount = 0.0;
    double currentAmount = 0.0;
    std::int64_t version = 0;
    std::string hash;
    std::string initializedAt;
    std::string resetAt;
};

CashDrawerReading readCashDrawer(const StandinState& state, const std::string& pointId);
// The drawer counted anew (a shift opened or closed) at `at`.
void resetCashDrawer(StandinState& state, const std::string& pointId, double counted, const std::string& at);
// GET /api/cash/drawer/<point> as the application reads it.
Json cashDrawerAnswer(const StandinState& state, const std::string& pointId);
// The signed amount a cash row moves through the drawer (none for a row
// paid otherwise than in cash, or cancelled).
std::optional<double> drawerCashMovement(const Json& row);

}  // namespace nurv::standin
