#pragma once
// The legacy read caches of user accounts (users_cache) and employees
// (employees_cache): their snapshot imports.

#include "cache/legacy/snapshot/legacy_table_import.h"

#include <QCoroTask>

namespace nurv {

class LegacyStaffCache {
public:
    LegacyStaffCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refresh each cache from its snapshot table; return the number of
    // object entries read.
    QCoro::Task<int> importLegacyUsers();
    QCoro::Task<int> importLegacyEmployees();

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
