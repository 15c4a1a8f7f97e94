#include "reports/export/csv_encoding.h"

#include "core/async/background_worker_pool.h"
#include "core/json/lenient_values.h"

#include <optional>

namespace nurv {

namespace {

bool startsLikeAFormula(const std::string& text) {
    if (text.empty()) return false;
    const char first = text.front();
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

}  // namespace

std::string csvValueText(const Json& value) {
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
        if (startsLikeAFormula(text)) text.insert(text.begin(), '\'');
    } else if (!value.is_null()) {
        text = jsonTextForm(value);
    }
    bool quote = false;
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '"') escaped += '"';
        if (c == ';' || c == '"' || c == '\n' || c == '\r') quote = true;
        escaped += c;
    }
    return quote ? "\"" + escaped + "\"" : escaped;
}

std::string encodeCsvRows(const Json& rows) {
    std::string bytes = "\xEF\xBB\xBF";
    if (!rows.is_array()) return bytes;
    bool firstRow = true;
    for (const Json& row : rows) {
        if (!firstRow) bytes += "\r\n";
        firstRow = false;
        if (!row.is_array()) continue;
        bool firstValue = true;
        for (const Json& value : row) {
            if (!firstValue) bytes += ';';
            firstValue = false;
            bytes += csvValueText(value);
        }
    }
    return bytes;
}

Json csvEncodeJob(const Json& rows) {
    const std::string bytes = encodeCsvRows(rows);
    return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Completion<Json> startCsvEncodeJob(BackgroundWorkerPool& pool, Json rows) {
    return pool.submitKeyedWorkerJob(csvEncodeJob, BackgroundComputePriority::interactive, std::move(rows),
                                     workerJobKey(kCsvEncodeJobKind, std::nullopt), kCsvEncodeJobLabel);
}

}  // namespace nurv
