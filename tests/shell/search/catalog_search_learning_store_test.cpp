/*
 * These tests put search confirmations into a CatalogSearchLearningStore and follow them through
 * three places: the store's own lists, the JSON it keeps under two meta keys, and the merged list
 * in learnedSearchMatchesNotifier. A sync posts pending confirmations to a faked route, and the
 * associations in the answer become the remote half of that merged list. The clock moves only when
 * a test advances it, so last-used times can be compared exactly. The notifier is reached through
 * a free function and outlives a single test, so the fixture empties it before it builds the
 * store. Two plain tests at the end cover text normalisation and the lenient reading of matches.
 */
#include "shell/search/catalog_search_learning_store.h"

#include "core/search/catalog_text.h"
#include "core/search/learned_search_matches_notifier.h"

#include "shell_fixture.h"

#include <algorithm>

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::RecordedRequest;

// The same constant routes the faked answer and counts requests. A test that expects zero requests
// proves something only while this is the path the store really posts to, which the upload tests
// confirm by expecting one.
constexpr const char* kSyncPath = "/api/catalog-search-learning/sync";

class CatalogSearchLearningStoreTest : public testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Ids published by an earlier test would otherwise still be in the notifier, and checks
        // such as published().empty() would depend on the order the tests run in.
        learnedSearchMatchesNotifier().set(std::make_shared<const std::vector<LearnedSearchMatch>>());
        store = std::make_unique<CatalogSearchLearningStore>(*database, *api, *sessions, clock);
    }
    void TearDown() override {
        // The store was built from the base fixture's database, api and sessions, so it is
        // destroyed before the base class takes those down.
        store.reset();
        ShellTest::TearDown();
    }

    // The argument order differs from the store's: query and key come first here because most
    // tests leave type and label at their defaults. settle runs the task to its end, so the next
    // line of a test can already check the result.
    void confirm(const std::string& query, const std::string& key, const std::string& type = "service",
                 const std::string& label = "Замена камеры") {
        settle(store->recordSearchConfirmation(type, query, key, label));
    }
    // The ids keep the order of the published list, so comparisons with this result check the
    // ranking as well as the content.
    static std::vector<std::string> published() {
        std::vector<std::string> ids;
        for (const auto& match : *learnedSearchMatchesNotifier().value()) ids.push_back(match.id);
        return ids;
    }
    // Expects the query in its normal form, since it is compared exactly. The result points into
    // the store's own list, so look the pair up again after a confirmation, a sync or a new store
    // instead of keeping the pointer.
    const PendingSearchConfirmation* local(const std::string& query, const std::string& key) {
        for (const auto& pair : store->localPairs()) {
            if (pair.query == query && pair.targetKey == key) return &pair;
        }
        return nullptr;
    }
    void answerWith(const Json& associations) {
        Json body = Json::object();
        body["associations"] = associations;
        server.route("POST", kSyncPath, FakeResponse::json(200, body));
    }
    // device_count is text while confirmations is a number. The merge test expects 4 from it,
    // which covers counts that the server sends as strings.
    static Json association(const std::string& id, const std::string& query, const std::string& key, bool active,
                            bool blocked, const std::string& type = "service") {
        return Json{{"id", id},
                    {"catalog_type", type},
                    {"query", query},
                    {"target_key", key},
                    {"target_label", "X"},
                    {"confirmations", 3},
                    {"device_count", "4"},
                    {"is_pinned", false},
                    {"is_blocked", blocked},
                    {"is_active", active}};
    }

    std::unique_ptr<CatalogSearchLearningStore> store;
};

TEST_F(CatalogSearchLearningStoreTest, SecondConfirmationPublishesThePair) {
    // Outer spaces, capitals and the exclamation marks go, so this text and the plain one
    // confirmed a minute later count towards one pair. One confirmation is stored and waits for
    // upload, but it is not yet enough to publish.
    confirm("  Замена КАМЕРЫ!! ", "svc-1");
    const auto* pair = local("замена камеры", "svc-1");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->confirmations, 1);
    EXPECT_EQ(pair->pendingConfirmations, 1);
    EXPECT_TRUE(published().empty());
    const Json stored = Json::parse(meta(kCatalogSearchLearningLocalKey).value());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["query"], "замена камеры");
    EXPECT_EQ(stored[0]["last_used_at"], "2026-01-01T00:00:00.000Z");

    clock.advance(std::chrono::minutes(1));
    confirm("замена камеры", "svc-1");
    // A local pair gets an id made of its type, normalised query and key, and it counts as one
    // device: this one.
    EXPECT_EQ(published(), (std::vector<std::string>{"local:service|замена камеры|svc-1"}));
    EXPECT_EQ(learnedSearchMatchesNotifier().value()->front().deviceCount, 1);

    // A new store reads the pairs back.
    store = std::make_unique<CatalogSearchLearningStore>(*database, *api, *sessions, clock);
    settle(store->loadCatalogSearchLearning());
    ASSERT_NE(local("замена камеры", "svc-1"), nullptr);
    EXPECT_EQ(local("замена камеры", "svc-1")->confirmations, 2);
    // The time is that of the second confirmation, 00:01, not of the first, so the saved value
    // follows the last use.
    EXPECT_EQ(local("замена камеры", "svc-1")->lastUsedAt.toIso8601(), "2026-01-01T00:01:00.000Z");
}

TEST_F(CatalogSearchLearningStoreTest, IgnoresConfirmationsThatDoNotQualify) {
    // In order: a type that is not learned, a query that is too short, a blank key, a blank label,
    // and a query of which nothing is left after normalisation. The second has two letters but
    // four UTF-8 bytes, so a minimum of three counted in bytes would let it through.
    const std::vector<std::vector<std::string>> cases = {
        {"rental", "замена", "k", "L"}, {"service", "аб", "k", "L"},  {"service", "замена", " ", "L"},
        {"part", "замена", "k", "  "},  {"service", "!!!", "k", "L"},
    };
    for (const auto& c : cases) settle(store->recordSearchConfirmation(c[0], c[1], c[2], c[3]));
    EXPECT_TRUE(store->localPairs().empty());
    // The key is absent, not an empty list: a rejected confirmation writes nothing at all.
    EXPECT_FALSE(meta(kCatalogSearchLearningLocalKey).has_value());
    // Type and key are trimmed, the type lower-cased.
    confirm("тормоз", " p-9 ", "  PART ", " Колодки ");
    ASSERT_EQ(store->localPairs().size(), 1u);
    EXPECT_EQ(store->localPairs()[0].catalogType, "part");
    EXPECT_EQ(store->localPairs()[0].targetKey, "p-9");
    EXPECT_EQ(store->localPairs()[0].targetLabel, "Колодки");
}

TEST_F(CatalogSearchLearningStoreTest, MergesRemoteAndLocalLists) {
    Json localPairs = Json::array();
    for (const std::string key : {"a", "b", "c", "d"}) {
        // The pairs differ only in key, and d alone has a single confirmation. The time carries a
        // +03:00 offset, so 03:00 has to read back as midnight UTC.
        localPairs.push_back({{"catalog_type", "service"},
                              {"query", "замена"},
                              {"target_key", key},
                              {"target_label", "L"},
                              {"confirmations", key == "d" ? 1 : 2},
                              {"pending_confirmations", 0},
                              {"last_used_at", "2026-01-01T03:00:00+03:00"}});
    }
    // This pair has too short a query and the next entry is no object. Both are dropped on
    // reading, which leaves four of the six entries.
    localPairs.push_back({{"catalog_type", "service"}, {"query", "ab"}, {"target_key", "short"}});
    localPairs.push_back("not an object");
    putMeta(kCatalogSearchLearningLocalKey, localPairs.dump());
    // Of these eight entries the rental type, the empty query and the bare number are dropped,
    // leaving five. Inactive, blocked and repeated matches stay in remoteMatches(); they are
    // sorted out only when the list is published.
    const Json remote = Json::array({
        association("r-inactive", "замена", "a", false, false),
        association("r-blocked", "замена", "b", false, true),
        association("r-1", "руль", "x", true, false),
        association("r-rental", "руль", "y", true, false, "rental"),
        association("r-empty", "", "z", true, false),
        association("r-1-again", "руль", "x", true, false),
        association("r-2", "седло", "s", true, false),
        7,
    });
    putMeta(kCatalogSearchLearningRemoteKey, remote.dump());
    settle(store->loadCatalogSearchLearning());

    EXPECT_EQ(store->localPairs().size(), 4u);
    EXPECT_EQ(store->localPairs()[0].lastUsedAt.toIso8601(), "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(store->remoteMatches().size(), 5u);
    EXPECT_EQ(store->remoteMatches()[0].deviceCount, 4);
    // The later remote match of one key takes the earlier's place; the
    // inactive one does not hide its local pair, the blocked one does; a
    // pair confirmed once is not published.
    EXPECT_EQ(published(),
              (std::vector<std::string>{"r-1-again", "r-2", "local:service|замена|a", "local:service|замена|c"}));
}

TEST_F(CatalogSearchLearningStoreTest, BrokenSettingsReadAsEmpty) {
    // One setting is JSON cut off in the middle, the other is valid JSON of the wrong shape.
    // Neither may make the load fail: it still ends as loaded, with empty lists.
    putMeta(kCatalogSearchLearningLocalKey, "[{\"query\": ");
    putMeta(kCatalogSearchLearningRemoteKey, "{\"not\": \"a list\"}");
    settle(store->loadCatalogSearchLearning());
    EXPECT_TRUE(store->isLoaded());
    EXPECT_TRUE(store->localPairs().empty());
    EXPECT_TRUE(store->remoteMatches().empty());
    EXPECT_TRUE(published().empty());
}

TEST_F(CatalogSearchLearningStoreTest, TheFiveHundredFirstPairEvictsTheLeastRecentlyUsed) {
    Json localPairs = Json::array();
    for (int i = 0; i < 500; ++i) {
        // Pair 250 has a time that cannot be read, which counts as older than any real one. It is
        // therefore the first to go, although it stands in the middle of the list and the others
        // share one time.
        localPairs.push_back({{"catalog_type", "part"},
                              {"query", "деталь " + std::to_string(i)},
                              {"target_key", "p" + std::to_string(i)},
                              {"target_label", "L"},
                              {"confirmations", 1},
                              {"pending_confirmations", 1},
                              {"last_used_at", i == 250 ? "garbage" : "2025-12-01T00:00:00Z"}});
    }
    putMeta(kCatalogSearchLearningLocalKey, localPairs.dump());
    // Nothing has loaded the settings yet. The confirmation reads the 500 stored pairs itself
    // before it adds its own; otherwise saving would replace them with a single pair.
    confirm("новая деталь", "p-new", "part");
    ASSERT_EQ(store->localPairs().size(), 500u);
    EXPECT_EQ(local("деталь 250", "p250"), nullptr);
    EXPECT_NE(local("деталь 249", "p249"), nullptr);
    EXPECT_EQ(store->localPairs().back().targetKey, "p-new");

    // "деталь 0" is used again, then a new pair evicts one of the old ones.
    clock.advance(std::chrono::seconds(1));
    confirm("деталь 0", "p0", "part");
    confirm("ещё деталь", "p-next", "part");
    EXPECT_NE(local("деталь 0", "p0"), nullptr);
    EXPECT_NE(local("новая деталь", "p-new"), nullptr);
    const auto old = std::count_if(store->localPairs().begin(), store->localPairs().end(), [](const auto& pair) {
        return pair.lastUsedAt.toIso8601() == "2025-12-01T00:00:00.000Z";
    });
    // The first eviction left 499 pairs with the December time. Using pair 0 again gave it a new
    // time, leaving 498, and the second eviction took one more.
    EXPECT_EQ(old, 497);
    EXPECT_EQ(Json::parse(meta(kCatalogSearchLearningLocalKey).value()).size(), 500u);
}

TEST_F(CatalogSearchLearningStoreTest, UploadSendsTwentyAndKeepsTheRestPending) {
    signIn();
    registerDevice();
    // One upload carries at most 20 confirmations of a pair, so 35 become 20 sent and 15 pending.
    // The total of 35 is not touched by uploading.
    for (int i = 0; i < 35; ++i) confirm("замена камеры", "svc-1");
    confirm("тормоз", "svc-2");
    answerWith(Json::array({association("r-1", "замена камеры", "svc-1", true, false)}));

    settle(store->syncCatalogSearchLearning());
    ASSERT_EQ(server.requestCount(kSyncPath), 1u);
    const RecordedRequest& first = server.requests().back();
    EXPECT_EQ(first.header("authorization"), "Bearer access-1");
    EXPECT_EQ(first.header("x-device-id"), "dev-1");
    EXPECT_EQ(first.header("x-device-key"), "device-secret-1");
    const Json feedback = first.json()["feedback"];
    ASSERT_EQ(feedback.size(), 2u);
    EXPECT_EQ(feedback[0], (Json{{"catalog_type", "service"},
                                 {"query", "замена камеры"},
                                 {"target_key", "svc-1"},
                                 {"target_label", "Замена камеры"},
                                 {"confirmations", 20}}));
    EXPECT_EQ(feedback[1]["confirmations"], 1);
    EXPECT_EQ(local("замена камеры", "svc-1")->pendingConfirmations, 15);
    EXPECT_EQ(local("замена камеры", "svc-1")->confirmations, 35);
    EXPECT_EQ(local("тормоз", "svc-2")->pendingConfirmations, 0);
    // The remote match covers the same type, query and key, so the local pair is not listed a
    // second time in spite of its 35 confirmations. The other pair has only one.
    EXPECT_EQ(published(), (std::vector<std::string>{"r-1"}));
    EXPECT_EQ(readLearnedSearchMatches(Json::parse(meta(kCatalogSearchLearningRemoteKey).value())).size(), 1u);
    EXPECT_EQ(Json::parse(meta(kCatalogSearchLearningLocalKey).value())[0]["pending_confirmations"], 15);

    // The next run sends the remaining 15; an answer without associations
    // leaves only the local pairs published.
    server.route("POST", kSyncPath, FakeResponse::json(200, Json::object()));
    settle(store->syncCatalogSearchLearning());
    const Json second = server.requests().back().json()["feedback"];
    // The second pair has nothing pending any more and is left out, so only pairs with something
    // to report are sent.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["confirmations"], 15);
    EXPECT_EQ(local("замена камеры", "svc-1")->pendingConfirmations, 0);
    EXPECT_TRUE(store->remoteMatches().empty());
    EXPECT_EQ(published(), (std::vector<std::string>{"local:service|замена камеры|svc-1"}));
    EXPECT_FALSE(store->isSyncing());
}

TEST_F(CatalogSearchLearningStoreTest, UploadSendsFiftyPairsAtMostAndTheRestNextTime) {
    signIn();
    registerDevice();
    // Sixty different pairs with one pending confirmation each: the limit of 50 counts pairs, so
    // ten are left for the second run.
    for (int i = 0; i < 60; ++i) confirm("замена камеры " + std::to_string(i), "svc-" + std::to_string(i));
    answerWith(Json::array());

    settle(store->syncCatalogSearchLearning());
    const Json feedback = server.requests().back().json()["feedback"];
    ASSERT_EQ(feedback.size(), 50u);
    std::size_t stillPending = 0;
    for (const auto& pair : store->localPairs()) stillPending += pair.pendingConfirmations > 0 ? 1 : 0;
    EXPECT_EQ(stillPending, 10u);

    settle(store->syncCatalogSearchLearning());
    EXPECT_EQ(server.requests().back().json()["feedback"].size(), 10u);
}

TEST_F(CatalogSearchLearningStoreTest, UploadWithoutSessionOrDeviceSendsNothing) {
    confirm("замена камеры", "svc-1");
    // The first call has neither session nor device, the second a session only. Both end normally
    // without a request, and the pending confirmation is no reason to throw.
    settle(store->syncCatalogSearchLearning());
    signIn();
    settle(store->syncCatalogSearchLearning());
    EXPECT_EQ(server.requestCount(kSyncPath), 0u);
    EXPECT_FALSE(store->isSyncing());
}

TEST_F(CatalogSearchLearningStoreTest, OneUploadAtATimeAndConfirmationsDuringItSurvive) {
    signIn();
    registerDevice();
    for (int i = 0; i < 3; ++i) confirm("замена камеры", "svc-1");
    // The answer is held back for two seconds of the test clock, so the upload stays open until
    // the clock is advanced below.
    server.route("POST", kSyncPath, FakeResponse::json(200, Json::object()).withDelay(std::chrono::seconds(2)));
    testing::StartedTask<void> upload(store->syncCatalogSearchLearning());
    // Wait until the request has reached the server: by then the three confirmations to send are
    // fixed, and the fourth certainly comes after them.
    ASSERT_TRUE(testing::spinUntil([&] { return server.requestCount(kSyncPath) == 1; }));
    EXPECT_TRUE(store->isSyncing());
    settle(store->syncCatalogSearchLearning());  // returns at once
    confirm("замена камеры", "svc-1");
    EXPECT_EQ(local("замена камеры", "svc-1")->pendingConfirmations, 4);
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return upload.done(); }));
    upload.result();
    EXPECT_EQ(server.requestCount(kSyncPath), 1u);
    // The upload subtracts what it sent, 4 - 3 = 1. Setting the count to zero on success would
    // lose the confirmation made in the meantime.
    EXPECT_EQ(local("замена камеры", "svc-1")->pendingConfirmations, 1);
    EXPECT_EQ(local("замена камеры", "svc-1")->confirmations, 4);
}

TEST_F(CatalogSearchLearningStoreTest, FailedUploadKeepsEverythingAndReachesTheCaller) {
    signIn();
    registerDevice();
    confirm("замена камеры", "svc-1");
    server.route("POST", kSyncPath, FakeResponse::json(400, Json{{"error", "bad"}}));
    // The error reaches the caller, yet the syncing flag is cleared, or no later sync could start.
    // The pending count stays at 1, so the next run sends it again.
    EXPECT_ANY_THROW(settle(store->syncCatalogSearchLearning()));
    EXPECT_FALSE(store->isSyncing());
    EXPECT_EQ(local("замена камеры", "svc-1")->pendingConfirmations, 1);
    EXPECT_FALSE(meta(kCatalogSearchLearningRemoteKey).has_value());
}

TEST(CatalogTextTest, NormalFormTable) {
    // Capitals are lowered, ё becomes е, and punctuation turns into spaces that are then
    // collapsed. The limit is 160 characters: in the last case the cut falls just after the space,
    // and that trailing space is removed too, leaving 159.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Замена  ЁЛКИ, (чистка) ", "замена елки чистка"},
        {"SKU-12/b", "sku 12 b"},
        {"!!!", ""},
        {std::string(170, 'a'), std::string(160, 'a')},
        {std::string(159, 'a') + " bcd", std::string(159, 'a')},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(normalizeCatalogText(text), expected) << text;
}

TEST(LearnedSearchMatchReaderTest, ReadsNumbersAndFlagsLeniently) {
    // A numeric id becomes text, 2.9 is cut to 2 and a count that is no number reads as 0. Only a
    // real JSON true sets a flag, the text "true" does not. The missing label and blocked flag do
    // not drop the match.
    const auto matches = readLearnedSearchMatches(Json::parse(R"([
        {"id": 5, "catalog_type": "part", "query": "руль", "target_key": "p", "confirmations": 2.9,
         "device_count": "x", "is_pinned": "true", "is_active": true}
    ])"));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].id, "5");
    EXPECT_EQ(matches[0].confirmations, 2);
    EXPECT_EQ(matches[0].deviceCount, 0);
    EXPECT_FALSE(matches[0].isPinned);
    EXPECT_TRUE(matches[0].isActive);
    EXPECT_TRUE(readLearnedSearchMatches(Json::object()).empty());
}

}  // namespace
}  // namespace nurv
