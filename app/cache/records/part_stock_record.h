#pragma once
// A spare part with its stock at one point.

#include "core/base/json.h"
#include "core/text/money.h"
#include "core/text/typed_decimal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct PartStockRecord {
    std::int64_t id = 0;
    std::string name;
    std::string sku;
    std::string category;
    std::optional<std::int64_t> point_id;
    std::string point_name;
    std::int64_t quantity = 0;
    Money purchase_price;
    Money selling_price;
    std::string description;
    std::optional<std::string> created_at;
    std::optional<std::string> local_ref;
    std::string local_state;
    std::int64_t stock_revision = 0;

    bool operator==(const PartStockRecord&) const = default;
};

// Reads one parts_cache row. The id must be an integer and text columns must
// hold text (RowValueTypeError otherwise); numbers are read leniently.
PartStockRecord partStockRecordFromRow(const Json& row);

// A part's stock in its cached payload is "qty", or "quantity" on a row that
// has no "qty" (a null counts as absent); every reader and writer of a
// part's stock goes through these, and a new stock is written back under the
// key the row had.
const char* partStockKey(const Json& partPayload);
// The value under partStockKey, null when the payload holds none.
const Json& partStockValue(const Json& partPayload);
// Writes the stock under partStockKey.
void setPartStock(Json& partPayload, Json stock);

// True when quantity lies in 0..kMaxStockQuantity (core/text/typed_decimal.h).
bool isStockQuantityInBound(double quantity);

}  // namespace nurv
