// The two readers that scan every cached business operation: the
// corrections of one cash row and the shop sales journal, over 50000
// operations (sales, their corrections, cash row corrections and others),
// beside a plain sqlite3 SELECT decoding the same JSON payloads. The two
// sides' results are not compared: the plain side is the floor of the scan
// both readers make (every live business operation read and its payload
// decoded), not their results (one row's corrections, the sales journal).

#include "cache/store/entity_cache_schema.h"
#include "cache/store/entity_cache_store.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/corrections/shop_sales_journal.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Spread by the last digit of the index: 10000 sales, 5000 sale corrections, 5000 cash row
// corrections and 30000 rentals.
constexpr int kOperations = 50000;
const char* const kCorrectionsBenchPoint = "a0a0a0a0-0000-4000-8000-000000000001";
// The row whose corrections correctionsOurs asks for. Its number ends in 7, while the other
// corrected rows take numbers ending in 3, so none of those can match it by chance.
const char* const kCorrectedRow = "cacacaca-0000-4000-8000-000000000007";

// Makes an id in UUID form from an eight-digit head and a number padded to twelve digits:
// ("b0b0b0b0", 42) gives b0b0b0b0-0000-4000-8000-000000000042. Different heads keep the ids of
// different kinds apart.
std::string correctionsBenchId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

nurv::Json benchOperation(int i) {
    const std::string id = correctionsBenchId("b0b0b0b0", i);
    char at[32];
    // The month moves on every 5000 operations and the day stays within 28, which is valid in any
    // month. Operation 12345 falls on 2026-03-26T09:00:00Z.
    std::snprintf(at, sizeof at, "2026-%02d-%02dT%02d:00:00Z", 1 + (i / 5000) % 12, 1 + i % 28, i % 24);
    switch (i % 10) {
        case 0:
        case 1:
            return {{"id", id},
                    {"kind", "shop_sale"},
                    {"point_id", kCorrectionsBenchPoint},
                    {"occurred_at", at},
                    {"cash_entries", nurv::Json::array({{{"amount", 500 + i % 90}, {"payment_method", "card"}}})},
                    {"stock_lines",
                     nurv::Json::array({{{"part_id", correctionsBenchId("9a9a9a9a", i % 300)}, {"quantity", 1}}})},
                    {"total_amount", 500 + i % 90},
                    {"status", "applied"}};
        case 2:
            // Corrects the sale two places back: operation 42 names sale 40. Sales with an index
            // ending in 0 therefore have one correction each, and those ending in 1 have none.
            return {{"id", id},
                    {"kind", "shop_sale_correction"},
                    {"contract_version", "shop_sale_correction.v2"},
                    {"sale_id", correctionsBenchId("b0b0b0b0", i - 2)},
                    {"occurred_at", at},
                    {"action", "update"},
                    {"total_amount", 400},
                    {"audit_reason", "ошибка"},
                    {"status", "applied"}};
        case 3:
            // One operation in a thousand (3, 1003, up to 49003) names kCorrectedRow, 50 in all.
            // The other 4950 each name a row of their own, which a reader of one row's corrections
            // has to pass over.
            return {
                {"id", id},
                {"kind", "cash_operation_correction"},
                {"cash_operation_id", i % 1000 == 3 ? std::string(kCorrectedRow) : correctionsBenchId("cacacaca", i)},
                {"occurred_at", at},
                {"action", "update"},
                {"amount", 100},
                {"status", "applied"}};
        default:
            // Six operations in ten are rentals, which belong neither to the corrections nor to
            // the sales; they are the bulk of the scan.
            return {
                {"id", id},
                {"kind", "rental_create"},
                {"point_id", kCorrectionsBenchPoint},
                {"occurred_at", at},
                {"items", nurv::Json::array({{{"inventory_id", correctionsBenchId("1b1b1b1b", i)}, {"price", 300}}})},
                {"status", "applied"}};
    }
}

// Fills the cache through the store's own write call, so the rows have the form the readers
// expect. As in any class, the members go in reverse order: the store before its database, the
// folder last.
struct CorrectionsFixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;

    CorrectionsFixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        auto db = store->openPrepared();
        nurv::ensureEntityCacheAndOutboxTables(*db);
        // One transaction for all 50000 writes; a commit for each would make the setup far slower.
        db->transaction([&] {
            for (int i = 0; i < kOperations; ++i) {
                nurv::EntityCacheWriteOptions options;
                options.revision = 1;
                store->writeEntityCacheRecord(*db, "2026-06-01T10:00:00.000Z", correctionsBenchId("b0b0b0b0", i),
                                              "business_operations", "upsert", benchOperation(i), options);
            }
        });
        // Moves the write-ahead log into the main file and empties it, so that the reads which
        // follow don't have to look through a large log. It has to come after the transaction, as
        // a checkpoint can't run inside one.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

CorrectionsFixture& correctionsFixture() {
    // Built once, by the first benchmark that asks, and shared by the rest. Each of them asks
    // before its loop, so the filling is never timed.
    static CorrectionsFixture* fixture = new CorrectionsFixture();
    return *fixture;
}

// The plain scan: every live business operation's payload decoded and its
// kind read.
void scanRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(correctionsFixture().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        std::size_t kept = 0;
        sqlite3_stmt* rows = nullptr;
        // Prepared anew in each iteration, so compiling the statement counts as part of a read.
        sqlite3_prepare_v2(db,
                           "SELECT entity_id, point_id, payload_json FROM next_entity_cache WHERE entity_type = "
                           "'business_operations' AND operation <> 'delete'",
                           -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            // The text belongs to SQLite and is valid only until the next step or finalize, so it
            // is parsed at once. The byte count is asked for after the text, when it is sure to be
            // that of the UTF-8 form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 2));
            const nurv::Json payload = nurv::Json::parse(text, text + sqlite3_column_bytes(rows, 2));
            // Counts what is not a rental, 20000 operations here. The count goes to DoNotOptimize,
            // which keeps the compiler from dropping the work behind it.
            if (payload.value("kind", std::string()) != "rental_create") ++kept;
        }
        sqlite3_finalize(rows);
        benchmark::DoNotOptimize(kept);
    }
    sqlite3_close(db);
}

void correctionsOurs(benchmark::State& state) {
    // The connection is opened before the loop, as on the plain side, leaving only the reader's
    // own work in the timing.
    auto db = correctionsFixture().store->openPrepared();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::listCashOperationCorrections(*db, kCorrectedRow));
}

void journalOurs(benchmark::State& state) {
    // One open connection serves all iterations here too; each builds the whole journal again.
    auto db = correctionsFixture().store->openPrepared();
    for (auto _ : state) benchmark::DoNotOptimize(nurv::loadShopSalesJournal(*db));
}

}  // namespace

// The same plain scan is registered twice, under both names, to give each reader a raw partner
// with its own name before the slash.
BENCHMARK(scanRaw)->Name("CashRowCorrections/raw")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(correctionsOurs)->Name("CashRowCorrections/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(scanRaw)->Name("ShopSalesJournal/raw")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(journalOurs)->Name("ShopSalesJournal/ours")->Unit(benchmark::kMillisecond)->Iterations(5);

// QCoreApplication takes argc by reference and may remove the options it knows, so the benchmark
// runner gets what is left.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
