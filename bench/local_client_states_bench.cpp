// Reading the local client states: 5 000 stored commands of 1 000 clients
// (per client one applied update with its receipt and applied feed, three
// pending updates and a pending blacklist with its local shadow; half the
// clients with an authoritative blacklist projection), read and re-checked
// by readLocalClientStateRows, beside the same statements run in plain
// sqlite3 calls, every stored text checked against its digest and parsed,
// each envelope checked to be in its stored form and matched to its receipt,
// each shadow to its source command, and every applied command's staged
// group read.

#include "commands/database/client_pilot_database.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/local/local_client_states.h"
#include "commands/local/local_feed_reconciliation.h"
#include "commands/staging/staged_change.h"
#include "commands/wire/command_receipt.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/platform/memory_data_protector.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Compares the library's read of client states with a hand-written pass over equally seeded rows.
// Each side fills its own temporary file once, with envelopes, receipts, feed changes, shadows and
// projections whose ids, hashes and cursors refer to each other. The ours side expects one state
// per client from the library. The raw side prepares the library's own SQL on a separate read-only
// connection, checks those references again and counts the rows that pass. Both expected totals
// follow from the constants and the shape of the seed, so they have to change together.
constexpr int kStateBenchClients = 1000;
// Command 0 of each client is the applied one and the last is the blacklist, so at least two are
// needed to keep the roles apart. With five, commands 1 to 3 are the pending updates.
constexpr int kStateBenchCommandsPerClient = 5;
constexpr const char* kStateBenchOrg = "11111111-1111-4111-8111-111111111111";
constexpr const char* kStateBenchDevice = "22222222-2222-4222-8222-222222222222";
constexpr const char* kStateBenchPoint = "55555555-5555-4555-8555-555555555555";
constexpr const char* kStateBenchAt = "2026-01-01T00:00:00.000Z";

// Pads n to the twelve digits of the last group: 100001 gives
// 00000000-0000-4000-8000-000000100001. The result has 36 characters, so it fits the buffer with
// its closing zero.
std::string stateBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// The two kinds of command differ only in contract and payload. Both expect revision 1, and the
// receipt and the feed change then report revision 2.
nurv::Json stateBenchEnvelope(const std::string& operationId, int sequence, const std::string& clientId,
                              bool blacklist) {
    nurv::Json payload = blacklist ? nurv::Json{{"client_id", clientId}, {"reason", "Долг"}, {"expires_at", nullptr}}
                                   : nurv::Json{{"client_id", clientId}, {"comment", nullptr}};
    return {{"operation_id", operationId},
            {"contract", blacklist ? "client.blacklist.set.v1" : "client.update.v3"},
            {"organization_id", kStateBenchOrg},
            {"point_id", kStateBenchPoint},
            {"actor_user_id", "44444444-4444-4444-8444-444444444444"},
            {"actor_employee_id", nullptr},
            {"device_id", kStateBenchDevice},
            {"occurred_at", "2025-12-31T10:00:00+00:00"},
            {"client_sequence", sequence},
            {"expected_revision", 1},
            {"dependencies", nurv::Json::array()},
            {"payload", payload},
            {"client_version", "desktop-2.14.0"},
            {"schema_version", 1}};
}

// The request hash must be the digest of the stored envelope text, because the raw read compares
// the two. The cursor must be the one given to the staged change of the same command.
nurv::Json stateBenchReceipt(const std::string& operationId, const std::string& requestHash, std::int64_t cursor,
                             const std::string& clientId) {
    return {{"operation_id", operationId},
            {"request_hash", requestHash},
            {"receipt_sequence", 1},
            {"status", "applied"},
            {"reason_code", nullptr},
            {"message_key", nullptr},
            {"retryable", false},
            {"server_revision", 2},
            {"received_at", "2025-12-31T23:59:00Z"},
            {"applied_at", "2025-12-31T23:59:01+00:00"},
            {"change_cursor", cursor},
            {"authoritative_entities", nurv::Json::array({{{"entity_type", "clients"},
                                                           {"entity_id", clientId},
                                                           {"revision", 2},
                                                           {"payload", {{"id", clientId}}}}})},
            {"resolution_actions", nurv::Json::array()},
            {"correlation_id", "00000000-0000-4000-8000-00000000c0de"},
            {"schema_version", 1}};
}

// Stages the feed change that an applied command brought about. It is change 1 of 1, so a single
// row makes a complete group, which is what the raw read checks.
void stateBenchStage(nurv::SqliteDatabase& db, const std::string& operationId, std::int64_t cursor,
                     const std::string& clientId) {
    const nurv::Json pulled = {{"cursor", cursor},
                               {"organization_id", kStateBenchOrg},
                               {"point_id", kStateBenchPoint},
                               {"operation_id", operationId},
                               {"source_kind", "command"},
                               {"source_command_id", operationId},
                               {"change_index", 1},
                               {"change_count", 1},
                               {"entity_type", "clients"},
                               {"entity_id", clientId},
                               {"operation", "upsert"},
                               {"revision", 2},
                               {"payload", {{"id", clientId}}},
                               {"tombstone", false},
                               {"occurred_at", "2025-12-31T10:00:00+00:00"},
                               {"changed_at", "2025-12-31T10:00:01+00:00"},
                               {"source_device_id", kStateBenchDevice}};
    const nurv::Json row =
        nurv::stagedChangeToRow(nurv::buildStagedChange(pulled, kStateBenchOrg, nurv::kStagedGroupLimitSchema2),
                                kStateBenchDevice, kStateBenchAt);
    std::string columns;
    std::string marks;
    nurv::SqlParams values;
    // Names, marks and values grow in one pass, so each value stays in step with its column: two
    // columns a and b give "a, b" and "?, ?". Only the column names, which come from
    // stagedChangeToRow, go into the SQL text; the values are bound.
    for (const auto& [column, value] : row.items()) {
        columns += (columns.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    db.execute("INSERT INTO nurv_v3_change_staging (" + columns + ") VALUES (" + marks + ")", values);
}

void seedStateBenchFile(nurv::SqliteDatabase& db) {
    // One transaction covers the whole seed, which spares a commit for each of the thousands of
    // inserts.
    db.transaction([&] {
        const std::string grant = stateBenchUuid(1);
        const std::string metadata = "{}";
        // No columns are named here or in most inserts below, so the values must follow the number
        // and order of the table's columns. A change to the schema has to be carried over to these
        // lists.
        db.execute(
            "INSERT INTO nurv_v3_offline_grants VALUES (?, ?, ?, ?, ?, ?, 'dpapi:v1:AAAA', NULL, ?, ?, ?, ?, ?)",
            {grant, kStateBenchOrg, kStateBenchDevice, stateBenchUuid(2), metadata, nurv::sha256HexOfText(metadata),
             kStateBenchAt, kStateBenchAt, kStateBenchAt, kStateBenchAt, kStateBenchAt});
        // Runs on across clients, from 1 to 5000: command k of client c gets (c - 1) * 5 + k + 1,
        // so client 2 starts at 6. It serves as both local sequence and delivery order.
        int sequence = 0;
        std::int64_t cursor = 0;
        for (int client = 1; client <= kStateBenchClients; ++client) {
            // Clients take numbers from 900001 and commands from 100001 to 105000, so their ids do
            // not collide with each other or with the grant's.
            const std::string clientId = stateBenchUuid(900000 + client);
            for (int k = 0; k < kStateBenchCommandsPerClient; ++k) {
                ++sequence;
                const std::string id = stateBenchUuid(100000 + sequence);
                const bool blacklist = k == kStateBenchCommandsPerClient - 1;
                const bool applied = k == 0;
                // The round trip through the parser gives the envelope the library's own form. The
                // raw read later demands that the stored text equal its parsed and rewritten self,
                // so the hand-built JSON is not stored directly.
                const nurv::Json envelope = nurv::commandEnvelopeToJson(
                    nurv::parseCommandEnvelope(stateBenchEnvelope(id, sequence, clientId, blacklist)));
                const std::string text = nurv::encodePilotCanonicalJson(envelope);
                // Taken over exactly the text that is stored. The same digest goes into the
                // command row and, for an applied command, into its receipt.
                const std::string digest = nurv::sha256HexOfText(text);
                db.execute(
                    "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
                    "envelope_json, envelope_sha256, local_sequence, delivery_order, status, next_delivery_action, "
                    "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {id, kStateBenchOrg, kStateBenchDevice, grant, text, digest, sequence, sequence,
                     applied ? "applied" : "pending", applied ? "none" : "submit", kStateBenchAt, kStateBenchAt});
                if (applied) {
                    // Only applied commands move the cursor, one per client, so it ends at 1000
                    // and equals the client's number on the way.
                    ++cursor;
                    const nurv::CommandReceipt receipt =
                        nurv::parseCommandReceipt(stateBenchReceipt(id, digest, cursor, clientId), true);
                    const std::string stored = nurv::encodePilotCanonicalJson(nurv::commandReceiptToJson(receipt));
                    db.execute("INSERT INTO nurv_v3_receipt_events VALUES (?, 1, ?, ?, 'applied', ?, ?)",
                               {id, stored, nurv::sha256HexOfText(stored), cursor, kStateBenchAt});
                    stateBenchStage(db, id, cursor, clientId);
                }
                if (blacklist) {
                    // The payload is copied from the parsed envelope, not built again, so it
                    // equals the source command's payload when the raw read compares them.
                    const std::string shadow = nurv::encodePilotCanonicalJson({{"operation_id", id},
                                                                               {"contract", "client.blacklist.set.v1"},
                                                                               {"lane", "nurv_v3_local_pending"},
                                                                               {"payload", envelope.at("payload")}});
                    db.execute(
                        "INSERT INTO nurv_v3_local_projection_shadow VALUES (?, 'client_blacklist', ?, 2, ?, ?, ?, ?, "
                        "?)",
                        {kStateBenchOrg, clientId, shadow, nurv::sha256HexOfText(shadow), id, kStateBenchAt,
                         kStateBenchAt});
                }
            }
            // Every second client gets a projection, 500 rows in all. This is the half of a row
            // per client in the raw side's expected total.
            if (client % 2 == 0) {
                const std::string projection = nurv::encodePilotCanonicalJson(
                    {{"client_id", clientId}, {"is_blacklisted", false}, {"reason", nullptr}});
                // The inner loop is over, so sequence still names this client's last command, the
                // blacklist: for client 2 it is 10, which gives the id ending in 100010.
                db.execute(
                    "INSERT INTO nurv_v3_entity_cache VALUES (?, 'client_blacklist_projections', ?, 1, ?, ?, 0, 1, ?, "
                    "?)",
                    {kStateBenchOrg, clientId, projection, nurv::sha256HexOfText(projection),
                     stateBenchUuid(100000 + sequence), kStateBenchAt});
            }
        }
        // Stores the number after the last one used, 5001.
        db.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, ?)",
                   {kStateBenchOrg, kStateBenchDevice, sequence + 1, kStateBenchAt});
        // All three cursor columns get the cursor of the last applied command, 1000.
        db.execute("INSERT INTO nurv_v3_cursor_state VALUES (?, ?, ?, ?, ?, 0, NULL, NULL, ?)",
                   {kStateBenchOrg, kStateBenchDevice, cursor, cursor, cursor, kStateBenchAt});
    });
}

// One seeded file per side, so that both meet the same rows.
struct StateBenchFile {
    // Declared first because path is built from it, and destroyed last, so the directory is
    // removed only after db and holder have let go of the database.
    QTemporaryDir dir;
    std::filesystem::path path;
    std::unique_ptr<nurv::ClientPilotDatabase> holder;
    std::shared_ptr<nurv::SqliteDatabase> db;

    explicit StateBenchFile(const char* name) : path(std::filesystem::path(dir.path().toStdString()) / name) {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.clock = &nurv::Clock::system();
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        holder = std::make_unique<nurv::ClientPilotDatabase>(options);
        // Blocks until the coroutine has opened the database. The wait may run a Qt event loop, so
        // a QCoreApplication has to exist before the first StateBenchFile is made.
        db = QCoro::waitFor(holder->openClientPilotDatabaseShared());
        seedStateBenchFile(*db);
    }
};

void BM_LocalStates_ours(benchmark::State& state) {
    // Made on the first entry only and outside the timed loop, so repeated entries read the same
    // file without seeding again.
    static StateBenchFile file("ours.db");
    for (auto _ : state) {
        const std::vector<nurv::LocalClientState> states =
            nurv::readLocalClientStateRows(*file.db, kStateBenchOrg, kStateBenchDevice);
        // The 5000 commands belong to 1000 clients, and the read gives one state for each client,
        // not for each command.
        if (states.size() != kStateBenchClients) state.SkipWithError("a read missed clients");
        benchmark::DoNotOptimize(states.data());
    }
}
BENCHMARK(BM_LocalStates_ours)->Name("LocalStates/ours")->Unit(benchmark::kMillisecond);

// Gives a view into SQLite's own memory, without a copy. It holds only until the statement is
// stepped, reset or finalized, so callers use it up or copy it before then. NULL comes back as an
// empty view.
std::string_view stateBenchText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return {};
    // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
    // returned.
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Binds the organization, and the device when asked.
void stateBenchBind(sqlite3_stmt* statement, bool device) {
    // SQLite refuses to bind to a statement that is still running, so the reset comes first. It
    // also rewinds the statement for the next read, but leaves earlier bindings in place.
    sqlite3_reset(statement);
    // The constants live as long as the program, so SQLite need not copy them.
    sqlite3_bind_text(statement, 1, kStateBenchOrg, -1, SQLITE_STATIC);
    if (device) sqlite3_bind_text(statement, 2, kStateBenchDevice, -1, SQLITE_STATIC);
}

// The row's text column parsed when it matches its digest column.
std::optional<nurv::Json> stateBenchCheckedJson(sqlite3_stmt* statement, int textColumn, int digestColumn) {
    const std::string_view text = stateBenchText(statement, textColumn);
    // The digest is checked over the raw text before any parsing. NULL and empty text fail here
    // too.
    if (text.empty() || nurv::sha256HexOfText(text) != stateBenchText(statement, digestColumn)) return std::nullopt;
    // With exceptions off, broken JSON comes back as a discarded value, which the next line turns
    // into nullopt.
    nurv::Json value = nurv::Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// The group statement runs inside the loop over the applied one. They have to be two statements,
// since a reset of one must not disturb the position of the other.
struct StateBenchRawStatements {
    sqlite3_stmt* commands = nullptr;
    sqlite3_stmt* cache = nullptr;
    sqlite3_stmt* shadows = nullptr;
    sqlite3_stmt* applied = nullptr;
    sqlite3_stmt* group = nullptr;
};

// The read with plain calls: every command's envelope checked against its
// digest, parsed and checked to be in its stored form, its latest receipt
// parsed and matched to it; every cached projection and shadow checked and
// parsed, each shadow's command payload matched to its source command's;
// every applied command's staged group read and counted. Returns the rows
// that passed.
int stateBenchRawRead(const StateBenchRawStatements& s) {
    int rows = 0;
    // Keeps the commands that passed, by operation id, for the shadows further down. The commands
    // therefore have to be read first.
    std::map<std::string, nurv::Json> envelopes;
    stateBenchBind(s.commands, true);
    while (sqlite3_step(s.commands) == SQLITE_ROW) {
        // Here and below the column numbers follow the order of the selected columns in the
        // library's queries, so a change there has to be repeated here.
        std::optional<nurv::Json> envelope = stateBenchCheckedJson(s.commands, 3, 4);
        // Parsing and writing back must give the same bytes. Extra spaces, for example, would
        // survive the digest check but fail this one.
        if (!envelope || envelope->dump() != stateBenchText(s.commands, 3)) continue;
        const std::string operationId = envelope->at("operation_id").get<std::string>();
        // NULL means that the command has no receipt, as with the four pending ones of each
        // client; those count on their envelope alone.
        if (sqlite3_column_type(s.commands, 9) != SQLITE_NULL) {
            const nurv::Json receipt = nurv::Json::parse(stateBenchText(s.commands, 9), nullptr, false);
            if (receipt.is_discarded() || receipt.at("operation_id") != operationId ||
                receipt.at("request_hash") != stateBenchText(s.commands, 4))
                continue;
        }
        // Reached only when every check has passed, so a shadow whose command failed finds no
        // source and is not counted either. The id was copied out before the envelope is moved.
        envelopes.emplace(operationId, std::move(*envelope));
        ++rows;
    }
    stateBenchBind(s.cache, false);
    while (sqlite3_step(s.cache) == SQLITE_ROW)
        if (stateBenchCheckedJson(s.cache, 4, 5)) ++rows;
    stateBenchBind(s.shadows, false);
    while (sqlite3_step(s.shadows) == SQLITE_ROW) {
        const std::optional<nurv::Json> shadow = stateBenchCheckedJson(s.shadows, 4, 5);
        // The map is keyed by std::string, so the view has to become one for the lookup.
        const auto source = envelopes.find(std::string(stateBenchText(s.shadows, 6)));
        if (shadow && source != envelopes.end() && shadow->at("payload") == source->second.at("payload")) ++rows;
    }
    stateBenchBind(s.applied, true);
    while (sqlite3_step(s.applied) == SQLITE_ROW) {
        // Without an integer in this column the command is passed over, and its group is not read.
        if (sqlite3_column_type(s.applied, 2) != SQLITE_INTEGER) continue;
        // Rewinds the group statement from the previous command before the third parameter is
        // bound.
        stateBenchBind(s.group, true);
        const std::string_view operationId = stateBenchText(s.applied, 0);
        // The view stays good through the inner loop, because the applied statement is not stepped
        // until the group has been read. SQLite takes its own copy all the same.
        sqlite3_bind_text(s.group, 3, operationId.data(), static_cast<int>(operationId.size()), SQLITE_TRANSIENT);
        int staged = 0;
        std::int64_t count = 0;
        while (sqlite3_step(s.group) == SQLITE_ROW) {
            ++staged;
            // Each row overwrites the count, so the last row's value is the one compared with the
            // number of rows.
            count = sqlite3_column_int64(s.group, 4);
        }
        // An empty group would give 0 == 0, so at least one row is required. A seeded group gives
        // 1 == 1.
        if (staged > 0 && staged == count) ++rows;
    }
    return rows;
}

void BM_LocalStates_raw(benchmark::State& state) {
    static StateBenchFile file("raw.db");
    // The connection and its statements are kept across entries and iterations, so the loop times
    // the reads alone, not the opening or preparing.
    static sqlite3* db = nullptr;
    static StateBenchRawStatements statements;
    if (db == nullptr) {
        sqlite3_open_v2(file.path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        // The very statements of the read.
        const nurv::LocalClientStateQueries& queries = nurv::localClientStateQueries();
        const nurv::FeedReconciliationQueries& reconciliation = nurv::feedReconciliationQueries();
        for (const auto& [sql, statement] : {std::pair{queries.commands, &statements.commands},
                                             std::pair{queries.cachedProjections, &statements.cache},
                                             std::pair{queries.blacklistShadows, &statements.shadows},
                                             std::pair{reconciliation.appliedCommands, &statements.applied},
                                             std::pair{reconciliation.stagedGroup, &statements.group}}) {
            sqlite3_prepare_v2(db, sql, -1, statement, nullptr);
            // A query that cannot be prepared ends the program before anything is timed.
            if (*statement == nullptr) std::abort();
        }
    }
    for (auto _ : state) {
        // The total is 7500: 5000 commands, 1000 shadows, 1000 applied groups and 500 projections.
        // In the formula the 6 per client covers its commands and its shadow, and the 3 / 2 its
        // group and half a projection.
        if (stateBenchRawRead(statements) !=
            kStateBenchClients * (kStateBenchCommandsPerClient + 1) + kStateBenchClients * 3 / 2)
            state.SkipWithError("a raw read missed rows");
    }
}
BENCHMARK(BM_LocalStates_raw)->Name("LocalStates/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the benchmarks run, because seeding waits on a coroutine.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
