#pragma once
// retrySqliteWriteOnBusy: every writer of the pilot database runs its write
// transaction through it. The action runs in one BEGIN IMMEDIATE
// transaction; while SQLite reports the database busy or locked the whole
// transaction is repeated, at most seven attempts, after waits of 25 ms
// doubling up to 800 ms on the given clock. Any other failure, and a busy
// failure of the last attempt, reaches the caller at once.

#include "core/async/async_time.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"

#include <QCoroTask>

#include <memory>
#include <type_traits>

namespace nurv {

inline constexpr int kPilotWriteAttempts = 7;

// Busy or locked: the result code's low 8 bits are 5 or 6 (extended codes
// included); without a code, the message names a busy or locked database.
bool isSqliteBusyError(const SqliteError& error);

// 25 ms × 2^attempt.
Duration pilotBusyRetryDelay(int attempt);

template <typename Fn>
QCoro::Task<std::invoke_result_t<Fn&, SqliteDatabase&>> retrySqliteWriteOnBusy(
    std::shared_ptr<SqliteDatabase> connection, Clock* clock, Fn action) {
    using Result = std::invoke_result_t<Fn&, SqliteDatabase&>;
    for (int attempt = 0; attempt < kPilotWriteAttempts; ++attempt) {
        try {
            if constexpr (std::is_void_v<Result>) {
                connection->transaction([&] { action(*connection); }, TransactionMode::immediate);
                co_return;
            } else {
                co_return connection->transaction([&] { return action(*connection); }, TransactionMode::immediate);
            }
        } catch (const SqliteError& error) {
            if (!isSqliteBusyError(error) || attempt == kPilotWriteAttempts - 1) throw;
        }
        co_await sleepFor(clock, pilotBusyRetryDelay(attempt));
    }
    throw StateError("Unreachable SQLite writer retry state.");
}

}  // namespace nurv
