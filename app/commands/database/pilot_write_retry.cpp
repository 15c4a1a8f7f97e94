/*
 * Decides whether an SQLite failure is worth repeating and how long to wait before that.
 */
#include "commands/database/pilot_write_retry.h"

#include "core/base/text.h"

#include <cctype>
#include <string>

namespace nurv {

bool isSqliteBusyError(const SqliteError& error) {
    if (error.code() != 0) {
        // Extended code 261 gives 261 & 0xFF = 5, so it counts as busy.
        const int primary = error.code() & 0xFF;
        return primary == 5 || primary == 6;
    }
    // what-for-code: the engine's words tell a busy database
    const std::string text = toLowerAscii(error.what());
    for (const char* marker : {"sqlite_busy", "sqlite_locked", "database is busy", "database is locked"}) {
        if (text.find(marker) != std::string::npos) return true;
    }
    return false;
}

// Attempt 0 waits 25 ms, attempt 5 waits 800 ms.
Duration pilotBusyRetryDelay(int attempt) { return std::chrono::milliseconds(25LL << attempt); }

}  // namespace nurv
