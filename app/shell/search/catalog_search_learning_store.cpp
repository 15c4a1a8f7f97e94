/*
 * Remembers which catalog entry was chosen for a search query, uploads the counts to the server
 * and publishes the matches that searches may use. Local pairs and the server's matches are held
 * in memory, each list mirrored in its own database setting and loaded once on first use.
 * Recording a choice raises a pair's total and its pending count, and a sync sends the pending
 * counts and replaces the server's list with the answer. Loading, recording and syncing each end
 * by publishing the two lists merged.
 */
#include "shell/search/catalog_search_learning_store.h"

#include "core/base/text.h"
#include "core/search/catalog_text.h"
#include "core/search/learned_search_matches_notifier.h"

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

namespace nurv {
namespace {

// Clears the upload mark on every way out of the upload.
class SyncingMark {
public:
    // The flag is held by reference and must outlive the mark.
    explicit SyncingMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~SyncingMark() { flag_ = false; }
    SyncingMark(const SyncingMark&) = delete;
    SyncingMark& operator=(const SyncingMark&) = delete;

private:
    bool& flag_;
};

// Missing, blank and unparsable settings all give no value, so the readers treat a damaged setting
// like an absent one.
std::optional<Json> decodeSetting(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return tryParseJson(*text);
}

// One entry of the upload: the pair with the count sent for it.
Json feedbackItemOf(const PendingSearchConfirmation& pair, std::int64_t count) {
    Json item = Json::object();
    item["catalog_type"] = pair.catalogType;
    item["query"] = pair.query;
    item["target_key"] = pair.targetKey;
    item["target_label"] = pair.targetLabel;
    item["confirmations"] = count;
    return item;
}

}  // namespace

// The strings are taken by value so that the coroutine owns them while it is suspended; the client
// is a reference and must last until the request ends.
QCoro::Task<Json> sendCatalogSearchLearning(ApiClient& api, Json feedback, std::string accessToken,
                                            std::string deviceId, std::string deviceKey) {
    ApiRequestOptions options;
    Json body = Json::object();
    body["feedback"] = std::move(feedback);
    options.body = std::move(body);
    options.accessToken = std::move(accessToken);
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    co_return co_await api.requestApiJson("POST", "/api/catalog-search-learning/sync", std::move(options));
}

CatalogSearchLearningStore::CatalogSearchLearningStore(MainDatabase& database, ApiClient& api,
                                                       AuthSessionStore& sessions, Clock& clock)
    : database_(database), api_(api), sessions_(sessions), clock_(clock) {}

QCoro::Task<void> CatalogSearchLearningStore::loadCatalogSearchLearning() {
    if (loaded_) co_return;
    // The reads are synchronous: no second caller can arrive before they end.
    readLocalSetting();
    readRemoteSetting();
    // Set only after both reads, so a read that throws leaves the store unloaded and the next call
    // tries again.
    loaded_ = true;
    publishLearnedSearchMatches();
}

// Rebuilds the local list from the stored text. Elements that are not objects, have too short a
// query or lack a target are skipped, and a repeated pair replaces the earlier one.
void CatalogSearchLearningStore::readLocalSetting() {
    local_.clear();
    const std::optional<Json> decoded = decodeSetting(readAppMetaValue(database_, kCatalogSearchLearningLocalKey));
    if (!decoded || !decoded->is_array()) return;
    for (const Json& element : *decoded) {
        if (!element.is_object()) continue;
        PendingSearchConfirmation pair = readPendingSearchConfirmation(element);
        if (codePointCount(pair.query) < kCatalogSearchLearningMinQueryLength || pair.targetKey.empty()) continue;
        putLocal(std::move(pair));
    }
}

void CatalogSearchLearningStore::readRemoteSetting() {
    const std::optional<Json> decoded = decodeSetting(readAppMetaValue(database_, kCatalogSearchLearningRemoteKey));
    remote_ = decoded ? readLearnedSearchMatches(*decoded) : std::vector<LearnedSearchMatch>();
}

// The pointer leads into the vector, so it holds only until `local_` is next added to, trimmed or
// reassigned.
PendingSearchConfirmation* CatalogSearchLearningStore::findLocal(const std::string& key) {
    const auto found = std::find_if(local_.begin(), local_.end(), [&](const PendingSearchConfirmation& pair) {
        return learnedSearchKey(pair) == key;
    });
    return found == local_.end() ? nullptr : &*found;
}

void CatalogSearchLearningStore::putLocal(PendingSearchConfirmation pair) {
    if (PendingSearchConfirmation* existing = findLocal(learnedSearchKey(pair))) {
        *existing = std::move(pair);
    } else {
        local_.push_back(std::move(pair));
    }
}

// Merges both lists under the key of type, query and target. Active server matches go in first; a
// local pair joins only when the server has neither blocked its key nor supplied an active match
// for it. A server match that is inactive but not blocked does not hold the local pair back.
void CatalogSearchLearningStore::publishLearnedSearchMatches() {
    std::vector<std::string> blocked;
    for (const LearnedSearchMatch& match : remote_) {
        if (match.isBlocked) blocked.push_back(learnedSearchKey(match));
    }
    const auto isBlocked = [&](const std::string& key) {
        return std::find(blocked.begin(), blocked.end(), key) != blocked.end();
    };
    std::vector<LearnedSearchMatch> merged;
    std::map<std::string, std::size_t> positions;
    for (const LearnedSearchMatch& match : remote_) {
        if (!match.isActive) continue;
        const std::string key = learnedSearchKey(match);
        const auto found = positions.find(key);
        if (found != positions.end()) {
            // For a repeated key the later match wins but keeps the earlier one's place in the
            // list.
            merged[found->second] = match;
        } else {
            positions.emplace(key, merged.size());
            merged.push_back(match);
        }
    }
    for (const PendingSearchConfirmation& pair : local_) {
        // A single choice may be an accident of one search: a pair counts from its second
        // confirmation on, so 1 is left out and 2 goes in.
        if (pair.confirmations < 2) continue;
        const std::string key = learnedSearchKey(pair);
        if (isBlocked(key) || positions.count(key) != 0) continue;
        LearnedSearchMatch match;
        // The prefix marks the id as made on this device, and the device count of 1 says the same.
        match.id = "local:" + key;
        match.catalogType = pair.catalogType;
        match.query = pair.query;
        match.targetKey = pair.targetKey;
        match.targetLabel = pair.targetLabel;
        match.confirmations = pair.confirmations;
        match.deviceCount = 1;
        match.isActive = true;
        positions.emplace(key, merged.size());
        merged.push_back(std::move(match));
    }
    learnedSearchMatchesNotifier().set(std::make_shared<const std::vector<LearnedSearchMatch>>(std::move(merged)));
}

Json CatalogSearchLearningStore::localJson() const {
    Json array = Json::array();
    for (const PendingSearchConfirmation& pair : local_) array.push_back(pendingSearchConfirmationJson(pair));
    return array;
}

Json CatalogSearchLearningStore::remoteJson() const {
    Json array = Json::array();
    for (const LearnedSearchMatch& match : remote_) array.push_back(learnedSearchMatchJson(match));
    return array;
}

QCoro::Task<void> CatalogSearchLearningStore::saveLocalLearnedSearchMatches() {
    writeAppMetaValue(database_, kCatalogSearchLearningLocalKey, localJson().dump());
    co_return;
}

QCoro::Task<void> CatalogSearchLearningStore::saveRemoteLearnedSearchMatches() {
    writeAppMetaValue(database_, kCatalogSearchLearningRemoteKey, remoteJson().dump());
    co_return;
}

// Drops the least recently used pairs once the limit is passed. The sort works on indexes, so the
// survivors keep their order in the list: were the limit 2, pairs used at 10, 30 and 20 would sort
// as indexes 1, 2, 0, and the list would become 30, 20. Pairs with equal times keep their order,
// so the later ones go first.
void CatalogSearchLearningStore::trimLocalPairs() {
    if (local_.size() <= kCatalogSearchLearningLocalLimit) return;
    std::vector<std::size_t> order(local_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return local_[a].lastUsedAt > local_[b].lastUsedAt; });
    std::vector<bool> keep(local_.size(), false);
    for (std::size_t i = 0; i < kCatalogSearchLearningLocalLimit; ++i) keep[order[i]] = true;
    std::vector<PendingSearchConfirmation> kept;
    kept.reserve(kCatalogSearchLearningLocalLimit);
    for (std::size_t i = 0; i < local_.size(); ++i) {
        if (keep[i]) kept.push_back(std::move(local_[i]));
    }
    local_ = std::move(kept);
}

// Type, query, key and label are normalized before the checks, so that spellings which normalize
// alike count towards one pair. Input that fails a check is ignored without an error, and nothing
// is saved.
QCoro::Task<void> CatalogSearchLearningStore::recordSearchConfirmation(std::string catalogType, std::string query,
                                                                       std::string targetKey, std::string targetLabel) {
    co_await loadCatalogSearchLearning();
    const std::string type = normalizedKey(catalogType);
    const std::string normalizedQuery = normalizeCatalogText(query);
    const std::string key = trimText(targetKey);
    const std::string label = trimText(targetLabel);
    if (!isLearnableCatalogType(type) || codePointCount(normalizedQuery) < kCatalogSearchLearningMinQueryLength ||
        key.empty() || label.empty()) {
        co_return;
    }
    // The label is not part of the key: an existing pair keeps the label it was first recorded
    // with.
    PendingSearchConfirmation* pair = findLocal(learnedSearchKey(type, normalizedQuery, key));
    if (pair == nullptr) {
        PendingSearchConfirmation fresh;
        fresh.catalogType = type;
        fresh.query = normalizedQuery;
        fresh.targetKey = key;
        fresh.targetLabel = label;
        local_.push_back(std::move(fresh));
        pair = &local_.back();
    }
    // The total drives what is published and is not lowered by an upload; the pending count is
    // what the server has yet to receive.
    pair->confirmations += 1;
    pair->pendingConfirmations += 1;
    pair->lastUsedAt = clock_.now().toUtc();
    // Comes after the time stamp, so that the pair just used sorts by its new time. `pair` must
    // not be used past this point, since trimming may replace the vector.
    trimLocalPairs();
    co_await saveLocalLearnedSearchMatches();
    publishLearnedSearchMatches();
}

// Uploads the pending counts and takes over the server's matches. Without a session or a device
// nothing is sent. With nothing pending the request still goes out with an empty list, which
// renews the server's matches. If the request throws, no pending count has been reduced yet, so
// the same confirmations go with the next upload.
QCoro::Task<void> CatalogSearchLearningStore::syncCatalogSearchLearning() {
    co_await loadCatalogSearchLearning();
    if (syncing_) co_return;
    // Marked before the session read, so that a second upload started while
    // it is awaited returns at once.
    SyncingMark mark(syncing_);
    const std::optional<AuthSession> session = co_await sessions_.loadAuthSession();
    const std::optional<DeviceSession> device = sessions_.loadDeviceSession();
    if (!session || !device) co_return;

    Json feedback = Json::array();
    std::map<std::string, std::int64_t> sent;
    for (const PendingSearchConfirmation& pair : local_) {
        // Pairs beyond the limit keep their pending counts and wait for a later sync.
        if (sent.size() >= kCatalogSearchLearningUploadLimit) break;
        if (pair.pendingConfirmations <= 0) continue;
        const std::int64_t count =
            std::clamp<std::int64_t>(pair.pendingConfirmations, 1, kCatalogSearchLearningMaxSentCount);
        feedback.push_back(feedbackItemOf(pair, count));
        // The count actually sent is remembered by key and not by pointer, because the local list
        // may change while the request is awaited.
        sent[learnedSearchKey(pair)] = count;
    }
    const Json answer = co_await sendCatalogSearchLearning(api_, std::move(feedback), session->tokens.accessToken,
                                                           device->deviceId, device->deviceKey);
    const Json* associations = findMember(answer, "associations");
    // An answer without the member empties the server's list rather than keeping the old one.
    remote_ = associations == nullptr ? std::vector<LearnedSearchMatch>() : readLearnedSearchMatches(*associations);
    // Confirmations recorded while the request ran stay pending.
    for (const auto& [key, count] : sent) {
        if (PendingSearchConfirmation* pair = findLocal(key)) {
            // Subtracts what was sent instead of setting zero: with 3 sent and 2 more recorded
            // during the request, 5 - 3 leaves 2 pending. A pair trimmed away in the meantime is
            // simply not found.
            pair->pendingConfirmations =
                std::clamp<std::int64_t>(pair->pendingConfirmations - count, 0, kCatalogSearchLearningMaxPendingCount);
        }
    }
    const std::string localText = localJson().dump();
    const std::string remoteText = remoteJson().dump();
    // One transaction for both settings, so the lowered pending counts and the matches from the
    // same answer are stored together or not at all.
    database_.open()->transaction([&] {
        writeAppMetaValue(database_, kCatalogSearchLearningLocalKey, localText);
        writeAppMetaValue(database_, kCatalogSearchLearningRemoteKey, remoteText);
    });
    publishLearnedSearchMatches();
}

}  // namespace nurv
