#include "core/startup/start_section.h"

#include "core/base/text.h"

#include <map>

namespace nurv {

namespace {

const std::map<std::string, AppSection>& aliases() {
    static const std::map<std::string, AppSection> table = [] {
        std::map<std::string, AppSection> t;
        const auto add = [&](AppSection section, std::initializer_list<const char*> names) {
            for (const char* name : names) t.emplace(name, section);
        };
        add(AppSection::home, {"home", "dashboard", "dash"});
        add(AppSection::clients, {"clients", "client", "klienty"});
        add(AppSection::rental, {"rental", "rentals", "prokat"});
        add(AppSection::bookings, {"bookings", "booking"});
        add(AppSection::inventory, {"inventory", "bikes"});
        add(AppSection::repair, {"repair", "repairs"});
        add(AppSection::workshop, {"workshop", "master_workbench", "masterskaya"});
        add(AppSection::services, {"services"});
        add(AppSection::parts, {"parts", "stock"});
        add(AppSection::shop, {"shop", "store", "magazin", "магазин"});
        add(AppSection::employees, {"team", "staff", "employees", "employee"});
        add(AppSection::payroll, {"payroll", "salary", "zarplata"});
        add(AppSection::schedule, {"schedule", "shifts", "grafik"});
        add(AppSection::superAdminCenter, {"superadmin", "super_admin", "control_center", "center"});
        add(AppSection::users, {"users", "user", "admin_users"});
        add(AppSection::points, {"points", "rental_points", "punkti"});
        add(AppSection::settings, {"settings", "config", "options"});
        add(AppSection::help, {"help", "knowledge", "manual", "instructions"});
        add(AppSection::export_, {"export", "csv"});
        add(AppSection::diagnostics, {"diagnostics", "diagnostic", "diag"});
        add(AppSection::cash, {"cash", "kassa"});
        add(AppSection::reports, {"reports", "report"});
        add(AppSection::analytics, {"analytics", "analytic", "analitika"});
        return t;
    }();
    return table;
}

}  // namespace

AppSection parseStartSectionArgument(const std::vector<std::string>& arguments) {
    static const std::string prefix = "--section=";
    for (const std::string& argument : arguments) {
        if (argument.rfind(prefix, 0) != 0) continue;
        const std::string alias = normalizedKey(argument.substr(prefix.size()));
        auto it = aliases().find(alias);
        return it == aliases().end() ? AppSection::home : it->second;
    }
    return AppSection::home;
}

}  // namespace nurv
