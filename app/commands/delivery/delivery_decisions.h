#pragma once
// Small decisions of the command delivery: the error code kept on a row,
// whether a rental close returns exactly a cash deposit (its transport mode),
// and whether a failed dependency earlier in the same drain holds a command
// back.

#include "core/base/json.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Trimmed, lower-cased, every character outside a-z 0-9 . _ - as "_", at most
// 120 characters; "delivery_failed" when nothing is left.
std::string sanitizeDeliveryErrorCode(std::string_view code);

// A final preserve close whose only money movement is the exact return of
// a held cash deposit.
bool isFinalPreserveCashDepositReturn(const Json& payload);

enum class DependencySearchResult { found, incomplete, absent };

// Operation id of each due command of the drain -> its dependencies.
using DrainDependencyMap = std::map<std::string, std::vector<std::string>>;

// Whether `target` is reachable from `start` along the dependencies;
// incomplete when the walk leaves the map or meets a cycle.
DependencySearchResult searchDependencyChain(const std::string& start, const std::string& target,
                                             const DrainDependencyMap& dependencies,
                                             std::vector<std::string> path = {});

// The dependency failed earlier in this drain (`failedEarlier`) and does not
// lead back to the command itself.
bool isDependencyBlocking(const std::string& dependency, const std::string& commandId,
                          const DrainDependencyMap& dependencies, const std::set<std::string>& failedEarlier);

}  // namespace nurv
