/*
 * Works out how much cash a point's drawer holds and refuses changes that would break its count.
 * The balance is not stored: resetCashDrawer records a counted amount with the state's cursor, and
 * readCashDrawer adds the later cash rows to it. CashRowsGuard is built before a change and
 * remembers the closed shifts, their rows and the counted drawers; requireKept then compares the
 * changed state with that memory, using the same reading. cashDrawerAnswer joins a reading with
 * the point's open shift for the client.
 */
#include "standin_cash_drawer.h"

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/records/money_value.h"
#include "server_answers/cash_drawer_answers.h"
#include "standin_operation_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace nurv::standin {

namespace {

// "method" is looked at only when "payment_method" is empty, and a row that names neither counts
// as cash.
bool isCashMethodRow(const Json& row) {
    std::string method = toLowerText(operationText(row, "payment_method"));
    if (method.empty()) method = toLowerText(operationText(row, "method"));
    return method.empty() || method == "cash" || method == "наличные";
}

bool isClosedShift(const StandinState& state, const std::string& shiftId) {
    if (shiftId.empty()) return false;
    const std::optional<StoredEntity> shift = liveEntity(state, "cash_shifts", shiftId);
    return shift && toLowerText(operationText(shift->payload, "status")) == "closed";
}

}  // namespace

std::optional<Money> drawerCashMovement(const Json& row) {
    if (!isCashMethodRow(row)) return std::nullopt;
    const std::string status = toLowerText(operationText(row, "status"));
    if (status == "cancelled" || status == "canceled" || status == "deleted") return std::nullopt;
    const Money amount = operationMoney(row, "amount");
    // An outgoing 500 becomes -500, while an amount already stored as negative keeps its sign and
    // is not turned back into income.
    return isOutgoingCashRow(row) && amount.isPositive() ? -amount : amount;
}

CashDrawerReading readCashDrawer(const StandinState& state, const std::string& pointId) {
    CashDrawerReading reading;
    const Json drawers = state.document().value("cash_drawers", Json::object());
    // A point without a record reads as not initialized with base 0, so its cash rows with a
    // positive sequence count from zero money.
    const Json drawer = drawers.is_object() ? drawers.value(pointId, Json::object()) : Json::object();
    reading.initialized = drawer.value("initialized", false);
    reading.openingAmount = operationMoney(drawer, "base_amount");
    reading.initializedAt = operationText(drawer, "initialized_at");
    reading.resetAt = operationText(drawer, "reset_at");
    const std::int64_t base = drawer.value("base_sequence", std::int64_t{0});
    reading.version = base;
    Money amount = reading.openingAmount;
    const Json* rows = findMember(state.document().at("entities"), "cash_operations");
    if (rows != nullptr) {
        for (const auto& [id, row] : rows->items()) {
            const std::int64_t sequence = row.value("sequence", std::int64_t{0});
            // Rows up to the base are already inside the counted amount: with base 40, row 40 is
            // skipped and row 41 counts.
            if (sequence <= base) continue;
            const Json& payload = row.at("payload");
            if (operationText(payload, "point_id") != pointId) continue;
            if (!isCashMethodRow(payload)) continue;
            // A deleted or cancelled cash row is a change of the drawer too:
            // its sequence counts, so the version never goes back when cash
            // goes away.
            reading.version = std::max(reading.version, sequence);
            if (row.value("operation", std::string()) == "delete") continue;
            // A row of a closed shift was counted by that shift's till: a
            // later write to it (a correction's revision) moves nothing.
            if (isClosedShift(state, operationText(payload, "shift_id"))) continue;
            if (const std::optional<Money> movement = drawerCashMovement(payload)) amount += *movement;
        }
    }
    // An opening amount of 1000 with an income of 300 and an expense of 120 reads as 1180.
    reading.currentAmount = amount;
    reading.hash = sha256HexOfText(pointId + "|" + std::to_string(reading.version) + "|" +
                                   formatMoneyTwoDecimals(reading.currentAmount));
    return reading;
}

void resetCashDrawer(StandinState& state, const std::string& pointId, Money counted, const std::string& at) {
    Json& drawer = state.section("cash_drawers")[pointId];
    if (!drawer.is_object()) drawer = Json::object();
    // This looks at the flag before the next line sets it, so initialized_at keeps the time of the
    // first count while reset_at moves with each one.
    if (!drawer.value("initialized", false)) drawer["initialized_at"] = at;
    drawer["initialized"] = true;
    drawer["base_amount"] = moneyJsonReal(counted);
    // Rows written up to this moment are taken as part of the count, so a reset has to follow the
    // writes it should cover.
    drawer["base_sequence"] = state.cursor();
    drawer["reset_at"] = at;
}

namespace {

std::set<std::string> closedShiftIds(const StandinState& state) {
    std::set<std::string> ids;
    const Json* shifts = findMember(state.document().at("entities"), "cash_shifts");
    if (shifts == nullptr) return ids;
    for (const auto& [id, shift] : shifts->items()) {
        if (shift.value("operation", std::string()) != "delete" &&
            toLowerText(operationText(shift.at("payload"), "status")) == "closed")
            ids.insert(id);
    }
    return ids;
}

// What of a cash row its till counted: whether it stands, its shift, its
// direction, money, method and status.
std::string countedRowKey(const Json& row) {
    // An expense of 500 rubles gives "upsert|s1|expense|50000|cash||p1". The list of corrections
    // and the comment are not in the key, so a closed shift's row may still gain those.
    const Json& payload = row.at("payload");
    return row.value("operation", std::string()) + "|" + operationText(payload, "shift_id") + "|" +
           toLowerText(operationText(payload, "type")) + "|" +
           std::to_string(operationMoney(payload, "amount").kopecks()) + "|" +
           toLowerText(operationText(payload, "payment_method")) + "|" + toLowerText(operationText(payload, "status")) +
           "|" + operationText(payload, "point_id");
}

const Json& cashRowsOf(const StandinState& state) {
    // The empty object is static because the function returns a reference, which must outlive the
    // call.
    static const Json none = Json::object();
    const Json* rows = findMember(state.document().at("entities"), "cash_operations");
    return rows != nullptr ? *rows : none;
}

std::map<std::string, std::int64_t> countedDrawers(const StandinState& state) {
    std::map<std::string, std::int64_t> drawers;
    const Json all = state.document().value("cash_drawers", Json::object());
    if (!all.is_object()) return drawers;
    for (const auto& [pointId, drawer] : all.items()) {
        if (drawer.is_object() && drawer.value("initialized", false))
            drawers[pointId] = readCashDrawer(state, pointId).currentAmount.kopecks();
    }
    return drawers;
}

}  // namespace

CashRowsGuard::CashRowsGuard(const StandinState& state) : drawers_(countedDrawers(state)) {
    closedShifts_ = closedShiftIds(state);
    // Deleted rows are remembered too, so bringing one back changes its key and is noticed.
    for (const auto& [id, row] : cashRowsOf(state).items()) {
        if (closedShifts_.contains(operationText(row.at("payload"), "shift_id")))
            closedShiftRows_[id] = countedRowKey(row);
    }
}

void CashRowsGuard::requireKept(const StandinState& state, bool drawerMayGoBelowZero) const {
    const Json& rows = cashRowsOf(state);
    for (const auto& [id, key] : closedShiftRows_) {
        const Json* row = findMember(rows, id);
        if (row == nullptr || countedRowKey(*row) != key)
            throw StandinRefusal("closed_shift_cash_rewritten",
                                 "Касса закрытой смены не меняется: разница проводится в открытой смене.");
    }
    // This catches both a new row and an existing one moved into a closed shift. A shift closed by
    // the change itself is not in closedShifts_, which was read before it.
    for (const auto& [id, row] : rows.items()) {
        if (!closedShiftRows_.contains(id) && closedShifts_.contains(operationText(row.at("payload"), "shift_id")))
            throw StandinRefusal("closed_shift_cash_rewritten",
                                 "Касса закрытой смены не меняется: разница проводится в открытой смене.");
    }
    if (drawerMayGoBelowZero) return;
    for (const auto& [pointId, after] : countedDrawers(state)) {
        const auto before = drawers_.find(pointId);
        // Only a drawer that went down and ended below zero is refused: 100 to -50 is, -50 to -20
        // is not. A drawer first counted during the change has no earlier amount to compare with.
        if (before != drawers_.end() && after < before->second && after < 0)
            throw StandinRefusal(kCashExpenseExceedsDrawerCode, kCashExpenseExceedsDrawerMessage);
    }
}

Json cashDrawerAnswer(const StandinState& state, const std::string& pointId) {
    const CashDrawerReading reading = readCashDrawer(state, pointId);
    const std::optional<StoredEntity> shift = openShiftOf(state, pointId);
    serving::CashDrawerState drawer;
    drawer.pointId = pointId;
    drawer.initialized = reading.initialized;
    drawer.openingAmount = reading.openingAmount;
    drawer.currentAmount = reading.currentAmount;
    drawer.version = reading.version;
    drawer.hash = reading.hash;
    drawer.observedAt = state.lastChangeTime();
    // Empty times are left unset in the answer instead of being passed on as empty text.
    if (!reading.initializedAt.empty()) drawer.initializedAt = reading.initializedAt;
    if (!reading.resetAt.empty()) drawer.resetAt = reading.resetAt;
    if (shift) {
        drawer.openShiftId = shift->id;
        drawer.openShiftRevision = shift->revision;
    }
    return serving::cashDrawerAnswer(drawer);
}

}  // namespace nurv::standin
