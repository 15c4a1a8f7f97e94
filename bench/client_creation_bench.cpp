// Client creation on the current backend with 50000 cached clients (and as
// many in the loaded list), beside plain sqlite3 finding the phone by an
// index and inserting the client row and its outbox event in one
// transaction.

#include "cache/store/entity_cache_store.h"
#include "clients/creation/create_client_on_current_backend.h"
#include "clients/identity/client_identity_service.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kCachedClients = 50000;
const char* const kCreationAt = "2026-06-01T10:00:00.000Z";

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
    std::string rawPath;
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
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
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
        rawPath = dir.path().toStdString() + "/raw.db";
        seedRaw();
    }

    // The same clients in a plain table with a phone index, and an event
    // table, for the raw side.
    void seedRaw() {
        sqlite3* db = nullptr;
        sqlite3_open(rawPath.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE clients (id TEXT PRIMARY KEY, phone TEXT NOT NULL, "
                     "payload_json TEXT NOT NULL); CREATE INDEX clients_phone ON clients (phone); CREATE TABLE "
                     "events (id TEXT PRIMARY KEY, entity_id TEXT NOT NULL, payload_json TEXT NOT NULL, created_at "
                     "TEXT NOT NULL); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO clients VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kCachedClients; ++i) {
            const std::string id = clientUuid(i);
            const std::string phone = clientPhone(i);
            const std::string payload = R"({"id":")" + id + R"(","phone":")" + phone + R"("})";
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, phone.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

CreationFixture& creationFixture() {
    static CreationFixture instance;
    return instance;
}

void clientCreateOurs(benchmark::State& state) {
    CreationFixture& f = creationFixture();
    const nurv::ClientCreationScope scope{"a0a0a0a0-0000-4000-8000-000000000001", "Набережная", "emp-1", false};
    for (auto _ : state) {
        nurv::NewClientFormData form;
        form.lastName = "Новиков";
        form.firstName = "Олег";
        form.phone = clientPhone(++f.next);
        form.referralSource = "Сайт";
        const nurv::ClientCreationOutcome outcome = nurv::createClientOnCurrentBackend(
            *f.identity, f.store->entityCache(), nurv::Clock::system(), form, form.phone, f.loaded, {}, scope);
        benchmark::DoNotOptimize(outcome.client);
    }
}

void clientCreateRaw(benchmark::State& state) {
    CreationFixture& f = creationFixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.rawPath.c_str(), &db);
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* client = nullptr;
    sqlite3_stmt* event = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM clients WHERE phone = ?", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO clients VALUES (?, ?, ?)", -1, &client, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO events VALUES (?, ?, ?, ?)", -1, &event, nullptr);
    for (auto _ : state) {
        const int n = ++f.next;
        const std::string phone = clientPhone(n);
        const std::string id = clientUuid(n);
        const std::string eventId = "e" + id;
        const std::string payload = R"({"id":")" + id + R"(","full_name":"Новиков Олег","phone":")" + phone + R"("})";
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(find, 1, phone.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(find) == SQLITE_ROW;
        sqlite3_reset(find);
        if (!found) {
            sqlite3_bind_text(client, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(client, 2, phone.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(client, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(client);
            sqlite3_reset(client);
            sqlite3_bind_text(event, 1, eventId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(event, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(event, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(event, 4, kCreationAt, -1, SQLITE_STATIC);
            sqlite3_step(event);
            sqlite3_reset(event);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(client);
    sqlite3_finalize(event);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(clientCreateRaw)->Name("ClientCreate/raw")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(clientCreateOurs)->Name("ClientCreate/ours")->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
