// Opening the pipeline's own database file: every open runs the schema
// checks over every command and every client baseline. A file of 10 000
// commands and 2 000 baselines opened through the holder, beside the same
// check statements in plain sqlite3 calls and the same checks of every
// baseline row in Qt and libsodium calls: its three digests, its document and
// its directory record parsed and matched with the row, and the document's
// semantic digest over its compact text without the server time.

#include "commands/database/client_pilot_database.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/platform/memory_data_protector.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Seeds one temporary database on first use, then times repeated opens of it from both sides. The
// seeding goes through the holder, so the plain side reads a file the holder has set up. The rows
// must agree with each other: cursors, revisions and digests written in one table are compared
// with those in others. Changing one seeded value therefore usually means changing its partners.
// The plain side counts the baselines that pass, and that count must equal the seeded number
// before its figures stand.
constexpr int kOpenBenchCommands = 10000;
constexpr int kOpenBenchBaselines = 2000;
constexpr const char* kOpenBenchOrg = "11111111-1111-4111-8111-111111111111";
constexpr const char* kOpenBenchDevice = "22222222-2222-4222-8222-222222222222";
constexpr const char* kOpenBenchAt = "2026-01-01T00:00:00.000Z";

// The 24 fixed characters and 12 digits make 36, which fits the buffer with its terminator.
// Callers keep the numbers in separate ranges: small ones for the grant and other single ids,
// 100001 to 110000 for commands, 200001 to 202000 for clients.
std::string openBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Blocks until the coroutine finishes by running a Qt event loop, which is why main creates the
// application object before any benchmark runs.
template <typename T>
T openBenchRun(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The directory record of one client. Its id, organization, revision 3 and blacklist flag are
// matched with the baseline row, and updated_at has to parse as a time, so these fields cannot be
// changed here alone.
nurv::Json openBenchRecord(const std::string& clientId) {
    nurv::Json record = nurv::Json::object();
    record["schema_version"] = 1;
    record["id"] = clientId;
    record["organization_id"] = kOpenBenchOrg;
    record["name"] = "Клиент";
    record["phone_display"] = "+7 900 000-00-00";
    record["phone_canonical"] = "+79000000000";
    for (const char* key :
         {"document_number", "document_note", "referral_source", "registration_point_id", "registration_channel"}) {
        record[key] = nullptr;
    }
    record["club_card"] = false;
    record["is_blacklisted"] = false;
    record["blacklist_reason"] = nullptr;
    record["blacklist_updated_at"] = nullptr;
    record["balance"] = "0.00";
    record["bonus_balance"] = "0.00";
    record["comment"] = nullptr;
    record["created_at"] = "2025-12-01T10:00:00+00:00";
    record["updated_at"] = "2025-12-01T10:00:00+00:00";
    record["revision"] = 3;
    record["tombstone"] = false;
    return record;
}

// The baseline document of one client. The cursor 7, client revision 3 and the two zero revisions
// repeat the numbers bound into the baseline row by the seeding.
nurv::Json openBenchPreconditions(const std::string& clientId) {
    nurv::Json document = nurv::Json::object();
    document["format"] = "nurv.client_mutation_preconditions.v2";
    document["schema_version"] = 2;
    document["organization_id"] = kOpenBenchOrg;
    document["client_id"] = clientId;
    document["observed_head_cursor"] = 7;
    document["client_revision"] = 3;
    document["club_card"] = {{"revision", 0},
                             {"source", "legacy_client_fallback"},
                             {"status", "not_issued"},
                             {"card_issue_id", nullptr},
                             {"next_issue_kind", "initial"}};
    document["blacklist"] = {{"revision", 0},           {"source", "legacy_client_fallback"},
                             {"is_blacklisted", false}, {"reason", nullptr},
                             {"expires_at", nullptr},   {"updated_at", nullptr}};
    // The same instant as kOpenBenchAt in another spelling. The plain check compares parsed times,
    // so the +00:00 form equals the .000Z form.
    document["server_time"] = "2026-01-01T00:00:00+00:00";
    return document;
}

void seedOpenBenchFile(nurv::SqliteDatabase& db) {
    // One transaction holds all the inserts, about 14 000 rows, so that they are not committed one
    // by one.
    db.transaction([&] {
        // Has the length of a SHA-256 in hex but is the digest of nothing here. The plain check
        // only compares the publication's copy with the baseline's, so the same string must go
        // into both.
        const std::string hash(64, 'a');
        const std::string metadata = "{}";
        db.execute(
            "INSERT INTO nurv_v3_offline_grants VALUES (?, ?, ?, ?, ?, ?, 'dpapi:v1:AAAA', NULL, ?, ?, ?, ?, ?)",
            {openBenchUuid(1), kOpenBenchOrg, kOpenBenchDevice, openBenchUuid(2), metadata,
             nurv::sha256HexOfText(metadata), kOpenBenchAt, kOpenBenchAt, kOpenBenchAt, kOpenBenchAt, kOpenBenchAt});
        // n serves as both the local sequence and the delivery order, giving 1 to 10 000 with no
        // gap or duplicate.
        for (int n = 1; n <= kOpenBenchCommands; ++n) {
            const std::string id = openBenchUuid(100000 + n);
            const nurv::Json envelope = {{"operation_id", id},
                                         {"contract", "client.profile.v1"},
                                         {"organization_id", kOpenBenchOrg},
                                         {"device_id", kOpenBenchDevice},
                                         {"client_sequence", n}};
            // The stored envelope and its digest come from the same string; encoding it twice
            // would leave room for the two to differ.
            const std::string text = nurv::encodePilotCanonicalJson(envelope);
            db.execute(
                "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
                "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'applied', ?, ?)",
                {id, kOpenBenchOrg, kOpenBenchDevice, openBenchUuid(1), text, nurv::sha256HexOfText(text), n, n,
                 kOpenBenchAt, kOpenBenchAt});
        }
        // The next order has to be the highest delivery order plus one, here 10 001. Any other
        // value makes the allocator query of the plain side return a row.
        db.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, ?)",
                   {kOpenBenchOrg, kOpenBenchDevice, kOpenBenchCommands + 1, kOpenBenchAt});
        db.execute(
            "INSERT INTO nurv_v3_directory_scopes VALUES (?, ?, 1, ?, 1, ?, 'snap-1', 5, ?, ?, ?)",
            {kOpenBenchOrg, kOpenBenchDevice, openBenchUuid(2), openBenchUuid(3), hash, kOpenBenchAt, kOpenBenchAt});
        // Keeps each record's text for the baseline loop further down, which needs its digest
        // again. Client n is at index n - 1.
        std::vector<std::string> payloads;
        for (int n = 1; n <= kOpenBenchBaselines; ++n) {
            const std::string client = openBenchUuid(200000 + n);
            payloads.push_back(nurv::encodePilotCanonicalJson(openBenchRecord(client)));
            // The source cursor 6 has to lie between the scope's snapshot cursor 5 and the
            // published cursor 7.
            db.execute("INSERT INTO nurv_v3_directory_cache VALUES (?, ?, ?, 3, ?, ?, 0, 6, 'feed', ?, 'snap-1', ?, ?)",
                       {kOpenBenchOrg, kOpenBenchDevice, client, payloads.back(),
                        nurv::sha256HexOfText(payloads.back()), openBenchUuid(4), kOpenBenchAt, kOpenBenchAt});
        }
        // The head, delivered, applied and ack cursors are all 7, equal to the published cursor; a
        // lag in one of them would fail every baseline.
        db.execute("INSERT INTO nurv_v3_cursor_state VALUES (?, ?, 7, 7, 7, 7, NULL, NULL, ?)",
                   {kOpenBenchOrg, kOpenBenchDevice, kOpenBenchAt});
        db.execute("INSERT INTO nurv_v3_directory_publications VALUES (?, ?, 'snap-1', 7, 1, ?, ?)",
                   {kOpenBenchOrg, kOpenBenchDevice, hash, kOpenBenchAt});
        for (int n = 1; n <= kOpenBenchBaselines; ++n) {
            const std::string client = openBenchUuid(200000 + n);
            nurv::Json document = openBenchPreconditions(client);
            const std::string baseline = nurv::encodePilotCanonicalJson(document);
            // The full text is encoded before this erase and the semantic digest is taken after
            // it. The order matters: baseline_json keeps the server time, while semantic_sha256
            // must not depend on it.
            document.erase("server_time");
            db.execute(
                "INSERT INTO nurv_v3_client_mutation_baselines VALUES (?, ?, ?, 'snap-1', 7, 1, ?, 3, 0, 0, 0, ?, ?, "
                "?, ?, ?, ?)",
                {kOpenBenchOrg, kOpenBenchDevice, client, hash, nurv::sha256HexOfText(payloads[n - 1]), baseline,
                 nurv::sha256HexOfText(baseline), nurv::sha256HexOfText(nurv::encodeCanonicalJson(document)),
                 kOpenBenchAt, kOpenBenchAt});
        }
    });
}

// Owns the seeded file for the whole run. The directory is declared before the path because the
// path is built from it, and QTemporaryDir removes the directory when the object is destroyed. The
// seeding holder is local to the constructor, so it is gone before the first timed open.
struct OpenBenchFile {
    QTemporaryDir dir;
    std::filesystem::path path;
    OpenBenchFile() : path(std::filesystem::path(dir.path().toStdString()) / "pilot.db") {
        nurv::ClientPilotDatabase holder(options());
        seedOpenBenchFile(*openBenchRun(holder.openClientPilotDatabaseShared()));
    }
    // Each call makes a new protector kept in memory, so no protector is shared between two opens.
    nurv::ClientPilotDatabaseOptions options() const {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        return options;
    }
};

// Built by whichever benchmark asks first. Both ask before their loops, so the seeding is in
// neither timing.
OpenBenchFile& openBenchFile() {
    static OpenBenchFile file;
    return file;
}

void BM_PilotOpen_ours(benchmark::State& state) {
    OpenBenchFile& file = openBenchFile();
    for (auto _ : state) {
        // A new holder for each iteration makes every open a first one for that object. It is
        // destroyed within the iteration, so its teardown is timed along with the open.
        nurv::ClientPilotDatabase holder(file.options());
        benchmark::DoNotOptimize(openBenchRun(holder.openClientPilotDatabaseShared()));
    }
}
BENCHMARK(BM_PilotOpen_ours)->Name("PilotOpen/ours")->Unit(benchmark::kMillisecond);

// Steps to the last row without reading the columns, so SQLite does the whole query and the values
// are dropped.
void openBenchExec(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
}

// Every baseline with its publication, scope, directory record and cursors,
// the columns in the order the checks read them.
constexpr const char* kOpenBenchBaselineRows = R"sql(SELECT
  baseline.organization_id, baseline.device_id, baseline.client_id, baseline.snapshot_id, baseline.published_cursor,
  baseline.local_login_generation, baseline.authority_sha256, baseline.client_revision, baseline.club_card_revision,
  baseline.blacklist_revision, baseline.blacklist_is_blacklisted, baseline.directory_payload_sha256,
  baseline.baseline_json, baseline.baseline_sha256, baseline.semantic_sha256, baseline.server_time, baseline.stored_at,
  publication.snapshot_id, publication.published_cursor, publication.local_login_generation,
  publication.authority_sha256, scope.snapshot_cursor, cache.payload_json, cache.payload_sha256, cache.revision,
  cache.source_cursor, cache.tombstone, cursor.server_head_cursor, cursor.delivered_cursor, cursor.applied_cursor,
  cursor.ack_cursor
FROM nurv_v3_client_mutation_baselines AS baseline
LEFT JOIN nurv_v3_directory_publications AS publication
  ON publication.organization_id = baseline.organization_id
 AND publication.device_id = baseline.device_id
LEFT JOIN nurv_v3_directory_scopes AS scope
  ON scope.organization_id = baseline.organization_id
 AND scope.device_id = baseline.device_id
 AND scope.snapshot_id = baseline.snapshot_id
LEFT JOIN nurv_v3_directory_cache AS cache
  ON cache.organization_id = baseline.organization_id
 AND cache.device_id = baseline.device_id
 AND cache.entity_id = baseline.client_id
LEFT JOIN nurv_v3_cursor_state AS cursor
  ON cursor.organization_id = baseline.organization_id
 AND cursor.device_id = baseline.device_id)sql";

// Copies the bytes, because SQLite's pointer does not outlive the next step or the finalize. A
// NULL, as a LEFT JOIN gives when it finds no partner, becomes an empty array and so differs from
// a seeded id or digest.
QByteArray openBenchColumn(sqlite3_stmt* row, int column) {
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                      sqlite3_column_bytes(row, column));
}

QDateTime openBenchTime(const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

// toHex writes lowercase, so a stored digest in capitals would not match.
bool openBenchDigestMatches(const QByteArray& text, const QByteArray& digest) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() == digest;
}

// One baseline row's checks; false on the first that fails.
bool openBenchBaselineRowValid(sqlite3_stmt* row) {
    // SQLite gives 0 for a NULL integer, so a baseline without a publication reads cursor 0 and
    // fails against its own 7.
    const auto integer = [row](int column) { return sqlite3_column_int64(row, column); };
    const QByteArray baselineText = openBenchColumn(row, 12);
    const QByteArray payloadText = openBenchColumn(row, 22);
    const QByteArray payloadSha = openBenchColumn(row, 11);
    // The digests are taken over the stored bytes before any parsing. The payload digest is held
    // twice, in the baseline and in the directory record, and both copies must match the text.
    if (!openBenchDigestMatches(baselineText, openBenchColumn(row, 13)) ||
        !openBenchDigestMatches(payloadText, payloadSha) || openBenchColumn(row, 23) != payloadSha)
        return false;
    const std::int64_t cursor = integer(4);
    // The publication must carry the baseline's snapshot id, cursor, login generation and
    // authority digest, and the directory record must not be a tombstone.
    if (openBenchColumn(row, 17) != openBenchColumn(row, 3) || integer(18) != cursor || integer(19) != integer(5) ||
        openBenchColumn(row, 20) != openBenchColumn(row, 6) || integer(26) != 0)
        return false;
    // Columns 27 to 30 are the four cursors of the cursor state; they depend on the column order
    // of the query above.
    for (int column = 27; column <= 30; ++column)
        if (integer(column) != cursor) return false;
    // With the seeded numbers this is 5 <= 6 <= 7. Both ends are allowed.
    if (integer(25) < integer(21) || integer(25) > cursor) return false;

    // Text that is not a JSON object gives an empty object here, and the organization comparison
    // below then rejects the row.
    QJsonObject baseline = QJsonDocument::fromJson(baselineText).object();
    const QString organization = QString::fromUtf8(openBenchColumn(row, 0));
    const QString client = QString::fromUtf8(openBenchColumn(row, 2));
    const QJsonObject blacklist = baseline.value("blacklist").toObject();
    if (baseline.value("organization_id").toString() != organization ||
        baseline.value("client_id").toString() != client ||
        baseline.value("observed_head_cursor").toInteger() != cursor ||
        baseline.value("client_revision").toInteger() != integer(7) ||
        baseline.value("club_card").toObject().value("revision").toInteger() != integer(8) ||
        blacklist.value("revision").toInteger() != integer(9) ||
        blacklist.value("is_blacklisted").toBool() != (integer(10) == 1) ||
        openBenchTime(baseline.value("server_time").toString()) !=
            openBenchTime(QString::fromUtf8(openBenchColumn(row, 15))))
        return false;
    // Removed only after its value was compared above. QJsonObject keeps its keys sorted and the
    // compact form has no spaces, which for these documents gives the same bytes as the canonical
    // encoder used in seeding.
    baseline.remove("server_time");
    if (!openBenchDigestMatches(QJsonDocument(baseline).toJson(QJsonDocument::Compact), openBenchColumn(row, 14)))
        return false;

    // The record is checked against the baseline's document as well as the row: its blacklist flag
    // must agree with the one parsed above.
    const QJsonObject record = QJsonDocument::fromJson(payloadText).object();
    if (record.value("organization_id").toString() != organization || record.value("id").toString() != client ||
        record.value("revision").toInteger() != integer(24) ||
        record.value("is_blacklisted").toBool() != blacklist.value("is_blacklisted").toBool() ||
        !openBenchTime(record.value("updated_at").toString()).isValid())
        return false;
    // The storing time is compared with nothing; it only has to parse.
    return openBenchTime(QString::fromUtf8(openBenchColumn(row, 16))).isValid();
}

// The plain open; the number of baseline rows that passed their checks.
int openBenchRawOpen(const std::filesystem::path& path) {
    // The first four set up the connection, the others read the schema and look for rows that
    // break a rule. The seeded data has no such row, so LIMIT 1 never cuts a search short and each
    // one runs to its end.
    static const char* const kSchemaReads[] = {
        "PRAGMA foreign_keys = ON",
        "PRAGMA recursive_triggers = ON",
        "PRAGMA busy_timeout = 5000",
        "PRAGMA journal_mode = WAL",
        "SELECT type, name, sql FROM sqlite_master",
        "PRAGMA user_version",
        "PRAGMA table_info(nurv_v3_directory_scopes)",
        "PRAGMA table_info(nurv_v3_directory_cache)",
        "PRAGMA index_xinfo(idx_nurv_v3_directory_cache_visible)",
        "PRAGMA foreign_key_list(nurv_v3_directory_cache)",
        "PRAGMA table_info(nurv_v3_commands)",
        "PRAGMA index_list(nurv_v3_commands)",
        "SELECT 1 FROM nurv_v3_commands WHERE typeof(delivery_order) <> 'integer' OR delivery_order < 1 LIMIT 1",
        "SELECT 1 FROM nurv_v3_commands GROUP BY organization_id, device_id, delivery_order HAVING COUNT(*) > 1 "
        "LIMIT 1",
        "SELECT 1 FROM nurv_v3_delivery_sequence_state AS allocator LEFT JOIN (SELECT organization_id, device_id, "
        "MAX(delivery_order) AS highest FROM nurv_v3_commands GROUP BY organization_id, device_id) AS commands ON "
        "commands.organization_id = allocator.organization_id AND commands.device_id = allocator.device_id WHERE "
        "typeof(allocator.next_order) <> 'integer' OR commands.highest IS NULL OR allocator.next_order <> "
        "commands.highest + 1 LIMIT 1",
        "SELECT 1 FROM nurv_v3_commands AS command WHERE NOT EXISTS (SELECT 1 FROM nurv_v3_delivery_sequence_state AS "
        "allocator WHERE allocator.organization_id = command.organization_id AND allocator.device_id = "
        "command.device_id) LIMIT 1",
        "SELECT * FROM nurv_v3_directory_publications"};
    sqlite3* db = nullptr;
    // Without the create flag a missing file is not made anew, so the seeding has to come first.
    sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Takes the exclusive lock and gives it back with nothing written. It runs before the busy
    // timeout is set, so it does not wait for another connection.
    sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    for (const char* sql : kSchemaReads) openBenchExec(db, sql);
    int valid = 0;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, kOpenBenchBaselineRows, -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) valid += openBenchBaselineRowValid(rows) ? 1 : 0;
    // Must come before the close: sqlite3_close refuses a connection that still has an open
    // statement.
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return valid;
}

void BM_PilotOpen_raw(benchmark::State& state) {
    OpenBenchFile& file = openBenchFile();
    // Every baseline passes the plain checks, as it passes ours.
    if (openBenchRawOpen(file.path) != kOpenBenchBaselines) state.SkipWithError("a plain baseline check failed");
    // After SkipWithError this loop makes no iterations, so a failed check yields an error and no
    // timing. Passing the count on keeps the row checks from being optimized away.
    for (auto _ : state) benchmark::DoNotOptimize(openBenchRawOpen(file.path));
}
BENCHMARK(BM_PilotOpen_raw)->Name("PilotOpen/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
