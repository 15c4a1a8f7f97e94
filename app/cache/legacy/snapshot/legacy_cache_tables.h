#pragma once
// The legacy read caches and their local reference columns as closed sets, so
// that statements which name a cache table or a reference column take the
// name from these constants and never from a text handed in.

#include <string_view>

namespace nurv {

enum class LegacyCacheTable {
    rentals,
    inventory,
    income,
    expense,
    expenseCategories,
    shifts,
    users,
    employees,
    parts,
    services,
    repairs,
    bookings,
    clients,
};

enum class LegacyReferenceColumn {
    localRef,
    groupId,
    localIncomeId,
    localExpenseId,
    localShiftId,
    localRepairId,
    localBookingId,
    localClientId,
};

// "rental_cache", "inventory_cache", ..., "clients".
std::string_view legacyCacheTableName(LegacyCacheTable table);
// "local_ref", "group_id", "local_income_id", ...
std::string_view legacyReferenceColumnName(LegacyReferenceColumn column);

}  // namespace nurv
