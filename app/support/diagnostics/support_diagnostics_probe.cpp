#include "support/diagnostics/support_diagnostics_probe.h"

#include "support/diagnostics/support_device_report_service.h"

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/identifier_key.h"
#include "rules/support/support_heartbeat_vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace nurv {

namespace {

constexpr qint64 kBoundedTextFileLimit = 262144;

template <typename Probe, typename Value>
Value probeOr(Value fallback, Probe probe) {
    try {
        return probe();
    } catch (...) {
        return fallback;
    }
}

std::string folderOfEntityType(std::string type) {
    type = trimText(type);
    if (type == "cash/shifts") return "cash_shifts";
    if (type == "cash/operations") return "cash_operations";
    std::replace(type.begin(), type.end(), '/', '_');
    return type;
}

}  // namespace

SupportDiagnosticsProbe makeSupportDiagnosticsProbe(MainDatabase& database) {
    const SupportDeviceReportService service(database, [] { return readSystemIdentity(); });
    return service.probe();
}

SystemIdentity readSystemIdentity() {
    try {
        return currentPlatformDescription();
    } catch (...) {
        return SystemIdentity{};
    }
}

bool sqliteTableExists(SqliteDatabase& db, const std::string& table) {
    return !db.query("SELECT name FROM sqlite_master WHERE type = ? AND name = ? LIMIT 1", {"table", table}).empty();
}

std::optional<std::string> readStoredSyncCursor(SqliteDatabase& db) {
    if (!sqliteTableExists(db, "app_meta")) return std::nullopt;
    const std::vector<Json> rows = db.query("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {"next_sync_cursor"});
    if (rows.empty() || !rows.front().contains("value") || rows.front()["value"].is_null()) return std::nullopt;
    const Json& value = rows.front()["value"];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

SupportOutboxBuckets countSupportOutboxBuckets(SqliteDatabase& db) {
    SupportOutboxBuckets buckets;
    if (!sqliteTableExists(db, "next_outbox_events")) return buckets;
    static constexpr const char* kDead =
        "(status IN ('Rejected', 'DeadLetter', 'ReceiptIdentityMismatch', 'RejectedPendingReconcile') OR "
        "(status IN ('Pending', 'Failed') AND attempt_count >= 8))";
    const std::string sql =
        std::string(
            "SELECT "
            "SUM(CASE WHEN (status IN ('Pending', 'Failed') AND attempt_count < 8) OR status IN ('Sending', "
            "'ReceiptProbeInFlight', 'ReceiptVerifiedAbsent') THEN 1 ELSE 0 END) AS pending, "
            "SUM(CASE WHEN status IN ('Pending', 'Failed', 'ReceiptVerifiedAbsent') AND attempt_count > 0 "
            "AND attempt_count < 8 THEN 1 ELSE 0 END) AS failed, "
            "SUM(CASE WHEN ") +
        kDead + " THEN 1 ELSE 0 END) AS dead, SUM(CASE WHEN " + kDead +
        " THEN 1 ELSE 0 END) AS rejected FROM next_outbox_events";
    const std::vector<Json> rows = db.query(sql);
    if (rows.empty()) return buckets;
    const Json& row = rows.front();
    const auto countOf = [&row](const char* key) { return toNonNegativeCount(row.value(key, Json())); };
    buckets.pending = countOf("pending");
    buckets.failed = countOf("failed");
    buckets.dead = countOf("dead");
    buckets.rejected = countOf("rejected");
    return buckets;
}

std::int64_t countPendingPhotosForSupport(SqliteDatabase& db) {
    if (!sqliteTableExists(db, "client_photo_outbox")) return 0;
    const std::vector<Json> rows =
        db.query("SELECT COUNT(*) AS count FROM client_photo_outbox WHERE status = 'Pending'");
    return rows.empty() ? 0 : toNonNegativeCount(rows.front().value("count", Json()));
}

std::map<std::string, std::int64_t> countEntityCacheByType(SqliteDatabase& db) {
    std::map<std::string, std::int64_t> counts;
    if (!sqliteTableExists(db, "next_entity_cache")) return counts;
    for (const Json& row : db.query("SELECT entity_type, COUNT(*) AS count FROM next_entity_cache WHERE operation <> "
                                    "'delete' GROUP BY entity_type ORDER BY entity_type LIMIT 64")) {
        const Json& type = row.value("entity_type", Json());
        const std::string key =
            sanitizeIdentifierKey(folderOfEntityType(type.is_string() ? type.get<std::string>() : std::string()), 64);
        if (key.empty()) continue;
        const Json& raw = row.value("count", Json());
        if (raw.is_number() && raw.get<double>() < 0) continue;
        counts[key] += toNonNegativeCount(raw);
    }
    return counts;
}

std::optional<RemoteDesktopToolId> detectRemoteDesktopTool(const SupportEnvironment& environment,
                                                           const BoundedTextFileReader& readFile) {
    static const QRegularExpression idLine(
        QStringLiteral(R"(^\s*id\s*=\s*["']?([0-9]{5,16})["']?\s*(?:#.*)?$)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> folders;
    for (const char* name : {"APPDATA", "LOCALAPPDATA"}) {
        const std::string folder = environment ? environment(name).value_or("") : std::string();
        if (isBlank(folder) || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        const QString path =
            QDir::toNativeSeparators(QString::fromStdString(folder) + "/RuDesktop/config/RuDesktop.toml");
        std::optional<std::string> text;
        try {
            text = readFile(path.toStdString());
        } catch (...) {
            continue;
        }
        if (!text || text->empty()) continue;
        const QRegularExpressionMatch match = idLine.match(QString::fromStdString(*text));
        if (match.hasMatch()) return RemoteDesktopToolId{"rudesktop", match.captured(1).toStdString()};
    }
    return std::nullopt;
}

std::optional<std::string> readBoundedTextFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || !info.isFile() || info.size() <= 0 || info.size() > kBoundedTextFileLimit)
        return std::nullopt;
    return readTextFileUtf8(path);
}

std::string readTextFileUtf8(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path);
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(bytes).toStdString();
}

SupportDeviceReport collectSupportDeviceReport(const SupportDiagnosticsProbe& probe,
                                               const SupportReportContext& context) {
    SupportDeviceReport report;
    std::shared_ptr<SqliteDatabase> db;
    try {
        if (probe.database != nullptr) db = probe.database->open();
    } catch (...) {
        db.reset();
    }
    if (db) {
        report.syncCursor = probeOr(std::int64_t{0}, [&db] {
            const std::optional<std::string> cursor = readStoredSyncCursor(*db);
            return cursor ? toNonNegativeCount(Json(*cursor)) : std::int64_t{0};
        });
        const SupportOutboxBuckets buckets =
            probeOr(SupportOutboxBuckets{}, [&db] { return countSupportOutboxBuckets(*db); });
        report.pendingOutboxCount = buckets.pending;
        report.failedOutboxCount = buckets.failed;
        report.deadOutboxCount = buckets.dead;
        report.rejectedOutboxCount = buckets.rejected;
        report.pendingPhotoCount = probeOr(std::int64_t{0}, [&db] { return countPendingPhotosForSupport(*db); });
        report.cacheCounts =
            probeOr(std::map<std::string, std::int64_t>{}, [&db] { return countEntityCacheByType(*db); });
    }
    const std::optional<RemoteDesktopToolId> tool = probeOr(std::optional<RemoteDesktopToolId>{}, [&probe] {
        return detectRemoteDesktopTool(probe.environment, probe.readBoundedTextFile);
    });
    const SystemIdentity identity = probe.systemIdentity
                                        ? probeOr(SystemIdentity{}, [&probe] { return probe.systemIdentity(); })
                                        : SystemIdentity{};
    report.installId = context.installId;
    report.hostName = identity.hostName;
    report.osVersion = identity.osVersion;
    report.architecture = identity.architecture;
    report.currentPointId = context.pointId;
    report.lastSyncAt = context.lastSyncAt;
    report.lastSyncError = context.lastSyncError;
    report.cashPointId = context.cashPointId;
    report.localCashAmount = context.localCashAmount;
    report.cashObservedAt = context.cashObservedAt;
    if (tool) report.remoteDesktopToolId = tool->id;
    return report;
}

}  // namespace nurv
