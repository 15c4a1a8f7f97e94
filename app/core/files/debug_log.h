#pragma once
// The debug log karisto_debug.log beside the main database: one line per
// event, "[" local time "] " text. Logging never fails the caller.

#include "core/base/clock.h"
#include "core/files/app_data_directory.h"

#include <filesystem>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kDebugLogFileName = "karisto_debug.log";

class DebugLog {
public:
    // The log's path comes from the data folder alone, so that a failed open
    // of the database can still be logged.
    DebugLog(AppDataLocation location, Clock& clock);

    // Appends one whole line, with the values of secrets named in it
    // (password, token, API or device key, authorization) redacted; every
    // error is swallowed.
    void appendDebugLog(const std::string& text);

    // The log file's path, or nothing while the data folder cannot be made.
    std::optional<std::filesystem::path> filePath();

    // One log line without its line feed.
    static std::string formatLine(const Instant& at, const std::string& text);

private:
    AppDataLocation location_;
    Clock& clock_;
    std::optional<std::filesystem::path> path_;
};

}  // namespace nurv
