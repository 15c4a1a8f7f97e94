/*
 * Turns a permissions text into rights for each catalog section and answers what a login may view,
 * create, edit or delete. The catalog's order is the index into SectionPermissionMap, so the two
 * are always walked together. Text goes through parseSectionPermissions, which picks fixed rules,
 * a JSON object or nothing; sectionPermissionFor puts the role in front of that, and the can...
 * functions ask it. Server rows and section maps are converted separately, by
 * permissionsTextFromRows and normalizePermissionMapForRole, each with its own rule for missing
 * members.
 */
#include "session/access/section_permissions.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <algorithm>

namespace nurv {

namespace {

// A row's position is its index in every SectionPermissionMap. The last column matters for
// defaults: control sections stay closed where workspace sections are granted without being
// listed.
constexpr std::array<PermissionSection, kPermissionSectionCount> kSections = {{
    {"clients", "Клиенты", false},
    {"rental", "Прокат", false},
    {"booking", "Брони", false},
    {"inventory", "Инвентарь", false},
    {"workshop", "Мастерская", false},
    {"repair", "Ремонт", false},
    {"services", "Услуги", false},
    {"parts", "Запчасти", false},
    {"shop", "Магазин", false},
    {"employees", "Сотрудники", false},
    {"payroll", "Зарплата", false},
    {"schedule", "График", false},
    {"cash", "Касса", false},
    {"reports", "Отчёты", false},
    {"settings", "Настройки", false},
    {"users", "Пользователи", false},
    {"points", "Точки", false},
    {"export", "Экспорт", false},
    {"diagnostics", "Диагностика", false},
    {"control_center", "Центр управления", true},
    {"control_overview", "Центр · Обзор", true},
    {"control_staff", "Центр · Сотрудники и контроль", true},
    {"control_users", "Центр · Пользователи и права", true},
    {"control_points", "Центр · Точки", true},
    {"control_devices", "Центр · Устройства", true},
    {"control_activity", "Центр · Журнал", true},
    {"control_settings", "Центр · Настройки", true},
    {"control_export", "Центр · Экспорт", true},
    {"control_diagnostics", "Центр · Диагностика", true},
}};

// A member without a boolean value counts as not granted here and as granted in isNotFalse. The
// choice between the two therefore decides what silence in the data means.
bool isTrue(const Json& object, std::string_view key) { return memberBool(object, key) == true; }
// Granted unless the member is the boolean false.
bool isNotFalse(const Json& object, std::string_view key) { return memberBool(object, key) != false; }

// The dereference relies on "shop" being in the catalog; removing or renaming that row breaks each
// caller.
std::size_t shopIndex() {
    static const std::size_t index = *permissionSectionIndex("shop");
    return index;
}

// The fixed rules of an empty text, "{}" and "admin".
SectionPermissionMap fixedPermissions(bool admin) {
    SectionPermissionMap map;
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        if (kSections[i].control)
            map.at(i) = {admin, false, false, false};
        else
            map.at(i) = {true, true, true, admin};
    }
    return map;
}

// Without "__complete" the object lists exceptions to the defaults; with it, the object is the
// full grant. {"cash": {"access": false}} closes cash and leaves the other workspace sections
// open, while the same object with "__complete": true grants nothing beyond the shop rights set at
// the end.
SectionPermissionMap objectPermissions(const Json& object) {
    const bool complete = isTrue(object, "__complete");
    SectionPermissionMap map;
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        const Json* v = findMember(object, kSections[i].key);
        SectionPermission& right = map.at(i);
        // A member that is no object is treated like a missing one.
        if (v != nullptr && v->is_object()) {
            if (complete) {
                right.access = isTrue(*v, "access");
                right.create = isTrue(*v, "create");
                right.edit = isTrue(*v, "edit");
            } else {
                right.access = isNotFalse(*v, "access");
                right.create = isNotFalse(*v, "create");
                right.edit = isNotFalse(*v, "edit");
            }
            // Delete needs an explicit true in both modes, under either of two names.
            right.delete_ = isTrue(*v, "delete") || isTrue(*v, "can_delete");
        } else if (!complete && !kSections[i].control) {
            right = {true, true, true, false};
        }
    }
    // Set after the loop so that no text read as an object can take access or create in the shop
    // away.
    map.at(shopIndex()).access = true;
    map.at(shopIndex()).create = true;
    return map;
}

// Spelled with underscores because normalizePermissionMapForRole turns "-" and " " into "_" before
// it searches here: "super-admin" is found as "super_admin".
constexpr std::array<std::string_view, 8> superRoleWords = {"super",      "superadmin", "super_admin", "superuser",
                                                            "super_user", "root",       "owner",       "director"};

// The names must match those objectPermissions reads, since permissionsTextFromRows stores this
// object in the text that is parsed later.
Json rightsJson(const SectionPermission& right) {
    Json json = Json::object();
    json["access"] = right.access;
    json["create"] = right.create;
    json["edit"] = right.edit;
    json["delete"] = right.delete_;
    return json;
}

}  // namespace

const std::array<PermissionSection, kPermissionSectionCount>& permissionSections() { return kSections; }

std::optional<std::size_t> permissionSectionIndex(std::string_view key) {
    for (std::size_t i = 0; i < kSections.size(); ++i)
        if (kSections[i].key == key) return i;
    return std::nullopt;
}

std::optional<SectionPermission> SectionPermissionMap::find(std::string_view key) const {
    const auto index = permissionSectionIndex(key);
    if (!index) return std::nullopt;
    return rights_[*index];
}

// Writes all four booleans for each section, so no default applies when the result is read back as
// a permissions object, even without "__complete".
Json SectionPermissionMap::toJson() const {
    Json json = Json::object();
    for (std::size_t i = 0; i < kSections.size(); ++i) json[std::string(kSections[i].key)] = rightsJson(rights_[i]);
    return json;
}

SectionPermissionMap parseSectionPermissions(std::string_view text) {
    const std::string trimmed = trimText(text);
    // Compared after trimming only. "{ }" with a space inside goes through the JSON path and ends
    // with the same rights, because an object without members takes the same defaults. "admin" is
    // matched exactly, case included.
    if (trimmed.empty() || trimmed == "{}") return fixedPermissions(false);
    if (trimmed == "admin") return fixedPermissions(true);
    const std::optional<Json> decoded = tryParseJson(trimmed);
    // A text that is there but cannot be read says nothing about what the
    // user may do, so it grants nothing; only a missing text has defaults.
    if (!decoded || !decoded->is_object()) return SectionPermissionMap{};
    return objectPermissions(*decoded);
}

// The text carries no "__complete", so a section without a row keeps its default when parsed. A
// lone row for "cash" with can_access false becomes an entry with access false, create and edit
// true and delete false: cash is closed and the other workspace sections stay open.
std::string permissionsTextFromRows(std::string_view role, const std::vector<Json>& rowPayloads) {
    if (isSuperAdminRoleWord(role)) return "admin";
    Json map = Json::object();
    for (const Json& payload : rowPayloads) {
        const Json* sectionValue = findMember(payload, "section");
        const std::string section = sectionValue == nullptr ? std::string() : trimText(jsonTextForm(*sectionValue));
        if (section.empty()) continue;
        SectionPermission right;
        // A missing flag grants here, except for delete, which needs an explicit true. This
        // matches how an incomplete object is read.
        right.access = isNotFalse(payload, "can_access");
        right.create = isNotFalse(payload, "can_create");
        right.edit = isNotFalse(payload, "can_edit");
        right.delete_ = isTrue(payload, "can_delete");
        map[section] = rightsJson(right);  // a later row replaces the earlier one in place
    }
    return map.empty() ? std::string("{}") : map.dump();
}

// Most keys equal the section's name, but bookings gives "booking" and export_ gives "export".
// Each result must be a catalog key, or the lookup finds no rights. The views point to literals
// and stay valid.
std::optional<std::string_view> sectionPermissionKey(AppSection section) {
    switch (section) {
        case AppSection::clients:
            return "clients";
        case AppSection::rental:
            return "rental";
        case AppSection::bookings:
            return "booking";
        case AppSection::inventory:
            return "inventory";
        case AppSection::workshop:
            return "workshop";
        case AppSection::repair:
            return "repair";
        case AppSection::services:
            return "services";
        case AppSection::parts:
            return "parts";
        case AppSection::shop:
            return "shop";
        case AppSection::employees:
            return "employees";
        case AppSection::payroll:
            return "payroll";
        case AppSection::schedule:
            return "schedule";
        case AppSection::users:
            return "users";
        case AppSection::points:
            return "points";
        case AppSection::settings:
            return "settings";
        case AppSection::export_:
            return "export";
        case AppSection::diagnostics:
            return "diagnostics";
        case AppSection::cash:
            return "cash";
        case AppSection::reports:
            return "reports";
        case AppSection::home:
        case AppSection::help:
        case AppSection::analytics:
        case AppSection::partners:
        case AppSection::superAdminCenter:
            return std::nullopt;
    }
    return std::nullopt;
}

// Stricter than parsing a text: a section or right that is not listed is off, without defaults. A
// super role returns early, so `sections` is not read for it.
Json normalizePermissionMapForRole(const Json& sections, std::string_view role) {
    std::string word = lowerTrimmedRole(role);
    for (char& c : word)
        if (c == '-' || c == ' ') c = '_';
    SectionPermissionMap map;
    if (std::find(superRoleWords.begin(), superRoleWords.end(), word) != superRoleWords.end()) {
        for (std::size_t i = 0; i < kSections.size(); ++i) map.at(i) = SectionPermission::all();
        return map.toJson();
    }
    if (sections.is_object()) {
        for (const auto& [key, value] : sections.items()) {
            // Unknown keys are dropped. Two members that normalise to one key write the same
            // entry, and the one visited last wins.
            const auto index = permissionSectionIndex(normalizedKey(key));
            if (!index) continue;
            SectionPermission& right = map.at(*index);
            right.access = isTrue(value, "access");
            right.create = isTrue(value, "create");
            right.edit = isTrue(value, "edit");
            right.delete_ = isTrue(value, "delete");
        }
    }
    map.at(shopIndex()).access = true;
    map.at(shopIndex()).create = true;
    SectionPermission& clients = map.at(*permissionSectionIndex("clients"));
    // Runs after the sections are read, so it overrides an explicit edit false: clients with
    // access true and edit false comes out with edit true.
    if (clients.access) clients.edit = true;
    return map.toJson();
}

// The partner test comes before the role and text rules, so a partner gets nothing whatever the
// permissions text says. A super-administrator word gets all rights for any key, even one outside
// the catalog.
SectionPermission sectionPermissionFor(const LoginRecord* login, std::string_view key) {
    if (login == nullptr || isPartnerRole(login->role)) return SectionPermission::none();
    if (isSuperAdminRoleWord(login->role)) return SectionPermission::all();
    return parseSectionPermissions(login->permissions).find(key).value_or(SectionPermission::none());
}

bool canViewSection(const LoginRecord* login, std::string_view key) { return sectionPermissionFor(login, key).access; }

bool canCreateInSection(const LoginRecord* login, std::string_view key) {
    const SectionPermission right = sectionPermissionFor(login, key);
    // Access is tested as well because the parsed rights can hold create without access: {"cash":
    // {"access": false}} leaves create true for cash. The edit and delete checks need it for the
    // same reason.
    return right.access && right.create;
}

bool canEditInSection(const LoginRecord* login, std::string_view key) {
    const SectionPermission right = sectionPermissionFor(login, key);
    return right.access && right.edit;
}

bool canDeleteInSection(const LoginRecord* login, std::string_view key) {
    const SectionPermission right = sectionPermissionFor(login, key);
    return right.access && right.delete_;
}

bool canPaySalaryFromCash(const LoginRecord* login) {
    return canCreateInSection(login, "cash") && canCreateInSection(login, "payroll");
}

}  // namespace nurv
