// The shop sale operation (five stock lines paid in cash) on a season-sized
// cache (10000 parts, 100000 cash rows), beside plain sqlite3 calls doing
// the same reads and writes: five part rows read and written, one cash row,
// the operation row, its outbox event and the sale intent. One sale of each
// side is checked to write as many rows to each table before the timing.

#include "core/database/main_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "shop/sale/shop_sale_intents.h"
#include "shop/sale/shop_sale_operation.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>

namespace {

using nurv::bench::finished;
using nurv::bench::numberedId;

// The cache sizes and the lines of one sale. Sale n takes parts from n * kLines on, and both sides
// use that same formula, so they touch rows of the same shape.
constexpr int kParts = 10000;
constexpr int kCashRows = 100000;
constexpr int kLines = 5;
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kAt = "2026-06-01T10:00:00.000Z";

// One temporary database that both sides write to. The members' order matters: the store refers to
// the database and the database's files lie in the directory, so destruction in reverse order
// closes the store first and removes the directory last.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;
    nurv::LoginRecord admin;
    nurv::EmployeeRecord seller;
    nurv::RentalPoint point;
    // Number of the last sale made. Both sides and the check before the timing draw from it, so no
    // operation id is used twice.
    int next = 0;

    Fixture() {
        nurv::AppDataLocation location;
        // Both locations lie inside the temporary directory, so they vanish with it.
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        admin.role = "super_admin";
        admin.login = "anna";
        seller.id = 7;
        seller.name = "Анна";
        seller.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
        point.id = 1;
        point.external_id = kPoint;
        auto db = store->openPreparedDatabase();
        // The 100000 rows go in as ten transactions of 10000. A commit for each row would make the
        // seeding far slower. The step assumes that kCashRows is a multiple of 10000.
        for (int start = 0; start < kCashRows; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < start + 10000; ++i) {
                    // Only the first batch meets this test, and it writes a part beside each of
                    // its cash rows.
                    if (i < kParts) {
                        seed(*db, "parts", numberedId("9a9a9a9a", i),
                             {{"id", numberedId("9a9a9a9a", i)},
                              {"name", "Товар " + std::to_string(i)},
                              {"qty", 1000000},
                              {"selling_price", 500.0},
                              {"point_id", kPoint},
                              {"stock_revision", 1}});
                    }
                    seed(*db, "cash_operations", numberedId("cacacaca", i),
                         {{"id", numberedId("cacacaca", i)}, {"type", "income"}, {"amount", 500.0}});
                }
            });
        }
        // Moves the seeded pages from the write-ahead log into the database file and empties the
        // log, so that work does not fall into the first timed sales.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        // The plain side opens its own connection to this same file.
        path = database->filePath()->string();
    }

    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, const nurv::Json& payload) {
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kAt, id, type, "upsert", payload, options);
    }

    // Builds the inputs of sale n with five neighbouring parts: sale 1 takes parts 5 to 9, sale 2
    // takes 10 to 14, and sale 2000 starts again at part 0. The inputs point to the fixture's
    // admin rather than holding a copy, so the fixture must outlive them.
    nurv::ShopSaleRecordInputs sale(int n) const {
        nurv::ShopSaleRecordInputs in;
        in.actor = &admin;
        in.employee = seller;
        in.operationId = numberedId("5e5e5e5e", n);
        in.paymentLabel = "Наличные";
        in.point = point;
        for (int line = 0; line < kLines; ++line) {
            nurv::SaleStockLine stock;
            stock.part.local_ref = numberedId("9a9a9a9a", (n * kLines + line) % kParts);
            stock.part.name = "Товар";
            stock.quantity = 1;
            stock.bonusEligible = true;
            in.stockLines.push_back(stock);
        }
        // 2500 roubles is five lines of one item at the seeded price of 500.
        in.incomeLines = {
            nurv::SaleIncomeLine{"Магазин: аксессуары", nurv::Money::fromRoubles(2500), "Продажа магазина."}};
        return in;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The intent stays until the operator has seen the result; the round
// acknowledges it outside the timing, as the operator would.
bool writesDiffer(benchmark::State& state);

void shopSaleOurs(benchmark::State& state) {
    // Also builds the fixture on its first call, which keeps the seeding out of the timing.
    if (writesDiffer(state)) return;
    Fixture& f = fixture();
    for (auto _ : state) {
        const int n = ++f.next;
        const nurv::ShopSaleSaveResult result = finished(nurv::recordShopSaleOperation(f.store.get(), f.sale(n)));
        state.PauseTiming();
        nurv::acknowledgeShopSaleIntent(*f.store, result.operationId);
        state.ResumeTiming();
    }
}

// Owns a prepared statement and finalizes it at the end of its scope. If preparing fails the
// pointer stays null, and sqlite3_finalize accepts null.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
};

// SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may pass temporaries such as
// "raw-" + id. Parameter numbers start at 1.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

// Tries the update first and inserts only when it changed no row. The seeded parts take the
// update, which raises their revision by one. A sale's cash and operation rows have new ids, so
// they fall through to the insert and start at revision 1.
void upsertRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload) {
    Statement update(db,
                     "UPDATE next_entity_cache SET payload_json = ?, revision = revision + 1, changed_at = ?, "
                     "cached_at = ? WHERE entity_type = ? AND entity_id = ?");
    bindText(update.stmt, 1, payload);
    bindText(update.stmt, 2, kAt);
    bindText(update.stmt, 3, kAt);
    bindText(update.stmt, 4, type);
    bindText(update.stmt, 5, id);
    sqlite3_step(update.stmt);
    // sqlite3_changes reports on the latest completed write of this connection, so nothing may be
    // executed between the update and this line.
    if (sqlite3_changes(db) > 0) return;
    Statement insert(db,
                     "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
                     "point_id, changed_at, cached_at) VALUES (?, ?, ?, 'upsert', 1, ?, ?, ?)");
    bindText(insert.stmt, 1, type);
    bindText(insert.stmt, 2, id);
    bindText(insert.stmt, 3, payload);
    bindText(insert.stmt, 4, kPoint);
    bindText(insert.stmt, 5, kAt);
    bindText(insert.stmt, 6, kAt);
    sqlite3_step(insert.stmt);
}

// Writes one sale in a single transaction, so a sale costs one commit. Its ids start with 5f5f5f5f
// and cbcbcbcb, apart from the other side's 5e5e5e5e and the seeded cacacaca, so its rows are new.
void writeRawSale(sqlite3* db, int n) {
    const std::string id = numberedId("5f5f5f5f", n);
    const std::string payload = R"({"id":")" + id + R"(","kind":"shop_sale","total_amount":2500.0})";
    // IMMEDIATE takes the write lock at the start, so no other connection can write between the
    // reads and the updates that follow.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    Statement read(db, "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'parts' AND entity_id = ?");
    for (int line = 0; line < kLines; ++line) {
        const std::string part = numberedId("9a9a9a9a", (n * kLines + line) % kParts);
        bindText(read.stmt, 1, part);
        sqlite3_step(read.stmt);
        // The text belongs to SQLite and is valid only until the statement is reset or stepped, so
        // it is copied first. The part must exist, which the seeding ensures for numbers below
        // kParts.
        const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(read.stmt, 0));
        sqlite3_reset(read.stmt);
        // The payload goes back as it was read, with no change to the quantity. This measures the
        // row's read and write, not the stock arithmetic.
        upsertRow(db, "parts", part, stored);
    }
    upsertRow(db, "cash_operations", numberedId("cbcbcbcb", n), R"({"type":"income","amount":2500.0})");
    upsertRow(db, "business_operations", id, payload);
    // The next local_sequence is one above the highest, or 1 in an empty table. Reading it inside
    // the insert and under the write lock keeps two events from getting the same number.
    Statement event(db,
                    "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, "
                    "payload_hash, revision, status, created_at, updated_at, attempt_count, retry_count, "
                    "local_sequence) VALUES (?, 'business_operations', ?, 'upsert', ?, '', 1, 'Pending', ?, ?, 0, 0, "
                    "(SELECT COALESCE(MAX(local_sequence), 0) + 1 FROM next_outbox_events))");
    bindText(event.stmt, 1, "raw-" + id);
    bindText(event.stmt, 2, id);
    bindText(event.stmt, 3, payload);
    bindText(event.stmt, 4, kAt);
    bindText(event.stmt, 5, kAt);
    sqlite3_step(event.stmt);
    Statement intent(db, "INSERT INTO app_meta (key, value) VALUES (?, ?)");
    bindText(intent.stmt, 1, "raw-intent:" + id);
    bindText(intent.stmt, 2, payload);
    sqlite3_step(intent.stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// What one sale of each side writes (cache, outbox and meta rows), checked
// once before the timing: the plain side writes the rows ours writes.
bool writesDiffer(benchmark::State& state) {
    // A static local, so the lambda runs on the first call only and the second benchmark reuses
    // its pair. Its two sales take the numbers 1 and 2.
    static const std::pair<std::string, std::string> written = [] {
        Fixture& f = fixture();
        sqlite3* db = nullptr;
        sqlite3_open(f.path.c_str(), &db);
        // Waits up to five seconds for a lock held by the store's connection instead of failing at
        // once.
        sqlite3_busy_timeout(db, 5000);
        const auto delta = [db](const std::string& before) {
            return nurv::bench::rowsWritten(before, nurv::bench::tableRowCounts(db));
        };
        std::string before = nurv::bench::tableRowCounts(db);
        const nurv::ShopSaleSaveResult result =
            finished(nurv::recordShopSaleOperation(f.store.get(), f.sale(++f.next)));
        // Counted before the acknowledgement, while the sale's intent is still there. The starting
        // counts for the plain side are taken after it, so clearing the intent does not show up in
        // that difference.
        const std::string ours = delta(before);
        nurv::acknowledgeShopSaleIntent(*f.store, result.operationId);
        before = nurv::bench::tableRowCounts(db);
        writeRawSale(db, ++f.next);
        const std::string raw = delta(before);
        sqlite3_close(db);
        return std::pair(ours, raw);
    }();
    return nurv::bench::sidesDiffer(state, "rows written (cache, outbox, meta)", written.first, written.second);
}

void shopSaleRaw(benchmark::State& state) {
    if (writesDiffer(state)) return;
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    // One connection serves the whole loop, so opening it is not timed. The store has its own
    // connection to the same file.
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) writeRawSale(db, ++f.next);
    sqlite3_close(db);
}

}  // namespace

// A fixed count makes both sides grow the tables by as many sales. After the two checked sales,
// one round of each ends at sale 402, whose last part is 402 * 5 + 4 = 2014, so no part is sold
// twice.
BENCHMARK(shopSaleRaw)->Name("ShopSaleFiveLines/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(shopSaleOurs)->Name("ShopSaleFiveLines/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
