// The goods search and the stock operations on a season's parts (10000
// cached parts): searchGoods over an index built once, per keystroke, beside
// a plain loop that scores every part's prepared text and ranks the hits
// alike (checked to find the same parts in the same order); and a
// receipt of 500 lines through recordStockOperation beside a plain sqlite3
// caller doing the same reads and writes (each part row read and rewritten,
// the operation row and its event inserted) in one transaction. The reporter
// prints the ratios.

#include "cache/goods/goods_search.h"
#include "cache/goods/part_categories.h"
#include "cache/store/entity_cache_store.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/search/learned_match_index.h"
#include "core/search/search_query_matcher.h"
#include "rentals/operations/store/business_operation_store.h"
#include "stock/operations/stock_operations.h"

#include "operation_bench_support.h"
#include "ratio_reporter.h"
#include "raw_entity_rows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Registers two pairs of benchmarks, one side of each going through the program's own calls and
// the other through plain code, over the same 10000 parts. The search pair only reads: the index
// and the prepared rows are built before the timed loop, and the plain side is compared with the
// indexed one before it is timed. The receipt pair writes to one database that stockFixture()
// seeds on first use, so the rows left by one side are the starting state of the other. The
// keystroke benchmarks are registered in main, before the run starts.
constexpr int kParts = 10000;
// Line i takes part i * 7, so 500 lines reach part 499 * 7 = 3493. A count whose last part passes
// kParts would name parts that were never seeded.
constexpr int kLines = 500;
// The same moment as the 1780308000000 ms that receiptOurs passes, so both receipts carry one
// time.
constexpr const char* kAt = "2026-06-01T10:00:00.000Z";
constexpr const char* kPoint = "5e5e5e5e-0000-4000-8000-000000000001";

// The name is picked by i % 8 and followed by i, so each name repeats in every eighth part while
// the full texts differ: part 7 is "Фляга 7", part 15 is "Фляга 15".
const std::array<const char*, 8> kNames = {"Цепь KMC",      "Покрышка Kenda", "Тормозные колодки", "Камера 26",
                                           "Грипсы Author", "Педали",         "Трос тормоза",      "Фляга"};
// The first five grow one name as it is typed. Of the article-like ones, kn-4000 is the sku of the
// part at i = 3000, while the skus end at 10999, so no sku holds 12345.
const std::array<const char*, 9> kQueries = {"ц",      "це",        "цеп",     "цепь",   "цепь kmc",
                                             "тормоз", "арт 12345", "kn-4000", "фляга 7"};

std::string partId(int i) { return nurv::bench::numberedId("a1a1a1a1", i); }

// Built once and not changed afterwards, which matters because PlainGoodsRow and the search
// results hold pointers to these records.
const std::vector<nurv::PartStockRecord>& parts() {
    static const std::vector<nurv::PartStockRecord> all = [] {
        std::vector<nurv::PartStockRecord> list;
        for (int i = 0; i < kParts; ++i) {
            nurv::PartStockRecord p;
            p.id = i + 1;
            p.name = std::string(kNames[static_cast<std::size_t>(i) % kNames.size()]) + " " + std::to_string(i);
            // Even parts get a lettered sku and odd ones a bare number: i = 6 gives KN-1006, i = 7
            // gives 1007.
            p.sku = (i % 2 == 0 ? "KN-" : "") + std::to_string(i + 1000);
            p.category = i % 3 == 0 ? "" : "Запчасти";
            p.point_name = i % 2 == 0 ? "Центр" : "Парк";
            p.local_ref = partId(i);
            p.quantity = i % 9;
            list.push_back(std::move(p));
        }
        return list;
    }();
    return all;
}

// The index is built before the loop, so a pass costs one keystroke and no preparation. The
// callback adds the category and the point name to the searched texts; searchPlain prepares the
// same two fields so that both sides search the same words.
void searchOurs(benchmark::State& state, std::string query) {
    const nurv::GoodsSearchIndex index = nurv::buildGoodsSearchIndex(parts(), [](const nurv::PartStockRecord& p) {
        return std::vector<std::optional<std::string>>{p.category, p.point_name};
    });
    for (auto _ : state) benchmark::DoNotOptimize(nurv::searchGoods(index, query));
}

// The same search done plainly: per keystroke the query is prepared, every
// part's article compared and its whole prepared text scored by the matcher
// (no vocabulary, no skipped rows), and the hits ranked by score then list
// order with the list threshold: the same parts in the same order.
struct PlainGoodsRow {
    const nurv::PartStockRecord* part = nullptr;
    std::string article;
    std::string key;
    nurv::PreparedSearchText text;
};

std::vector<const nurv::PartStockRecord*> plainGoodsSearch(const std::vector<PlainGoodsRow>& rows,
                                                           const std::string& query) {
    const std::string stripped = nurv::stripArticlePrefix(query);
    const std::string compact = nurv::compactArticleKey(stripped);
    // The article test sees the query as typed, while the key and the matcher work on it without
    // the article prefix.
    const bool article = nurv::isArticleQuery(query);
    const nurv::SearchQueryMatcher matcher = nurv::buildSearchQueryMatcher(stripped);
    std::vector<const nurv::PartStockRecord*> found;
    // An article query that equals some part's article returns those parts alone, in list order
    // and unscored. With no equal article it goes on to the scoring below.
    if (article && !compact.empty()) {
        for (const PlainGoodsRow& row : rows)
            if (row.article == compact) found.push_back(row.part);
        if (!found.empty()) return found;
    }
    const std::set<std::string> aliases =
        article ? std::set<std::string>() : nurv::learnedMatchTargets(*nurv::learnedMatchIndex(), matcher, "part");
    std::vector<std::pair<int, std::size_t>> hits;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Empty means no match, which keeps such a part apart from one with a low score. The
        // article rule sets it first; the text and alias rules replace it only with a higher
        // score, so the best rule counts and scores are not added up.
        std::optional<int> score;
        // An empty key is ruled out first because find() reports an empty string at position 0,
        // which would make every part with an article a contained match.
        if (!compact.empty() && !rows[i].article.empty() && rows[i].article.find(compact) != std::string::npos)
            score = rows[i].article == compact ? nurv::kExactArticleScore : nurv::kContainedArticleScore;
        // Text scoring is left out only for an article query without layout variants.
        if (!(article && matcher.layoutVariants.empty())) {
            const std::optional<int> text = nurv::scoreSearchMatch(matcher, rows[i].text);
            if (text && (!score || *text > *score)) score = text;
        }
        if (aliases.count(rows[i].key) != 0 && (!score || nurv::kGoodsAliasScore > *score))
            score = nurv::kGoodsAliasScore;
        if (score) hits.emplace_back(*score, i);
    }
    int best = 0;
    for (const auto& hit : hits) best = std::max(best, hit.first);
    // The best hit decides how weak a listed hit may be: a best of 130 gives 70, a best of 90
    // gives 50, and a best of 60 gives 0.
    const int threshold = best >= 120 ? 70 : best >= 70 ? 50 : 0;
    // Hits were collected in list order and a stable sort keeps that order among equal scores;
    // another sort could reorder ties and fail the check in searchPlain.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [score, i] : hits)
        if (score >= threshold) found.push_back(rows[i].part);
    return found;
}

void searchPlain(benchmark::State& state, std::string query) {
    std::vector<PlainGoodsRow> rows;
    for (const nurv::PartStockRecord& p : parts())
        rows.push_back({&p, nurv::compactArticleKey(p.sku), nurv::partKey(p),
                        nurv::prepareSearchText({p.name, p.sku, p.category, p.point_name})});
    // Used for the check only. Its callback has to match the one in searchOurs, or the plain
    // search would be held against a different search.
    const nurv::GoodsSearchIndex index = nurv::buildGoodsSearchIndex(parts(), [](const nurv::PartStockRecord& p) {
        return std::vector<std::optional<std::string>>{p.category, p.point_name};
    });
    const auto ids = [](const std::vector<const nurv::PartStockRecord*>& found) {
        std::vector<std::int64_t> list;
        for (const nurv::PartStockRecord* p : found) list.push_back(p->id);
        return list;
    };
    const std::vector<std::int64_t> expected = ids(nurv::searchGoods(index, query));
    // An error set before the loop keeps the loop body from running, so a mismatch in parts or
    // order yields an error instead of a time.
    if (ids(plainGoodsSearch(rows, query)) != expected) state.SkipWithError("the plain search found other parts");
    state.counters["found"] = static_cast<double>(expected.size());
    for (auto _ : state) benchmark::DoNotOptimize(plainGoodsSearch(rows, query));
}

// Members are destroyed in reverse order, so the store and the database go before the temporary
// folder that holds their files.
struct StockFixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;

    StockFixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("u-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        store->openPreparedDatabase();
        // One transaction around all 10000 writes spares a commit for each part.
        store->entityCache().runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            nurv::EntityCacheWriteOptions options;
            options.analyticsUpdate = false;
            for (int i = 0; i < kParts; ++i) {
                // receiptRaw reads name, qty and stock_revision back by these JSON names, so
                // renaming one here changes what that side finds.
                const nurv::Json payload = {{"id", partId(i)},    {"name", parts()[static_cast<std::size_t>(i)].name},
                                            {"qty", i % 9},       {"stock_revision", 1},
                                            {"point_id", kPoint}, {"revision", 1}};
                store->entityCache().writeEntityCacheRecord(db, kAt, partId(i), "parts", "upsert", payload, options);
            }
        });
        // Moves the seeded rows from the write-ahead log into the database file and empties the
        // log, so the benchmarks don't start with a log full of seeding.
        database->open()->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

StockFixture& stockFixture() {
    static StockFixture instance;
    return instance;
}

void receiptOurs(benchmark::State& state) {
    StockFixture& f = stockFixture();
    std::vector<nurv::StockOperationLine> lines;
    // The step of 7 is the one receiptRaw uses: both sides touch the same 500 parts, each once per
    // receipt.
    for (int i = 0; i < kLines; ++i) lines.push_back({partId(i * 7), "Запчасть", 1, std::nullopt, std::nullopt});
    const nurv::RentalPoint point{1, "Центр", std::string(kPoint)};
    for (auto _ : state) {
        // Each pass takes a new operation id, as receiptRaw does, so no pass repeats an earlier
        // operation.
        nurv::recordStockOperation(*f.store, "", "stock_receipt", lines,
                                   nurv::Instant::fromMillisSinceEpoch(1780308000000), nurv::generateUuidV4(), point,
                                   "Поступление товара");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// One transaction: each part's row read, its payload rewritten by text with
// the new quantity and revisions, the operation row and its event inserted.
void receiptRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(stockFixture().path.c_str(), &db);
    // This is a second connection to the file the fixture opened. While a lock is held, SQLite
    // retries for up to 5000 ms before it reports busy.
    sqlite3_busy_timeout(db, 5000);
    // Prepared once and bound anew for each line. The columns are read by position below, so their
    // order must stay.
    nurv::bench::RawStatement read(db,
                                   "SELECT revision, json_extract(payload_json, '$.qty'), "
                                   "json_extract(payload_json, '$.stock_revision'), json_extract(payload_json, "
                                   "'$.name') FROM next_entity_cache WHERE entity_type = 'parts' AND entity_id = ? "
                                   "AND operation <> 'delete'");
    for (auto _ : state) {
        const std::string operationId = nurv::generateUuidV4();
        // Takes the write lock at the start, so the quantities read below can't be changed by
        // another connection before they are written back.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::string lines = "[";
        for (int i = 0; i < kLines; ++i) {
            const std::string id = partId(i * 7);
            sqlite3_bind_text(read.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            // These values stand when no row is found, and the line would then create the part
            // with revision 1. The seeded parts cover all 500 ids, so the row's own values replace
            // them.
            std::int64_t revision = 1;
            double qty = 0;
            std::int64_t stockRevision = 0;
            std::string name;
            if (sqlite3_step(read.stmt) == SQLITE_ROW) {
                revision = sqlite3_column_int64(read.stmt, 0) + 1;
                qty = sqlite3_column_double(read.stmt, 1);
                stockRevision = sqlite3_column_int64(read.stmt, 2);
                name = reinterpret_cast<const char*>(sqlite3_column_text(read.stmt, 3));
            }
            // Ends the read before the row is rewritten and lets the statement be bound again; the
            // name was copied into a string first, as SQLite's text pointer doesn't outlive the
            // reset.
            sqlite3_reset(read.stmt);
            // The text is joined without escaping, which relies on seeded names and ids that hold
            // no quotes or backslashes. A stored quantity of 3 is written as 4.000000, with
            // 3.000000 before and 4.000000 after.
            const std::string payload =
                "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"qty\":" + std::to_string(qty + 1) +
                ",\"stock_revision\":" + std::to_string(stockRevision + 1) + ",\"point_id\":\"" + kPoint +
                "\",\"revision\":" + std::to_string(revision) + ",\"updated_at\":\"" + kAt +
                "\",\"_stock_change\":{\"kind\":\"stock_receipt\",\"operation_id\":\"" + operationId +
                "\",\"quantity_before\":" + std::to_string(qty) + ",\"quantity_after\":" + std::to_string(qty + 1) +
                ",\"quantity_delta\":1}}";
            nurv::bench::upsertRawEntityRow(db, "parts", id, payload, nullptr, kPoint, kAt);
            lines += std::string(i == 0 ? "" : ",") + "{\"part_id\":\"" + id + "\",\"quantity\":1}";
        }
        lines += "]";
        const std::string operation = "{\"id\":\"" + operationId + "\",\"kind\":\"stock_receipt\",\"point_id\":\"" +
                                      kPoint + "\",\"occurred_at\":\"" + kAt +
                                      "\",\"reason\":\"Поступление товара\",\"comment\":\"\",\"lines\":" + lines + "}";
        // The operation row and its event carry the same JSON, and both land in the transaction
        // that changed the parts.
        nurv::bench::upsertRawEntityRow(db, "business_operations", operationId, operation, nullptr, kPoint, kAt);
        nurv::bench::insertRawOutboxRow(db, operationId, operation, kAt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kLines);
}

// "GoodsSearch10000 '<query>'/ours|raw", microseconds per keystroke.
void registerQueries() {
    // The names depend on the query, so these are registered at run time. Both sides of a query
    // share the name up to the last slash.
    for (const char* query : kQueries) {
        const std::string typed = std::string(" '") + query + "'";
        benchmark::RegisterBenchmark(("GoodsSearch10000" + typed + "/ours").c_str(), searchOurs, query)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("GoodsSearch10000" + typed + "/raw").c_str(), searchPlain, query)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

BENCHMARK(receiptOurs)->Name("StockReceipt500Lines/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(receiptRaw)->Name("StockReceipt500Lines/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Must come before the run, which would otherwise know only the two receipt benchmarks.
    registerQueries();
    return nurv::bench::runWithRatios(argc, argv);
}
