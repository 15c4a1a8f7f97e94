#pragma once
// The answer of the support command "collect_diagnostics": the delivery
// queue, the reconciliation work, the sync cursor and the recent debug log
// lines about sync and rental submission, redacted and kept under 60000
// bytes of JSON.

#include "core/base/json.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace nurv {

class Clock;
class MainDatabase;
class OutboxRepository;

inline constexpr std::size_t kDiagnosticsPayloadBudget = 60000;
inline constexpr std::int64_t kDebugLogTailBytes = 262144;
inline constexpr std::size_t kDebugLogTailLines = 2000;
inline constexpr std::size_t kSyncDiagnosticLines = 160;
inline constexpr std::size_t kRentalDiagnosticLines = 120;
// The words, in lower case, of the log lines reported as sync lines.
inline constexpr std::array<const char*, 10> kSyncDiagnosticWords = {"next:",
                                                                     "business_confirmation:",
                                                                     "business_auto_confirmation:",
                                                                     "support command ",
                                                                     "sync:",
                                                                     "snapshot",
                                                                     "reconcil",
                                                                     "timeoutexception",
                                                                     "socketexception",
                                                                     "databaseexception"};
inline constexpr const char* kDiagnosticsOverBudgetText = "Diagnostic metadata exceeds safe budget";

// The result object in its key order, after limitDiagnosticPayload. A
// failing query fails it; an unreadable log only adds "log_read_warning".
Json collectSupportDiagnostics(OutboxRepository& outbox, MainDatabase& database, Clock& clock);

// The last 262144 bytes of karisto_debug.log beside the main database file,
// as lines (see readFileTail); none without a database path or a log.
std::vector<std::string> readDebugLogTail(MainDatabase& database);
// The file's last 262144 bytes decoded as UTF-8, split at line breaks; a
// cut first line and an empty last piece dropped; the last 2000 lines.
// Throws when the file cannot be read.
std::vector<std::string> readFileTail(const std::string& path);
// The lines about sync, redacted, newest first, at most 160.
std::vector<std::string> selectSyncDiagnosticLines(const std::vector<std::string>& lines);
// The lines of rental submissions and unavailable bikes, redacted to 1000
// characters, the first 120 in file order.
std::vector<std::string> selectRentalDiagnosticLines(const std::vector<std::string>& lines);
// Drops the last items of "sync_diagnostics", then "rental_diagnostics",
// "recent_unresolved" and "reconciliation_tasks" until the JSON text is at
// most 60000 bytes, counting them under "omitted_for_size"; a StateError
// when the four lists are empty and it is still over.
Json limitDiagnosticPayload(Json payload);

}  // namespace nurv
