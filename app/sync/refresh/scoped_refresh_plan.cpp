#include "sync/refresh/scoped_refresh_plan.h"

#include "core/base/text.h"

namespace nurv {

namespace {

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> values) {
    for (std::string_view value : values) {
        if (name == value) return true;
    }
    return false;
}

bool scopedRefreshPlanStartsWith(const std::string& name, std::string_view prefix) {
    return name.rfind(prefix, 0) == 0;
}

}  // namespace

ScopedRefreshPlan planScopedRefresh(const std::vector<std::string>& names) {
    ScopedRefreshPlan plan;
    for (const std::string& raw : names) {
        const std::string name = normalizedKey(raw);
        if (name.empty()) continue;
        if (name == "*") {
            plan.full = true;
        } else if (isOneOf(name, {"client_documents", "client_photos", "client_photo_outbox"})) {
            plan.scopes.insert(DataScope::clientPhotos);
        } else if (name == "clients") {
            plan.scopes.insert({DataScope::clients, DataScope::rentalsAndInventory, DataScope::repairs});
        } else if (scopedRefreshPlanStartsWith(name, "cash_") ||
                   isOneOf(name, {"business_operations", "global_settings"})) {
            plan.scopes.insert(DataScope::cashAndReports);
        } else if (isOneOf(name, {"rentals", "rental_items", "bikes", "bookings", "booking_items"})) {
            plan.scopes.insert(DataScope::rentalsAndInventory);
        } else if (name == "repairs" || scopedRefreshPlanStartsWith(name, "repair_")) {
            plan.scopes.insert(DataScope::repairs);
        } else if (isOneOf(name, {"parts", "services"})) {
            plan.scopes.insert(DataScope::catalog);
        } else if (isOneOf(name, {"employees", "users", "user_accessible_points"}) ||
                   name.find("permission") != std::string::npos || name.find("point_access") != std::string::npos) {
            plan.scopes.insert(DataScope::staffAndAccess);
        } else if (name == "_sync_status") {
            plan.scopes.insert(DataScope::syncStatus);
        } else {
            plan.full = true;
        }
    }
    return plan;
}

}  // namespace nurv
