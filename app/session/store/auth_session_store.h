#pragma once
// The stored identity of this computer for the next backend: the current
// login session, the offline auth cache of recent users, the sync device
// session and the installation id. All four are protected values of the
// settings table. The store also keeps the identity bookkeeping (generation,
// writes in flight, fingerprints) with which operations that span awaits
// notice that a login, sign-out or registration happened meanwhile.

#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/secrets/dpapi_protector.h"
#include "session/records/auth_session.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kAuthSessionKey = "next_auth_session";
inline constexpr const char* kOfflineAuthCacheKey = "next_offline_auth_cache";
inline constexpr const char* kDeviceSessionKey = "next_device_session";
inline constexpr const char* kInstallationIdKey = "next_installation_id";
inline constexpr std::size_t kOfflineAuthCacheLimit = 32;

class AuthSessionStore {
public:
    AuthSessionStore(MainDatabase& database, std::shared_ptr<DataProtector> protector = systemDataProtector(),
                     Clock& clock = Clock::system());

    AuthSessionStore(const AuthSessionStore&) = delete;
    AuthSessionStore& operator=(const AuthSessionStore&) = delete;

    // Identity bookkeeping, read by operations that span awaits.
    std::int64_t identityGeneration() const { return generation_; }
    int identityWritesInFlight() const { return identityWrites_; }
    int authWritesInFlight() const { return authWrites_; }
    // The part of the identity generation that follows the signed-in
    // account alone (login, sign-out, a refresh to another identity): a
    // device registration or a new installation id leaves it.
    std::int64_t accountGeneration() const { return accountGeneration_; }

    // The main database holder the store writes to.
    MainDatabase& database() { return database_; }

    // --- current session and offline auth cache ---

    // The stored session, or nothing. An unreadable value is deleted; a value
    // stored without protection is rewritten protected.
    QCoro::Task<std::optional<AuthSession>> loadAuthSession();
    // Stores a new current session (saved now, the given login session id or
    // a new one) and, for an active user with a verifier, remembers it in the
    // offline auth cache.
    QCoro::Task<void> saveAuthSession(std::string passwordVerifier, AuthTokenSet tokens, SessionUser user,
                                      std::optional<std::string> loginSessionId = std::nullopt);
    // Deletes the current session; the offline auth cache stays.
    QCoro::Task<void> clearAuthSession();
    // The compare-and-store of a token refresh: true when the new tokens and
    // user replaced the session the refresh started from.
    QCoro::Task<bool> storeRefreshedSession(AuthSession previous, AuthTokenSet tokens, SessionUser user);
    // The compare-and-store of an authority refresh that began at
    // `refreshStart`: the stored session of the same user, saved no later
    // than that, gets the new user (its tokens, verifier and login session id
    // kept), and the offline auth cache holds it once. True when both were
    // written and no identity change happened meanwhile.
    QCoro::Task<bool> storeRefreshedAuthority(SessionUser user, Instant refreshStart);

    std::vector<AuthSession> loadOfflineAuthCache();
    void writeOfflineAuthCache(const std::vector<AuthSession>& sessions);
    void rememberSessionOffline(const AuthSession& session);
    QCoro::Task<std::optional<AuthSession>> findCachedSessionForLogin(std::string login);
    // Drops the offline verifier of a login (its offline auth cache entry and
    // the verifier of the current session when that is the login's), after
    // the server refused the login's password.
    QCoro::Task<void> forgetOfflinePasswordForLogin(std::string login);

    // Text with the "dpapi:v1:" prefix unprotected, any other text as it is.
    std::string unwrapProtectedValue(const std::string& stored) const;

    // Queues an operation (called with no arguments, returning
    // QCoro::Task<T>) after every session write queued before it; a failure
    // of an earlier one does not stop it.
    template <typename T, typename OpFn>
    QCoro::Task<T> runSessionStoreSerialized(OpFn op) {
        return writeChain_.run<T>("session", std::move(op));
    }
    bool sessionWriteChainBusy() const { return writeChain_.busy("session"); }

    // --- installation id and device session ---

    QCoro::Task<std::string> installationIdFuture();
    std::string loadOrCreateInstallationId();
    void storeInstallationId(const std::string& id);

    std::optional<DeviceSession> loadDeviceSession();
    void writeDeviceSession(const DeviceSession& session);
    void deleteDeviceSession();
    // Stores a registration's result for the owner and installation.
    DeviceSession storeDeviceSession(const DeviceRegistration& answer, const std::string& installationId,
                                     const std::string& ownerUserId);

private:
    struct Fingerprint {
        bool known = false;
        std::optional<std::string> value;
    };
    // Counts one write as in flight (and, for auth writes, as an auth write)
    // for as long as it lives, when `active`.
    class WriteCount {
    public:
        WriteCount(AuthSessionStore& store, bool active, bool authWrite)
            : store_(store), active_(active), authWrite_(authWrite) {
            if (!active_) return;
            ++store_.identityWrites_;
            if (authWrite_) ++store_.authWrites_;
        }
        ~WriteCount() {
            if (!active_) return;
            --store_.identityWrites_;
            if (authWrite_) --store_.authWrites_;
        }
        WriteCount(const WriteCount&) = delete;
        WriteCount& operator=(const WriteCount&) = delete;

    private:
        AuthSessionStore& store_;
        bool active_;
        bool authWrite_;
    };

    void recordWrite(Fingerprint& slot, const std::optional<std::string>& value);
    void recordLoad(Fingerprint& slot, const std::optional<std::string>& value, std::int64_t generationAtStart);
    void undoWrite(Fingerprint& slot, const std::string& value);

    std::string protect(const std::string& text) const;
    // Unwraps and parses a stored value; a FormatError naming only the key
    // when it is no JSON (the text may hold secrets, so it is never quoted).
    Json decodeProtectedJson(const std::string& stored, const char* key) const;
    static bool isProtected(const std::string& stored);
    void writeAuthSession(const AuthSession& session);
    void deleteAppMetaRow(const char* key);

    QCoro::Task<void> writeSavedSession(AuthSession session);
    QCoro::Task<void> deleteStoredSession();
    QCoro::Task<void> dropOfflineVerifier(std::string key);
    bool commitRefreshedAuthority(const SessionUser& user, const Instant& refreshStart, const std::string& fingerprint,
                                  std::int64_t& generation, bool& written);
    QCoro::Task<bool> commitRefreshedSession(AuthSession previous, AuthTokenSet tokens, SessionUser user,
                                             std::int64_t generation);

    MainDatabase& database_;
    DpapiProtector protector_;
    Clock& clock_;
    KeyedSerializer writeChain_;

    std::int64_t generation_ = 0;
    std::int64_t accountGeneration_ = 0;
    int identityWrites_ = 0;
    int authWrites_ = 0;
    Fingerprint authFingerprint_;
    Fingerprint deviceFingerprint_;

    std::optional<std::string> cachedInstallationId_;
    std::optional<std::string> lastStoredInstallationId_;
};

}  // namespace nurv
