#pragma once
// The cash command intents in app_meta: one per staged cash command, from
// its staging until it is settled (the server applied it, or refused it and
// its state was restored, and the point's stored drawer is authoritative
// again when the command changes the drawer).

#include "cache/store/entity_cache_store.h"
#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCashCommandIntentKeyPrefix = "cash_command_intent:";

struct CashCommandIntent {
    std::string operationId;  // lower-case; the key's suffix when the value names none
    std::string pointId;
    std::string label;  // "Предыдущая операция кассы" when the value names none
    std::optional<Instant> occurredAt;
    std::optional<Instant> createdAt;
    bool refused = false;  // the newest outbox event is Rejected or RejectedPendingReconcile
};

// The point's intents (every intent without a point), by created time (none
// first) then operation id.
std::vector<CashCommandIntent> listCashCommandIntents(EntityCacheStore& store,
                                                      const std::optional<std::string>& pointId);
std::vector<CashCommandIntent> listCashCommandIntents(SqliteDatabase& db, const std::optional<std::string>& pointId);

bool isCashCommandIntentSettled(SqliteDatabase& db, const std::string& operationId);
// The point (server id) of a command the server has answered (its newest
// outbox event Applied, Rejected or RejectedPendingReconcile) whose intent
// is not settled because the command changes the drawer: that point's
// drawer must be read again. None otherwise.
std::optional<std::string> pointAwaitingDrawerAfterAnswer(EntityCacheStore& store, const std::string& operationId);
// Deletes the point's settled intents; how many.
int pruneSettledCashCommandIntents(EntityCacheStore& store, const std::string& pointId);
// The operation id must be a server UUID ("cash operation id").
bool isCashCommandSettled(EntityCacheStore& store, const std::string& operationId);
// Deletes the settled intent; refuses an unsettled one and a missing row.
void clearSettledCashCommandIntent(EntityCacheStore& store, const std::string& operationId);

}  // namespace nurv
