#pragma once
// The five local searches of the global search: each looks first in its
// legacy cache table, then in the entity cache, and returns at most four
// hits. A broken table ends its phase quietly: fewer hits, never an error.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/search/local_search_hit.h"

#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kLocalSearchHitLimit = 4;
inline constexpr int kLocalSearchScanLimit = 2000;
inline constexpr int kLocalSearchBikeScanLimit = 1000;

// The typed text as a LIKE pattern part: "\", "%" and "_" escaped with "\".
std::string escapeLikePattern(const std::string& text);

// The payload as an object; anything else (broken JSON included) is empty.
Json decodeSearchPayload(const Json& payloadText);

// "доступен", "занят", "в ремонте", or the status trimmed.
std::string inventoryStatusLabel(const std::string& status);
// "в работе", "готов", "закрыт", or the status trimmed.
std::string repairStatusLabel(const std::string& status);
// A whole number without decimals, any other with two, then " ₽"; empty
// when the value holds no number.
std::string searchPriceText(const Json& value);
// The same without the currency; the value's own text when not a number.
std::string searchQuantityText(const Json& value);

// The query is the cleaned query of the search (at least 2 characters).
std::vector<LocalSearchHit> searchClientsLocally(SqliteDatabase& db, const std::string& query);
std::vector<LocalSearchHit> searchInventoryLocally(SqliteDatabase& db, const std::string& query);
std::vector<LocalSearchHit> searchPartsLocally(SqliteDatabase& db, const std::string& query);
std::vector<LocalSearchHit> searchServicesLocally(SqliteDatabase& db, const std::string& query);
std::vector<LocalSearchHit> searchRepairsLocally(SqliteDatabase& db, const std::string& query);

}  // namespace nurv
