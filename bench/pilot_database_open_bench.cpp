// Opening the pipeline's own database file: every open runs the schema
// checks over every command and every client baseline. A file of 10 000
// commands and 2 000 baselines opened through the holder, beside the same
// check statements and the SHA-256 digests of every baseline in plain
// sqlite3 calls.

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
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kOpenBenchCommands = 10000;
constexpr int kOpenBenchBaselines = 2000;
constexpr const char* kOpenBenchOrg = "11111111-1111-4111-8111-111111111111";
constexpr const char* kOpenBenchDevice = "22222222-2222-4222-8222-222222222222";
constexpr const char* kOpenBenchAt = "2026-01-01T00:00:00.000Z";

std::string openBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

template <typename T>
T openBenchRun(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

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
    document["server_time"] = "2026-01-01T00:00:00+00:00";
    return document;
}

void seedOpenBenchFile(nurv::SqliteDatabase& db) {
    db.transaction([&] {
        const std::string hash(64, 'a');
        const std::string metadata = "{}";
        db.execute(
            "INSERT INTO nurv_v3_offline_grants VALUES (?, ?, ?, ?, ?, ?, 'dpapi:v1:AAAA', NULL, ?, ?, ?, ?, ?)",
            {openBenchUuid(1), kOpenBenchOrg, kOpenBenchDevice, openBenchUuid(2), metadata,
             nurv::sha256HexOfText(metadata), kOpenBenchAt, kOpenBenchAt, kOpenBenchAt, kOpenBenchAt, kOpenBenchAt});
        for (int n = 1; n <= kOpenBenchCommands; ++n) {
            const std::string id = openBenchUuid(100000 + n);
            const nurv::Json envelope = {{"operation_id", id},
                                         {"contract", "client.profile.v1"},
                                         {"organization_id", kOpenBenchOrg},
                                         {"device_id", kOpenBenchDevice},
                                         {"client_sequence", n}};
            const std::string text = nurv::encodePilotCanonicalJson(envelope);
            db.execute(
                "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
                "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'applied', ?, ?)",
                {id, kOpenBenchOrg, kOpenBenchDevice, openBenchUuid(1), text, nurv::sha256HexOfText(text), n, n,
                 kOpenBenchAt, kOpenBenchAt});
        }
        db.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, ?)",
                   {kOpenBenchOrg, kOpenBenchDevice, kOpenBenchCommands + 1, kOpenBenchAt});
        db.execute(
            "INSERT INTO nurv_v3_directory_scopes VALUES (?, ?, 1, ?, 1, ?, 'snap-1', 5, ?, ?, ?)",
            {kOpenBenchOrg, kOpenBenchDevice, openBenchUuid(2), openBenchUuid(3), hash, kOpenBenchAt, kOpenBenchAt});
        std::vector<std::string> payloads;
        for (int n = 1; n <= kOpenBenchBaselines; ++n) {
            const std::string client = openBenchUuid(200000 + n);
            payloads.push_back(nurv::encodePilotCanonicalJson(openBenchRecord(client)));
            db.execute("INSERT INTO nurv_v3_directory_cache VALUES (?, ?, ?, 3, ?, ?, 0, 6, 'feed', ?, 'snap-1', ?, ?)",
                       {kOpenBenchOrg, kOpenBenchDevice, client, payloads.back(),
                        nurv::sha256HexOfText(payloads.back()), openBenchUuid(4), kOpenBenchAt, kOpenBenchAt});
        }
        db.execute("INSERT INTO nurv_v3_cursor_state VALUES (?, ?, 7, 7, 7, 7, NULL, NULL, ?)",
                   {kOpenBenchOrg, kOpenBenchDevice, kOpenBenchAt});
        db.execute("INSERT INTO nurv_v3_directory_publications VALUES (?, ?, 'snap-1', 7, 1, ?, ?)",
                   {kOpenBenchOrg, kOpenBenchDevice, hash, kOpenBenchAt});
        for (int n = 1; n <= kOpenBenchBaselines; ++n) {
            const std::string client = openBenchUuid(200000 + n);
            nurv::Json document = openBenchPreconditions(client);
            const std::string baseline = nurv::encodePilotCanonicalJson(document);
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

struct OpenBenchFile {
    QTemporaryDir dir;
    std::filesystem::path path;
    OpenBenchFile() : path(std::filesystem::path(dir.path().toStdString()) / "pilot.db") {
        nurv::ClientPilotDatabase holder(options());
        seedOpenBenchFile(*openBenchRun(holder.openClientPilotDatabaseShared()));
    }
    nurv::ClientPilotDatabaseOptions options() const {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        return options;
    }
};

OpenBenchFile& openBenchFile() {
    static OpenBenchFile file;
    return file;
}

void BM_PilotOpen_ours(benchmark::State& state) {
    OpenBenchFile& file = openBenchFile();
    for (auto _ : state) {
        nurv::ClientPilotDatabase holder(file.options());
        benchmark::DoNotOptimize(openBenchRun(holder.openClientPilotDatabaseShared()));
    }
}
BENCHMARK(BM_PilotOpen_ours)->Name("PilotOpen/ours")->Unit(benchmark::kMillisecond);

void openBenchExec(sqlite3* db, const char* sql, bool hashRows) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!hashRows) continue;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const unsigned char* text = sqlite3_column_text(statement, column);
            if (text != nullptr) benchmark::DoNotOptimize(nurv::sha256HexOfText(reinterpret_cast<const char*>(text)));
        }
    }
    sqlite3_finalize(statement);
}

void BM_PilotOpen_raw(benchmark::State& state) {
    OpenBenchFile& file = openBenchFile();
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
        "SELECT organization_id, device_id, MAX(delivery_order) FROM nurv_v3_commands GROUP BY organization_id, "
        "device_id",
        "SELECT * FROM nurv_v3_directory_publications"};
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
        for (const char* sql : kSchemaReads) openBenchExec(db, sql, false);
        // Each baseline with its directory record: the document, the record
        // and the semantic form hashed, as the open does.
        openBenchExec(db,
                      "SELECT b.baseline_json, c.payload_json, b.baseline_json FROM nurv_v3_client_mutation_baselines "
                      "b JOIN nurv_v3_directory_cache c ON c.organization_id = b.organization_id AND c.device_id = "
                      "b.device_id AND c.entity_id = b.client_id",
                      true);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_PilotOpen_raw)->Name("PilotOpen/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
