#include "rules/support/support_device_report.h"

#include "core/base/text.h"
#include "core/json/contract_timestamps.h"
#include "core/records/money_value.h"
#include "core/text/diagnostic_redaction.h"
#include "core/update/update_version.h"
#include "rules/support/support_heartbeat_vocabulary.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

constexpr int kSupportOsVersionLimit = 256;
constexpr int kSupportSyncErrorLimit = 500;
constexpr int kRentalDiagnosticsLineLimit = 1000;

bool isRemoteDesktopToolId(const std::string& id) {
    return id.size() >= 5 && id.size() <= 16 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void putSupportIdIfValid(Json& json, const char* key, const std::string& raw) {
    const std::string id = normalizeDiagnosticId(raw);
    if (!id.empty()) json[key] = id;
}

}  // namespace

Json supportDeviceReportBody(const SupportDeviceReport& report) {
    Json json = Json::object();
    json["app_name"] = normalizeDiagnosticText("karisto_windows", 64);
    json["app_version"] = normalizeDiagnosticText(installedAppVersion, 32);
    json["hostname"] = normalizeDiagnosticText(report.hostName, 128);
    json["platform"] = sanitizeIdentifierKey("windows", 32);
    json["sync_cursor"] = std::max<std::int64_t>(report.syncCursor, 0);
    json["pending_outbox_count"] = std::max<std::int64_t>(report.pendingOutboxCount, 0);
    json["failed_outbox_count"] = std::max<std::int64_t>(report.failedOutboxCount, 0);
    json["dead_outbox_count"] = std::max<std::int64_t>(report.deadOutboxCount, 0);
    json["rejected_outbox_count"] = std::max<std::int64_t>(report.rejectedOutboxCount, 0);
    json["pending_photo_count"] = std::max<std::int64_t>(report.pendingPhotoCount, 0);
    json["cache_counts"] = cacheCountsJson(report.cacheCounts);
    putSupportIdIfValid(json, "install_id", report.installId);
    if (!report.osVersion.empty()) json["os_version"] = redactSensitiveText(report.osVersion, kSupportOsVersionLimit);
    if (const std::string architecture = sanitizeIdentifierKey(report.architecture, 48); !architecture.empty()) {
        json["architecture"] = architecture;
    }
    putSupportIdIfValid(json, "current_point_id", report.currentPointId);
    if (report.lastSyncAt) {
        const std::string at = formatUtcIsoTimestamp(report.lastSyncAt->toUtc());
        json["last_sync_at"] = at;
        // A sync that ended with an error is not a successful one.
        if (trimText(report.lastSyncError).empty()) json["last_successful_sync_at"] = at;
    }
    if (!report.lastSyncError.empty()) {
        json["last_sync_error"] = redactSensitiveText(report.lastSyncError, kSupportSyncErrorLimit);
    }
    putSupportIdIfValid(json, "cash_point_id", report.cashPointId);
    if (report.localCashAmount) json["local_cash_amount"] = moneyJsonReal(*report.localCashAmount);
    if (report.cashObservedAt) json["cash_observed_at"] = formatUtcIsoTimestamp(report.cashObservedAt->toUtc());
    if (const std::string toolId = trimText(report.remoteDesktopToolId); isRemoteDesktopToolId(toolId)) {
        json["remote_support_provider"] = "rudesktop";
        json["remote_support_id"] = toolId;
    }
    return json;
}

bool isRentalDiagnosticsLine(std::string_view line) {
    static const QRegularExpression unavailableBike(
        QStringLiteral("busy:error.*Bike [A-Fa-f0-9-]{36} is not available"));
    if (line.find("rental_submit:") != std::string_view::npos) return true;
    // The pattern needs these words; most log lines go without the regex.
    if (line.find("busy:error") == std::string_view::npos) return false;
    return unavailableBike.match(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))).hasMatch();
}

std::string clipRentalDiagnosticsLine(std::string_view line) {
    return redactSensitiveText(line, kRentalDiagnosticsLineLimit);
}

}  // namespace nurv
