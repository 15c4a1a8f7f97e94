#pragma once
// The legacy read caches of user accounts (users_cache) and employees
// (employees_cache): their snapshot imports and lists.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/user_record.h"

#include <QCoroTask>

#include <vector>

namespace nurv {

class LegacyStaffCache {
public:
    LegacyStaffCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refresh each cache from its snapshot table; return the number of
    // object entries read.
    QCoro::Task<int> importLegacyUsers();
    QCoro::Task<int> importLegacyEmployees();

    // At most 500 employees by point name, name, then id.
    std::vector<EmployeeRecord> listLegacyEmployees();
    // At most 500 accounts by user name, then id.
    std::vector<UserRecord> listLegacyUsers();

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
