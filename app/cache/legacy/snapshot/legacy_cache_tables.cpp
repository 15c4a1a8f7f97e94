/*
 * Maps the enumerators for cache tables and reference columns to the names used in SQL text.
 * Neither function keeps state, and the views point at string literals, so callers may hold them
 * for as long as they like.
 */
#include "cache/legacy/snapshot/legacy_cache_tables.h"

namespace nurv {

std::string_view legacyCacheTableName(LegacyCacheTable table) {
    // There is no default branch, so compilers that check enum switches can report an enumerator
    // without a name.
    switch (table) {
        case LegacyCacheTable::rentals:
            return "rental_cache";
        case LegacyCacheTable::inventory:
            return "inventory_cache";
        case LegacyCacheTable::income:
            return "income_cache";
        case LegacyCacheTable::expense:
            return "expense_cache";
        case LegacyCacheTable::expenseCategories:
            return "expense_categories_cache";
        case LegacyCacheTable::shifts:
            return "shifts_cache";
        case LegacyCacheTable::users:
            return "users_cache";
        case LegacyCacheTable::employees:
            return "employees_cache";
        case LegacyCacheTable::parts:
            return "parts_cache";
        case LegacyCacheTable::services:
            return "services_cache";
        case LegacyCacheTable::repairs:
            return "repair_cache";
        case LegacyCacheTable::bookings:
            return "bookings_cache";
        // The names follow no single pattern (this one lacks the suffix, rental_cache is
        // singular), so they cannot be derived from the enumerators.
        case LegacyCacheTable::clients:
            return "clients";
    }
    // Reached only by a value outside the enumerators.
    return "rental_cache";
}

std::string_view legacyReferenceColumnName(LegacyReferenceColumn column) {
    switch (column) {
        case LegacyReferenceColumn::localRef:
            return "local_ref";
        // The reference of rentals, as legacyRentalCacheRow sets it.
        case LegacyReferenceColumn::groupId:
            return "group_id";
        case LegacyReferenceColumn::localIncomeId:
            return "local_income_id";
        case LegacyReferenceColumn::localExpenseId:
            return "local_expense_id";
        case LegacyReferenceColumn::localShiftId:
            return "local_shift_id";
        case LegacyReferenceColumn::localRepairId:
            return "local_repair_id";
        case LegacyReferenceColumn::localBookingId:
            return "local_booking_id";
        case LegacyReferenceColumn::localClientId:
            return "local_client_id";
    }
    return "local_ref";
}

}  // namespace nurv
