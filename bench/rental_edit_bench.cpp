// The two reads of a rental edit on a season's ledger (100000 business
// operations, 100000 financial transactions, 200000 postings and 100000
// rental items): the payment split already accepted for a rental, worked
// out from its payment transactions and postings found by their derived
// parent, and the club card switch of a paid rental of two items with its
// refund, beside plain sqlite3 calls reading the same rows (and, for the
// switch, writing the same rows in one transaction).
// Both sides start from the same rows. Before the timing the split is
// checked to come out the same (the plain side sums the debit postings it
// read by their account), and one switch of each side, each on a paid
// rental seeded alike, to write as many rows of each type to the cache, the
// outbox and the meta table; the bench fails otherwise.

#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"
#include "rentals/operations/store/business_operation_store.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Seeded payloads, operation inputs and raw upserts take this one point id, so both sides work on
// rows of the same point.
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kAt = "2026-06-01T10:00:00.000Z";
// Operation i and transaction i belong to rental i % 50000, since kSeasonItems / 2 is the number
// of rentals: rental 0 has transactions 0 and 50000. The accepted total of 2000 rests on two
// transactions of 1000 per rental, so these counts have to change together.
constexpr int kSeasonOperations = 100000;
constexpr int kSeasonTransactions = 100000;
constexpr int kSeasonItems = 100000;  // two per rental, two postings per transaction

std::string numbered(const char* head, int n) { return nurv::bench::numberedId(head, n); }

using nurv::bench::finished;

// Members are destroyed in reverse order of declaration: the store goes before the database it was
// built on, and both go before the temporary directory removes its files. Keep dir first and store
// after database.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;
    nurv::LoginRecord superAdmin;
    nurv::EmployeeRecord employee;
    nurv::RentalPoint point{1, "Набережная", std::string(kPoint)};
    // Number of the last switch round handed out. Callers use ++next, so rounds start at 1 and no
    // rental is switched twice, even though both switch benchmarks share this fixture.
    int next = 0;

    Fixture() {
        nurv::AppDataLocation location;
        // Both locations point into the temporary directory, so a run starts from an empty
        // database and leaves nothing in the user's own application data.
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        superAdmin.role = "super_admin";
        superAdmin.login = "anna";
        employee.id = 7;
        employee.name = "Анна";
        employee.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
        // Seeding goes through the store's entity cache, so it has to come after the store is
        // made.
        seedSeason();
        auto db = store->openPreparedDatabase();
        // Seeding leaves its pages in the write-ahead log. The checkpoint moves them into the
        // database file and truncates the log, so the timed reads do not search a log full of seed
        // data.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        // The raw benchmarks open their own sqlite3 connection on this path and so see the rows
        // the store has committed.
        path = database->filePath()->string();
    }

    // Season rental n: "d3d3d3d3-…-n", paid 2000 by two payment
    // transactions whose debit postings split each 600 cash and 400 card.
    void seedSeason() {
        nurv::EntityCacheStore& cache = store->entityCache();
        // The whole season goes in as one transaction; a commit for each of several hundred
        // thousand rows would make the set-up very slow.
        cache.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            for (int i = 0; i < kSeasonItems / 2; ++i) {
                const std::string rental = numbered("d3d3d3d3", i);
                cache.upsertEntityCacheRow(db, kAt, rental, "rentals",
                                           {{"id", rental},
                                            {"point_id", kPoint},
                                            {"status", "completed"},
                                            {"total_amount", 2000.0},
                                            {"paid_amount", 2000.0},
                                            {"payment_method", "mixed"},
                                            {"revision", 1}},
                                           1);
                // Items k = 0 and k = 1 take different id heads, so both can carry the rental's
                // number i. Their bikes run over 800 ids: rental 0 gets bikes 0 and 1, rental 399
                // gets 798 and 799, and rental 400 starts at 0 again.
                for (int k = 0; k < 2; ++k) {
                    const std::string item = numbered(k == 0 ? "14141414" : "15151515", i);
                    cache.upsertEntityCacheRow(db, kAt, item, "rental_items",
                                               {{"id", item},
                                                {"rental_id", rental},
                                                {"bike_id", numbered("b5b5b5b5", (2 * i + k) % 800)},
                                                {"price", 500.0},
                                                {"status", "completed"}},
                                               1);
                }
            }
            // Each rental gets two operations, i and i + 50000. Neither kind contains
            // "rental_admin_correction", so the plain corrections query scans these rows and
            // returns none of them.
            for (int i = 0; i < kSeasonOperations; ++i) {
                const std::string id = numbered("0b0b0b0b", i);
                cache.upsertEntityCacheRow(db, kAt, id, "business_operations",
                                           {{"id", id},
                                            {"kind", i % 3 == 0 ? "rental_close" : "rental_create"},
                                            {"rental_id", numbered("d3d3d3d3", i % (kSeasonItems / 2))},
                                            {"status", "Confirmed"}},
                                           1);
            }
            // Transactions i and i + 50000 name the same rental as their source. Together they
            // make 2 x 1000 = 2000, the rental's paid_amount and the total that the composition is
            // asked to confirm.
            for (int i = 0; i < kSeasonTransactions; ++i) {
                const std::string id = numbered("7a7a7a7a", i);
                cache.upsertEntityCacheRow(db, kAt, id, "financial_transactions",
                                           {{"id", id},
                                            {"command_kind", "rental_payment"},
                                            {"source_type", "rental"},
                                            {"source_id", numbered("d3d3d3d3", i % (kSeasonItems / 2))},
                                            {"amount", 1000.0},
                                            {"metadata_json", "{}"}},
                                           1);
                // The two debits add up to the transaction's amount, 600 + 400 = 1000. Over a
                // rental's two transactions that gives 1200 in cash and 800 by card. No credit
                // postings are seeded, which lets the plain side add up the rows it reads without
                // looking at their side.
                const struct {
                    const char* head;
                    const char* account;
                    double amount;
                } postings[] = {{"8a8a8a8a", "asset.cash_drawer:p0", 600.0},
                                {"8b8b8b8b", "asset.bank_card_clearing", 400.0}};
                for (const auto& posting : postings) {
                    const std::string postingId = numbered(posting.head, i);
                    cache.upsertEntityCacheRow(db, kAt, postingId, "financial_postings",
                                               {{"id", postingId},
                                                {"transaction_id", id},
                                                {"side", "debit"},
                                                {"account_code", posting.account},
                                                {"amount", posting.amount}},
                                               1);
                }
            }
        });
    }

    // A paid running rental of round n, two items of 500 without the club
    // card, for the switch.
    void seedSwitchRound(int n) {
        // Revision 1 and the item and bike ids written here have to agree with clubCardOn(n),
        // which sends the same ids and expects revision 1.
        auto db = store->openPreparedDatabase();
        nurv::EntityCacheStore& cache = store->entityCache();
        const std::string rental = numbered("e4e4e4e4", n);
        db->transaction([&] {
            // Total and paid amount are equal, so nothing is owed before the switch. When the two
            // prices fall from 500 to 400 the total becomes 800, and 200 of the 1000 paid is left
            // over as the refund.
            cache.upsertEntityCacheRow(*db, kAt, rental, "rentals",
                                       {{"id", rental},
                                        {"point_id", kPoint},
                                        {"status", "active"},
                                        {"total_amount", 1000.0},
                                        {"paid_amount", 1000.0},
                                        {"payment_method", "cash"},
                                        {"payment_status", "paid"},
                                        {"club_card_applied", false},
                                        {"revision", 1}},
                                       1);
            for (int k = 0; k < 2; ++k) {
                cache.upsertEntityCacheRow(*db, kAt, switchItem(k, n), "rental_items",
                                           {{"id", switchItem(k, n)},
                                            {"rental_id", rental},
                                            {"bike_id", switchBike(k, n)},
                                            {"price", 500.0},
                                            {"status", "active"}},
                                           1);
            }
        });
    }
    // Static, so that the raw writer can form the same ids without a fixture object. The head
    // tells the two items of a round apart, the number tells the rounds apart.
    static std::string switchItem(int k, int n) { return numbered(k == 0 ? "16161616" : "17171717", n); }
    static std::string switchBike(int k, int n) { return numbered(k == 0 ? "b6b6b6b6" : "b7b7b7b7", n); }

    // Builds the request that turns the club card on for the rental of seedSwitchRound(n), which
    // has to run first. The result holds a pointer to superAdmin, so it must not outlive the
    // fixture.
    nurv::RentalAmountCorrectionInputs clubCardOn(int n) const {
        nurv::RentalAmountCorrectionInputs in;
        in.login = &superAdmin;
        in.adjustmentPaymentMethod = "cash";
        in.clubCardApplied = true;
        in.expectedRevision = 1;
        // Both items are sent with their new price of 400, in the order in which they were seeded.
        for (int k = 0; k < 2; ++k)
            in.lines.push_back(
                {switchItem(k, n), switchBike(k, n), nurv::Money::fromRoubles(400), std::nullopt, {}, {}});
        in.employee = employee;
        in.point = point;
        in.reason = "Клиент показал клубную карту";
        in.rentalId = numbered("e4e4e4e4", n);
        return in;
    }
};

// Built on the first call and then shared by the four benchmarks. Each of them calls it before its
// timed loop, so the long seeding is not measured, whichever benchmark runs first.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Steps through the season with a stride of 7919, which has no common factor with 50000, so the
// first 50000 rounds each read a different rental. Rounds 0, 1, 2 give rentals 0, 7919, 15838, and
// round 7 wraps to 55433 - 50000 = 5433. Neighbouring rounds therefore do not read neighbouring
// ids.
std::string acceptedRental(int round) { return numbered("d3d3d3d3", (round * 7919) % (kSeasonItems / 2)); }

// A split as "cash 1200 card 800 " (kopecks, by method).
std::string splitText(const std::map<std::string, long long>& kopecks) {
    // The map is walked in key order, so equal splits give equal texts whatever order their parts
    // arrived in. A season rental comes out as "card 80000 cash 120000 ", with the amounts in
    // kopecks.
    std::string text;
    for (const auto& [method, amount] : kopecks) text += method + " " + std::to_string(amount) + " ";
    return text;
}

std::string oursSplit(Fixture& f, const std::string& rental) {
    const auto splits =
        nurv::loadAcceptedPaymentComposition(*f.store, 1, "mixed", rental, nurv::Money::fromRoubles(2000.0));
    // An empty result becomes a text that splitText cannot produce, so the comparison with the
    // plain side shows a difference instead of two empty strings that match.
    if (!splits) return "not confirmed";
    std::map<std::string, long long> kopecks;
    // Adding rather than assigning keeps the sum right if a method comes in more than one part.
    for (const nurv::PaymentMethodAmount& split : *splits) kopecks[split.payment_method] += split.amount.kopecks();
    return splitText(kopecks);
}

// The accepted split of a season rental, by its postings.
void acceptedCompositionOurs(benchmark::State& state) {
    Fixture& f = fixture();
    // Both composition benchmarks start at round 0, so they read the same sequence of rentals.
    int round = 0;
    for (auto _ : state) {
        const auto splits = nurv::loadAcceptedPaymentComposition(*f.store, 1, "mixed", acceptedRental(round++),
                                                                 nurv::Money::fromRoubles(2000.0));
        // A rejected or one-sided split stops the run, so a quick failure cannot pass as a quick
        // read.
        if (!splits || splits->size() != 2) throw std::runtime_error("split not confirmed");
        benchmark::DoNotOptimize(splits);
    }
}

// The same reads with plain statements on the same derived parent column:
// the rental's corrections, its transactions, their reversals and their
// postings, each payload parsed once as any reader of them must.
struct PlainCompositionReads {
    nurv::bench::RawStatement corrections;
    nurv::bench::RawStatement transactions;
    nurv::bench::RawStatement reversals;
    nurv::bench::RawStatement postings;

    // The parent differs by query: corrections and transactions are looked up by the rental id,
    // reversals and postings by a transaction id. The transactions query also selects entity_id,
    // because those ids drive the two later lookups.
    explicit PlainCompositionReads(sqlite3* db)
        : corrections(db,
                      "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                      "operation <> 'delete' AND parent_id = ? AND instr(payload_json, 'rental_admin_correction') > 0"),
          transactions(db,
                       "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = "
                       "'financial_transactions' AND operation <> 'delete' AND parent_id = ?"),
          reversals(db,
                    "SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                    "'financial_transactions' AND operation <> 'delete' AND parent_id = ?"),
          postings(db,
                   "SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                   "'financial_postings' AND operation <> 'delete' AND parent_id = ?") {}

    // The rental's debit postings, parsed.
    std::vector<nurv::Json> read(const std::string& rental) {
        // The first column's text of every row; the payload column's parsed.
        const auto readAll = [](sqlite3_stmt* stmt, std::vector<std::string>* out, std::vector<nurv::Json>* parsed,
                                int payloadColumn = 0) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // The pointer belongs to SQLite and holds only until the next step or reset, so
                // the text is copied at once.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                out->emplace_back(text == nullptr ? "" : text);
                const auto* payload = reinterpret_cast<const char*>(sqlite3_column_text(stmt, payloadColumn));
                // The byte count is asked for after the text, so it is the length of the UTF-8
                // form that was just fetched, and the parser needs no search for the end.
                const int bytes = sqlite3_column_bytes(stmt, payloadColumn);
                parsed->push_back(nurv::Json::parse(payload, payload + bytes));
            }
            // A stepped statement has to be reset before it takes a new binding; the next rental
            // or transaction binds the same statement again.
            sqlite3_reset(stmt);
        };
        std::vector<std::string> rows;
        // Collects payloads whose content is not used, so that the cost of parsing them still
        // counts on this side.
        std::vector<nurv::Json> others;
        sqlite3_bind_text(corrections.stmt, 1, rental.c_str(), -1, SQLITE_TRANSIENT);
        readAll(corrections.stmt, &rows, &others);
        std::vector<std::string> ids;
        sqlite3_bind_text(transactions.stmt, 1, rental.c_str(), -1, SQLITE_TRANSIENT);
        // Column 0 gives the transaction ids and column 1 the payload, hence the explicit column
        // number.
        readAll(transactions.stmt, &ids, &others, 1);
        std::vector<std::string> reversed;
        for (const std::string& id : ids) {
            sqlite3_bind_text(reversals.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            readAll(reversals.stmt, &reversed, &others);
        }
        std::vector<nurv::Json> postingRows;
        std::vector<std::string> postingTexts;
        for (const std::string& id : ids) {
            sqlite3_bind_text(postings.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            readAll(postings.stmt, &postingTexts, &postingRows);
        }
        // plainSplit adds up the postings as they come and does not subtract reversed ones, so its
        // sum holds only when no reversal exists, as in the seeded season.
        if (!reversed.empty()) throw std::runtime_error("unexpected reversal");
        // Two transactions have to bring 2 x 2 = 4 postings. The test for empty ids is needed as
        // well, because with no transactions the first condition compares 0 with 0 and passes.
        if (postingRows.size() != 2 * ids.size() || ids.empty()) throw std::runtime_error("rows not found");
        return postingRows;
    }
};

// The plain side's split: the debit postings summed by their account.
std::string plainSplit(const std::vector<nurv::Json>& postings) {
    std::map<std::string, long long> kopecks;
    for (const nurv::Json& posting : postings) {
        const std::string account = posting.value("account_code", "");
        // Tests for a prefix, since the seeded cash account carries a suffix, as in
        // "asset.cash_drawer:p0". Any other account counts as card.
        const std::string method = account.rfind("asset.cash_drawer", 0) == 0 ? "cash" : "card";
        // Rounds to whole kopecks instead of cutting off, as a decimal amount times 100 can land
        // just below the whole number. Here 600.0 gives 60000, and two such postings give 120000.
        kopecks[method] += std::llround(posting.value("amount", 0.0) * 100);
    }
    return splitText(kopecks);
}

void acceptedCompositionRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    {
        // The inner block ends the statements' lifetime before sqlite3_close, which refuses a
        // connection that still has unfinalized statements.
        PlainCompositionReads reads(db);
        const std::string first = acceptedRental(0);
        // Both splits of rental 0 are compared before the loop; if they differ, the loop is not
        // entered and no time is taken.
        if (!nurv::bench::sidesDiffer(state, "the accepted split", oursSplit(f, first),
                                      plainSplit(reads.read(first)))) {
            int round = 0;
            for (auto _ : state) benchmark::DoNotOptimize(reads.read(acceptedRental(round++)));
        }
    }
    sqlite3_close(db);
}

// Expects the rows of round n to be seeded already. It serves the timed loop and also the row
// count check of the raw benchmark.
void switchOurs(Fixture& f, int n) {
    benchmark::DoNotOptimize(finished(nurv::buildRentalAmountCorrectionOperation(f.store.get(), f.clubCardOn(n))));
}

void clubCardSwitchOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Each switch uses up its rental, since the request expects revision 1 and an unset club
        // card. A fresh rental is seeded while the clock stands still.
        state.PauseTiming();
        const int n = ++f.next;
        f.seedSwitchRound(n);
        state.ResumeTiming();
        switchOurs(f, n);
    }
}

// The rental and its items read by id and parent, then the rental, both
// items, the refund row, the operation and its event written in one
// transaction.
void clubCardSwitchRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    // The store writes over its own connection to the same file. With the timeout a locked
    // database is waited for, up to five seconds, instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    {
        nurv::bench::RawStatement rentalRow(db,
                                            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'rentals' "
                                            "AND entity_id = ? AND operation <> 'delete'");
        nurv::bench::RawStatement itemRows(db,
                                           "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = "
                                           "'rental_items' AND parent_id = ? AND operation <> 'delete'");
        const auto write = [&](int n) {
            const std::string rental = numbered("e4e4e4e4", n);
            // Takes the write lock before the reads, so no other connection can change the rental
            // between reading and writing it.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_text(rentalRow.stmt, 1, rental.c_str(), -1, SQLITE_TRANSIENT);
            // Counts 1 for the rental and 1 for each item, so a properly seeded round gives 3. Any
            // other count stops the run before a write is timed on missing rows.
            int found = sqlite3_step(rentalRow.stmt) == SQLITE_ROW ? 1 : 0;
            sqlite3_reset(rentalRow.stmt);
            sqlite3_bind_text(itemRows.stmt, 1, rental.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(itemRows.stmt) == SQLITE_ROW) ++found;
            sqlite3_reset(itemRows.stmt);
            if (found != 3) throw std::runtime_error("rental rows not found");
            nurv::bench::upsertRawEntityRow(
                db, "rentals", rental,
                R"({"id":")" + rental + R"(","club_card_applied":true,"total_amount":800.0,"paid_amount":800.0})",
                nullptr, kPoint, kAt);
            // The items pass the rental id as their parent, the column by which itemRows finds
            // them.
            for (int k = 0; k < 2; ++k) {
                nurv::bench::upsertRawEntityRow(db, "rental_items", Fixture::switchItem(k, n),
                                                R"({"rental_id":")" + rental + R"(","price":400.0,"revision":2})",
                                                rental.c_str(), kPoint, kAt);
            }
            // The refund is the paid 1000 less the new total of 2 x 400 = 800, so 200.
            nurv::bench::upsertRawEntityRow(
                db, "cash_operations", numbered("fcfcfcfc", n),
                R"({"type":"expense","amount":200.0,"entity_type":"rental_refund","entity_id":")" + rental + R"("})",
                rental.c_str(), kPoint, kAt);
            const std::string operation = numbered("fbfbfbfb", n);
            const std::string payload = R"({"kind":"rental_club_card_correction","rental_id":")" + rental + R"("})";
            nurv::bench::upsertRawEntityRow(db, "business_operations", operation, payload, nullptr, kPoint, kAt);
            // The outbox row carries the id and payload of the operation row and is committed
            // together with it.
            nurv::bench::insertRawOutboxRow(db, operation, payload, kAt);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        };
        // One switch of each side on a rental seeded alike writes as many
        // rows of each type.
        int n = ++f.next;
        f.seedSwitchRound(n);
        const std::string oursRows = nurv::bench::rowsAWriteWrote(db, [&] { switchOurs(f, n); });
        n = ++f.next;
        f.seedSwitchRound(n);
        const std::string rawRows = nurv::bench::rowsAWriteWrote(db, [&] { write(n); });
        if (!nurv::bench::sidesDiffer(state, "rows written (cache by type | added to cache, outbox, meta)", oursRows,
                                      rawRows)) {
            for (auto _ : state) {
                state.PauseTiming();
                n = ++f.next;
                f.seedSwitchRound(n);
                state.ResumeTiming();
                write(n);
            }
        }
    }
    sqlite3_close(db);
}

}  // namespace

// The composition reads change no rows, so the library may choose their number of iterations. A
// switch needs a new rental each time, so its count is fixed at 200 and both sides do equal work.
BENCHMARK(acceptedCompositionRaw)->Name("AcceptedPaymentComposition/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(acceptedCompositionOurs)->Name("AcceptedPaymentComposition/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(clubCardSwitchRaw)->Name("ClubCardCorrection/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(clubCardSwitchOurs)->Name("ClubCardCorrection/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    // The application object exists before the first benchmark builds the fixture and lives until
    // the last one has finished.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
