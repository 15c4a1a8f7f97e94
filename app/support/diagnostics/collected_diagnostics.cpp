#include "support/diagnostics/collected_diagnostics.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/files/debug_log.h"
#include "core/json/contract_timestamps.h"
#include "core/text/diagnostic_redaction.h"
#include "core/update/update_version.h"
#include "rules/support/support_device_report.h"
#include "sync/outbox/outbox_repository.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <filesystem>
#include <stdexcept>

namespace nurv {

namespace {

constexpr std::array<const char*, 4> kTrimmedLists = {"sync_diagnostics", "rental_diagnostics", "recent_unresolved",
                                                      "reconciliation_tasks"};

std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json appMetaOrNull(MainDatabase& database, const char* key) {
    const std::optional<std::string> value = readAppMetaValue(database, key);
    return value ? Json(*value) : Json(nullptr);
}

Json textList(const std::vector<std::string>& lines) {
    Json list = Json::array();
    for (const std::string& line : lines) list.push_back(line);
    return list;
}

}  // namespace

std::vector<std::string> readFileTail(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path);
    const qint64 length = file.size();
    const qint64 start = length <= kDebugLogTailBytes ? 0 : length - kDebugLogTailBytes;
    if (!file.seek(start)) throw std::runtime_error("cannot seek in " + path);
    const QByteArray bytes = file.readAll();
    if (bytes.size() != length - start) throw std::runtime_error("cannot read " + path);
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList pieces = QString::fromUtf8(bytes).split(lineBreak);
    if (start > 0 && !pieces.isEmpty()) pieces.removeFirst();
    if (!pieces.isEmpty() && pieces.last().isEmpty()) pieces.removeLast();
    const qsizetype first = std::max<qsizetype>(0, pieces.size() - static_cast<qsizetype>(kDebugLogTailLines));
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(pieces.size() - first));
    for (qsizetype i = first; i < pieces.size(); ++i) lines.push_back(pieces[i].toStdString());
    return lines;
}

std::vector<std::string> readDebugLogTail(MainDatabase& database) {
    database.open();
    if (!database.filePath()) return {};
    const std::filesystem::path log = database.filePath()->parent_path() / kDebugLogFileName;
    if (!std::filesystem::exists(log)) return {};
    return readFileTail(log.string());
}

namespace {

enum class SyncWordCheck { absent, present, undecided };

// A plain ASCII line is decided by its lower-case text; a line with other
// characters is left to the pattern, whose case folding reaches beyond
// ASCII.
SyncWordCheck checkSyncWords(const std::string& line) {
    std::string lower(line.size(), ' ');
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte >= 0x80) return SyncWordCheck::undecided;
        lower[i] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    for (const char* word : kSyncDiagnosticWords) {
        if (lower.find(word) != std::string::npos) return SyncWordCheck::present;
    }
    return SyncWordCheck::absent;
}

}  // namespace

std::vector<std::string> selectSyncDiagnosticLines(const std::vector<std::string>& lines) {
    static const QRegularExpression syncLine(
        QStringLiteral("(?:next:|business_confirmation:|business_auto_confirmation:|support command "
                       "|sync:|snapshot|reconcil|TimeoutException|SocketException|DatabaseException)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> picked;
    for (auto line = lines.rbegin(); line != lines.rend() && picked.size() < kSyncDiagnosticLines; ++line) {
        const SyncWordCheck check = checkSyncWords(*line);
        if (check == SyncWordCheck::absent) continue;
        if (check == SyncWordCheck::undecided && !syncLine.match(QString::fromStdString(*line)).hasMatch()) continue;
        std::string redacted = redactDiagnosticError(*line);
        if (!redacted.empty()) picked.push_back(std::move(redacted));
    }
    return picked;
}

std::vector<std::string> selectRentalDiagnosticLines(const std::vector<std::string>& lines) {
    std::vector<std::string> picked;
    for (const std::string& line : lines) {
        if (picked.size() >= kRentalDiagnosticLines) break;
        if (isRentalDiagnosticsLine(line)) picked.push_back(clipRentalDiagnosticsLine(line));
    }
    return picked;
}

Json limitDiagnosticPayload(Json payload) {
    if (!payload.is_object()) payload = Json::object();
    for (const char* key : kTrimmedLists) {
        if (!payload.contains(key) || !payload[key].is_array()) payload[key] = Json::array();
    }
    // The size of the compact text is kept by arithmetic while items go, so
    // that the loop does not encode the map per item: the last item of a
    // list takes its text and, after another item, a comma; the first count
    // adds ',"omitted_for_size":' and the counts' text, a later one the
    // change of that text.
    Json omitted = payload.contains("omitted_for_size") && payload["omitted_for_size"].is_object()
                       ? payload["omitted_for_size"]
                       : Json::object();
    bool placed = payload.contains("omitted_for_size");
    std::size_t size = jsonText(payload).size();
    const std::size_t omittedKeyBytes = std::string(",\"omitted_for_size\":").size();
    std::size_t omittedBytes = placed ? jsonText(payload["omitted_for_size"]).size() : 0;
    while (size > kDiagnosticsPayloadBudget) {
        Json* list = nullptr;
        const char* listKey = nullptr;
        for (const char* key : kTrimmedLists) {
            if (payload[key].empty()) continue;
            list = &payload[key];
            listKey = key;
            break;
        }
        if (list == nullptr) throw StateError(kDiagnosticsOverBudgetText);
        size -= jsonText(list->back()).size() + (list->size() > 1 ? 1 : 0);
        list->erase(list->size() - 1);
        omitted[listKey] = omitted.value(listKey, std::int64_t{0}) + 1;
        const std::size_t nowBytes = jsonText(omitted).size();
        size = size - omittedBytes + nowBytes + (placed ? 0 : omittedKeyBytes);
        omittedBytes = nowBytes;
        placed = true;
        payload["omitted_for_size"] = omitted;
    }
    return payload;
}

Json collectSupportDiagnostics(OutboxRepository& outbox, MainDatabase& database, Clock& clock) {
    Json queue = outbox.collectOutboxDiagnostics();
    std::vector<std::string> lines;
    std::optional<std::string> logWarning;
    try {
        lines = readDebugLogTail(database);
    } catch (const std::exception& failure) {
        lines.clear();
        logWarning = redactDiagnosticError(failure.what());
    }
    Json result = Json::object();
    result["status"] = "diagnostics_collected";
    result["schema_version"] = 2;
    result["app_version"] = installedAppVersion;
    result["reported_at"] = formatUtcIsoTimestamp(clock.now().toUtc());
    for (const char* key :
         {"outbox", "recent_unresolved", "unresolved_total", "reconciliation_total", "reconciliation_tasks"}) {
        result[key] = std::move(queue.at(key));
    }
    result["sync_cursor"] = appMetaOrNull(database, "next_sync_cursor");
    result["snapshot_at"] = appMetaOrNull(database, "next_authoritative_snapshot_at");
    result["snapshot_version"] = appMetaOrNull(database, "next_authoritative_snapshot_version");
    result["sync_diagnostics"] = textList(selectSyncDiagnosticLines(lines));
    if (logWarning) result["log_read_warning"] = *logWarning;
    result["log_window"] = Json{{"maximum_lines", static_cast<std::int64_t>(kDebugLogTailLines)},
                                {"maximum_bytes", kDebugLogTailBytes},
                                {"tail_only", true}};
    result["rental_diagnostics"] = textList(selectRentalDiagnosticLines(lines));
    return limitDiagnosticPayload(std::move(result));
}

}  // namespace nurv
