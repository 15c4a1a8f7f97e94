#pragma once
// The per-user filter values that list screens write when the user changes
// them and restore once when they open: the names and how a stored text
// reads back.

#include "core/database/ui_preference_store.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv::list_filters {

inline constexpr const char* kServicesSearch = "services.search";
inline constexpr const char* kServicesCategory = "services.category";
inline constexpr const char* kServicesSortKey = "services.sort.key";
inline constexpr const char* kServicesSortAsc = "services.sort.asc";
inline constexpr const char* kEmployeesSearch = "employees.search";
inline constexpr const char* kEmployeesPoint = "employees.point";
inline constexpr const char* kUsersSearch = "users.search";
inline constexpr const char* kUsersRole = "users.role";
inline constexpr const char* kRepairSearch = "repair.search";
inline constexpr const char* kRepairStatus = "repair.status";
inline constexpr const char* kRepairEmployee = "repair.employee";
inline constexpr const char* kRepairSortKey = "repair.sort.key";
inline constexpr const char* kRepairSortAsc = "repair.sort.asc";
// Held in memory only while the application runs.
inline constexpr const char* kRepairDateFrom = "repair.date.from";
inline constexpr const char* kRepairDateTo = "repair.date.to";

// The names each screen restores, in table order.
const std::vector<std::string>& servicesNames();
const std::vector<std::string>& repairNames();

// The stored values of one restore, read with the table's fallbacks.
class StoredListFilters {
public:
    explicit StoredListFilters(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    std::optional<std::string> stored(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback = "") const;
    // False only for exactly "false".
    bool ascending(const std::string& name) const;
    // True only for exactly "true".
    bool flagSet(const std::string& name) const;
    // The repairs list's sort key: trimmed, lower-cased, "due" read as
    // "accepted" and "payment_status" as "payment".
    std::string repairSortKey() const;
    // A status filter of the screen's own wins over the stored one.
    std::string statusFilter(const std::string& name, const std::string& screenStatus) const;

private:
    std::map<std::string, std::string> values_;
};

}  // namespace nurv::list_filters
