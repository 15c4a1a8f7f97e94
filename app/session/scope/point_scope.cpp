#include "session/scope/point_scope.h"

namespace nurv {

namespace {

void addNormalised(std::set<std::string>& ids, std::string_view id) {
    std::string key = normalizedKey(id);
    if (!key.empty()) ids.insert(std::move(key));
}

}  // namespace

bool sameNormalisedName(std::string_view x, std::string_view y) {
    const std::string a = normalizedKey(x);
    const std::string b = normalizedKey(y);
    return !a.empty() && !b.empty() && a == b;
}

std::vector<std::string> splitPointNames(std::string_view names) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= names.size(); ++i) {
        if (i < names.size() && names[i] != ',' && names[i] != ';' && names[i] != '/') continue;
        std::string part = trimText(names.substr(start, i - start));
        if (!part.empty()) parts.push_back(std::move(part));
        start = i + 1;
    }
    return parts;
}

std::set<std::string> computeAccessiblePointIds(std::string_view devicePointId, bool employeeServesSeveralPoints,
                                                std::string_view employeePointExternalId,
                                                const std::vector<std::string>& employeePointExternalIds,
                                                const std::vector<std::string>& serverAccessibleIds,
                                                bool employeeFound) {
    std::set<std::string> ids;
    if (employeeFound) {
        if (employeeServesSeveralPoints) {
            for (const std::string& id : employeePointExternalIds) addNormalised(ids, id);
            return ids;
        }
        const std::string own = normalizedKey(employeePointExternalId);
        if (!own.empty()) return {own};
    }
    for (const std::string& id : serverAccessibleIds) addNormalised(ids, id);
    if (ids.empty()) addNormalised(ids, devicePointId);
    return ids;
}

}  // namespace nurv
