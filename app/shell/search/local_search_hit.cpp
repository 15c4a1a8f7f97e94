/*
 * Turns the kind text of a local hit into the search kind, with no value for an unknown text, and
 * builds the suggestion shown when nothing matched, which has no key and no hit.
 */
#include "shell/search/local_search_hit.h"

namespace nurv {

std::optional<Nurv3SearchKind> searchKindOfHit(const std::string& kind) {
    if (kind == "client") return Nurv3SearchKind::client;
    if (kind == "inventory") return Nurv3SearchKind::inventory;
    if (kind == "part") return Nurv3SearchKind::part;
    if (kind == "service") return Nurv3SearchKind::service;
    if (kind == "repair") return Nurv3SearchKind::repair;
    return std::nullopt;
}

WorkspaceSearchResult searchPlaceholderResult() {
    WorkspaceSearchResult result;
    result.kind = Nurv3SearchKind::none;
    result.title = kSearchPlaceholderTitle;
    result.subtitle = kSearchPlaceholderSubtitle;
    return result;
}

}  // namespace nurv
