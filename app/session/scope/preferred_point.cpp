#include "session/scope/preferred_point.h"

#include "core/base/text.h"

#include <set>

namespace nurv {

std::string choosePreferredPoint(const std::vector<std::string>& accessiblePointIds, const std::string& first,
                                 const std::string& second, const std::string& third) {
    std::set<std::string> accessible;
    for (const std::string& id : accessiblePointIds) {
        std::string trimmed = trimText(id);
        if (!trimmed.empty()) accessible.insert(std::move(trimmed));
    }
    for (const std::string* candidate : {&first, &second, &third}) {
        std::string trimmed = trimText(*candidate);
        if (!trimmed.empty() && accessible.count(trimmed) != 0) return trimmed;
    }
    if (accessible.size() == 1) return *accessible.begin();
    return {};
}

}  // namespace nurv
