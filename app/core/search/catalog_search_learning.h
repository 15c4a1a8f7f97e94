#pragma once
// The records of catalogue search learning: a query confirmed locally for a
// service or part, a learned match from the server or published here, their
// JSON forms and the lenient readers of stored and received lists.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCatalogSearchLearningLocalKey = "desktop.catalog_search_learning.local.v1";
inline constexpr const char* kCatalogSearchLearningRemoteKey = "desktop.catalog_search_learning.remote.v1";
inline constexpr std::size_t kCatalogSearchLearningLocalLimit = 500;
inline constexpr std::size_t kCatalogSearchLearningUploadLimit = 50;
inline constexpr std::int64_t kCatalogSearchLearningMaxSentCount = 20;
inline constexpr std::int64_t kCatalogSearchLearningMaxPendingCount = 1000;
inline constexpr std::size_t kCatalogSearchLearningMinQueryLength = 3;

struct PendingSearchConfirmation {
    std::string catalogType;  // "service" or "part"
    std::string query;
    std::string targetKey;
    std::string targetLabel;
    std::int64_t confirmations = 0;
    std::int64_t pendingConfirmations = 0;
    Instant lastUsedAt;  // UTC
};

struct LearnedSearchMatch {
    std::string id;
    std::string catalogType;
    std::string query;
    std::string targetKey;
    std::string targetLabel;
    std::int64_t confirmations = 0;
    std::int64_t deviceCount = 0;
    bool isPinned = false;
    bool isBlocked = false;
    bool isActive = false;

    bool operator==(const LearnedSearchMatch&) const = default;
};

using LearnedSearchMatchList = std::shared_ptr<const std::vector<LearnedSearchMatch>>;

// "<catalog type>|<query>|<target key>".
std::string learnedSearchKey(const std::string& catalogType, const std::string& query, const std::string& targetKey);
std::string learnedSearchKey(const PendingSearchConfirmation& pair);
std::string learnedSearchKey(const LearnedSearchMatch& match);

bool isLearnableCatalogType(const std::string& catalogType);

PendingSearchConfirmation readPendingSearchConfirmation(const Json& object);
Json pendingSearchConfirmationJson(const PendingSearchConfirmation& pair);

// Not an array: empty. Only objects with a query, a target key and the type
// "service" or "part" remain.
std::vector<LearnedSearchMatch> readLearnedSearchMatches(const Json& value);
Json learnedSearchMatchJson(const LearnedSearchMatch& match);

}  // namespace nurv
