#pragma once
// Which parts of the workspace a set of changed table names reloads: all of
// it, or a set of data scopes.

#include "core/enums/enums_sync.h"

#include <set>
#include <string>
#include <vector>

namespace nurv {

using DataScope = NextSyncRefreshScope;

struct ScopedRefreshPlan {
    bool full = false;
    std::set<DataScope> scopes;

    bool empty() const { return !full && scopes.empty(); }
    bool has(DataScope scope) const { return scopes.count(scope) != 0; }
    bool operator==(const ScopedRefreshPlan&) const = default;
};

// Names are trimmed and lower-cased, empty ones skipped; "*" and any name
// outside the known tables ask for a full reload.
ScopedRefreshPlan planScopedRefresh(const std::vector<std::string>& names);

}  // namespace nurv
