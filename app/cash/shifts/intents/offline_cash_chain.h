#pragma once
// A point's drawer as its still-undelivered cash events will leave it: the
// stored server drawer with the drawer effects of those events applied in
// local order (the offline chain), refused when an event needs the server
// to re-read the drawer or when two events rest on different server bases.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/drawer/undelivered_cash_events.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct OfflineCashChain {
    CashDrawerSnapshot projected;
    std::vector<std::string> predecessorEventIds;
    std::optional<std::int64_t> baseVersion;
    std::string baseHash;
    Money baseExpectedAmount;
};

// Over `snapshot`, the events undelivered and, when the snapshot says the
// last confirmed sequence it holds, those confirmed after it: the snapshot
// does not hold them while the till must. A confirmed one moves the till
// only; it is no predecessor of a new command.
OfflineCashChain projectOfflineCashChain(SqliteDatabase& db, const CashDrawerSnapshot& snapshot,
                                         const std::string& pointId,
                                         const std::optional<std::int64_t>& confirmedThrough = std::nullopt);

// The point's stored server drawer projected over its offline chain, in one
// transaction; refused without a usable stored snapshot.
CashDrawerSnapshot readServerDrawerForCommand(EntityCacheStore& store, const RentalPoint& point);

inline constexpr const char* kCashExpenseExceedsDrawerMessage =
    "Расход больше, чем наличных в кассе. Проверьте сумму; недостачу в кассе оформляет суперадминистратор.";
// Cash taken out of the point's till (an expense, a salary payout): refused
// with kCashExpenseExceedsDrawerMessage (StateError) when it is more than
// the till holds as readServerDrawerForCommand gives it. Without a stored
// drawer of the point the server holds the bound.
void requireCashOutWithinTill(EntityCacheStore& store, const RentalPoint& point, Money amount);

}  // namespace nurv
