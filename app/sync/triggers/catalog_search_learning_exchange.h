#pragma once
// The exchange of learned catalog search matches with the server, run as
// the optional catalog_learning phase of a sync run and after a login: the
// pending local confirmations go up, the server's associations come back.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class AuthSessionStore;

inline constexpr const char* kCatalogSearchLearningSyncPath = "/api/catalog-search-learning/sync";
inline constexpr int kCatalogLearningFeedbackLimit = 50;

// A local pair of query and picked item.
struct PendingSearchConfirmation {
    std::string catalog_type;  // "service" or "part"
    std::string query;
    std::string target_key;
    std::string target_label;
    std::int64_t confirmations = 0;
    std::int64_t pending_confirmations = 0;
    Instant last_used_at;

    // catalog_type + "|" + query + "|" + target_key.
    std::string key() const;
};

// A server association (or a published match).
struct LearnedSearchMatch {
    std::string id;
    std::string catalog_type;
    std::string query;
    std::string target_key;
    std::string target_label;
    std::int64_t confirmations = 0;
    std::int64_t device_count = 0;
    bool is_pinned = false;
    bool is_blocked = false;
    bool is_active = false;
    bool operator==(const LearnedSearchMatch&) const = default;

    // Exactly these keys in this order.
    Json toJson() const;
};

// The objects of a list with a non-empty query and target key and the
// catalog type "service" or "part"; anything that is no list gives none.
std::vector<LearnedSearchMatch> readLearnedSearchMatches(const Json& value);

// The shell's store of learned matches: its lists, the running mark of its
// exchange and their persistence.
class CatalogSearchLearningStore {
public:
    virtual ~CatalogSearchLearningStore() = default;

    // Loads both settings once per store.
    virtual QCoro::Task<void> loadCatalogSearchLearning() = 0;
    // The local pairs in the store's order, keys unique.
    virtual std::vector<PendingSearchConfirmation>& localMatches() = 0;
    virtual void setRemoteMatches(std::vector<LearnedSearchMatch> matches) = 0;
    virtual bool exchangeRunning() const = 0;
    virtual void setExchangeRunning(bool running) = 0;
    // desktop.catalog_search_learning.local.v1 and .remote.v1.
    virtual QCoro::Task<void> saveLocalLearnedSearchMatches() = 0;
    virtual QCoro::Task<void> saveRemoteLearnedSearchMatches() = 0;
    virtual void publishLearnedSearchMatches() = 0;
};

// Sends at most 50 pending pairs (each 1..20 confirmations) with the login's
// token and the device's credentials, takes the answer's associations as
// the remote list and lowers each sent pair's pending count (0..1000). Does
// nothing while an exchange runs or without a login or device session; a
// failure clears the running mark and reaches the caller.
QCoro::Task<void> syncCatalogSearchLearning(CatalogSearchLearningStore* store, ApiClient* api,
                                            AuthSessionStore* sessions);

}  // namespace nurv
