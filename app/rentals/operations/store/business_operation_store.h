#pragma once
// The offline-first writer of business operations: every business change is
// recorded in one transaction on the main database with its entity rows, its
// cash rows, one business_operations row and exactly one outbox event, or
// not at all. The server learns of an operation only through that event.

#include "cache/store/entity_cache_store.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/outbox_repository.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

struct BusinessOperationResult {
    std::string operationId;
};

class BusinessOperationStore {
public:
    using ActorIdProvider = std::function<std::optional<std::string>()>;
    using PreOperationRefresh = std::function<QCoro::Task<void>()>;

    static constexpr std::chrono::seconds preOperationRefreshTimeout{3};

    // The store builds its own outbox repository over the same database and
    // actor provider as the shell's, and its own entity cache calling
    // `projection` after every write of an analytics source row (the shell
    // hands in its own hook: see shellBusinessOperationStore).
    BusinessOperationStore(MainDatabase& database, ActorIdProvider currentActorId,
                           PreOperationRefresh preOperationRefresh, Clock& clock = Clock::system(),
                           AnalyticsProjectionHook projection = applyEntityChangesToAnalyticsProjection);

    MainDatabase& database() const { return database_; }
    EntityCacheStore& entityCache() { return cache_; }
    OutboxRepository& outbox() { return outbox_; }
    Clock& clock() const { return clock_; }
    // The signed-in offline actor's id, trimmed; empty when there is none.
    std::string currentActorId() const;

    // Runs the hook and waits for it at most 3 s; returns normally on
    // completion, time-out (the hook runs on by itself) and failure.
    QCoro::Task<void> awaitPreOperationRefresh();

    // The open main database with the entity cache, outbox and contract
    // intent tables in place and the stored category contract rules made
    // current; runs before and outside the transaction.
    std::shared_ptr<SqliteDatabase> openPreparedDatabase();

    // The operation's lineage and odometer checks, its business_operations
    // row (status "pending" with its command fingerprint) and its one outbox
    // event carrying the payload as built (never merged into an earlier
    // event of the operation).
    void stageBusinessOperation(SqliteDatabase& tx, const std::string& eventId, const std::string& occurredAt,
                                const std::string& operationId, Json payload, const std::string& pointId);
    // Called after each staging, inside its transaction: it may only
    // schedule work (the shell sends what was stored on the loop's next
    // turn, after the commit).
    void setStagedListener(std::function<void()> listener) { staged_ = std::move(listener); }

private:
    std::function<void()> staged_;
    MainDatabase& database_;
    ActorIdProvider currentActorId_;
    PreOperationRefresh preOperationRefresh_;
    Clock& clock_;
    OutboxRepository outbox_;
    EntityCacheStore cache_;
};

// The decorated payload of a business_operations row: command_fingerprint,
// command_status (only when the payload has status), status "pending" and
// revision 1.
Json businessOperationRowPayload(const Json& payload);

// A random version-4 UUID for operation ids that need not repeat, outbox
// event ids and contract intent ids.
std::string newBusinessOperationUuid();

}  // namespace nurv
