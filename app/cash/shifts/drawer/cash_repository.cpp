/*
 * Binds the cash services to one cache, outbox, client and session store, all held by reference,
 * so these must outlive the repository. The drawer reader works over the fetcher, and both reach
 * the device session through callbacks on the session store instead of a copy taken at
 * construction.
 */
#include "cash/shifts/drawer/cash_repository.h"

#include "core/crypto/identifiers.h"
#include "session/records/device_session.h"
#include "session/store/auth_session_store.h"

#include <utility>

namespace nurv {

CashRepository::CashRepository(EntityCacheStore& store, OutboxRepository& outbox, ApiClient& api,
                               AuthSessionStore& sessions, UserIdProvider currentUserIdText, Clock& clock,
                               IdentifierGenerator newId)
    : store_(store),
      outbox_(outbox),
      api_(api),
      sessions_(sessions),
      newId_(newId ? std::move(newId) : IdentifierGenerator([] { return generateUuidV4(); })),
      currentUserIdText_(std::move(currentUserIdText)),
      clock_(clock),
      fetcher_(store, api, [&sessions] { return sessions.loadDeviceSession(); }),
      drawers_(store, clock, fetcher_, [&sessions]() -> std::optional<DrawerDeviceScope> {
          // Without a device session the reader gets no scope, rather than one with an empty
          // point.
          const std::optional<DeviceSession> session = sessions.loadDeviceSession();
          if (!session) return std::nullopt;
          return DrawerDeviceScope{session->pointId, session->scopeAll};
      }) {}

std::string CashRepository::newOperationId() const { return newId_(); }

std::optional<std::string> CashRepository::currentUserIdText() const {
    return currentUserIdText_ ? currentUserIdText_() : std::nullopt;
}

ScopedCashSources CashRepository::sources() {
    // A copy: assigning the member later does not change sources already handed out.
    std::function<void()> apply = applyRejectedServerStateForScope;
    return ScopedCashSources{store_, drawers_, [apply] {
                                 if (apply) apply();
                             }};
}

}  // namespace nurv
