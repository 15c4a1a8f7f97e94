/*
 * Checks how the signed-in session and the offline login cache are stored, read back, replaced and
 * removed, using raw database values next to the store's own calls. Saves, sign-outs and refreshed
 * tokens pass through one write chain, which a test can hold to look at the counters before
 * anything is written. The identity generation moves when the signed-in identity changes, not when
 * only the tokens do, and a change is recorded before its write has finished. Sign-out removes the
 * session but leaves the cache, and refreshed tokens are kept only while the session they were
 * fetched for is still the stored one.
 */
#include "session/store/auth_session_store.h"

#include "core/base/errors.h"
#include "session/store/session_fingerprints.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv {
namespace {

using nurv::testing::runTask;

// Adds a way to stop the write chain, so that a test can look at the store while its writes are
// queued but not yet run.
class AuthSessionStoreTest : public nurv::testing::SessionStoreTest {
protected:
    // Holds the session write chain until release() is called.
    void blockChain() {
        // The lambda waits on its own copy of the gate, and release() completes the member; the
        // two must share one state for the chain to go on.
        auto hold = [gate = gate]() { return gate.wait(); };
        // The task starts at once and takes its place in the chain, so writes requested after
        // blockChain() queue behind it. It is kept in order to be awaited in release().
        blocker.emplace(store->runSessionStoreSerialized<void>(hold));
    }
    void release() {
        gate.setValue();
        // Waits until the blocking operation has ended; the writes behind it may still be running,
        // so tests await those tasks themselves.
        runTask(std::move(*blocker));
        blocker.reset();
    }
    // Completed by release() and never renewed, so a test can hold the chain only once.
    Completion<void> gate;
    std::optional<QCoro::Task<void>> blocker;
};

TEST_F(AuthSessionStoreTest, SavedSessionLoadsBackAndIsStoredProtected) {
    save("verifier-1", tokens("1"), user("u1", "Anna"));
    const std::optional<AuthSession> session = load();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->tokens.accessToken, "access-1");
    EXPECT_EQ(session->tokens.refreshToken, "refresh-1");
    EXPECT_EQ(session->user.id, "u1");
    EXPECT_EQ(session->passwordVerifier, "verifier-1");
    EXPECT_EQ(session->savedAt, clock.now());
    EXPECT_EQ(session->loginSessionId.size(), 36u);  // a new UUID
    EXPECT_TRUE(raw(kAuthSessionKey)->starts_with("dpapi:v1:"));

    // Passing a login session id keeps it; the save above passed none and got a new one.
    save("verifier-1", tokens("2"), user("u1", "Anna"), "kept-login-session");
    EXPECT_EQ(load()->loginSessionId, "kept-login-session");
}

TEST_F(AuthSessionStoreTest, UnprotectedSessionIsReturnedAndRewrittenProtected) {
    const std::string plain =
        R"({"tokens":{"access_token":"plain-access","refresh_token":"plain-refresh"},"user":{"id":"u1","login":"anna"}})";
    putRaw(kAuthSessionKey, plain);
    const std::optional<AuthSession> session = load();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->tokens.accessToken, "plain-access");
    const std::string stored = *raw(kAuthSessionKey);
    ASSERT_TRUE(stored.starts_with("dpapi:v1:"));
    EXPECT_EQ(stored.find("plain-access"), std::string::npos);
    const Json rewritten = Json::parse(store->unwrapProtectedValue(stored));
    // The clear value has neither a login session id nor a saving time, so the id is made of the
    // user id and the epoch. It depends only on stored data, so it does not change from one read
    // to the next as a random id would.
    EXPECT_EQ(rewritten["login_session_id"], "u1:1970-01-01T00:00:00.000Z");
}

TEST_F(AuthSessionStoreTest, UnreadableSessionIsDeletedAndReadsAsNone) {
    const std::string session = R"({"tokens":{},"user":{"id":"u1"}})";
    // The cases fail at different depths: unprotecting, decoding, parsing, and the shape of the
    // object. The last one unprotects and parses well but has no tokens.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"other user's protection", foreignProtected(session)},
        {"bad base64", "dpapi:v1:@@@"},
        {"damaged bytes", "dpapi:v1:AAAA"},
        {"not JSON", "{broken"},
        {"tokens not an object", R"({"tokens":[],"user":{}})"},
        {"protected non-session", DpapiProtector(protector).protect(R"({"user":{}})")},
    };
    for (const auto& [name, value] : cases) {
        putRaw(kAuthSessionKey, value);
        // Read after putRaw(), so the difference below comes from load() alone: deleting an
        // unreadable session counts as an identity change.
        const std::int64_t generation = store->identityGeneration();
        EXPECT_EQ(load(), std::nullopt) << name;
        EXPECT_EQ(raw(kAuthSessionKey), std::nullopt) << name;
        EXPECT_GT(store->identityGeneration(), generation) << name;
    }
}

TEST_F(AuthSessionStoreTest, DecodedValueThatIsNoObjectReadsAsNoneAndStays) {
    // This value unprotects and parses, but is an array. Unlike the protected object without
    // tokens in the test above, it is not deleted.
    const std::string stored = DpapiProtector(protector).protect("[1,2]");
    putRaw(kAuthSessionKey, stored);
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(raw(kAuthSessionKey), stored);
}

TEST_F(AuthSessionStoreTest, ProtectorFailureOnLoadClearsTheSession) {
    save("v", tokens("1"), user("u1", "anna"));
    // The stored bytes are good and only the protector fails. The load still deletes them, so the
    // session does not come back when the protector works again.
    protector->setFailureCode(5);
    EXPECT_EQ(load(), std::nullopt);
    protector->setFailureCode(std::nullopt);
    EXPECT_EQ(raw(kAuthSessionKey), std::nullopt);
}

TEST_F(AuthSessionStoreTest, FailedSaveStoresNothingAndForgetsTheFingerprint) {
    save("v", tokens("1"), user("u1", "anna"));
    const std::int64_t start = store->identityGeneration();
    protector->setFailureCode(5);
    try {
        save("v", tokens("2"), user("u2", "boris"));
        ADD_FAILURE() << "save succeeded";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "DPAPI protect failed: 5");
    }
    protector->setFailureCode(std::nullopt);
    // The new identity u2 is recorded before the value is protected, which moves the generation by
    // one; the failure takes it back and moves it by one more. Whoever compared generations in
    // between sees a change both times.
    EXPECT_EQ(store->identityGeneration(), start + 2);  // recorded, then undone
    EXPECT_EQ(store->identityWritesInFlight(), 0);
    EXPECT_EQ(store->authWritesInFlight(), 0);
    // The fingerprint is unknown now, so even the same user counts as a change.
    save("v", tokens("3"), user("u1", "anna"));
    EXPECT_EQ(store->identityGeneration(), start + 3);
    EXPECT_EQ(load()->tokens.accessToken, "access-3");

    // Now the protector works and the database write fails. The earlier session must survive this
    // as well, so access-3 is still read.
    failWritesOf(kAuthSessionKey);
    EXPECT_THROW(save("v", tokens("4"), user("u3", "vera")), std::exception);
    allowWritesOf(kAuthSessionKey);
    EXPECT_EQ(load()->tokens.accessToken, "access-3");
}

TEST_F(AuthSessionStoreTest, GenerationMovesOnlyWhenTheIdentityChanges) {
    std::int64_t generation = store->identityGeneration();
    // Compares with the generation seen by the previous call and remembers the new one, so each
    // check covers only the steps since the last check.
    auto moved = [&] {
        const std::int64_t now = store->identityGeneration();
        const bool result = now != generation;
        generation = now;
        return result;
    };
    save("v", tokens("1"), user("u1", "anna"));
    EXPECT_TRUE(moved());
    save("v", tokens("2"), user("u1", "anna"));  // new tokens, same identity
    EXPECT_FALSE(moved());
    SessionUser promoted = user("u1", "anna");
    // The role is part of the identity: the same user id with another role moves the generation.
    promoted.role = "super_admin";
    save("v", tokens("3"), promoted);
    EXPECT_TRUE(moved());
    load();
    EXPECT_FALSE(moved());
    runTask(store->clearAuthSession());
    EXPECT_TRUE(moved());

    // After a restart the first load learns the stored identity without
    // moving the generation; saving that identity again is no change.
    save("v", tokens("4"), user("u1", "anna"));
    restart();
    // Taken again after restart(), so that moved() compares only values of the reopened store.
    generation = store->identityGeneration();
    load();
    EXPECT_FALSE(moved());
    save("v", tokens("5"), user("u1", "anna"));
    EXPECT_FALSE(moved());
    save("v", tokens("6"), user("u2", "boris"));
    EXPECT_TRUE(moved());
}

TEST_F(AuthSessionStoreTest, WritesWaitInTheChainAndCountAsIdentityWritesWhileTheyWait) {
    save("v", tokens("1"), user("u1", "anna"));
    blockChain();
    // The task runs up to the blocked chain without being awaited, so the counters below already
    // reflect this call although nothing is stored.
    auto sameUser = store->saveAuthSession("v", tokens("2"), user("u1", "anna"));
    EXPECT_EQ(store->identityWritesInFlight(), 0);  // unchanged identity counts nothing
    auto otherUser = store->saveAuthSession("v", tokens("3"), user("u2", "boris"));
    EXPECT_EQ(store->identityWritesInFlight(), 1);
    EXPECT_EQ(store->authWritesInFlight(), 1);
    // Compared with the identity recorded last, u2 of the write still waiting, and not with u1 in
    // the database. The identity is therefore unchanged, and the save counts only because an auth
    // write is already in flight.
    auto sameAgain = store->saveAuthSession("v", tokens("4"), user("u2", "boris"));
    EXPECT_EQ(store->authWritesInFlight(), 2);          // counts while another auth write is in flight
    EXPECT_EQ(load()->tokens.accessToken, "access-1");  // nothing written yet
    release();
    runTask(std::move(sameUser));
    runTask(std::move(otherUser));
    runTask(std::move(sameAgain));
    EXPECT_EQ(store->identityWritesInFlight(), 0);
    EXPECT_EQ(store->authWritesInFlight(), 0);
    // Tokens 2, 3 and 4 were written in the order of the calls, so the last call wins.
    EXPECT_EQ(load()->tokens.accessToken, "access-4");  // queued order kept
    EXPECT_FALSE(store->sessionWriteChainBusy());
}

TEST_F(AuthSessionStoreTest, FailedChainOperationDoesNotBlockTheNextWrite) {
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // kept in the task and comes out where the task is awaited, as with a real write that fails.
    auto fail = []() -> QCoro::Task<int> {
        throw StateError("сбой");
        co_return 0;
    };
    EXPECT_THROW(runTask(store->runSessionStoreSerialized<int>(fail)), StateError);
    save("v", tokens("1"), user("u1", "anna"));
    EXPECT_EQ(load()->user.id, "u1");
}

TEST_F(AuthSessionStoreTest, SignOutClearsTheSessionButKeepsTheOfflineCache) {
    save("verifier-anna", tokens("1"), user("u1", "Anna"));
    runTask(store->clearAuthSession());
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(raw(kAuthSessionKey), std::nullopt);
    // Logins are compared trimmed and without regard to case, so "  ANNA " finds the entry saved
    // as "Anna".
    const std::optional<AuthSession> cached = runTask(store->findCachedSessionForLogin("  ANNA "));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->passwordVerifier, "verifier-anna");
    EXPECT_EQ(store->identityWritesInFlight(), 0);
}

TEST_F(AuthSessionStoreTest, OfflineCacheTakesOnlyActiveUsersWithAVerifier) {
    save("v1", tokens("1"), user("u1", "anna"));
    // This save and the next succeed as sessions; only the cache passes them over, one for its
    // missing verifier and the other for the inactive user.
    save("", tokens("2"), user("u2", "boris"));
    save("v3", tokens("3"), user("u3", "vera", false));
    const std::vector<AuthSession> cache = store->loadOfflineAuthCache();
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache[0].user.id, "u1");
    EXPECT_TRUE(raw(kOfflineAuthCacheKey)->starts_with("dpapi:v1:"));
}

TEST_F(AuthSessionStoreTest, OfflineCacheKeepsThe32NewestAndMovesARepeatedLoginToTheFront) {
    // One more than the cache holds: the 33rd save pushes out the oldest entry, u1, and u2 becomes
    // the last.
    for (int i = 1; i <= 33; ++i)
        save("v", tokens(std::to_string(i)), user("u" + std::to_string(i), "user" + std::to_string(i)));
    std::vector<AuthSession> cache = store->loadOfflineAuthCache();
    ASSERT_EQ(cache.size(), 32u);
    EXPECT_EQ(cache.front().user.id, "u33");
    EXPECT_EQ(cache.back().user.id, "u2");  // u1 dropped

    // " USER10 " normalizes to user10, so the entry saved in the loop is replaced and moved to the
    // front instead of a second one being added.
    save("v-new", tokens("x"), user("u10", " USER10 "));
    cache = store->loadOfflineAuthCache();
    ASSERT_EQ(cache.size(), 32u);
    EXPECT_EQ(cache.front().user.id, "u10");
    EXPECT_EQ(cache.front().passwordVerifier, "v-new");
    // The size alone would not show a duplicate: a second user10 entry would push out u2 and leave
    // 32 entries as well.
    int count = 0;
    for (const AuthSession& entry : cache) count += normalizedSessionLogin(entry.user) == "user10" ? 1 : 0;
    EXPECT_EQ(count, 1);
}

TEST_F(AuthSessionStoreTest, BareArrayCacheIsReadFilteredAndRewrittenInObjectForm) {
    auto entry = [](const std::string& id, const std::string& login, const Json& verifier, bool active = true) {
        Json e{{"tokens", Json::object()},
               {"user", {{"id", id}, {"login", login}, {"is_active", active}}},
               {"login_session_id", "ls-" + id}};
        // A null verifier leaves the key out altogether, which is how an entry without a verifier
        // looks.
        if (!verifier.is_null()) e["password_hash"] = verifier;
        return e;
    };
    // Of the eight elements two stay, u1 and u6. The number and the element with text for tokens
    // are no sessions, u2 has no login, u3 no verifier, u4 is inactive, and u5 has the same login
    // as u1 once trimmed and lowercased; the earlier entry wins, as the list runs from newest to
    // oldest.
    const Json list =
        Json::array({entry("u1", "Anna", "v1"), 5, Json{{"tokens", "x"}, {"user", {}}}, entry("u2", "", "v2"),
                     entry("u3", "boris", nullptr), entry("u4", "vera", "v4", false), entry("u5", " anna ", "v5"),
                     entry("u6", "gleb", "v6")});
    putRaw(kOfflineAuthCacheKey, list.dump());
    const std::vector<AuthSession> cache = store->loadOfflineAuthCache();
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].user.id, "u1");
    EXPECT_EQ(cache[1].user.id, "u6");
    const std::string stored = *raw(kOfflineAuthCacheKey);
    ASSERT_TRUE(stored.starts_with("dpapi:v1:"));
    const Json rewritten = Json::parse(store->unwrapProtectedValue(stored));
    EXPECT_EQ(rewritten["version"], 1);
    // The rewrite stores the filtered list, so the dropped entries are gone from the database too.
    EXPECT_EQ(rewritten["sessions"].size(), 2u);
}

TEST_F(AuthSessionStoreTest, UnreadableCacheReadsAsEmptyAndFailedRewriteDeletesIt) {
    const std::string foreign = foreignProtected(R"({"version":1,"sessions":[]})");
    putRaw(kOfflineAuthCacheKey, foreign);
    EXPECT_TRUE(store->loadOfflineAuthCache().empty());
    // An unreadable cache stays in place, unlike an unreadable session, which load() deletes.
    EXPECT_EQ(raw(kOfflineAuthCacheKey), foreign);  // kept

    const Json plain{
        {"version", 1},
        {"sessions",
         {{{"tokens", Json::object()}, {"user", {{"id", "u1"}, {"login", "anna"}}}, {"password_hash", "v"}}}}};
    putRaw(kOfflineAuthCacheKey, plain.dump());
    // Only writing fails; removing the key still works, as the last check shows. When a clear
    // cache cannot be rewritten protected, it is deleted and read as empty, so that no verifier
    // stays behind in the clear.
    failWritesOf(kOfflineAuthCacheKey);
    EXPECT_TRUE(store->loadOfflineAuthCache().empty());
    EXPECT_EQ(raw(kOfflineAuthCacheKey), std::nullopt);
}

TEST_F(AuthSessionStoreTest, FindCachedSessionFallsBackToTheCurrentSessionAndRemembersIt) {
    // A blank login matches nobody and is answered before any session exists.
    EXPECT_EQ(runTask(store->findCachedSessionForLogin("   ")), std::nullopt);
    // A current session that never reached the cache (stored by an older run).
    AuthSession current;
    current.tokens = tokens("1");
    current.user = user("u1", "Anna");
    current.passwordVerifier = "v1";
    // Written past the store, because saveAuthSession() would have put the session into the cache
    // as well and the fallback would not be reached.
    putRaw(kAuthSessionKey, DpapiProtector(protector).protect(authSessionToJson(current).dump()));
    EXPECT_EQ(runTask(store->findCachedSessionForLogin("boris")), std::nullopt);
    const std::optional<AuthSession> found = runTask(store->findCachedSessionForLogin("anna"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user.id, "u1");
    // The match was copied into the cache, so this login can still be found after a sign-out has
    // removed the current session.
    ASSERT_EQ(store->loadOfflineAuthCache().size(), 1u);

    // An inactive or verifier-less current session is no offline login.
    runTask(store->clearAuthSession());
    // Sign-out keeps the cache, and anna was remembered in it above. Without this overwrite the
    // lookups below would be answered from the cache and not from the current session.
    putRaw(kOfflineAuthCacheKey, "");
    // Each pair spoils one condition and keeps the other: a verifier with an inactive user, then
    // an active user whose verifier is only a space.
    for (const auto& [verifier, active] : std::vector<std::pair<std::string, bool>>{{"v", false}, {" ", true}}) {
        current.passwordVerifier = verifier;
        current.user.active = active;
        putRaw(kAuthSessionKey, DpapiProtector(protector).protect(authSessionToJson(current).dump()));
        EXPECT_EQ(runTask(store->findCachedSessionForLogin("anna")), std::nullopt);
    }
}

// Starts each test from a session of anna with refresh-1 and login session ls-1, and a cache with
// anna in front of boris. "started" is the session as a refresh saw it when it began.
class StoreRefreshedSessionTest : public AuthSessionStoreTest {
protected:
    void SetUp() override {
        AuthSessionStoreTest::SetUp();
        save("verifier-anna", tokens("1"), user("u1", "anna"), "ls-1");
        save("verifier-boris", tokens("b"), user("u2", "boris"), "ls-b");
        // Saving anna again makes her the current session and moves her to the front of the cache.
        // Tests here read cache[0] as anna and cache[1] as boris.
        save("verifier-anna", tokens("1"), user("u1", "anna"), "ls-1");
        started = *load();
        // Without this step the saving time of the refreshed session would equal that of the first
        // one, and the check of savedAt would prove nothing.
        clock.advance(std::chrono::minutes(5));
    }
    // The answer always carries tokens("2"), so refresh-2 in the store means that the refresh was
    // kept. The result is false when it was dropped.
    bool refresh(const AuthSession& from, const SessionUser& u) {
        return runTask(store->storeRefreshedSession(from, tokens("2"), u));
    }
    AuthSession started;
};

TEST_F(StoreRefreshedSessionTest, StoresNewTokensAndKeepsVerifierAndLoginSession) {
    SessionUser refreshed = user("u1", "anna");
    refreshed.fullName = "Анна Петрова";
    const std::int64_t generation = store->identityGeneration();
    EXPECT_TRUE(refresh(started, refreshed));
    // A changed full name is stored but is not part of the identity, so the generation stays.
    EXPECT_EQ(store->identityGeneration(), generation);
    const AuthSession session = *load();
    EXPECT_EQ(session.tokens.refreshToken, "refresh-2");
    EXPECT_EQ(session.user.fullName, "Анна Петрова");
    EXPECT_EQ(session.passwordVerifier, "verifier-anna");
    EXPECT_EQ(session.loginSessionId, "ls-1");
    EXPECT_EQ(session.savedAt, clock.now());
    const std::vector<AuthSession> cache = store->loadOfflineAuthCache();
    ASSERT_EQ(cache.size(), 2u);
    // The cached login gets the new tokens too, while the entry of boris stays as it was.
    EXPECT_EQ(cache[0].tokens.refreshToken, "refresh-2");
    EXPECT_EQ(cache[1].user.id, "u2");
}

TEST_F(StoreRefreshedSessionTest, ReorderedCompletePermissionsDoNotMoveTheGeneration) {
    std::vector<std::string> keys = permissionSectionKeys();
    Json forward = Json::object();
    Json backward = Json::object();
    for (const std::string& key : keys)
        forward[key] = {{"access", true}, {"create", true}, {"edit", false}, {"delete", false}};
    // The same rights as in the first loop, with sections and actions added in reverse. The
    // identity must depend on what is allowed and not on the order in which a server lists it, or
    // a plain refresh would look like a change of user.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        backward[*it] = {{"delete", false}, {"edit", false}, {"create", true}, {"access", true}};
    SessionUser withForward = user("u1", "anna");
    withForward.permissions = forward.dump();
    save("verifier-anna", tokens("1"), withForward, "ls-1");
    // Loaded again, so that the refresh starts from the session just saved; the generation is read
    // after that save, which may itself have moved it.
    started = *load();
    const std::int64_t generation = store->identityGeneration();
    SessionUser withBackward = user("u1", "anna");
    withBackward.permissions = backward.dump();
    EXPECT_TRUE(refresh(started, withBackward));
    EXPECT_EQ(store->identityGeneration(), generation);
}

TEST_F(StoreRefreshedSessionTest, RefusesWhenTheStoredSessionIsNoLongerTheOneRefreshed) {
    struct Case {
        std::string name;
        std::function<void()> change;
        SessionUser refreshedUser;
    };
    // Each case breaks one condition for keeping the answer: the same login session, the same
    // refresh token, the same user in the answer, and a session still being stored.
    const std::vector<Case> cases = {
        {"another login replaced it", [&] { save("verifier-anna", tokens("1"), user("u1", "anna"), "ls-other"); },
         user("u1", "anna")},
        {"refresh token changed", [&] { save("verifier-anna", tokens("9"), user("u1", "anna"), "ls-1"); },
         user("u1", "anna")},
        {"answer is another user", [] {}, user("u2", "boris")},
        {"signed out", [&] { runTask(store->clearAuthSession()); }, user("u1", "anna")},
    };
    for (const Case& c : cases) {
        // Undoes what the previous case changed, so that each case starts from the tokens and
        // login session of "started".
        save("verifier-anna", tokens("1"), user("u1", "anna"), "ls-1");
        c.change();
        // Taken after the change and before the refresh: a refused refresh must leave this state
        // as it is, whatever the change made of it.
        const std::optional<AuthSession> before = load();
        const std::string cacheBefore = raw(kOfflineAuthCacheKey).value_or("");
        EXPECT_FALSE(refresh(started, c.refreshedUser)) << c.name;
        const std::optional<AuthSession> after = load();
        EXPECT_EQ(after.has_value(), before.has_value()) << c.name;
        if (after) {
            EXPECT_EQ(after->tokens.refreshToken, before->tokens.refreshToken) << c.name;
        }
        // The cache is compared as stored text, so even a rewrite with equal content would be
        // noticed if its text differed.
        EXPECT_EQ(raw(kOfflineAuthCacheKey).value_or(""), cacheBefore) << c.name;
        // A refused refresh has to give back its count; otherwise later saves of the same identity
        // would be counted as well.
        EXPECT_EQ(store->authWritesInFlight(), 0) << c.name;
    }
}

TEST_F(StoreRefreshedSessionTest, SignOutQueuedMeanwhileWins) {
    blockChain();
    // The refresh is first in the chain, and the sign-out is requested before the refresh gets to
    // run.
    auto refreshing = store->storeRefreshedSession(started, tokens("2"), user("u1", "anna"));
    auto signingOut = store->clearAuthSession();
    release();
    // The refresh reports that it kept nothing, although its turn came before the sign-out. Its
    // caller must not go on as if the session still existed.
    EXPECT_FALSE(runTask(std::move(refreshing)));
    runTask(std::move(signingOut));
    EXPECT_EQ(load(), std::nullopt);
    // The cached entry of anna still has the first token, so the dropped refresh did not write to
    // the cache either.
    EXPECT_EQ(store->loadOfflineAuthCache()[0].tokens.refreshToken, "refresh-1");
}

TEST_F(StoreRefreshedSessionTest, DamagedStoredSessionFailsWithoutQuotingIt) {
    // Broken right after the token, where a parser's own message could quote the text it had just
    // read. The store must throw a FormatError that leaves the stored text out, since error texts
    // may be shown or logged.
    putRaw(kAuthSessionKey, R"({"tokens":{"refresh_token":"secret-refresh" BROKEN)");
    const std::int64_t generation = store->identityGeneration();
    try {
        // Unlike load(), which deletes an unreadable session and returns none, a refresh passes
        // the failure on to its caller.
        refresh(started, user("u1", "anna"));
        ADD_FAILURE() << "refresh succeeded";
    } catch (const FormatError& error) {
        EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
    // The count must return to zero on the failing path too.
    EXPECT_EQ(store->authWritesInFlight(), 0);
    EXPECT_EQ(store->identityGeneration(), generation);  // unchanged identity: nothing recorded or undone
}

}  // namespace
}  // namespace nurv
