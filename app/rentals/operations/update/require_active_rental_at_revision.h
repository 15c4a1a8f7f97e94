#pragma once
// The checks every change of a running rental starts with: the cached rental
// is at the point, still running and at the revision the screen loaded, and
// a lower total carries a reason.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The live rentals row; StateError "Only an active rental can be changed."
// unless its status is active or open, "Прокат изменился после загрузки.
// Обновите данные и повторите." unless the larger of its two revisions is the
// expected one.
Json requireActiveRentalAtRevision(SqliteDatabase& tx, const std::string& rentalId, const std::string& pointId,
                                   std::int64_t expectedRevision);
// Passes unless the stored total exceeds the new total in kopecks;
// then the trimmed reason needs at least 3 characters, else StateError
// "Укажите причину снижения цены проката.". A total that is not a number
// also demands the reason.
void requirePriceReductionReason(const std::optional<std::string>& reason, Money newTotal, Money storedTotal);
// Whether the stored total exceeds the new one in kopecks.
bool isRentalTotalReduced(Money newTotal, Money storedTotal);
// The payloads of live rental_items rows, each with its entity id as `id`,
// in the rows' order.
std::vector<Json> rentalItemPayloadsWithIds(const std::vector<Json>& rows);

}  // namespace nurv
