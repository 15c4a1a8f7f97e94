/*
 * Turns a cash drawer's state into the JSON answer, with the opening facts nested under "state"
 * and the current figures beside it.
 */
#include "server_answers/cash_drawer_answers.h"

#include "core/records/money_value.h"

namespace nurv::serving {

namespace {

template <typename T>
Json optionalJson(const std::optional<T>& value) {
    // An empty optional becomes null rather than a left-out key, so the answer has the same keys
    // for a drawer without an open shift.
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json cashDrawerAnswer(const CashDrawerState& drawer) {
    return Json{{"state",
                 {{"point_id", drawer.pointId},
                  {"initialized", drawer.initialized},
                  {"opening_amount", moneyJsonReal(drawer.openingAmount)},
                  {"reset_at", optionalJson(drawer.resetAt)},
                  {"initialized_at", optionalJson(drawer.initializedAt)}}},
                {"current_amount", moneyJsonReal(drawer.currentAmount)},
                {"drawer_version", drawer.version},
                {"drawer_hash", drawer.hash},
                {"observed_at", drawer.observedAt},
                {"open_shift_id", optionalJson(drawer.openShiftId)},
                {"open_shift_revision", optionalJson(drawer.openShiftRevision)},
                {"setting", nullptr}};
}

}  // namespace nurv::serving
