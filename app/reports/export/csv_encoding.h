#pragma once
// The CSV files of the export section: rows of plain values (texts,
// integers, reals, null) encoded for Excel (";" between values, CR LF
// between rows, UTF-8 with a byte order mark), in a pool worker.

#include "core/async/async_completion.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

class BackgroundWorkerPool;

inline constexpr char kCsvEncodeJobKind[] = "csv";
inline constexpr char kCsvEncodeJobLabel[] = "NURV CSV export";

// The rows (row 0 the column names) as the file's bytes: EF BB BF, values
// joined by ";", rows by CR LF, no line end after the last row. Entries that
// are not lists count as empty rows. A value: null empty, integers in
// decimal, reals in their shortest form with ".0" when whole, texts as they
// are. A text that a spreadsheet would run as a formula (starting with "=",
// "+", "-", "@", tab or CR) gets a leading apostrophe; numbers never do.
// Doubled quotes, and the whole value quoted when it holds ";", a quote, LF
// or CR (a bare CR shifts the columns in common readers).
std::string encodeCsvRows(const Json& rows);

// The worker job: the bytes as a JSON binary value.
Json csvEncodeJob(const Json& rows);

// Submits the encoding at interactive priority under a fresh key ("csv" +
// ":auto:" + a counter): CSV jobs are never shared.
Completion<Json> startCsvEncodeJob(BackgroundWorkerPool& pool, Json rows);

// The file bytes of the rows, encoded by `startCsvEncodeJob`.
QCoro::Task<std::string> csvFileBytes(BackgroundWorkerPool& pool, Json rows);

}  // namespace nurv
