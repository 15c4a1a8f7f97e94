/*
 * Encodes JSON rows as CSV bytes and runs that work in the pool. encodeCsvRows walks rows and
 * values, appendCsvValue decides by type whether the formula guard applies, and appendCsvText does
 * the quoting. csvFileBytes submits the job, awaits its binary result and copies it into a string.
 */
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

namespace {

// Quote, apostrophe, then text: the guard sits inside the quotes so that the reader sees it as the
// first character of the value. For example =A1;B1 becomes "'=A1;B1".
void appendCsvText(std::string& out, std::string_view text, bool guard) {
    const bool quote = text.find_first_of(";\"\n\r") != std::string_view::npos;
    if (quote) out += '"';
    if (guard) out += '\'';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    if (quote) out += '"';
}

void appendCsvValue(std::string& out, const Json& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        appendCsvText(out, text, startsLikeAFormula(text));
    } else if (!value.is_null()) {
        // Numbers pass unguarded, so -5 stays a number and does not turn into the text '-5.
        appendCsvText(out, jsonTextForm(value), false);
    }
}

}  // namespace

std::string encodeCsvRows(const Json& rows) {
    std::string bytes = "\xEF\xBB\xBF";
    if (!rows.is_array()) return bytes;
    bool firstRow = true;
    for (const Json& row : rows) {
        // The separator precedes every row but the first, and comes before the list check, so an
        // entry that is not a list still takes up a line.
        if (!firstRow) bytes += "\r\n";
        firstRow = false;
        if (!row.is_array()) continue;
        bool firstValue = true;
        for (const Json& value : row) {
            if (!firstValue) bytes += ';';
            firstValue = false;
            appendCsvValue(bytes, value);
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

QCoro::Task<std::string> csvFileBytes(BackgroundWorkerPool& pool, Json rows) {
    Completion<Json> job = startCsvEncodeJob(pool, std::move(rows));
    const Json bytes = co_await job;
    // Refers into the awaited value, which is a local and outlives the copy below.
    const Json::binary_t& binary = bytes.get_binary();
    co_return std::string(binary.begin(), binary.end());
}

}  // namespace nurv
