#pragma once
// The stock business operations on the next backend: a receipt onto stock,
// a write-off and a counted correction. One transaction checks the request
// against the cached parts, writes the new quantity and stock revision of
// each part and stages the business operation with its outbox event; a
// refused operation leaves nothing behind, and the same operation id with
// the same request is a replay that writes nothing.

#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/store/recorded_operation_replay.h"
#include "stock/lines/stock_lines.h"

#include <string>
#include <vector>

namespace nurv {

class BusinessOperationStore;

inline constexpr const char* kStockReceiptKind = "stock_receipt";
inline constexpr const char* kStockWriteOffKind = "stock_writeoff";
inline constexpr const char* kStockCorrectionKind = "stock_correction";
inline constexpr std::size_t kStockOperationLineLimit = 500;

// Validates, projects and stages the operation; returns once the
// transaction has committed. Refusals are StateErrors with the user's text
// (StockOperationIdConflict for a used id with another request,
// StockRevisionConflict for a correction of a changed stock).
void recordStockOperation(BusinessOperationStore& store, const std::string& comment, const std::string& kind,
                          const std::vector<StockOperationLine>& lines, Instant occurredAt,
                          const std::string& operationId, const RentalPoint& point, const std::string& reason);

// The screens' entry points: the dialog's lines merged (aggregateStockLines)
// and recorded as a receipt or a write-off.
void stageStockReceipt(BusinessOperationStore& store, const std::string& comment,
                       const std::vector<StockLineSelection>& lines, Instant occurredAt, const std::string& operationId,
                       const RentalPoint& point, const std::string& reason);
void stageStockWriteOff(BusinessOperationStore& store, const std::string& comment,
                        const std::vector<StockLineSelection>& lines, Instant occurredAt,
                        const std::string& operationId, const RentalPoint& point, const std::string& reason);

// A cached part's stock: `qty`, else `quantity`, a number as it is and a
// text as a decimal ("," as "."), anything else 0; and its `stock_revision`
// as a whole number (0 when unreadable).
double cachedStockQuantity(const Json& payload);
std::int64_t cachedStockRevision(const Json& payload);

}  // namespace nurv
