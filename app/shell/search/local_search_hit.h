#pragma once
// What the global search finds in the local data: a hit of one of the five
// local searches, and a suggestion of the workspace search field (an active
// rental, a hit, or the placeholder when nothing matched).

#include "core/enums/enums_navigation.h"

#include <optional>
#include <string>

namespace nurv {

struct LocalSearchHit {
    std::string kind;  // "client", "inventory", "part", "service", "repair"
    std::string title;
    std::string subtitle;
    std::string section;  // "clients", "inventory", "parts", "services", "workshop"
    std::string key;      // kind ":" source ":" id, the source "legacy" or "next"

    bool operator==(const LocalSearchHit&) const = default;
};

// The kind named by a hit's kind text; nothing for another text.
std::optional<Nurv3SearchKind> searchKindOfHit(const std::string& kind);

struct WorkspaceSearchResult {
    Nurv3SearchKind kind = Nurv3SearchKind::none;
    std::string key;  // the rental's identifier, or the hit's key
    std::string title;
    std::string subtitle;
    std::optional<LocalSearchHit> hit;  // none for rentals and the placeholder

    bool operator==(const WorkspaceSearchResult&) const = default;
};

inline constexpr const char* kSearchPlaceholderTitle = "Ничего не найдено";
inline constexpr const char* kSearchPlaceholderSubtitle = "Проверь имя, телефон или номер велосипеда";

WorkspaceSearchResult searchPlaceholderResult();

}  // namespace nurv
