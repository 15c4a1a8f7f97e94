#pragma once
// The cash drawer of a point at the stand-in: the amount counted at the last
// shift opening or closing plus the cash rows of the point written since,
// with a version that grows with every such change and a hash of both.

#include "core/base/json.h"
#include "core/text/money.h"
#include "standin_state.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace nurv::standin {

struct CashDrawerReading {
    bool initialized = false;
    Money openingAmount;
    Money currentAmount;
    std::int64_t version = 0;
    std::string hash;
    std::string initializedAt;
    std::string resetAt;
};

CashDrawerReading readCashDrawer(const StandinState& state, const std::string& pointId);
// The drawer counted anew (a shift opened or closed) at `at`.
void resetCashDrawer(StandinState& state, const std::string& pointId, Money counted, const std::string& at);
// GET /api/cash/drawer/<point> as the application reads it.
Json cashDrawerAnswer(const StandinState& state, const std::string& pointId);
// The signed amount a cash row moves through the drawer (none for a row
// paid otherwise than in cash, or cancelled).
std::optional<Money> drawerCashMovement(const Json& row);

inline constexpr const char* kCashExpenseExceedsDrawerCode = "cash_expense_exceeds_drawer";
inline constexpr const char* kCashExpenseExceedsDrawerMessage =
    "Расход больше, чем наличных в кассе. Проверьте сумму; недостачу в кассе оформляет суперадминистратор.";

// What a change may not do to the cash, read before it and checked after:
// rewrite, cancel or delete a row of a closed shift (its till counted it) or
// write a new row into one, and, unless `drawerMayGoBelowZero`, take out of
// a counted drawer more cash than it held. Either is refused
// (StandinRefusal); the caller puts the state back.
class CashRowsGuard {
public:
    explicit CashRowsGuard(const StandinState& state);
    void requireKept(const StandinState& state, bool drawerMayGoBelowZero) const;

private:
    // id -> what a row of a closed shift holds, its tombstone too.
    std::set<std::string> closedShifts_;
    std::map<std::string, std::string> closedShiftRows_;
    // point -> kopecks of each counted drawer.
    std::map<std::string, std::int64_t> drawers_;
};

}  // namespace nurv::standin
