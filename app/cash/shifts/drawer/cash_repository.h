#pragma once
// The workspace's cash data service, made once with the shell's services:
// the entity cache, the outbox, the main server client and the session
// store it works over, the operation ids and the acting user it stamps on
// cash commands, and the fetch of the points' drawers with its one request
// in flight per point.

#include "cache/lists/cash_drawer_state_reader.h"
#include "cash/shifts/drawer/cash_drawer_fetch.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "core/base/clock.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class AuthSessionStore;
class EntityCacheStore;
class OutboxRepository;

class CashRepository {
public:
    using IdentifierGenerator = std::function<std::string()>;
    using UserIdProvider = std::function<std::optional<std::string>()>;

    // `newId` gives a fresh lowercase version-4 UUID at each call by default.
    CashRepository(EntityCacheStore& store, OutboxRepository& outbox, ApiClient& api, AuthSessionStore& sessions,
                   UserIdProvider currentUserIdText, Clock& clock = Clock::system(), IdentifierGenerator newId = {});
    CashRepository(const CashRepository&) = delete;
    CashRepository& operator=(const CashRepository&) = delete;

    EntityCacheStore& entityCache() const { return store_; }
    OutboxRepository& outbox() const { return outbox_; }
    ApiClient& api() const { return api_; }
    AuthSessionStore& sessions() const { return sessions_; }
    Clock& clock() const { return clock_; }

    std::string newOperationId() const;
    // The signed-in server user id; none while nobody is signed in.
    std::optional<std::string> currentUserIdText() const;

    // The server drawer fetch over the device session of the session store.
    CashDrawerFetcher& drawerFetcher() { return fetcher_; }
    CashDrawerStateReader& drawerStates() { return drawers_; }
    // Points whose drawer request runs now.
    std::size_t drawerRequestsInFlight() const { return fetcher_.requestsInFlight(); }

    // The server state put back for rejected events of the device's scope,
    // run before cash data is read; nothing when not given.
    std::function<void()> applyRejectedServerStateForScope;
    ScopedCashSources sources();

private:
    EntityCacheStore& store_;
    OutboxRepository& outbox_;
    ApiClient& api_;
    AuthSessionStore& sessions_;
    IdentifierGenerator newId_;
    UserIdProvider currentUserIdText_;
    Clock& clock_;
    CashDrawerFetcher fetcher_;
    CashDrawerStateReader drawers_;
};

}  // namespace nurv
