// Client creation on the current backend with 50000 cached clients (and as
// many in the loaded list), beside plain sqlite3 on the same file looking
// for the phone in the list and through the cache's phone index, writing the
// client row, the operation row and its event in one transaction and reading
// the client back. One creation of each side is checked to write as many
// rows to each table before the timing.

#include "cache/store/entity_cache_store.h"
#include "clients/creation/create_client_on_current_backend.h"
#include "clients/identity/client_identity_service.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kCachedClients = 50000;
const char* const kCreationAt = "2026-06-01T10:00:00.000Z";
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";

std::string clientUuid(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "c0c0c0c0-0000-4000-8000-%012d", n);
    return text;
}

// Distinct mobile numbers: +7 916 then seven digits.
std::string clientPhone(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "+7916%07d", n);
    return text;
}

struct CreationFixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::unique_ptr<nurv::ClientIdentityService> identity;
    std::vector<nurv::ClientRecord> loaded;
    std::string path;
    int next = kCachedClients;

    CreationFixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        identity = std::make_unique<nurv::ClientIdentityService>(*store);
        auto db = store->openPreparedDatabase();
        for (int start = 0; start < kCachedClients; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < start + 10000; ++i) {
                    nurv::EntityCacheWriteOptions options;
                    options.revision = 1;
                    store->entityCache().writeEntityCacheRecord(*db, kCreationAt, clientUuid(i), "clients", "upsert",
                                                                {{"id", clientUuid(i)},
                                                                 {"full_name", "Клиент " + std::to_string(i)},
                                                                 {"phone", clientPhone(i)}},
                                                                options);
                }
            });
        }
        loaded.reserve(kCachedClients);
        for (int i = 0; i < kCachedClients; ++i) {
            nurv::ClientRecord client;
            client.id = i + 1;
            client.last_name = "Клиент";
            client.first_name = std::to_string(i);
            client.phone = clientPhone(i);
            client.phone_normalized = clientPhone(i);
            client.local_client_id = clientUuid(i);
            loaded.push_back(std::move(client));
        }
        // The phone index the identity lookup creates on its first use, here
        // before either side runs, so both find the phone through it.
        nurv::ensureClientPhoneIndex(*db);
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

CreationFixture& creationFixture() {
    static CreationFixture instance;
    return instance;
}

void createOursClient(CreationFixture& f) {
    const nurv::ClientCreationScope scope{kPoint, "Набережная", "emp-1", false};
    nurv::NewClientFormData form;
    form.lastName = "Новиков";
    form.firstName = "Олег";
    form.phone = clientPhone(++f.next);
    form.referralSource = "Сайт";
    const nurv::ClientCreationOutcome outcome = nurv::createClientOnCurrentBackend(
        *f.identity, f.store->entityCache(), nurv::Clock::system(), form, form.phone, f.loaded, {}, scope);
    benchmark::DoNotOptimize(outcome.client);
}

bool writesDiffer(benchmark::State& state);

void clientCreateOurs(benchmark::State& state) {
    if (writesDiffer(state)) return;
    CreationFixture& f = creationFixture();
    for (auto _ : state) createOursClient(f);
}

// One client created as a plain sqlite3 caller does it, over the two
// statements (find by phone, read back) prepared once.
void createRawClient(sqlite3* db, CreationFixture& f, nurv::bench::RawStatement& find,
                     nurv::bench::RawStatement& readBack) {
    const int n = ++f.next;
    const std::string phone = clientPhone(n);
    const std::string id = clientUuid(n);
    const std::string operation = nurv::bench::numberedId("0b0b0b0b", n);
    bool listed = false;
    for (const nurv::ClientRecord& client : f.loaded) listed = listed || client.phone_normalized == phone;
    if (listed) return;
    const std::string payload = R"({"id":")" + id + R"(","last_name":"Новиков","first_name":"Олег","phone":")" + phone +
                                R"(","phone_normalized":")" + phone +
                                R"(","referral_source":"Сайт","local_state":"pending_create","revision":1})";
    const std::string command = R"({"id":")" + operation +
                                R"(","kind":"client_resolve_or_create","requested_client_id":")" + id +
                                R"(","full_name":"Новиков Олег","normalized_phone":")" + phone + R"("})";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(find.stmt, 1, phone.c_str(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(find.stmt) == SQLITE_ROW;
    sqlite3_reset(find.stmt);
    if (!found) {
        nurv::bench::upsertRawEntityRow(db, "clients", id, payload, nullptr, kPoint, kCreationAt);
        nurv::bench::upsertRawEntityRow(db, "business_operations", operation, command, nullptr, kPoint, kCreationAt);
        nurv::bench::insertRawOutboxRow(db, operation, command, kCreationAt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_bind_text(readBack.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(readBack.stmt) == SQLITE_ROW)
        benchmark::DoNotOptimize(
            nurv::Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(readBack.stmt, 0)), nullptr, false));
    sqlite3_reset(readBack.stmt);
}

std::string byPhoneQuery() {
    return std::string("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'clients' AND ") +
           nurv::kClientPhoneKeyExpression + " = ? AND operation <> 'delete' LIMIT 1";
}

constexpr const char* kReadBack =
    "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'clients' AND entity_id = ?";

// One creation of each side writes as many rows to each table, checked once
// before the timing.
bool writesDiffer(benchmark::State& state) {
    static const std::pair<std::string, std::string> written = [] {
        CreationFixture& f = creationFixture();
        sqlite3* db = nullptr;
        sqlite3_open(f.path.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        std::pair<std::string, std::string> rows;
        {
            std::string before = nurv::bench::tableRowCounts(db);
            createOursClient(f);
            rows.first = nurv::bench::rowsWritten(before, nurv::bench::tableRowCounts(db));
            nurv::bench::RawStatement find(db, byPhoneQuery());
            nurv::bench::RawStatement readBack(db, kReadBack);
            before = nurv::bench::tableRowCounts(db);
            createRawClient(db, f, find, readBack);
            rows.second = nurv::bench::rowsWritten(before, nurv::bench::tableRowCounts(db));
        }
        sqlite3_close(db);
        return rows;
    }();
    return nurv::bench::sidesDiffer(state, "rows written (cache, outbox, meta)", written.first, written.second);
}

// The same work on the same file as a plain sqlite3 caller does it: the
// phone looked for in the loaded list, then through the phone index; the
// client row, the operation row and its event written in one transaction;
// the client read back.
void clientCreateRaw(benchmark::State& state) {
    if (writesDiffer(state)) return;
    CreationFixture& f = creationFixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    {
        nurv::bench::RawStatement find(db, byPhoneQuery());
        nurv::bench::RawStatement readBack(db, kReadBack);
        for (auto _ : state) createRawClient(db, f, find, readBack);
    }  // finalised before the close
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(clientCreateRaw)->Name("ClientCreate/raw")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(clientCreateOurs)->Name("ClientCreate/ours")->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
