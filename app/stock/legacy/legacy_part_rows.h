#pragma once
// Part rows of the legacy backend: a stock or card change of a part queued
// for the server (a patch of a delivered row, folded into the pending create
// of a row made here, or a new row's create) with its parts_cache copy. Each
// runs in a transaction of the main database that nests in the caller's, so
// a sale can write all its rows at once.

#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;

inline constexpr const char* kLegacyPartsTable = "parts";

struct LegacyPartStock {
    std::string category;
    std::string deviceId;
    std::string name;
    std::optional<RentalPoint> point;
    Money purchasePrice;
    Money sellingPrice;
    std::int64_t quantity = 0;            // the new stock
    std::optional<PartStockRecord> part;  // none for a new row
    std::string sku;
};

// StateError "Остаток запчасти не может быть отрицательным." below 0;
// without a part a new row (createPartStockLegacy).
void setPartStockQuantity(MainDatabase& database, const Clock& clock, const LegacyPartStock& change);
// A "table.create" of table "parts" and its "pending_create" cache row under
// the negative of the current milliseconds.
void createPartStockLegacy(MainDatabase& database, const Clock& clock, const LegacyPartStock& change);

}  // namespace nurv
