#include "session/scope/point_scope_refresh.h"

namespace nurv {

std::vector<std::string> accessiblePointIdsOfUser(const std::vector<Json>& rowPayloads, std::string_view userId) {
    std::vector<std::string> ids;
    const std::string user = trimText(userId);
    if (user.empty()) return ids;
    for (const Json& payload : rowPayloads) {
        const Json* owner = findMember(payload, "user_id");
        if (owner == nullptr || trimText(jsonTextForm(*owner)) != user) continue;
        const Json* point = findMember(payload, "point_id");
        std::string id = point == nullptr ? std::string() : trimText(jsonTextForm(*point));
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

}  // namespace nurv
