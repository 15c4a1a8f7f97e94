#pragma once
// The shell handlers that append the next page of the finished repairs and
// of the closed rentals (with their incomes) from the entity cache, offline.
// A page read before a reload of the list or a point switch is dropped; every
// failure ends in a notice, never in an error.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/workspace_lists_shell.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

void loadNextRepairHistoryPage(WorkspaceListsShell& shell, const EntityCacheListReader& reader);
void loadNextRentalHistoryPage(WorkspaceListsShell& shell, const EntityCacheListReader& reader);

// The trimmed names that are not empty, each once.
std::set<std::string> distinctNonEmptyNames(const std::vector<std::optional<std::string>>& names);
// Group id "|" rental item id (trimmed) when either is set; else id "|"
// inventory id (0 when absent) "|" start time.
std::string rentalHistoryKey(const RentalRecord& rental);
// The local income id (trimmed) when set; else "legacy:" id "|" entity type
// "|" entity id.
std::string rentalIncomeMergeKey(const CashIncomeRecord& income);
// Later rows replace earlier ones with the same key, at their position.
std::vector<CashIncomeRecord> mergeRentalIncomes(const std::vector<CashIncomeRecord>& loaded,
                                                 const std::vector<CashIncomeRecord>& added);

}  // namespace nurv
