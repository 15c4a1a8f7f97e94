/*
 * Trades pending search confirmations for the server's learned associations in one POST. The entry
 * point loads the store, makes sure that no other exchange runs and that both sessions exist, then
 * holds the running mark around the exchange itself. The exchange notes how much it sent for each
 * pair, replaces the remote list from the answer, subtracts the sent amounts from the live local
 * list, saves both lists and publishes last. A failed request leaves the pending counts untouched,
 * so the same confirmations can go up again.
 */
#include "sync/triggers/catalog_search_learning_exchange.h"

#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "session/store/auth_session_store.h"

#include <algorithm>
#include <exception>
#include <map>

namespace nurv {

namespace {

// Limits one pair's share of a single request; what exceeds it stays pending for a later exchange.
constexpr std::int64_t kMaxSentConfirmations = 20;
constexpr std::int64_t kMaxPendingConfirmations = 1000;

std::string textOf(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr ? jsonTextForm(*value) : std::string();
}

std::int64_t integerOf(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return toIntLenient(value != nullptr ? *value : Json(), 0);
}

// Strict on purpose of type: only a JSON true counts, so 1 or "true" reads as false.
bool flagOf(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace

std::string PendingSearchConfirmation::key() const { return catalog_type + "|" + query + "|" + target_key; }

Json LearnedSearchMatch::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["catalog_type"] = catalog_type;
    json["query"] = query;
    json["target_key"] = target_key;
    json["target_label"] = target_label;
    json["confirmations"] = confirmations;
    json["device_count"] = device_count;
    json["is_pinned"] = is_pinned;
    json["is_blocked"] = is_blocked;
    json["is_active"] = is_active;
    return json;
}

std::vector<LearnedSearchMatch> readLearnedSearchMatches(const Json& value) {
    std::vector<LearnedSearchMatch> matches;
    if (!value.is_array()) return matches;
    for (const Json& item : value) {
        if (!item.is_object()) continue;
        LearnedSearchMatch match;
        match.id = textOf(item, "id");
        match.catalog_type = textOf(item, "catalog_type");
        match.query = textOf(item, "query");
        match.target_key = textOf(item, "target_key");
        match.target_label = textOf(item, "target_label");
        match.confirmations = integerOf(item, "confirmations");
        match.device_count = integerOf(item, "device_count");
        match.is_pinned = flagOf(item, "is_pinned");
        match.is_blocked = flagOf(item, "is_blocked");
        match.is_active = flagOf(item, "is_active");
        // An entry without a query or target is dropped alone; the entries after it are still
        // read.
        if (match.query.empty() || match.target_key.empty()) continue;
        if (match.catalog_type != "service" && match.catalog_type != "part") continue;
        matches.push_back(std::move(match));
    }
    return matches;
}

namespace {

// Both sessions are taken by value, so the credentials stay valid in the coroutine's frame across
// its suspensions.
QCoro::Task<void> exchangeCatalogSearchLearning(CatalogSearchLearningStore* store, ApiClient* api, AuthSession session,
                                                DeviceSession device) {
    // Remembers the amount sent under each key, because the counts in the store can move while the
    // request is under way and only the sent part may be subtracted.
    std::map<std::string, std::int64_t> sent;
    Json feedback = Json::array();
    for (const PendingSearchConfirmation& match : store->localMatches()) {
        // The limit counts pairs already added, not pairs looked at, so entries with nothing
        // pending use up no room.
        if (static_cast<int>(feedback.size()) >= kCatalogLearningFeedbackLimit) break;
        if (match.pending_confirmations <= 0) continue;
        // With 27 pending, 20 are sent. If 5 more arrive during the request, the count goes from
        // 32 to 12 afterwards.
        const std::int64_t confirmations =
            std::clamp<std::int64_t>(match.pending_confirmations, 1, kMaxSentConfirmations);
        sent[match.key()] = confirmations;
        Json item = Json::object();
        item["catalog_type"] = match.catalog_type;
        item["query"] = match.query;
        item["target_key"] = match.target_key;
        item["target_label"] = match.target_label;
        item["confirmations"] = confirmations;
        feedback.push_back(std::move(item));
    }

    ApiRequestOptions options;
    options.body = Json{{"feedback", std::move(feedback)}};
    options.accessToken = session.tokens.accessToken;
    options.deviceId = device.deviceId;
    options.deviceKey = device.deviceKey;
    const Json answer = co_await api->requestApiJson("POST", kCatalogSearchLearningSyncPath, std::move(options));
    const Json* associations = findMember(answer, "associations");
    // Without an "associations" member the reader gets null and the store is handed an empty list.
    store->setRemoteMatches(readLearnedSearchMatches(associations != nullptr ? *associations : Json()));

    // The local map may have changed during the request: only pairs still
    // present are lowered.
    for (PendingSearchConfirmation& match : store->localMatches()) {
        const auto found = sent.find(match.key());
        if (found == sent.end()) continue;
        // The lower bound matters when a pair's count shrank during the request: 3 pending after
        // 20 were sent gives 0, not -17.
        match.pending_confirmations =
            std::clamp<std::int64_t>(match.pending_confirmations - found->second, 0, kMaxPendingConfirmations);
    }

    // Both saves are created before either is awaited, and each is awaited in its own try block. A
    // failed local save therefore doesn't keep the remote one from being waited for; if both fail,
    // the local error is the one rethrown, and nothing is published.
    QCoro::Task<void> local = store->saveLocalLearnedSearchMatches();
    QCoro::Task<void> remote = store->saveRemoteLearnedSearchMatches();
    std::exception_ptr failure;
    try {
        co_await local;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await remote;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    store->publishLearnedSearchMatches();
}

}  // namespace

// The three pointers are used without a null check and must stay valid until the task ends.
QCoro::Task<void> syncCatalogSearchLearning(CatalogSearchLearningStore* store, ApiClient* api,
                                            AuthSessionStore* sessions) {
    co_await store->loadCatalogSearchLearning();
    if (store->exchangeRunning()) co_return;
    const std::optional<AuthSession> session = co_await sessions->loadAuthSession();
    const std::optional<DeviceSession> device = sessions->loadDeviceSession();
    if (!session || !device) co_return;
    if (store->exchangeRunning()) co_return;  // another exchange began while the session loaded

    // No suspension lies between the last check and this call, so another coroutine on the same
    // thread can't slip in and start a second exchange.
    store->setExchangeRunning(true);
    std::exception_ptr failure;
    try {
        co_await exchangeCatalogSearchLearning(store, api, *session, *device);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on success and failure alike; a mark left set would make each later call return
    // early.
    store->setExchangeRunning(false);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv
