// The allocation's lookup of how a rental's accepted money was paid, on the
// season's cache (200000 cached entities) with a ledger beside it: 3000
// administrative corrections and 6000 payment transactions of other
// rentals. The looked-up rental has corrections at older revisions and its
// payment transaction with the cash and card split. Beside it, plain sqlite3
// reads of the same rows on the derived parent column, as ours reads them,
// each found row decoded only as far as the split needs (a correction's
// revision, the rental's payment's splits, whether a reversal sits under
// it). Before the timing both are checked to give the same
// split; the bench fails otherwise.
//
// On the same cache, the extension's local quote as the dialog asks for it
// on every change of the periods (one read transaction each, 1 to 12
// periods in turn) for a running rental of two bikes priced at issue by the
// hourly tariff. Beside it, plain sqlite3 reads of the rows the quote reads
// in one transaction: the rental, its items by their parent column and their
// bikes, each payload parsed once as any reader of them must. The plain
// side does not price (the tariff's rules are the work measured); before
// the timing both are checked to quote the same items on the same bikes.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/tariff_definition.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"
#include "rentals/changes/extension/rental_extension_quote.h"
#include "rentals/operations/pricing/pricing_snapshot.h"
#include "rentals/operations/store/business_operation_store.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <map>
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

// The running rental the extension quotes: two bikes of "adult".
const char* const kQuoteStart = "2026-06-01T10:00:00Z";
const char* const kQuoteEnd = "2026-06-01T11:00:00Z";
constexpr int kQuotedItems = 2;
constexpr int kMaxQuotedPeriods = 12;

const std::string& quotedRental() {
    static const std::string id = numbered("d7d7d7d7", 1);
    return id;
}

std::string quotedItem(int n) { return numbered("d8d8d8d8", n); }
std::string quotedBike(int n) { return numbered("d9d9d9d9", n); }

// Adults by the hour: 60 min for 600 ₽, every started 30 min 150 ₽ more.
nurv::InventoryCategoryCatalog hourlyRegistry() {
    nurv::TariffDefinition hourly;
    hourly.id = "ct_adult_hourly";
    hourly.title = "Почасовой";
    hourly.base_duration_minutes = 60;
    hourly.regular_price_kopecks = 60000;
    hourly.club_price_kopecks = 50000;
    hourly.extension_duration_minutes = 30;
    hourly.extension_regular_price_kopecks = 15000;
    hourly.extension_club_price_kopecks = 10000;
    hourly.billing_mode = nurv::NurvRentalTariffBillingMode::startedPeriods;
    nurv::validateTariffDefinition(hourly);
    nurv::InventoryCategory adult;
    adult.id = "adult";
    adult.name = "Прокат взрослый";
    adult.tariffs = {hourly};
    nurv::InventoryCategoryCatalog catalog;
    catalog.revision = 7;
    catalog.categories = {adult};
    return catalog;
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
            quotedRunningRental(*db);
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
    void quotedRunningRental(nurv::SqliteDatabase& db) {
        const nurv::InventoryCategoryCatalog registry = hourlyRegistry();
        const nurv::Instant start = *nurv::Instant::parseIso8601(kQuoteStart);
        const nurv::Instant end = *nurv::Instant::parseIso8601(kQuoteEnd);
        seed(db, "rentals", quotedRental(),
             {{"id", quotedRental()},
              {"point_id", "p1"},
              {"status", "active"},
              {"tariff_type", "hourly"},
              {"start_time", kQuoteStart},
              {"planned_end_time", kQuoteEnd},
              {"total_amount", 1200.0},
              {"paid_amount", 0.0}});
        for (int n = 0; n < kQuotedItems; ++n) {
            const std::string item = quotedItem(n);
            const std::string bike = quotedBike(n);
            seed(db, "bikes", bike,
                 {{"id", bike},
                  {"name", "Прогулочный"},
                  {"category", "adult"},
                  {"status", "rented"},
                  {"point_id", "p1"}});
            seed(db, "rental_items", item,
                 {{"id", item},
                  {"rental_id", quotedRental()},
                  {"bike_id", bike},
                  {"status", "active"},
                  {"price", 600.0},
                  {"pricing_snapshot",
                   nurv::buildPricingSnapshot(bike, "adult", false, item, end, registry, start, "ct_adult_hourly")}});
        }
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

// A split as "card 50000 cash 70000 " (kopecks, by method).
std::string splitText(const std::vector<std::pair<std::string, double>>& splits) {
    std::map<std::string, long long> kopecks;
    for (const auto& [method, amount] : splits) kopecks[method] += std::llround(amount * 100);
    std::string text;
    for (const auto& [method, amount] : kopecks) text += method + " " + std::to_string(amount) + " ";
    return text;
}

std::string oursSplit(Fixture& f) {
    const auto splits = nurv::loadAcceptedPaymentComposition(*f.store, kRevision, "mixed", lookedUpRental(),
                                                             nurv::Money::fromRoubles(kPaid));
    if (!splits) return "not confirmed";
    std::vector<std::pair<std::string, double>> pairs;
    for (const nurv::PaymentMethodAmount& split : *splits)
        pairs.emplace_back(split.payment_method, split.amount.roubles());
    return splitText(pairs);
}

void allocationSplitOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto splits = nurv::loadAcceptedPaymentComposition(*f.store, kRevision, "mixed", lookedUpRental(),
                                                                 nurv::Money::fromRoubles(kPaid));
        // A lookup that stops confirming the split is no figure to report.
        if (!splits || splits->size() != 2) std::abort();
        benchmark::DoNotOptimize(splits);
    }
}

nurv::Json payloadOf(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return nurv::Json::parse(text, text + sqlite3_column_bytes(stmt, column), nullptr, false);
}

std::vector<std::pair<std::string, double>> splitsIn(const nurv::Json& splits) {
    std::vector<std::pair<std::string, double>> pairs;
    if (!splits.is_array()) return pairs;
    for (const nurv::Json& split : splits)
        pairs.emplace_back(split.value("payment_method", ""), split.value("amount", 0.0));
    return pairs;
}

// The split the plain reads give, on the derived parent column's index as
// ours reads (every row of the season is derived): a correction of the rental at
// its revision, else its payment transaction's unless a reversal sits under
// it.
std::vector<std::pair<std::string, double>> plainSplit(sqlite3* db, const std::string& id) {
    {
        nurv::bench::RawStatement corrections(
            db,
            "SELECT payload_json FROM next_entity_cache INDEXED BY idx_next_timeline_parent WHERE entity_type = "
            "'business_operations' AND operation <> 'delete' AND parent_id = ?1 AND instr(payload_json, "
            "'rental_admin_correction') > 0 ORDER BY "
            "changed_at DESC, cached_at DESC");
        sqlite3_bind_text(corrections.stmt, 1, id.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(corrections.stmt) == SQLITE_ROW) {
            const nurv::Json result =
                nurv::Json::parse(payloadOf(corrections.stmt, 0).value("result_json", ""), nullptr, false);
            if (result.is_object() && result.value("rental_id", "") == id && result.value("revision", 0) == kRevision)
                return splitsIn(result["payment_splits"]);
        }
    }
    nurv::bench::RawStatement payments(db,
                                       "SELECT entity_id, payload_json FROM next_entity_cache INDEXED BY "
                                       "idx_next_timeline_parent WHERE entity_type = 'financial_transactions' AND "
                                       "operation <> 'delete' AND parent_id = ?1");
    nurv::bench::RawStatement reversals(db,
                                        "SELECT 1 FROM next_entity_cache INDEXED BY idx_next_timeline_parent WHERE "
                                        "entity_type = 'financial_transactions' AND operation <> 'delete' AND "
                                        "parent_id = ?1");
    sqlite3_bind_text(payments.stmt, 1, id.c_str(), -1, SQLITE_STATIC);
    std::vector<std::pair<std::string, double>> found;
    while (sqlite3_step(payments.stmt) == SQLITE_ROW) {
        const nurv::Json payment = payloadOf(payments.stmt, 1);
        if (payment.value("source_id", "") != id || payment.value("command_kind", "") != "rental_payment") continue;
        reversals.text(1, payments.column(0));
        const bool reversed = sqlite3_step(reversals.stmt) == SQLITE_ROW;
        sqlite3_reset(reversals.stmt);
        if (!reversed)
            found = splitsIn(nurv::Json::parse(payment.value("metadata_json", ""), nullptr, false)["payment_splits"]);
    }
    return found;
}

void allocationSplitRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    const std::string& id = lookedUpRental();
    if (!nurv::bench::sidesDiffer(state, "the accepted split", oursSplit(f), splitText(plainSplit(db, id)))) {
        for (auto _ : state) {
            const auto splits = plainSplit(db, id);
            if (splits.size() != 2) std::abort();
            benchmark::DoNotOptimize(splits);
        }
    }
    sqlite3_close(db);
}

// Every payload text of the statement's rows parsed; the members counted,
// each row's "id" and "bike_id" noted when asked.
std::size_t parsePayloads(sqlite3_stmt* stmt, int column, std::string* quoted = nullptr) {
    std::size_t members = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const nurv::Json payload = nurv::Json::parse(text, text + sqlite3_column_bytes(stmt, column));
        members += payload.size();
        if (quoted != nullptr) *quoted += payload.value("id", "") + " on " + payload.value("bike_id", "") + " ";
    }
    return members;
}

// One quote per change of the periods, each in its own read transaction.
void extensionQuoteOurs(benchmark::State& state) {
    Fixture& f = fixture();
    int periods = 0;
    for (auto _ : state) {
        periods = periods % kMaxQuotedPeriods + 1;
        const nurv::RentalExtensionQuote quote = nurv::requestRentalExtension(*f.store, periods, quotedRental());
        // A quote that stops pricing both items by the step is no figure.
        if (quote.lines.size() != kQuotedItems ||
            quote.lines.front().price != nurv::Money::fromRoubles(600 + 150.0 * periods))
            std::abort();
        benchmark::DoNotOptimize(quote);
    }
}

// The rows of one quote in one read transaction, each payload parsed: the
// rental, its items by the parent column, their bikes; the items found and
// their bikes noted as "item on bike ".
std::size_t readQuoteRows(sqlite3* db, std::string* quoted) {
    const std::string& id = quotedRental();
    std::size_t bytes = 0;
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        {
            nurv::bench::RawStatement rental(db,
                                             "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'rentals' "
                                             "AND entity_id = ?1 AND operation <> 'delete'");
            sqlite3_bind_text(rental.stmt, 1, id.c_str(), -1, SQLITE_STATIC);
            bytes += parsePayloads(rental.stmt, 0);
        }
        {
            nurv::bench::RawStatement items(db,
                                            "SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                            "'rental_items' AND operation <> 'delete' AND parent_id = ?1");
            sqlite3_bind_text(items.stmt, 1, id.c_str(), -1, SQLITE_STATIC);
            bytes += parsePayloads(items.stmt, 0, quoted);
        }
        {
            nurv::bench::RawStatement bikes(db,
                                            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'bikes' "
                                            "AND entity_id = ?1 AND operation <> 'delete'");
            for (int n = 0; n < kQuotedItems; ++n) {
                const std::string bike = quotedBike(n);
                sqlite3_reset(bikes.stmt);
                sqlite3_bind_text(bikes.stmt, 1, bike.c_str(), -1, SQLITE_TRANSIENT);
                bytes += parsePayloads(bikes.stmt, 0);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return bytes;
}

void extensionQuoteRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    std::string ours;
    for (const nurv::RentalItemPriceLine& line : nurv::requestRentalExtension(*f.store, 1, quotedRental()).lines)
        ours += line.item_id + " on " + line.bike_id + " ";
    std::string quoted;
    readQuoteRows(db, &quoted);
    if (!nurv::bench::sidesDiffer(state, "the quoted items", ours, quoted)) {
        for (auto _ : state) {
            const std::size_t bytes = readQuoteRows(db, nullptr);
            if (bytes == 0) std::abort();
            benchmark::DoNotOptimize(bytes);
        }
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(allocationSplitRaw)->Name("AllocationSplitLookup/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(allocationSplitOurs)->Name("AllocationSplitLookup/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(extensionQuoteRaw)->Name("ExtensionQuote/raw")->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(extensionQuoteOurs)->Name("ExtensionQuote/ours")->Unit(benchmark::kMicrosecond)->Iterations(600);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
