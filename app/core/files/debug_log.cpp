/*
 * Appends timestamped, redacted lines to a log file whose path is worked out on first use and then
 * kept. Each append opens the file anew, and it closes when the QFile goes out of scope.
 */
#include "core/files/debug_log.h"

#include "core/text/redaction.h"

#include <QFile>

namespace nurv {

DebugLog::DebugLog(AppDataLocation location, Clock& clock) : location_(std::move(location)), clock_(clock) {}

std::optional<std::filesystem::path> DebugLog::filePath() {
    // Only a success is remembered, so after a failure the next call tries to make the folder
    // again.
    if (path_) return path_;
    try {
        const std::filesystem::path folder = mainDatabaseDirectory(appDataDirectory(location_));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A folder that already exists is no error here.
        if (error) return std::nullopt;
        path_ = folder / kDebugLogFileName;
    } catch (...) {
        return std::nullopt;
    }
    return path_;
}

std::string DebugLog::formatLine(const Instant& at, const std::string& text) {
    return "[" + at.toLocal().toIso8601() + "] " + text;
}

void DebugLog::appendDebugLog(const std::string& text) {
    try {
        const auto path = filePath();
        if (!path) return;
        QFile file(QString::fromStdString(path->string()));
        // Without the Text flag the line feed is written as the single byte it is.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        // Callers build lines from error texts; a secret named in one stays out.
        const std::string line = formatLine(clock_.now(), redactSecretText(text)) + "\n";
        file.write(line.data(), static_cast<qint64>(line.size()));
    } catch (...) {
        // Logging must never break the operation that logs.
    }
}

}  // namespace nurv
