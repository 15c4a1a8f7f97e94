#pragma once
// Sums and tests over the decoded payloads of rental item rows and over
// correction lines, as the rental change flows use them; amounts read back
// from the cache are checked where they are read.

#include "core/base/json.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// Each row's "price" through requireCachedNonNegativeNumber.
double totalOfItemPrices(const std::vector<Json>& rows);
double totalOfActiveItemPrices(const std::vector<Json>& rows);
// Each removed line's "charged_price", each row's "price", through
// requireNonNegativeMoney.
double totalChargedOnRemoval(const std::vector<Json>& removedLines);
double totalOfRemainingPrices(const std::vector<Json>& rows);
// The amounts of the map's entry values.
double totalOfEntryAmounts(const std::map<std::string, Json>& entries);
bool isEntryNotListed(const std::string& key, const std::set<std::string>& listed);

bool isRowOfRecord(const Json& row, const Json& record);
bool isRowOfRental(const Json& row, const std::string& rentalId);
// Not cancelled, completed, closed or returned.
bool isRowLive(const Json& row);
// Completed, closed or returned.
bool isRowFinished(const Json& row);
// Not one of the rows being changed, and for the given bike.
bool isRowOfAnotherBike(const Json& row, const std::set<std::string>& changedRowIds, const std::string& bikeId);
bool isRowBikeNotChosen(const Json& row, const std::set<std::string>& chosenServerIds);
bool isItemAlreadyInRental(const std::string& itemServerId, const std::map<std::string, Json>& rentalRows);
bool isItemNewToRental(const std::string& itemServerId, const std::map<std::string, Json>& rentalRows);
bool isItemNotKept(const std::string& itemKey, const std::set<std::string>& keptKeys);
bool isCorrectionLineActive(const Json& line);

}  // namespace nurv
