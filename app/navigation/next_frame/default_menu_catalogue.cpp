/*
 * Flattens the default navigation groups into one JSON array of menu records, each group directly
 * followed by its sections, which point back to it through parent_id.
 */
#include "navigation/next_frame/default_menu_catalogue.h"

#include "navigation/next_frame/navigation_groups.h"

namespace nurv {

Json defaultMenuCatalogueRecords() {
    Json records = Json::array();
    for (const NavigationGroupRow& row : defaultNavigationGroupTable()) {
        // A group has a null parent and empty properties, so it names no screen.
        records.push_back(Json{{"id", std::string(row.groupId)},
                               {"title", std::string(row.title)},
                               {"enabled", true},
                               {"parent_id", nullptr},
                               {"system", false},
                               {"properties", Json::object()}});
        // The section key serves as both record id and screen, so keys shared by two groups would
        // give repeated ids.
        for (const auto& [key, title] : row.sections)
            records.push_back(Json{{"id", std::string(key)},
                                   {"title", std::string(title)},
                                   {"enabled", true},
                                   {"parent_id", std::string(row.groupId)},
                                   {"system", true},
                                   {"properties", Json{{"screen", std::string(key)}}}});
    }
    return records;
}

}  // namespace nurv
