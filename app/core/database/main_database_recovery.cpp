/*
 * Checks next_entity_cache at start-up and rebuilds its indexes when nothing but those indexes is
 * damaged. The start-up function gathers the findings, refuses with a StateError whatever a
 * REINDEX is not meant for, checkpoints the write-ahead log and then runs the recovery inside one
 * exclusive transaction. The recovery copies the database files, proves the copies by hash and
 * only then touches the indexes. That order matters: a throw at any step before REINDEX leaves the
 * indexes as they were found.
 */
#include "core/database/main_database_recovery.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/files/atomic_file.h"
#include "core/files/file_digest.h"
#include "core/sqlite/sqlite_database.h"

#include <QString>

#include <filesystem>
#include <regex>

namespace nurv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecoveryNote =
    "Pinned pre-recovery DB and WAL. Index-only repair of next_entity_cache.\n"
    "Restore only while all application processes are stopped; keep DB and WAL together.\n";

// A row that is no object, or an empty one, gives an empty text. That text is neither "ok" nor a
// known index finding, so an unexpected row counts as damage and is never skipped.
std::string firstValueText(const Json& row) {
    if (!row.is_object() || row.empty()) return {};
    const Json& value = row.begin().value();
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// SQLite reports success as a single row "ok"; an empty result or several rows do not pass.
bool isOk(const std::vector<Json>& rows) { return rows.size() == 1 && firstValueText(rows.front()) == "ok"; }

// Writes the text under a temporary name in the same folder, flushes it to
// disk and moves it over the target, so that a crash leaves either the old
// file or the complete new one.
}  // namespace

bool areEntityCacheIndexFindingsOnly(const std::vector<Json>& findings, const std::vector<std::string>& indexNames) {
    // The pattern has to match the whole text, and its group captures the index name: "row 12
    // missing from index idx_next_timeline_parent" gives idx_next_timeline_parent. Other messages,
    // such as a non-unique entry, do not match and so rule out the automatic repair.
    static const std::regex kIndexFinding(R"(^(?:row \d+ missing from index |wrong # of entries in index )(.+)$)");
    for (const Json& row : findings) {
        const std::string text = firstValueText(row);
        std::smatch match;
        if (!std::regex_match(text, match, kIndexFinding)) return false;
        // The right kind of finding is not enough: an index that is not in the caller's list makes
        // the answer false too.
        if (std::find(indexNames.begin(), indexNames.end(), match[1].str()) == indexNames.end()) return false;
    }
    return true;
}

void checkEntityCacheIntegrityAtStartup(SqliteDatabase& db, Clock& clock) {
    if (!db.queryOne("SELECT 1 FROM sqlite_master WHERE type='table' AND name='next_entity_cache'")) return;
    const auto findings = db.query("PRAGMA integrity_check('next_entity_cache')");
    if (isOk(findings)) return;

    std::vector<std::string> indexNames;
    // sqlite_master also lists the automatic index behind the PRIMARY KEY, so findings about that
    // one can be repaired as well.
    for (const Json& row :
         db.query("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='next_entity_cache'")) {
        if (row["name"].is_string()) indexNames.push_back(row["name"].get<std::string>());
    }
    if (!areEntityCacheIndexFindingsOnly(findings, indexNames)) throw StateError(kEntityCacheDamagedText);

    std::error_code error;
    // Reached only after damage was found, so a healthy in-memory database passes the check.
    // Without a file there is nothing to copy, and the repair never runs without a copy. When the
    // existence test itself fails, it returns false and ends in the same refusal.
    if (db.path() == ":memory:" || db.path().empty() || !fs::exists(db.path(), error)) {
        throw StateError(kRecoveryNeedsFileText);
    }
    // Has to run before the transaction below, because SQLite does not checkpoint on a connection
    // that holds a write transaction. A non-zero busy column means that another connection kept
    // the checkpoint from finishing.
    const std::optional<Json> checkpoint = db.queryOne("PRAGMA wal_checkpoint(FULL)");
    if (checkpoint && checkpoint->contains("busy") && (*checkpoint)["busy"] != 0) throw StateError(kDatabaseBusyText);

    db.transaction([&] { recoverEntityCacheIndexes(db, clock); }, TransactionMode::exclusive);
}

void recoverEntityCacheIndexes(SqliteDatabase& db, Clock& clock) {
    const fs::path database = db.path();
    const fs::path folder =
        database.parent_path() / "backups" / ("index_recovery_" + std::to_string(clock.now().microsSinceEpoch()));
    fs::create_directories(folder);

    std::string sums;
    // Committed pages may still be in the log, so the database file alone can be an incomplete
    // copy. A missing log is skipped and gets no line in the sums.
    const fs::path sources[] = {database, fs::path(database.string() + "-wal")};
    for (const fs::path& source : sources) {
        std::error_code error;
        if (!fs::exists(source, error)) continue;
        const std::string before = sha256FileHex(source);
        const fs::path copy = folder / source.filename();
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        const std::string copied = sha256FileHex(copy);
        const std::string after = sha256FileHex(source);
        // Two comparisons with two meanings: copied against before proves the copy, after against
        // before proves that the source did not change meanwhile. A throw here leaves the folder
        // without SHA256SUMS.txt, so a folder lacking that file holds unconfirmed copies.
        if (copied != before || after != before) throw StateError(kBackupNotVerifiedText);
        // Hash, two spaces and the bare file name: the layout that sha256sum reads when run inside
        // the folder.
        sums += copied + "  " + copy.filename().string() + "\n";
    }
    writeFileAtomically(folder / "SHA256SUMS.txt", sums);
    writeFileAtomically(folder / "RECOVERY.txt", kRecoveryNote);

    // Rebuilds each index of the table from the table's rows; the rows themselves are not changed.
    db.executeScript("REINDEX next_entity_cache");
    // Checks the whole database, not just the one table as at start-up, so damage in another table
    // also ends in a throw here, although the indexes were rebuilt.
    if (!isOk(db.query("PRAGMA integrity_check"))) throw StateError(kIntegrityStillFailingText);
}

}  // namespace nurv
