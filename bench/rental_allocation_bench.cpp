// The allocation's lookup of how a rental's accepted money was paid, on the
// season's cache (200000 cached entities) with a ledger beside it: 3000
// administrative corrections and 6000 payment transactions of other
// rentals. The looked-up rental has corrections at older revisions and its
// payment transaction with the cash and card split. Beside it, plain sqlite3
// reads of the same rows: the two filtered scans, the payload text read and
// nothing decoded.

#include "core/database/main_database.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"
#include "rentals/operations/store/business_operation_store.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kOtherCorrections = 3000;
constexpr int kOtherPayments = 6000;
constexpr std::int64_t kRevision = 7;
constexpr double kPaid = 1200;
const char* const kAt = "2026-06-01T10:00:00.000Z";

std::string numbered(const char* head, int n) { return nurv::bench::numberedId(head, n); }

const std::string& lookedUpRental() {
    static const std::string id = numbered("d5d5d5d5", 1);
    return id;
}

nurv::Json splitsOf(double cash, double card) {
    return nurv::Json::array({nurv::Json::object({{"payment_method", "cash"}, {"amount", cash}}),
                              nurv::Json::object({{"payment_method", "card"}, {"amount", card}})});
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        nurv::bench::seedSeasonCache(store->entityCache());
        auto db = store->openPreparedDatabase();
        db->transaction([&] {
            for (int n = 0; n < kOtherCorrections; ++n) correction(*db, numbered("d6d6d6d6", n), 2, n);
            for (int n = 0; n < kOtherPayments; ++n) payment(*db, numbered("d6d6d6d6", n % 4000), n);
            // The looked-up rental: corrections at older revisions only, so
            // the lookup goes on to its payment transaction.
            for (int revision = 2; revision < kRevision; ++revision) {
                correction(*db, lookedUpRental(), revision, kOtherCorrections + revision);
            }
            payment(*db, lookedUpRental(), kOtherPayments);
        });
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, const nurv::Json& payload) {
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kAt, id, type, "upsert", payload, options);
    }
    void correction(nurv::SqliteDatabase& db, const std::string& rental, std::int64_t revision, int n) {
        seed(db, "business_operations", numbered("0c0c0c0c", n),
             {{"id", numbered("0c0c0c0c", n)},
              {"kind", "rental_admin_correction"},
              {"rental_id", rental},
              {"result_json",
               nurv::Json::object(
                   {{"rental_id", rental}, {"revision", revision}, {"payment_splits", splitsOf(0, kPaid)}})
                   .dump()}});
    }
    void payment(nurv::SqliteDatabase& db, const std::string& rental, int n) {
        seed(db, "financial_transactions", numbered("0f0f0f0f", n),
             {{"id", numbered("0f0f0f0f", n)},
              {"command_kind", "rental_payment"},
              {"source_type", "rental"},
              {"source_id", rental},
              {"metadata_json", nurv::Json::object({{"payment_splits", splitsOf(700, 500)}}).dump()}});
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void allocationSplitOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto splits = nurv::loadAcceptedPaymentComposition(*f.store, kRevision, "mixed", lookedUpRental(), kPaid);
        // A lookup that stops confirming the split is no figure to report.
        if (!splits || splits->size() != 2) std::abort();
        benchmark::DoNotOptimize(splits);
    }
}

// Every payload text of the statement's rows, read and left undecoded.
std::size_t readPayloads(sqlite3_stmt* stmt, int column) {
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
    return bytes;
}

void allocationSplitRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    const std::string& id = lookedUpRental();
    for (auto _ : state) {
        std::size_t bytes = 0;
        {
            nurv::bench::RawStatement corrections(
                db,
                "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND operation "
                "<> 'delete' AND instr(lower(payload_json), ?1) > 0 AND instr(payload_json, "
                "'rental_admin_correction') > 0 ORDER BY changed_at DESC, cached_at DESC");
            sqlite3_bind_text(corrections.stmt, 1, id.c_str(), -1, SQLITE_STATIC);
            bytes += readPayloads(corrections.stmt, 0);
        }
        {
            nurv::bench::RawStatement payments(
                db,
                "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'financial_transactions' "
                "AND operation <> 'delete' AND (instr(lower(payload_json), ?1) > 0 OR instr(payload_json, "
                "'financial_correction_reversal') > 0)");
            sqlite3_bind_text(payments.stmt, 1, id.c_str(), -1, SQLITE_STATIC);
            bytes += readPayloads(payments.stmt, 1);
        }
        if (bytes == 0) std::abort();
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(allocationSplitRaw)->Name("AllocationSplitLookup/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(allocationSplitOurs)->Name("AllocationSplitLookup/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
