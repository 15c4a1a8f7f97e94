#pragma once
// A request sent straight to the server (a payout, a deletion, a bike's
// identity or owner) waits for what the desk queued before it: while an
// outbox event of its point (or one that names no point) is not delivered,
// the request is refused in place, and the person sends the queue first.
// Otherwise the server would apply it before the earlier operations: a
// payout in a shift the desk has already closed, a deletion that counts no
// prepayment the server has not seen yet.

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kQueuedCashBeforeDirectText =
    "Предыдущие операции кассы этой точки ещё не подтверждены сервером. Синхронизируйте кассу.";
inline constexpr const char* kQueuedRecordsBeforeDirectText =
    "Предыдущие операции этой точки ещё не подтверждены сервером. Нажмите «Синх» и повторите.";

// What the refused request moves: the till's money or a record.
enum class DirectRequestKind { cash, record };

class QueuedOperationsUndelivered : public StateError {
public:
    explicit QueuedOperationsUndelivered(DirectRequestKind kind)
        : StateError(kind == DirectRequestKind::cash ? kQueuedCashBeforeDirectText : kQueuedRecordsBeforeDirectText) {}
};

// The undelivered events a direct request of `pointId` waits for: those of
// the point and those that name none; an empty point waits for all.
std::int64_t countQueuedBeforeDirect(SqliteDatabase& db, const std::string& pointId);

// Throws QueuedOperationsUndelivered while countQueuedBeforeDirect is not 0.
void requireQueueDeliveredBeforeDirect(SqliteDatabase& db, const std::string& pointId, DirectRequestKind kind);

// The same where the desk can send its queue at once: while anything is
// undelivered, `sendQueue` runs once (its failure goes to `log`), and the
// request is refused if something is still undelivered after it.
QCoro::Task<void> deliverQueuedBeforeDirect(EntityCacheStore& cache, std::string pointId, DirectRequestKind kind,
                                            std::function<QCoro::Task<void>()> sendQueue,
                                            std::function<void(const std::string&)> log);

}  // namespace nurv
