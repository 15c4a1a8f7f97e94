#pragma once
// The server's history of real stock changes of spare parts: the record
// read from the answer, its saved copy in the settings table (the last
// list the server gave, shown when it is out of reach), the load that
// prefers the server, and the window's filters.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "sync/list_components/stock_movement.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class Clock;
class MainDatabase;

inline constexpr const char* kStockMovementHistoryCacheKey = "next_stock_movement_history_cache_v1";
inline constexpr const char* kStockMovementsPath = "/api/stock/movements";

struct StockMovementRecord {
    std::string id;
    std::string partId;
    std::string partName;
    std::string sku;
    std::string pointId;
    std::string pointName;
    std::string employeeName;
    std::string operation;
    std::string reason;
    std::string referenceType;
    std::string referenceId;
    Instant occurredAt;  // local time
    std::optional<double> quantityBefore;
    std::optional<double> quantityAfter;
    std::optional<double> delta;
};

StockMovementRecord stockMovementRecordFromJson(const Json& item);
Json stockMovementRecordToJson(const StockMovementRecord& record);
// The record as the movement rows and labels read it.
StockMovement stockMovementOf(const StockMovementRecord& record);

// GET /api/stock/movements?limit=1500 with the bearer token, 20 s, one
// attempt; an `items` that is not a list gives no records.
QCoro::Task<std::vector<StockMovementRecord>> fetchStockMovements(ApiClient* api, std::string token);

struct StockMovementHistoryView {
    std::vector<StockMovementRecord> records;
    bool savedCopy = false;
    Instant savedAt;  // local time; the Unix epoch when unknown
    std::string status;
};

// {"saved_at": now in UTC, "items": [...]}.
void writeStockMovementHistoryCopy(MainDatabase& database, const Instant& now,
                                   const std::vector<StockMovementRecord>& records);
// The saved copy; nothing when there is none or it is not an object with
// an item list; a FormatError for an item that is not an object.
std::optional<StockMovementHistoryView> readStockMovementHistoryCopy(MainDatabase& database);

struct StockMovementHistorySources {
    std::function<QCoro::Task<std::vector<StockMovementRecord>>()> fetch;
    MainDatabase* database = nullptr;
    const Clock* clock = nullptr;
    std::function<void(const std::string&)> log;
};

// The server's records, their copy saved; when the server fails, the saved
// copy, else the StateError "Не удалось загрузить историю склада: <error>".
// Records just fetched are shown even when saving their copy fails (the
// failure goes to the log).
QCoro::Task<StockMovementHistoryView> loadStockMovementHistoryView(StockMovementHistorySources sources);

struct StockMovementHistoryState {
    std::string search;
    QDate startDate;
    QDate endDate;
    std::string point;  // empty: all points
    std::string kind;   // empty, "writeoff" or "receipt"
};

// Start 31 days before today, end today, no search, no filters.
StockMovementHistoryState initialStockMovementHistoryState(const Clock& clock);
// A start after the end moves the end to it, and the other way round.
void setStockMovementHistoryStart(StockMovementHistoryState& state, QDate date);
void setStockMovementHistoryEnd(StockMovementHistoryState& state, QDate date);

std::vector<StockMovementRecord> filterStockMovements(const std::vector<StockMovementRecord>& records,
                                                      const StockMovementHistoryState& state);
// The distinct non-empty point names, sorted without regard to case.
std::vector<std::string> stockMovementPointNames(const std::vector<StockMovementRecord>& records);
// "Найдено операций: N · списано: Q шт.".
std::string stockMovementSummary(const std::vector<StockMovementRecord>& filtered);
// The lines the row's "Копировать" puts on the clipboard.
std::string stockMovementCopyText(const StockMovementRecord& record);

}  // namespace nurv
