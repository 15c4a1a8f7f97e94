/*
 * Drives the exchange of learned search matches between a store in memory and the fake server, and
 * checks both ends. An exchange loads the store, posts pending local matches as feedback and
 * replaces the remote matches with the associations of the answer. Pending counts go down only
 * once the server has accepted them. The store's running mark keeps two exchanges apart, so the
 * tests check who sets and who clears it.
 */
#include "sync/triggers/catalog_search_learning_exchange.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;

// A store in memory that counts its loads, saves and publications.
class MemoryLearningStore : public CatalogSearchLearningStore {
public:
    QCoro::Task<void> loadCatalogSearchLearning() override {
        ++loads;
        co_return;
    }
    // Handed out by reference: the exchange lowers the pending counts in place, and the tests read
    // the result from local.
    std::vector<PendingSearchConfirmation>& localMatches() override { return local; }
    void setRemoteMatches(std::vector<LearnedSearchMatch> matches) override { remote = std::move(matches); }
    bool exchangeRunning() const override { return running; }
    void setExchangeRunning(bool value) override { running = value; }
    QCoro::Task<void> saveLocalLearnedSearchMatches() override {
        ++localSaves;
        co_return;
    }
    QCoro::Task<void> saveRemoteLearnedSearchMatches() override {
        ++remoteSaves;
        co_return;
    }
    void publishLearnedSearchMatches() override { ++publications; }

    std::vector<PendingSearchConfirmation> local;
    std::vector<LearnedSearchMatch> remote;
    bool running = false;
    int loads = 0, localSaves = 0, remoteSaves = 0, publications = 0;
};

// Even indexes give services, odd ones parts. Confirmations are one above pending, so a test can
// tell which of the two changed: pair(0, 35) has 36 and 35.
PendingSearchConfirmation pair(int index, std::int64_t pending) {
    PendingSearchConfirmation match;
    match.catalog_type = index % 2 == 0 ? "service" : "part";
    match.query = "запрос " + std::to_string(index);
    match.target_key = "k" + std::to_string(index);
    match.target_label = "Позиция " + std::to_string(index);
    match.confirmations = pending + 1;
    match.pending_confirmations = pending;
    return match;
}

class CatalogLearningTest : public testing::SyncServiceTest {
protected:
    // The access token saved here is what the request must carry as "Bearer access-1"; without
    // this call the exchange sends nothing.
    void signIn() {
        SessionUser user;
        user.id = "u1";
        user.login = "anna";
        settle(sessions->saveAuthSession("verifier", {"access-1", "refresh-1", "bearer"}, user, std::nullopt));
    }
    void exchange() { settle(syncCatalogSearchLearning(&store, api.get(), sessions.get())); }
    MemoryLearningStore store;
};

TEST_F(CatalogLearningTest, SixtyPendingMatchesSendFiftyWithClampedCounts) {
    signIn();
    // Match 0 has 35 pending, match 1 has none and the others have 1, so 59 of the 60 can be sent
    // and the limit of fifty still cuts some off.
    for (int i = 0; i < 60; ++i) store.local.push_back(pair(i, i == 0 ? 35 : (i == 1 ? 0 : 1)));
    server.route("POST", kCatalogSearchLearningSyncPath, FakeResponse::json(200, {{"associations", Json::array()}}));
    exchange();

    ASSERT_EQ(server.requests().size(), 1u);
    const testing::RecordedRequest& request = server.requests()[0];
    EXPECT_EQ(request.header("authorization"), "Bearer access-1");
    EXPECT_EQ(request.header("x-device-id"), "dev-1");
    const Json feedback = request.json()["feedback"];
    ASSERT_EQ(feedback.size(), 50u) << "the match without pending confirmations is skipped";
    // 35 pending are clamped to 20 for one request, and the other 15 stay pending for a later one.
    EXPECT_EQ(feedback[0]["confirmations"], 20);
    EXPECT_EQ(feedback[1]["target_key"], "k2");
    // Compared as a vector, so the order of the fields counts as well as their names.
    std::vector<std::string> keys;
    for (const auto& item : feedback[0].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"catalog_type", "query", "target_key", "target_label", "confirmations"}));

    EXPECT_EQ(store.local[0].pending_confirmations, 15);
    EXPECT_EQ(store.local[0].confirmations, 36) << "confirmations stay";
    EXPECT_EQ(store.local[2].pending_confirmations, 0);
    // Match 1 is skipped and takes no place among the fifty, so those sent are 0 and 2 to 50.
    EXPECT_EQ(store.local[50].pending_confirmations, 0) << "the fiftieth sent";
    EXPECT_EQ(store.local[51].pending_confirmations, 1) << "beyond the fifty";
    EXPECT_EQ(store.localSaves, 1);
    EXPECT_EQ(store.remoteSaves, 1);
    EXPECT_EQ(store.publications, 1);
    EXPECT_FALSE(store.running);
}

TEST_F(CatalogLearningTest, TheAnswerKeepsOnlyServiceAndPartAssociationsWithQueryAndKey) {
    signIn();
    // The first entry is good; the others each break one rule: an unknown type, an empty query, an
    // empty key, and an element that is not an object.
    const Json associations = Json::array({
        {{"id", "a1"},
         {"catalog_type", "service"},
         {"query", "цепь"},
         {"target_key", "s1"},
         {"confirmations", 4},
         {"device_count", "2"},
         {"is_pinned", true},
         {"is_blocked", "true"},
         {"is_active", true}},
        {{"id", "a2"}, {"catalog_type", "bike"}, {"query", "рама"}, {"target_key", "b1"}},
        {{"id", "a3"}, {"catalog_type", "part"}, {"query", ""}, {"target_key", "p1"}},
        {{"id", "a4"}, {"catalog_type", "part"}, {"query", "тормоз"}, {"target_key", ""}},
        "text",
    });
    server.route("POST", kCatalogSearchLearningSyncPath, FakeResponse::json(200, {{"associations", associations}}));
    exchange();
    EXPECT_EQ(server.requests()[0].json()["feedback"], Json::array()) << "sent also when empty";
    ASSERT_EQ(store.remote.size(), 1u);
    const Json json = store.remote[0].toJson();
    // Shows how loose values are read: the text "2" becomes the number 2, the text "true" does not
    // count as a boolean and gives false, and the missing label becomes empty.
    EXPECT_EQ(json.dump(),
              R"({"id":"a1","catalog_type":"service","query":"цепь","target_key":"s1","target_label":"",)"
              R"("confirmations":4,"device_count":2,"is_pinned":true,"is_blocked":false,"is_active":true})");

    // The store still holds one match from the first exchange, so an empty list proves that it was
    // replaced.
    server.route("POST", kCatalogSearchLearningSyncPath, FakeResponse::json(200, {{"associations", "none"}}));
    exchange();
    EXPECT_TRUE(store.remote.empty()) << "anything that is not a list gives an empty list";
}

TEST_F(CatalogLearningTest, NothingIsSentWithoutALoginOrWhileAnExchangeRuns) {
    exchange();
    EXPECT_EQ(server.requestCount(), 0u);
    // The store is loaded even with nobody signed in; the login is what stops the request.
    EXPECT_EQ(store.loads, 1);
    signIn();
    // Set by hand to act as an exchange already under way. A call that did not set the mark must
    // not clear it on its way out.
    store.running = true;
    exchange();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(store.running) << "the other exchange's mark stays";
}

TEST_F(CatalogLearningTest, AFailedExchangeClearsTheMarkAndKeepsThePendingCounts) {
    signIn();
    store.local.push_back(pair(0, 3));
    // The refusal must reach the caller, but only after the mark is cleared, or later exchanges
    // would be turned away. The 3 pending confirmations stay, so they can be sent again.
    server.route("POST", kCatalogSearchLearningSyncPath, FakeResponse::json(422, {{"detail", "bad"}}));
    EXPECT_ANY_THROW(exchange());
    EXPECT_FALSE(store.running);
    EXPECT_EQ(store.local[0].pending_confirmations, 3);
    EXPECT_EQ(store.publications, 0);
}

}  // namespace
}  // namespace nurv
