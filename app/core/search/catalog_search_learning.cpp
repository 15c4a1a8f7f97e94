#include "core/search/catalog_search_learning.h"

#include "core/json/lenient_values.h"

namespace nurv {
namespace {

std::string catalogSearchLearningTextOf(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::string() : jsonTextForm(*value);
}

std::int64_t readLearningInteger(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? 0 : toIntLenient(*value);
}

bool flagOf(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace

std::string learnedSearchKey(const std::string& catalogType, const std::string& query, const std::string& targetKey) {
    return catalogType + "|" + query + "|" + targetKey;
}

std::string learnedSearchKey(const PendingSearchConfirmation& pair) {
    return learnedSearchKey(pair.catalogType, pair.query, pair.targetKey);
}

std::string learnedSearchKey(const LearnedSearchMatch& match) {
    return learnedSearchKey(match.catalogType, match.query, match.targetKey);
}

bool isLearnableCatalogType(const std::string& catalogType) {
    return catalogType == "service" || catalogType == "part";
}

PendingSearchConfirmation readPendingSearchConfirmation(const Json& object) {
    PendingSearchConfirmation pair;
    pair.catalogType = catalogSearchLearningTextOf(object, "catalog_type");
    pair.query = catalogSearchLearningTextOf(object, "query");
    pair.targetKey = catalogSearchLearningTextOf(object, "target_key");
    pair.targetLabel = catalogSearchLearningTextOf(object, "target_label");
    pair.confirmations = readLearningInteger(object, "confirmations");
    pair.pendingConfirmations = readLearningInteger(object, "pending_confirmations");
    const std::optional<std::string> lastUsed = memberString(object, "last_used_at");
    const std::optional<Instant> parsed = lastUsed ? Instant::parseIso8601(*lastUsed) : std::nullopt;
    pair.lastUsedAt = parsed ? parsed->toUtc() : Instant::fromMicrosSinceEpoch(0);
    return pair;
}

Json pendingSearchConfirmationJson(const PendingSearchConfirmation& pair) {
    Json object = Json::object();
    object["catalog_type"] = pair.catalogType;
    object["query"] = pair.query;
    object["target_key"] = pair.targetKey;
    object["target_label"] = pair.targetLabel;
    object["confirmations"] = pair.confirmations;
    object["pending_confirmations"] = pair.pendingConfirmations;
    object["last_used_at"] = pair.lastUsedAt.toUtc().toIso8601();
    return object;
}

std::vector<LearnedSearchMatch> readLearnedSearchMatches(const Json& value) {
    std::vector<LearnedSearchMatch> matches;
    if (!value.is_array()) return matches;
    for (const Json& element : value) {
        if (!element.is_object()) continue;
        LearnedSearchMatch match;
        match.id = catalogSearchLearningTextOf(element, "id");
        match.catalogType = catalogSearchLearningTextOf(element, "catalog_type");
        match.query = catalogSearchLearningTextOf(element, "query");
        match.targetKey = catalogSearchLearningTextOf(element, "target_key");
        match.targetLabel = catalogSearchLearningTextOf(element, "target_label");
        match.confirmations = readLearningInteger(element, "confirmations");
        match.deviceCount = readLearningInteger(element, "device_count");
        match.isPinned = flagOf(element, "is_pinned");
        match.isBlocked = flagOf(element, "is_blocked");
        match.isActive = flagOf(element, "is_active");
        if (match.query.empty() || match.targetKey.empty() || !isLearnableCatalogType(match.catalogType)) continue;
        matches.push_back(std::move(match));
    }
    return matches;
}

Json learnedSearchMatchJson(const LearnedSearchMatch& match) {
    Json object = Json::object();
    object["id"] = match.id;
    object["catalog_type"] = match.catalogType;
    object["query"] = match.query;
    object["target_key"] = match.targetKey;
    object["target_label"] = match.targetLabel;
    object["confirmations"] = match.confirmations;
    object["device_count"] = match.deviceCount;
    object["is_pinned"] = match.isPinned;
    object["is_blocked"] = match.isBlocked;
    object["is_active"] = match.isActive;
    return object;
}

}  // namespace nurv
