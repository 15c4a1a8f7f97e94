#include "settings/screens/control_centre/control_centre_sections.h"

#include "core/base/text.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

#include <algorithm>

namespace nurv {
namespace control_centre_section_parts {

struct BuiltInEntry {
    ControlCentreSection section;
    const char* icon;
    const char* title;
};

// The strip's own order: partners follows rental.
const std::vector<BuiltInEntry>& builtInEntries() {
    static const std::vector<BuiltInEntry> entries = {
        {ControlCentreSection::overview, "dashboard", "Обзор"},
        {ControlCentreSection::staff, "manage_search", "Сотрудники и контроль"},
        {ControlCentreSection::users, "manage_accounts", "Пользователи и права"},
        {ControlCentreSection::points, "storefront", "Точки"},
        {ControlCentreSection::rental, "pedal_bike", "Прокат"},
        {ControlCentreSection::partners, "handshake", "Партнёры"},
        {ControlCentreSection::devices, "devices", "Устройства"},
        {ControlCentreSection::activity, "history", "Журнал"},
        {ControlCentreSection::shiftSettings, "point_of_sale", "Касса и смены"},
        {ControlCentreSection::clientDocuments, "person_search", "Клиенты и документы"},
        {ControlCentreSection::catalogs, "account_tree", "Списки и категории"},
        {ControlCentreSection::businessConstructor, "science", "Конструктор бизнеса"},
        {ControlCentreSection::loyalty, "favorite_border", "Лояльность клиентов"},
        {ControlCentreSection::export_, "file_download", "Экспорт"},
        {ControlCentreSection::diagnostics, "monitor_heart", "Диагностика"},
    };
    return entries;
}

bool layoutNames(const ControlCentreSectionEntries& entries, ControlCentreSection section) {
    return entries && std::any_of(entries->begin(), entries->end(),
                                  [section](const ControlCentreSectionEntry& e) { return e.section == section; });
}

}  // namespace control_centre_section_parts

using namespace control_centre_section_parts;

const std::vector<ControlCentreSection>& defaultControlCentreSections() {
    static const std::vector<ControlCentreSection> order = {
        ControlCentreSection::overview,
        ControlCentreSection::staff,
        ControlCentreSection::users,
        ControlCentreSection::points,
        ControlCentreSection::rental,
        ControlCentreSection::devices,
        ControlCentreSection::activity,
        ControlCentreSection::shiftSettings,
        ControlCentreSection::clientDocuments,
        ControlCentreSection::catalogs,
        ControlCentreSection::businessConstructor,
        ControlCentreSection::loyalty,
        ControlCentreSection::partners,
        ControlCentreSection::export_,
        ControlCentreSection::diagnostics,
    };
    return order;
}

std::string controlCentreLayoutId(ControlCentreSection section) {
    switch (section) {
        case ControlCentreSection::shiftSettings:
            return "shift_settings";
        case ControlCentreSection::clientDocuments:
            return "client_documents";
        case ControlCentreSection::businessConstructor:
            return "business_constructor";
        default:
            return std::string(enumValueName(section));
    }
}

std::vector<ControlCentreSection> visibleControlCentreSections(std::string_view role, std::string_view permissions) {
    const std::string lowered = toLowerText(trimText(role));
    if (lowered == "partner") return {};
    std::vector<ControlCentreSection> visible;
    if (isSuperAdminRoleWord(role)) {
        for (ControlCentreSection section : defaultControlCentreSections()) {
            const bool ownerOnly = section == ControlCentreSection::partners || section == ControlCentreSection::rental;
            if (!ownerOnly || lowered == "super_admin") visible.push_back(section);
        }
        return visible;
    }
    const SectionPermissionMap rights = parseSectionPermissions(permissions);
    for (ControlCentreSection section : defaultControlCentreSections()) {
        const std::optional<std::string_view> key = controlCentrePermissionKeys(controlCentreLayoutId(section));
        if (!key) continue;
        const std::optional<SectionPermission> right = rights.find(*key);
        if (right && right->access) visible.push_back(section);
    }
    return visible;
}

std::set<ControlCentreSection> navigableControlCentreSections(const std::set<ControlCentreSection>& allowed,
                                                              const ControlCentreSectionEntries& entries) {
    if (!entries) return allowed;
    std::set<ControlCentreSection> offered = allowed;
    for (const ControlCentreSectionEntry& entry : *entries)
        if (!entry.enabled) offered.erase(entry.section);
    return offered;
}

ControlCentreSection fallbackControlCentreSection(ControlCentreSection selected,
                                                  const std::set<ControlCentreSection>& offered,
                                                  const ControlCentreSectionEntries& entries) {
    if (offered.contains(selected)) return selected;
    if (offered.empty()) return ControlCentreSection::overview;
    if (entries)
        for (const ControlCentreSectionEntry& entry : *entries)
            if (offered.contains(entry.section)) return entry.section;
    for (ControlCentreSection section : defaultControlCentreSections())
        if (offered.contains(section)) return section;
    return ControlCentreSection::overview;
}

std::vector<ControlCentreNavigationEntry> controlCentreNavigationEntries(const ControlCentreSectionEntries& entries) {
    std::vector<ControlCentreNavigationEntry> result;
    if (entries) {
        for (const ControlCentreSectionEntry& entry : *entries) {
            if (!entry.enabled) continue;
            const auto builtIn = std::find_if(builtInEntries().begin(), builtInEntries().end(),
                                              [&entry](const BuiltInEntry& b) { return b.section == entry.section; });
            result.push_back(
                {entry.section, builtIn == builtInEntries().end() ? "circle" : builtIn->icon, entry.title});
        }
    }
    for (const BuiltInEntry& builtIn : builtInEntries())
        if (!layoutNames(entries, builtIn.section)) result.push_back({builtIn.section, builtIn.icon, builtIn.title});
    return result;
}

}  // namespace nurv
