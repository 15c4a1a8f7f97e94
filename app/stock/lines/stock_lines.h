#pragma once
// The lines of a stock operation: what a dialog collects (a part card and a
// quantity), their merge into one line per part by its server id, the JSON
// of a line, and the small rules the stock flows share.

#include "cache/records/part_stock_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct StockLineSelection {
    PartStockRecord part;
    std::int64_t quantity = 0;
};

struct StockOperationLine {
    std::string partId;  // the part's server UUID, lower case
    std::string name;
    std::int64_t quantity = 0;                          // receipt, write-off
    std::optional<std::int64_t> countedQuantity;        // correction only
    std::optional<std::int64_t> expectedStockRevision;  // correction only
};

// One line per part id in the order of first appearance, quantities summed,
// the last name kept. StateError "запчасти must have a valid server UUID."
// for a part without a UUID reference, "Количество должно быть больше
// нуля." for a quantity below 1, kStockQuantityTooLargeText for a line or a
// sum above kMaxStockQuantity; either fails the whole list.
std::vector<StockOperationLine> aggregateStockLines(const std::vector<StockLineSelection>& lines);

// {part_id, counted_quantity, expected_stock_revision} for "stock_correction",
// else {part_id, quantity}.
Json stockLineToJson(const StockOperationLine& line, const std::string& kind);

// An integer as it is, another number cut to its integer part, anything else
// read as decimal text ("," as ".") and rounded half away from zero; 0 when
// unreadable.
std::int64_t parseLooseInteger(const Json& value);

// A typed quantity (readTypedQuantity), 0 when it is no whole number.
std::int64_t typedWholeQuantity(const std::string& input);

// A whole number as an integer (2.0 as 2), any other as it is.
Json jsonQuantity(double number);

// The same part at another point: equal non-empty articles (trimmed,
// lower-cased), or without articles equal names and display categories.
bool isSamePartCard(const PartStockRecord& part, const PartStockRecord& cachedPart);

}  // namespace nurv
