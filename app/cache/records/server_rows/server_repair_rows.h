#pragma once
// Readers of repair, service, part stock and client rows of the legacy
// backend (its offline snapshot) and of rows that legacy features assemble
// before storing them. Values may arrive in any JSON kind; these readers
// never fail.

#include "cache/records/client_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>

namespace nurv {

// optional rounded whole number: absent when absent or blank, else the
// rounded whole number rule.
std::optional<std::int64_t> coerceRowIntegerRoundedOrNull(const Json& value);
// client whole number: an integer as it is, true 1 and false 0, anything
// else by its text form (absent counts as "0") parsed as a decimal whole
// number (so 5.0 gives 0), 0 when that fails.
std::int64_t coerceClientInteger(const Json& value);
// client flag: the client whole number is 1.
bool coerceClientFlag(const Json& value);

// The description loses its manual price audit block; the split is explicit
// when the row says so or either share is above 0.
RepairRecord parseRepairRow(const Json& row);
// "laborMinutes" stands in for "labor_minutes" when that is absent.
ServiceRecord parseServiceRow(const Json& row);
// "price" stands in for "selling_price" when that is absent.
PartStockRecord parsePartStockRow(const Json& row);
// "url", then "thumb_url", stand in for "photo_url" when that is absent.
ClientRecord parseClientRow(const Json& row);

}  // namespace nurv
