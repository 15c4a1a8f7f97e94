#pragma once
// The workstation's state as the support heartbeat reports it, and its JSON
// form; the predicates that pick rental diagnostics lines from the log.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

struct SupportDeviceReport {
    std::string installId;
    std::string hostName;
    std::string osVersion;
    std::string architecture;
    std::string currentPointId;
    std::int64_t syncCursor = 0;
    std::int64_t pendingOutboxCount = 0;
    std::int64_t failedOutboxCount = 0;
    std::int64_t deadOutboxCount = 0;
    std::int64_t rejectedOutboxCount = 0;
    std::int64_t pendingPhotoCount = 0;
    std::map<std::string, std::int64_t> cacheCounts;
    std::optional<Instant> lastSyncAt;
    std::string lastSyncError;
    std::string cashPointId;
    std::optional<Money> localCashAmount;
    std::optional<Instant> cashObservedAt;
    std::string remoteDesktopToolId;
};

// The report's JSON object in the heartbeat's key order; optional keys only
// when they hold a value. "last_successful_sync_at" is written only when the
// last sync ended without an error.
Json supportDeviceReportBody(const SupportDeviceReport& report);

// A rental submission line or a busy-action failure naming a bike the server
// reported as unavailable.
bool isRentalDiagnosticsLine(std::string_view line);
// The line redacted and cut to 1000 characters.
std::string clipRentalDiagnosticsLine(std::string_view line);

}  // namespace nurv
