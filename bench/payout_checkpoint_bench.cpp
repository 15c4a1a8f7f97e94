// The payout history checkpoint that every runtime binding access computes:
// 2 000 payout intents read, each proven against its permit, counted and
// digested, beside the same rows read in plain sqlite3 calls, their permits
// and intents parsed and checked against their stored forms, digests and
// identity columns, and the rows' sorted-key texts digested to the same
// checkpoint.

#include "commands/database/client_pilot_database.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/proofs/cash_payout_checkpoint.h"
#include "commands/proofs/cash_payout_permit.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/platform/memory_data_protector.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Seeded once and read whole by both sides in each iteration, so a reported time is that of 2000
// rows and not of one.
constexpr int kCheckpointBenchIntents = 2000;

// Pads the number to twelve digits behind a fixed prefix: 100001 gives
// 00000000-0000-4000-8000-000000100001. That is 36 characters and the closing zero, within the 40
// of the buffer. Callers keep their kinds of id apart by an offset, such as 100000 for permits and
// 200000 for receive events.
std::string checkpointBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Makes the permit of one row. Four ids in the payload depend on n (permit, rental, receive event
// and its financial record); everything else is the same in all rows.
nurv::Json checkpointBenchPermit(int n) {
    nurv::Json payload = nurv::Json::object();
    payload["format"] = "nurv.rental_cash_payout_permit.v1";
    payload["permit_id"] = checkpointBenchUuid(100000 + n);
    payload["organization_id"] = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    payload["point_id"] = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
    payload["device_id"] = "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081";
    payload["actor_user_id"] = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f";
    payload["actor_employee_id"] = "3d4e5f6a-7b8c-4d9e-bf0a-2b3c4d5e6f70";
    payload["offline_actor_grant_id"] = checkpointBenchUuid(70);
    payload["rental_id"] = checkpointBenchUuid(300000 + n);
    payload["receive_event_id"] = checkpointBenchUuid(200000 + n);
    payload["receive_financial_id"] = checkpointBenchUuid(400000 + n);
    payload["amount_kopecks"] = 150000;
    payload["currency"] = "RUB";
    payload["method"] = "cash";
    // The half hour from here to prepare_before holds the 09:10 at which the seeded rows are
    // reserved.
    payload["issued_at"] = "2025-03-01T09:00:00Z";
    payload["prepare_before"] = "2025-03-01T09:30:00Z";
    nurv::Json permit = nurv::Json::object();
    permit["payload"] = payload;
    permit["signing_key_id"] = "permit-key.2025_03";
    permit["signature_algorithm"] = "ed25519";
    // One fixed text for all permits; it is not computed from the payload.
    permit["signature"] = "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
    return permit;
}

// Writes the rows in one transaction. The digests are taken from the very texts that are stored,
// and both times of a row are the same, because the plain side checks exactly these relations.
void seedCheckpointBench(nurv::SqliteDatabase& db) {
    db.transaction([&] {
        for (int n = 1; n <= kCheckpointBenchIntents; ++n) {
            // The permit goes through the reader and back to canonical text, so what is stored is
            // the form that the plain side expects to get again when it parses and dumps it.
            const nurv::SignedPayloadEnvelope permit = nurv::readCashPayoutPermit(checkpointBenchPermit(n));
            const std::string permitText = nurv::encodeCanonicalJson(nurv::signedPayloadEnvelopeToJson(permit));
            const std::string intentText =
                nurv::encodeCanonicalJson(nurv::Json{{"amount_kopecks", 150000}, {"sequence", n}});
            const nurv::Json payload = permit.payload();
            // The operation ids are scattered so that the rows are not inserted in the order they
            // are read: n = 1 gives 507919, while n = 13 gives 102947 % 100000, so 502947, which
            // sorts before it. As 7919 shares no factor with 100000, no id repeats within the
            // 2000. Odd rows have no confirmation time, so the digest covers nulls as well.
            db.execute(
                "INSERT INTO nurv_v3_cash_payout_intents (operation_id, organization_id, receive_event_id, permit_id, "
                "permit_json, permit_sha256, intent_json, intent_sha256, reserved_at, verified_at, confirmed_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {checkpointBenchUuid(500000 + (n * 7919) % 100000), payload["organization_id"],
                 payload["receive_event_id"], payload["permit_id"], permitText, nurv::sha256HexOfText(permitText),
                 intentText, nurv::sha256HexOfText(intentText), "2025-03-01T09:10:00.000Z", "2025-03-01T09:10:00.000Z",
                 n % 2 == 0 ? nurv::Json("2025-03-01T09:40:00.000Z") : nurv::Json()});
        }
    });
}

struct CheckpointBenchFile {
    // The order of the members matters. The path is made from the folder and the options from the
    // path, so they are built in that order; at the end the connection and its holder go first and
    // the folder is removed last.
    QTemporaryDir dir;
    std::filesystem::path path;
    nurv::ClientPilotDatabase holder;
    std::shared_ptr<nurv::SqliteDatabase> db;
    CheckpointBenchFile() : path(std::filesystem::path(dir.path().toStdString()) / "pilot.db"), holder(options(path)) {
        // The payout table is not created in this bench, so it has to be there once the database
        // is open; the seeding relies on it.
        db = QCoro::waitFor(holder.openClientPilotDatabaseShared());
        seedCheckpointBench(*db);
    }
    // Static because it runs in the initializer list, before the object is complete; it uses
    // nothing but the path it is given.
    static nurv::ClientPilotDatabaseOptions options(const std::filesystem::path& path) {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        return options;
    }
};

// Shared by both benchmarks, so they read the same rows and the seeding is paid for once, by
// whichever comes first and before its loop.
CheckpointBenchFile& checkpointBenchFile() {
    static CheckpointBenchFile file;
    return file;
}

void BM_PayoutCheckpoint_ours(benchmark::State& state) {
    CheckpointBenchFile& file = checkpointBenchFile();
    for (auto _ : state) {
        // The transaction surrounds the reading, as BEGIN and COMMIT do on the plain side, so both
        // pay for one.
        benchmark::DoNotOptimize(file.db->transaction([&] { return nurv::computePayoutHistoryCheckpoint(*file.db); }));
    }
}
BENCHMARK(BM_PayoutCheckpoint_ours)->Name("PayoutCheckpoint/ours")->Unit(benchmark::kMillisecond);

// The view points into memory owned by SQLite and holds until the statement moves on, so whatever
// outlives the row has to be copied. The text is fetched before its length, because fetching may
// convert the value and change its size. A null column gives an empty view.
std::string_view checkpointBenchText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Appends one column of the current row as a JSON value.
void checkpointBenchAppendColumn(std::string& out, sqlite3_stmt* statement, int column) {
    // The type is asked for before the text is fetched, since a null would otherwise pass for an
    // empty text.
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            out += "null";
            break;
        case SQLITE_INTEGER:
            out += std::to_string(sqlite3_column_int64(statement, column));
            break;
        default:
            // Going through a JSON value escapes the quotes, which the permit and intent columns
            // are full of: the text {"sequence":1} is written as "{\"sequence\":1}", a string and
            // not a nested object.
            out += nurv::Json(std::string(checkpointBenchText(statement, column))).dump();
    }
}

// The checkpoint with plain calls: every row's permit and intent parsed,
// checked to be written in their stored form, against their digests and the
// row's identity columns, the identities unique, and the rows' sorted-key
// texts digested as one document; empty when a check fails.
std::string checkpointBenchRawDigest(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    // The digest depends on the row order, hence the sorting by operation id. Taking all columns
    // brings in those that the seeding leaves to their defaults.
    sqlite3_prepare_v2(db, "SELECT * FROM nurv_v3_cash_payout_intents ORDER BY operation_id", -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    std::vector<std::pair<std::string, int>> sorted;
    std::map<std::string, int> named;
    for (int column = 0; column < columns; ++column) {
        sorted.emplace_back(sqlite3_column_name(statement, column), column);
        named.emplace(sqlite3_column_name(statement, column), column);
    }
    // Sorted by name once, for all rows; the paired number still leads to the column's place in
    // the result.
    std::sort(sorted.begin(), sorted.end());
    const auto text = [&](const char* name) { return checkpointBenchText(statement, named.at(name)); };
    std::set<std::string> operations;
    std::set<std::string> permits;
    std::set<std::string> receiveEvents;
    // The document is put together as text, with its own two keys in sorted order too.
    std::string document = std::string("{\"format\":\"") + nurv::kCashPayoutCheckpointFormat + "\",\"intents\":[";
    bool valid = true;
    bool first = true;
    // The flag is tested before the step, so a row that fails a check ends the reading.
    while (valid && sqlite3_step(statement) == SQLITE_ROW) {
        const std::string_view permitText = text("permit_json");
        const std::string_view intentText = text("intent_json");
        const nurv::Json permit = nurv::Json::parse(permitText);
        const nurv::Json intent = nurv::Json::parse(intentText);
        const nurv::Json& payload = permit.at("payload");
        // Dumping the parsed value has to give back the stored text; a space after a colon would
        // parse well but be lost in the dump. The sets come last, so an id is recorded after the
        // other checks of its row have passed, and a failed insertion means a duplicate. Receive
        // events are unique within their organization, hence the joined key.
        valid = permit.dump() == permitText && intent.dump() == intentText &&
                nurv::sha256HexOfText(permitText) == text("permit_sha256") &&
                nurv::sha256HexOfText(intentText) == text("intent_sha256") &&
                payload.at("organization_id").get_ref<const std::string&>() == text("organization_id") &&
                payload.at("receive_event_id").get_ref<const std::string&>() == text("receive_event_id") &&
                payload.at("permit_id").get_ref<const std::string&>() == text("permit_id") &&
                text("verified_at") == text("reserved_at") && operations.emplace(text("operation_id")).second &&
                permits.emplace(text("permit_id")).second &&
                receiveEvents.insert(std::string(text("organization_id")) + "/" + std::string(text("receive_event_id")))
                    .second;
        document += first ? "{" : ",{";
        first = false;
        for (std::size_t at = 0; at < sorted.size(); ++at) {
            document += (at == 0 ? "\"" : ",\"") + sorted[at].first + "\":";
            checkpointBenchAppendColumn(document, statement, sorted[at].second);
        }
        document += '}';
    }
    sqlite3_finalize(statement);
    document += "]}";
    // An empty text cannot equal a digest, so a failed check shows up in the caller's comparison.
    return valid ? nurv::sha256HexOfText(document) : std::string();
}

void BM_PayoutCheckpoint_raw(benchmark::State& state) {
    CheckpointBenchFile& file = checkpointBenchFile();
    // Our own checkpoint, computed before the timing, is what the plain side has to reach.
    const std::string expected =
        file.db->transaction([&] { return nurv::computePayoutHistoryCheckpoint(*file.db); })->sha256();
    sqlite3* db = nullptr;
    // A second connection to the same file, opened once outside the loop. Without the create flag
    // SQLite does not make an empty database if the path is wrong.
    sqlite3_open_v2(file.path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const std::string digest = checkpointBenchRawDigest(db);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Compared in each iteration; next to parsing and digesting 2000 rows, the cost of
        // comparing two short texts is negligible.
        if (digest != expected) state.SkipWithError("the plain checkpoint differs from ours");
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PayoutCheckpoint_raw)->Name("PayoutCheckpoint/raw")->Unit(benchmark::kMillisecond);

}  // namespace

// The application object comes first because opening the database waits for a task.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
