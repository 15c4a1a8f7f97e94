#pragma once
// The learned matches of the service and part pickers: confirmations of this
// device kept in the settings table, the server's associations, their upload
// and the merged list published to the list searches. One store per window.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/search/catalog_search_learning.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

// POST /api/catalog-search-learning/sync with the feedback items; the
// decoded answer.
QCoro::Task<Json> sendCatalogSearchLearning(ApiClient& api, Json feedback, std::string accessToken,
                                            std::string deviceId, std::string deviceKey);

class CatalogSearchLearningStore {
public:
    CatalogSearchLearningStore(MainDatabase& database, ApiClient& api, AuthSessionStore& sessions,
                               Clock& clock = Clock::system());

    CatalogSearchLearningStore(const CatalogSearchLearningStore&) = delete;
    CatalogSearchLearningStore& operator=(const CatalogSearchLearningStore&) = delete;

    // Reads both settings once and publishes. A failed database read leaves
    // the store unloaded, so that nothing saves over pairs never read.
    QCoro::Task<void> loadCatalogSearchLearning();
    void publishLearnedSearchMatches();
    QCoro::Task<void> saveLocalLearnedSearchMatches();
    QCoro::Task<void> saveRemoteLearnedSearchMatches();

    // The user picked this service or part for a query its text did not
    // match; ignored unless the type, query, key and label qualify.
    QCoro::Task<void> recordSearchConfirmation(std::string catalogType, std::string query, std::string targetKey,
                                               std::string targetLabel);

    // Uploads up to 50 pending pairs and takes the server's associations as
    // the remote list. Does nothing while an upload runs or without a login
    // and a device session; failures reach the caller.
    QCoro::Task<void> syncCatalogSearchLearning();

    bool isLoaded() const { return loaded_; }
    bool isSyncing() const { return syncing_; }
    const std::vector<PendingSearchConfirmation>& localPairs() const { return local_; }
    const std::vector<LearnedSearchMatch>& remoteMatches() const { return remote_; }

private:
    void readLocalSetting();
    void readRemoteSetting();
    PendingSearchConfirmation* findLocal(const std::string& key);
    void putLocal(PendingSearchConfirmation pair);
    void trimLocalPairs();
    Json localJson() const;
    Json remoteJson() const;

    MainDatabase& database_;
    ApiClient& api_;
    AuthSessionStore& sessions_;
    Clock& clock_;
    std::vector<PendingSearchConfirmation> local_;  // insertion order
    std::vector<LearnedSearchMatch> remote_;        // server order
    bool loaded_ = false;
    bool syncing_ = false;
};

}  // namespace nurv
