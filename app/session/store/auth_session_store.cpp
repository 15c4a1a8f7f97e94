/*
 * Keeps the signed-in session and the cache of sessions for offline login as protected JSON in two
 * app_meta rows. An identity write first updates the in-memory fingerprint and generation_, then
 * does its database work through runSessionStoreSerialized. A refresh remembers the generation it
 * began with and gives up when another identity write has moved it, so a late server answer cannot
 * bring back a session that was cleared or replaced. When a write fails, its fingerprint is
 * withdrawn, but not if a later write has already replaced it. Values found in the clear are
 * protected again as they are loaded.
 */
#include "session/store/auth_session_store.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "session/store/session_fingerprints.h"
#include "session/store/user_authority_rows.h"

#include <set>

namespace nurv {

namespace {

// Raised inside a refresh commit when the identity changed between its
// writes; the refresh then reports that it stored nothing.
struct SessionChangedSignal {};

}  // namespace

AuthSessionStore::AuthSessionStore(MainDatabase& database, std::shared_ptr<DataProtector> protector, Clock& clock)
    : database_(database), protector_(std::move(protector)), clock_(clock) {}

// --- bookkeeping ---

void AuthSessionStore::recordWrite(Fingerprint& slot, const std::optional<std::string>& value) {
    // An unknown slot counts as changed, because nothing shows that the stored identity was the
    // same. Writing the same value again leaves both counters alone, so refreshes already running
    // stay valid. accountGeneration_ moves for the signed-in user's slot, while a change in
    // another slot moves generation_ alone.
    if (!slot.known || slot.value != value) {
        ++generation_;
        if (&slot == &authFingerprint_) ++accountGeneration_;
    }
    slot.known = true;
    slot.value = value;
}

// A load may fill an unknown fingerprint but never replaces a known one, and it does not move
// generation_. With a write in flight, or a generation that moved since the load began, the value
// read may already be outdated and is ignored.
void AuthSessionStore::recordLoad(Fingerprint& slot, const std::optional<std::string>& value,
                                  std::int64_t generationAtStart) {
    if (identityWrites_ != 0 || generation_ != generationAtStart || slot.known) return;
    slot.known = true;
    slot.value = value;
}

void AuthSessionStore::undoWrite(Fingerprint& slot, const std::string& value) {
    // The slot is reset only while it still holds the value of the failed write; a different value
    // belongs to a later write and has to stay. The generation goes up rather than back, so work
    // that started under the withdrawn identity is rejected too. Afterwards the slot is unknown
    // and the next load can fill it.
    if (!slot.known || slot.value != value) return;
    ++generation_;
    if (&slot == &authFingerprint_) ++accountGeneration_;
    slot.known = false;
    slot.value.reset();
}

// --- protected values ---

bool AuthSessionStore::isProtected(const std::string& stored) { return stored.starts_with(DpapiProtector::kPrefix); }

std::string AuthSessionStore::unwrapProtectedValue(const std::string& stored) const {
    // A value without the prefix is returned as it is, which keeps rows stored in the clear
    // readable until a load rewrites them.
    return isProtected(stored) ? protector_.unprotect(stored) : stored;
}

std::string AuthSessionStore::protect(const std::string& text) const { return protector_.protect(text); }

Json AuthSessionStore::decodeProtectedJson(const std::string& stored, const char* key) const {
    std::optional<Json> decoded = tryParseJson(unwrapProtectedValue(stored));
    if (!decoded) throw FormatError(std::string("Stored value of ") + key + " is not JSON");
    return std::move(*decoded);
}

void AuthSessionStore::deleteAppMetaRow(const char* key) {
    database_.open()->execute("DELETE FROM app_meta WHERE key = ?", {std::string(key)});
}

void AuthSessionStore::writeAuthSession(const AuthSession& session) {
    writeAppMetaValue(database_, kAuthSessionKey, protect(authSessionToJson(session).dump()));
}

// --- current session ---

QCoro::Task<std::optional<AuthSession>> AuthSessionStore::loadAuthSession() {
    // Taken before the row is read, so that recordLoad can tell whether the identity changed
    // since.
    const std::int64_t generation = generation_;
    const std::optional<std::string> stored = readAppMetaValue(database_, kAuthSessionKey);
    if (!stored || isBlank(*stored)) {
        recordLoad(authFingerprint_, std::nullopt, generation);
        co_return std::nullopt;
    }
    std::optional<AuthSession> session;
    bool unreadable = false;
    try {
        const Json decoded = decodeProtectedJson(*stored, kAuthSessionKey);
        // JSON that is not an object counts as no session; the row stays and no fingerprint is
        // recorded.
        if (!decoded.is_object()) co_return std::nullopt;
        session = readAuthSession(decoded);
        recordLoad(authFingerprint_, sessionIdentityFingerprint(session->user), generation);
        // A session found in the clear is written back protected. If that throws, the handler
        // below treats the session as unreadable and the row is deleted.
        if (!isProtected(*stored)) writeAuthSession(*session);
    } catch (const std::exception&) {
        // A co_await is not allowed inside a catch handler, so the failure is noted here and the
        // clearing happens after it.
        unreadable = true;
    }
    if (unreadable) {
        // The user logs in again; a value that could not be protected does
        // not stay in the clear either.
        co_await clearAuthSession();
        co_return std::nullopt;
    }
    co_return session;
}

QCoro::Task<void> AuthSessionStore::saveAuthSession(std::string passwordVerifier, AuthTokenSet tokens, SessionUser user,
                                                    std::optional<std::string> loginSessionId) {
    const std::string fingerprint = sessionIdentityFingerprint(user);
    // Compared before recordWrite, which would make the two equal. The result also decides whether
    // a failure below has a fingerprint to withdraw: saving the same user again changed nothing
    // and must not reset the slot.
    const bool changed = !authFingerprint_.known || authFingerprint_.value != fingerprint;
    const WriteCount count(*this, changed || authWrites_ > 0, true);
    recordWrite(authFingerprint_, fingerprint);

    AuthSession session;
    session.tokens = std::move(tokens);
    session.user = std::move(user);
    session.savedAt = clock_.now().toUtc();
    session.passwordVerifier = std::move(passwordVerifier);
    // Without an id from the caller the save counts as a new login and gets a fresh id. Refreshes
    // keep the id they find, which is how isSameLoginSession can tell a token rotation from
    // another sign-in.
    session.loginSessionId = loginSessionId && !loginSessionId->empty() ? *loginSessionId : generateUuidV4();

    std::exception_ptr failure;
    try {
        auto write = [this, session]() { return writeSavedSession(session); };
        co_await runSessionStoreSerialized<void>(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (changed) undoWrite(authFingerprint_, fingerprint);
        std::rethrow_exception(failure);
    }
}

// Runs inside the serialized queue. An inactive user, or a session without a password verifier,
// becomes the current session but is not added to the offline cache.
QCoro::Task<void> AuthSessionStore::writeSavedSession(AuthSession session) {
    writeAuthSession(session);
    if (session.user.active && !isBlank(session.passwordVerifier)) rememberSessionOffline(session);
    co_return;
}

// The counters move even when no session was stored, and before the delete is queued, so a refresh
// commit still waiting in the queue finds a different generation and stores nothing. The
// fingerprint becomes known and empty, meaning signed out, as opposed to unknown. The offline
// cache is left alone, so an offline login remains possible afterwards.
QCoro::Task<void> AuthSessionStore::clearAuthSession() {
    ++generation_;
    ++accountGeneration_;
    const WriteCount count(*this, true, true);
    authFingerprint_.known = true;
    authFingerprint_.value.reset();
    auto remove = [this]() { return deleteStoredSession(); };
    co_await runSessionStoreSerialized<void>(remove);
}

QCoro::Task<void> AuthSessionStore::deleteStoredSession() {
    deleteAppMetaRow(kAuthSessionKey);
    co_return;
}

QCoro::Task<bool> AuthSessionStore::storeRefreshedSession(AuthSession previous, AuthTokenSet tokens, SessionUser user) {
    const std::string fingerprint = sessionIdentityFingerprint(user);
    const bool changed = !authFingerprint_.known || authFingerprint_.value != fingerprint;
    const WriteCount count(*this, changed || authWrites_ > 0, true);
    recordWrite(authFingerprint_, fingerprint);
    // Read after recordWrite, so that this call's own step is not taken for a foreign change.
    // Example: the generation is 7 and the fingerprint differs, so recordWrite makes it 8 and 8 is
    // kept. A sign-out during the wait makes it 9, the commit returns false, and undoWrite leaves
    // the sign-out's empty fingerprint in place.
    const std::int64_t generation = generation_;

    bool stored = false;
    std::exception_ptr failure;
    try {
        auto commit = [this, previous, tokens, user, generation]() {
            return commitRefreshedSession(previous, tokens, user, generation);
        };
        stored = co_await runSessionStoreSerialized<bool>(commit);
    } catch (const SessionChangedSignal&) {
        stored = false;
    } catch (...) {
        failure = std::current_exception();
    }
    // Even a finished commit is reported as not stored when the identity has moved since, so the
    // caller does not go on with tokens of a session that is no longer current.
    if (stored && generation_ == generation) co_return true;
    if (changed) undoWrite(authFingerprint_, fingerprint);
    if (failure) std::rethrow_exception(failure);
    co_return false;
}

// Checks the stored row again at its turn in the queue, since earlier operations may have replaced
// it. Login session, refresh token and user id must all match; a different refresh token means
// another refresh has already rotated it.
QCoro::Task<bool> AuthSessionStore::commitRefreshedSession(AuthSession previous, AuthTokenSet tokens, SessionUser user,
                                                           std::int64_t generation) {
    if (generation_ != generation) co_return false;
    const std::optional<std::string> stored = readAppMetaValue(database_, kAuthSessionKey);
    if (!stored || isBlank(*stored) || generation_ != generation) co_return false;
    const AuthSession current = readAuthSession(decodeProtectedJson(*stored, kAuthSessionKey));
    if (!isSameLoginSession(previous, current) || current.tokens.refreshToken != previous.tokens.refreshToken ||
        user.id != current.user.id) {
        co_return false;
    }

    AuthSession next;
    next.tokens = std::move(tokens);
    next.user = std::move(user);
    next.savedAt = clock_.now().toUtc();
    // The server's answer carries no verifier, so it is taken from the stored row rather than from
    // the caller's older copy. A verifier dropped in the meantime thus stays dropped.
    next.passwordVerifier = current.passwordVerifier;
    next.loginSessionId = effectiveLoginSessionId(current);

    const std::vector<AuthSession> cache = loadOfflineAuthCache();
    if (generation_ != generation) co_return false;
    std::vector<AuthSession> list;
    // The refreshed user goes first, and the user's older entry is filtered out below. If the user
    // is now inactive or has no verifier, the entry disappears from the offline cache altogether.
    if (next.user.active && !isBlank(next.passwordVerifier)) list.push_back(next);
    for (const AuthSession& entry : cache) {
        if (list.size() >= kOfflineAuthCacheLimit) break;
        if (entry.user.id != next.user.id) list.push_back(entry);
    }

    writeAuthSession(next);
    if (generation_ != generation) throw SessionChangedSignal{};
    writeOfflineAuthCache(list);
    if (generation_ != generation) throw SessionChangedSignal{};
    co_return true;
}

// Replaces the user data of the current session while keeping its tokens. A changed identity moves
// the generation at once, but the fingerprint is recorded only inside the commit, after its checks
// pass. Example: generation 4 becomes 5 here, recordWrite in the commit makes it 6, and the commit
// writes 6 back to the shared state for the final comparison.
QCoro::Task<bool> AuthSessionStore::storeRefreshedAuthority(SessionUser user, Instant refreshStart) {
    const std::string fingerprint = sessionIdentityFingerprint(user);
    const bool changed = !authFingerprint_.known || authFingerprint_.value != fingerprint;
    if (changed) {
        ++generation_;
        ++accountGeneration_;
    }
    const WriteCount count(*this, changed || authWrites_ > 0, true);
    // Shared with the queued commit, which may run after other writes.
    struct State {
        std::int64_t generation = 0;
        bool written = false;
    };
    const auto state = std::make_shared<State>();
    state->generation = generation_;

    bool stored = false;
    std::exception_ptr failure;
    try {
        const std::optional<AuthSession> current = co_await loadAuthSession();
        // A session saved after the refresh began is newer than the answer and wins; equal times
        // are accepted. The commit repeats this test, because the row can change while it waits in
        // the queue.
        if (generation_ == state->generation && current && trimText(current->user.id) == trimText(user.id) &&
            !(current->savedAt > refreshStart)) {
            auto commit = [this, user, refreshStart, fingerprint, state]() -> QCoro::Task<bool> {
                co_return commitRefreshedAuthority(user, refreshStart, fingerprint, state->generation, state->written);
            };
            stored = co_await runSessionStoreSerialized<bool>(commit);
        }
    } catch (const SessionChangedSignal&) {
        stored = false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stored && generation_ == state->generation) co_return true;
    // Until the commit has called recordWrite there is no fingerprint of this call to withdraw.
    if (state->written) undoWrite(authFingerprint_, fingerprint);
    if (failure) std::rethrow_exception(failure);
    co_return false;
}

// A plain function without suspension points, so no other coroutine on this thread can run in the
// middle of the transaction. generation and written refer to the caller's shared state and tell it
// how far the commit got, even when it throws.
bool AuthSessionStore::commitRefreshedAuthority(const SessionUser& user, const Instant& refreshStart,
                                                const std::string& fingerprint, std::int64_t& generation,
                                                bool& written) {
    if (generation_ != generation) return false;
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    if (generation_ != generation) return false;
    return db->transaction([&] {
        const std::optional<std::string> stored = readAppMetaValue(database_, kAuthSessionKey);
        if (generation_ != generation || !stored || isBlank(*stored)) return false;
        const AuthSession current = readAuthSession(decodeProtectedJson(*stored, kAuthSessionKey));
        const std::string userId = trimText(user.id);
        if (trimText(current.user.id) != userId || current.savedAt > refreshStart) return false;

        AuthSession next;
        next.tokens = current.tokens;
        next.user = user;
        // The start of the refresh is stored, not the present time, so that overlapping refreshes
        // are ordered by their start. Example: one starts at 10:00, another at 10:02 and commits
        // first; the first then finds 10:02 later than 10:00 and is turned away.
        next.savedAt = refreshStart.toUtc();
        next.passwordVerifier = current.passwordVerifier;
        next.loginSessionId = effectiveLoginSessionId(current);

        const std::vector<AuthSession> cache = loadOfflineAuthCache();
        if (generation_ != generation) return false;
        std::vector<AuthSession> list;
        if (next.user.active && !isBlank(next.passwordVerifier)) list.push_back(next);
        for (const AuthSession& entry : cache) {
            if (list.size() >= kOfflineAuthCacheLimit) break;
            // Both logins are passed because the refreshed user may carry a different login from
            // the stored one.
            if (isOtherUsersOfflineSession(entry, userId, current.user.login, user.login)) list.push_back(entry);
        }

        recordWrite(authFingerprint_, fingerprint);
        // Set before the database writes, so that a failure in them still withdraws the
        // fingerprint. The new generation is taken over next, otherwise the checks below would
        // trip over this call's own step.
        written = true;
        generation = generation_;
        writeAuthSession(next);
        // Thrown rather than returned as false: a row has been written by now, and the transaction
        // has to end with an exception instead of a normal result.
        if (generation_ != generation) throw SessionChangedSignal{};
        writeOfflineAuthCache(list);
        if (generation_ != generation) throw SessionChangedSignal{};
        return true;
    });
}

// --- offline auth cache ---

std::vector<AuthSession> AuthSessionStore::loadOfflineAuthCache() {
    const std::optional<std::string> stored = readAppMetaValue(database_, kOfflineAuthCacheKey);
    if (!stored || isBlank(*stored)) return {};
    Json decoded;
    try {
        decoded = decodeProtectedJson(*stored, kOfflineAuthCacheKey);
    } catch (const AppError&) {
        // A cache that cannot be decoded counts as empty and its row stays; the current session is
        // not affected.
        return {};
    }
    // Both an object with a "sessions" member and a bare array are accepted.
    const Json* elements = decoded.is_object() ? findMember(decoded, "sessions") : &decoded;

    std::vector<AuthSession> sessions;
    std::set<std::string> logins;
    if (elements != nullptr && elements->is_array()) {
        for (const Json& element : *elements) {
            if (!element.is_object()) continue;
            AuthSession session;
            try {
                session = readAuthSession(element);
            } catch (const AppError&) {
                // One unreadable entry is skipped without losing the others.
                continue;
            }
            const std::string login = normalizedSessionLogin(session.user);
            if (login.empty() || isBlank(session.passwordVerifier) || !session.user.active) continue;
            // The first entry for a login wins, which is the newest, since writers put the latest
            // session in front. Unusable entries are skipped before this point and so cannot hide
            // a usable one with the same login.
            if (!logins.insert(login).second) continue;
            sessions.push_back(std::move(session));
        }
    }

    // A cache found in the clear is rewritten protected, without the entries skipped above. If
    // that fails, the row is deleted, giving up offline login rather than leaving password
    // verifiers readable.
    if (!isProtected(*stored)) {
        try {
            writeOfflineAuthCache(sessions);
        } catch (const std::exception&) {
            deleteAppMetaRow(kOfflineAuthCacheKey);
            return {};
        }
    }
    return sessions;
}

void AuthSessionStore::writeOfflineAuthCache(const std::vector<AuthSession>& sessions) {
    Json list = Json::array();
    for (const AuthSession& session : sessions) list.push_back(authSessionToJson(session));
    const Json document{{"version", 1}, {"sessions", std::move(list)}};
    writeAppMetaValue(database_, kOfflineAuthCacheKey, protect(document.dump()));
}

// Puts the session in front and drops its older entry. Example: with A, B, C cached and room for
// all three, a login of B gives B, A, C. When the limit is reached, the entries at the end fall
// out.
void AuthSessionStore::rememberSessionOffline(const AuthSession& session) {
    const std::string login = normalizedSessionLogin(session.user);
    if (login.empty() || isBlank(session.passwordVerifier)) return;
    std::vector<AuthSession> list{session};
    for (AuthSession& entry : loadOfflineAuthCache()) {
        if (list.size() >= kOfflineAuthCacheLimit) break;
        if (normalizedSessionLogin(entry.user) != login) list.push_back(std::move(entry));
    }
    writeOfflineAuthCache(list);
}

// Looks in the cache first and then at the current session, which is added to the cache when it
// matches the login and has a verifier. An empty login finds nothing.
QCoro::Task<std::optional<AuthSession>> AuthSessionStore::findCachedSessionForLogin(std::string login) {
    const std::string key = normalizedKey(login);
    if (key.empty()) co_return std::nullopt;
    for (AuthSession& entry : loadOfflineAuthCache()) {
        if (normalizedSessionLogin(entry.user) == key) co_return std::move(entry);
    }
    std::optional<AuthSession> current = co_await loadAuthSession();
    if (current && current->user.active && !isBlank(current->passwordVerifier) &&
        normalizedSessionLogin(current->user) == key) {
        rememberSessionOffline(*current);
        co_return current;
    }
    co_return std::nullopt;
}

QCoro::Task<void> AuthSessionStore::forgetOfflinePasswordForLogin(std::string login) {
    const std::string key = normalizedKey(login);
    if (key.empty()) co_return;
    auto drop = [this, key]() { return dropOfflineVerifier(key); };
    co_await runSessionStoreSerialized<void>(drop);
}

// Removes the verifier from both places that hold it. Clearing the cache alone would not last:
// findCachedSessionForLogin would copy the verifier back from the current session.
QCoro::Task<void> AuthSessionStore::dropOfflineVerifier(std::string key) {
    std::vector<AuthSession> kept;
    bool dropped = false;
    for (AuthSession& entry : loadOfflineAuthCache()) {
        if (normalizedSessionLogin(entry.user) == key) {
            dropped = true;
        } else {
            kept.push_back(std::move(entry));
        }
    }
    if (dropped) writeOfflineAuthCache(kept);

    // The current session is read directly: loading it through
    // loadAuthSession could queue a clear behind this very operation. The
    // verifier is no part of the identity, so nothing else changes.
    const std::optional<std::string> stored = readAppMetaValue(database_, kAuthSessionKey);
    if (!stored || isBlank(*stored)) co_return;
    std::optional<AuthSession> current;
    try {
        const Json decoded = decodeProtectedJson(*stored, kAuthSessionKey);
        if (decoded.is_object()) current = readAuthSession(decoded);
    } catch (const std::exception&) {
        co_return;  // an unreadable session keeps no usable verifier
    }
    if (current && normalizedSessionLogin(current->user) == key && !isBlank(current->passwordVerifier)) {
        // The session itself stays signed in with its tokens. With the verifier blank, later
        // refreshes do not put the user back into the offline cache either.
        current->passwordVerifier.clear();
        writeAuthSession(*current);
    }
}

}  // namespace nurv
