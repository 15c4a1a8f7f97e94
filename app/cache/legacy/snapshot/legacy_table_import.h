#pragma once
// The shared steps of the legacy snapshot imports: what an import needs to
// reach the server and the main database, the import's timestamp, and the
// clearing and writing of one cache table that keeps the rows pending local
// operations protect.

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/legacy/snapshot/pending_legacy_rows.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/net/legacy_api_client.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The number of rows asked for per table.
inline constexpr std::int64_t kLegacySnapshotTableLimit = 10000;

struct LegacyCacheContext {
    MainDatabase* database = nullptr;
    LegacyApiClient* api = nullptr;
    Clock* clock = nullptr;
};

// The current UTC time as ISO-8601 text.
std::string legacyImportTimestamp(const Clock& clock);

// The rows of one table of an answer, ready to write.
struct LegacyTableWrite {
    LegacyCacheTable table = LegacyCacheTable::rentals;
    LegacyReferenceColumn referenceColumn = LegacyReferenceColumn::localRef;
    std::vector<LegacyCacheRow> rows;
    // The answer brought as many entries as were asked for, so it may be cut
    // and says nothing about the rows it left out: nothing is cleared.
    bool mayBeCut = false;
    // Rows with a pending deletion are not written again.
    bool skipPendingDeletions = true;
};

// True when a table of `entries` entries may have been cut at the limit.
bool legacySnapshotMayBeCut(std::size_t entries);

// Clears the table except for protected rows, unless the answer may be cut.
void clearLegacyTableForImport(SqliteDatabase& db, const LegacyTableWrite& write, const PendingLegacyRows& pending);

// Writes the rows in order: skips ids below 1, rows with a pending change and
// (when asked) rows with a pending deletion; a row whose reference belongs
// to a pending creation first removes the local placeholder.
void writeLegacyRowsKeepingPending(SqliteDatabase& db, const LegacyTableWrite& write, const PendingLegacyRows& pending,
                                   const std::string& cachedAt);

// One single-table import: the snapshot table asked for, the message of a
// malformed list, the cache and its pending scan, and the row reading.
struct LegacySingleTableImport {
    std::string snapshotTable;
    std::optional<std::string> listMessage;
    LegacyCacheTable table = LegacyCacheTable::users;
    LegacyReferenceColumn referenceColumn = LegacyReferenceColumn::localRef;
    std::string createOperation = "table.create";
    std::string referenceKey = "local_ref";
    std::string patchOperation = "table.patch";
    // The returned count includes entries that are not objects.
    bool countsAllEntries = true;
    LegacyCacheRow (*readRow)(const Json& row) = nullptr;
};

// Asks for the table, reads it strictly (failing before the database is
// opened), then scans, clears and writes in one transaction. Returns the
// count the plan asks for.
QCoro::Task<int> importLegacySnapshotTable(LegacyCacheContext context, LegacySingleTableImport plan);

}  // namespace nurv
