/*
 * Holds the fixed tables that tie sections to their keys, titles, groups and permissions, with
 * lookups over them. The catalogue depends on the layout target, and the key sets and titles are
 * derived from it on each call. Permission lookups use separate tables, so a new section has to be
 * entered in each table that concerns it. Unknown keys give an empty optional instead of an error,
 * and returned views point into static data, so they stay valid after the call.
 */
#include "navigation/sections/workspace_sections.h"

#include <algorithm>
#include <utility>

namespace nurv {

std::string appSectionKey(AppSection section) {
    // The one section whose stored key differs from its enumerator name; the reverse lookup makes
    // the same exception, and the two must change together.
    if (section == AppSection::superAdminCenter) return "super_admin_center";
    return std::string(enumValueName(section));
}

std::optional<AppSection> appSectionFromKey(std::string_view key) {
    if (key == "super_admin_center") return AppSection::superAdminCenter;
    return parseEnumValueName<AppSection>(key);
}

// Each list is built once, on the first call, and lives until the program ends, so callers may
// keep the reference. An entry reads key, title, group, and whether the section is barred from
// being hidden. List order is the order callers iterate in.
const std::vector<SectionCatalogEntry>& sectionCatalogForTarget(NurvLayoutTarget target) {
    static const std::vector<SectionCatalogEntry> windows = {
        {"home", "Дашборд", "Рабочий стол", false},
        {"clients", "Клиенты", "Клиенты", false},
        {"rental", "Прокат", "Прокат", false},
        {"bookings", "Брони", "Прокат", false},
        {"inventory", "Инвентарь", "Склад", false},
        {"repair", "Ремонт", "Сервис", false},
        {"workshop", "Мастерская", "Сервис", false},
        {"services", "Услуги", "Сервис", false},
        {"parts", "Запчасти", "Склад", false},
        {"shop", "Магазин", "Магазин", false},
        {"employees", "Сотрудники", "Сотрудники", false},
        {"payroll", "Зарплата", "Сотрудники", false},
        {"schedule", "График", "Сотрудники", false},
        {"super_admin_center", "Центр управления", "Администрирование", true},
        {"users", "Пользователи", "Администрирование", false},
        {"points", "Точки", "Администрирование", false},
        {"settings", "Настройки", "Настройки", true},
        {"export", "Экспорт", "Администрирование", false},
        {"diagnostics", "Диагностика", "Администрирование", false},
        {"cash", "Касса", "Касса и отчёты", false},
        {"reports", "Отчёты", "Касса и отчёты", false},
        {"analytics", "Аналитика", "Касса и отчёты", false},
    };
    // Keys are not interchangeable between targets: this list has "rentals" and "repairs" where
    // the other has "rental" and "repair". "cash" exists in both but carries a different title.
    static const std::vector<SectionCatalogEntry> android = {
        {"analytics", "Аналитика", "Основные", false}, {"clients", "Клиенты", "Основные", false},
        {"inventory", "Инвентарь", "Основные", false}, {"rentals", "Прокат", "Основные", false},
        {"repairs", "Ремонт", "Основные", false},      {"cash", "Деньги", "Основные", false},
        {"profile", "Профиль", "Основные", true},
    };
    // Any target other than windows gets the android list.
    return target == NurvLayoutTarget::windows ? windows : android;
}

// The set sorts its keys alphabetically, so the catalogue order is lost; use the catalogue itself
// where order matters.
std::set<std::string> catalogSectionKeys(NurvLayoutTarget target) {
    std::set<std::string> keys;
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(target)) keys.emplace(entry.key);
    return keys;
}

// Yields "settings" and "super_admin_center" for windows, and only "profile" for the other list.
std::set<std::string> unhideableSectionKeys(NurvLayoutTarget target) {
    std::set<std::string> keys;
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(target)) {
        if (entry.cannotBeHidden) keys.emplace(entry.key);
    }
    return keys;
}

// The same key can give different titles: "cash" is "Касса" on windows and "Деньги" otherwise. A
// key from the other target's list, such as "rentals" on windows, gives nullopt.
std::optional<std::string_view> catalogSectionTitle(NurvLayoutTarget target, std::string_view key) {
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(target)) {
        if (entry.key == key) return entry.title;
    }
    return std::nullopt;
}

bool isPermissionSectionKey(std::string_view key) { return permissionSectionIndex(key).has_value(); }

// Most rows map a key to itself, but "bookings" becomes "booking" and "super_admin_center" becomes
// "control_center", so a screen key can't stand in for a permission key. "home" and "analytics"
// have no row and give nullopt, which callers have to handle apart from a denied permission.
std::optional<std::string_view> screenPermissionKeys(std::string_view screenKey) {
    static constexpr std::pair<std::string_view, std::string_view> kRows[] = {
        {"clients", "clients"},
        {"rental", "rental"},
        {"bookings", "booking"},
        {"inventory", "inventory"},
        {"workshop", "workshop"},
        {"repair", "repair"},
        {"services", "services"},
        {"parts", "parts"},
        {"shop", "shop"},
        {"employees", "employees"},
        {"payroll", "payroll"},
        {"schedule", "schedule"},
        {"cash", "cash"},
        {"reports", "reports"},
        {"settings", "settings"},
        {"users", "users"},
        {"points", "points"},
        {"export", "export"},
        {"diagnostics", "diagnostics"},
        {"super_admin_center", "control_center"},
    };
    for (const auto& [screen, permission] : kRows) {
        if (screen == screenKey) return permission;
    }
    return std::nullopt;
}

std::optional<ControlCentreSection> controlCentreSectionByCenterKey(std::string_view centerKey) {
    // These three keys use underscores while their enumerators are in camel case, so comparing
    // names would not find them.
    if (centerKey == "shift_settings") return ControlCentreSection::shiftSettings;
    if (centerKey == "client_documents") return ControlCentreSection::clientDocuments;
    if (centerKey == "business_constructor") return ControlCentreSection::businessConstructor;
    // Only the sections listed here can be found by name; a new enumerator stays unknown to this
    // lookup until it is added.
    static constexpr ControlCentreSection kSameName[] = {
        ControlCentreSection::overview,    ControlCentreSection::staff,    ControlCentreSection::users,
        ControlCentreSection::points,      ControlCentreSection::rental,   ControlCentreSection::partners,
        ControlCentreSection::devices,     ControlCentreSection::activity, ControlCentreSection::export_,
        ControlCentreSection::diagnostics, ControlCentreSection::catalogs, ControlCentreSection::loyalty,
    };
    for (ControlCentreSection section : kSameName) {
        if (enumValueName(section) == centerKey) return section;
    }
    return std::nullopt;
}

// Several pages can share one permission: "shift_settings", "client_documents", "catalogs" and
// "business_constructor" all lead to "control_settings", so the mapping can't be reversed. The
// remaining rows put "control_" before the page key. "rental", "partners" and "loyalty" are listed
// as sections above but have no row here, so they give nullopt.
std::optional<std::string_view> controlCentrePermissionKeys(std::string_view centerKey) {
    static constexpr std::pair<std::string_view, std::string_view> kRows[] = {
        {"overview", "control_overview"},
        {"staff", "control_staff"},
        {"users", "control_users"},
        {"points", "control_points"},
        {"devices", "control_devices"},
        {"activity", "control_activity"},
        {"shift_settings", "control_settings"},
        {"client_documents", "control_settings"},
        {"catalogs", "control_settings"},
        {"business_constructor", "control_settings"},
        {"export", "control_export"},
        {"diagnostics", "control_diagnostics"},
    };
    for (const auto& [page, permission] : kRows) {
        if (page == centerKey) return permission;
    }
    return std::nullopt;
}

}  // namespace nurv
