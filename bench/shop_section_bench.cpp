// The shop section's two lists. The catalogue of 10 000 parts and 2 000
// bikes built, filtered by a search and a section and sorted, with the texts
// of the cards in view ("ours"), beside the same rows in a
// QStandardItemModel behind a sorting, filtering QSortFilterProxyModel
// ("raw"). A season's sales history (20 000 sales, 2 000 corrections) read,
// searched and given the texts of the rows its list builds first ("ours"),
// beside a plain sqlite3 SELECT decoding the same operation payloads ("raw").
// Both find as many sales, checked before the timing. The catalogues are
// not compared: ours keeps the parts section's goods in stock that match
// the search by word, the proxy every part and bike whose name holds it.

#include "cache/store/entity_cache_schema.h"
#include "cache/store/entity_cache_store.h"
#include "cash/shifts/corrections/shop_sales_journal.h"
#include "core/database/main_database.h"
#include "shop/catalog/shop_catalog.h"
#include "shop/history/shop_sale_history_texts.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kParts = 10000;
constexpr int kBikes = 2000;
// kSales must be a multiple of kCorrections: their quotient, 10, is the distance between corrected
// sales in saleOperation.
constexpr int kSales = 20000;
constexpr int kCorrections = 2000;
constexpr int kCardsInView = 12;
const char* const kSectionBenchPoint = "5e5e0000-0000-4000-8000-000000000001";

// Builds an id in UUID form from eight leading characters and a number padded to twelve digits:
// "9a9a9a9a" and 7 give 9a9a9a9a-0000-4000-8000-000000000007. The same head and number give the
// same id anywhere, and that is how sales, parts and employees refer to each other here.
std::string sectionBenchId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// Made once and shared by both catalogue benchmarks and the history workspace. The test for 10
// stands before the test for 4, so number 20 is a bike, and 7000 of the 10000 names begin with the
// word that the searches look for.
const std::vector<nurv::PartStockRecord>& benchParts() {
    static const std::vector<nurv::PartStockRecord> parts = [] {
        std::vector<nurv::PartStockRecord> all;
        for (int i = 0; i < kParts; ++i) {
            nurv::PartStockRecord part;
            part.id = i + 1;
            part.point_name = i % 3 == 0 ? "Центр" : "Набережная";
            part.quantity = i % 7;
            part.selling_price = nurv::Money::fromRoubles(150 + i % 900);
            part.sku = "AB-" + std::to_string(1000 + i);
            // The id that the sales' stock lines carry as part_id, so a sale's goods can be
            // matched to this part.
            part.local_ref = sectionBenchId("9a9a9a9a", i);
            if (i % 10 == 0) {
                part.category = "Новые велосипеды";
                part.name = "Велосипед Stels " + std::to_string(i);
            } else if (i % 4 == 0) {
                part.category = "Аксессуары";
                part.name = "Фляга " + std::to_string(i);
            } else {
                part.category = "Колёса";
                part.name = "Камера 26x1.95 " + std::to_string(i);
            }
            all.push_back(part);
        }
        return all;
    }();
    return parts;
}

const std::vector<nurv::InventoryItemRecord>& benchBikes() {
    static const std::vector<nurv::InventoryItemRecord> bikes = [] {
        std::vector<nurv::InventoryItemRecord> all;
        for (int i = 0; i < kBikes; ++i) {
            nurv::InventoryItemRecord bike;
            bike.id = i + 1;
            bike.name = "Прокатный Forward " + std::to_string(i);
            // Every fifth bike is rented, 400 of the 2000.
            bike.status = i % 5 == 0 ? "rented" : "free";
            bike.inventory_number = i + 1;
            bike.point_name = "Центр";
            // The amount is in kopecks, so this is 12000 roubles.
            bike.price = nurv::Money::fromKopecks(1200000);
            all.push_back(bike);
        }
        return all;
    }();
    return bikes;
}

void catalogOurs(benchmark::State& state) {
    // Built once outside the loop and only over the parts, so the timing covers searching with the
    // index and not making it.
    const nurv::GoodsSearchIndex index = nurv::buildShopSearchIndex(benchParts());
    nurv::ShopScreenState screen;
    screen.search = "камера";
    screen.section = nurv::ShopSection::parts;
    screen.stock = nurv::kShopStockInStock;
    for (auto _ : state) {
        // The catalogue is built anew in each round, as the plain side's model is. The filtered
        // list points into it, so it must live until the texts are done.
        const std::vector<nurv::ShopProduct> catalog = nurv::buildShopCatalog(benchParts(), benchBikes());
        const std::vector<const nurv::ShopProduct*> shown =
            nurv::filterShopCatalog(catalog, screen, nurv::effectiveShopCategory(catalog, screen), index);
        std::size_t texts = 0;
        // Only the first 12 cards get their texts, as only those would be in view. Adding up the
        // lengths gives the optimizer guard a value that depends on each text.
        for (std::size_t i = 0; i < shown.size() && i < kCardsInView; ++i)
            texts += nurv::shopProductTitle(*shown[i]).size() + nurv::shopTablePriceText(*shown[i]).size();
        benchmark::DoNotOptimize(texts);
    }
}

void catalogRaw(benchmark::State& state) {
    for (auto _ : state) {
        // Model and proxy are made inside the loop, so filling and destroying them is part of the
        // measured time. The proxy is declared later and so is destroyed before the model it
        // reads.
        QStandardItemModel model;
        for (const nurv::PartStockRecord& part : benchParts()) {
            auto* item = new QStandardItem(QString::fromStdString(part.name));
            item->setData(QString::fromStdString(part.category), Qt::UserRole + 1);
            item->setData(static_cast<qlonglong>(part.quantity), Qt::UserRole + 2);
            model.appendRow(item);
        }
        for (const nurv::InventoryItemRecord& bike : benchBikes())
            model.appendRow(new QStandardItem(QString::fromStdString(bike.name)));
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The search word is in lower case while the names begin with a capital, so a
        // case-sensitive filter would find nothing.
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy.setFilterFixedString(QStringLiteral("камера"));
        // Sorts by the displayed name. The category and quantity stored on the items take no part
        // in the filter or the order.
        proxy.sort(0);
        std::size_t texts = 0;
        for (int i = 0; i < proxy.rowCount() && i < kCardsInView; ++i)
            texts += proxy.index(i, 0).data().toString().size();
        benchmark::DoNotOptimize(texts);
    }
}

// Gives operation i of the season: numbers 0 to 19999 are sales and 20000 to 21999 corrections of
// them. The payload depends on the number alone, so each run reads the same history.
nurv::Json saleOperation(int i) {
    char at[32];
    // The remainders keep the date valid: months 4 to 9, days 1 to 28, hours 8 to 19. Number 7
    // gives 2026-05-08T15:00:00Z.
    std::snprintf(at, sizeof at, "2026-%02d-%02dT%02d:00:00Z", 4 + i % 6, 1 + i % 28, 8 + i % 12);
    if (i >= kSales) {
        // Corrects every tenth sale once: operation 20003 corrects sale 3 * 10 = 30, and the last
        // one, 21999, corrects sale 19990. The correction names the same part as its sale, since
        // both take the sale's number modulo kParts.
        const int sale = (i - kSales) * (kSales / kCorrections);
        return {{"id", sectionBenchId("c0c0c0c0", i)},
                {"kind", "shop_sale_correction"},
                {"contract_version", "shop_sale_correction.v2"},
                {"sale_id", sectionBenchId("b0b0b0b0", sale)},
                {"occurred_at", "2026-10-01T10:00:00Z"},
                {"action", "update"},
                {"total_amount", 400},
                {"audit_reason", "ошибка в количестве"},
                {"target_stock_lines",
                 nurv::Json::array({{{"part_id", sectionBenchId("9a9a9a9a", sale % kParts)}, {"quantity", 1}}})},
                {"status", "applied"}};
    }
    // The employee number stays below 12, the count that the workspace holds. The single cash
    // entry equals the total, from 500 to 589. With half as many parts as sales, sales 5 and 10005
    // both sell part 5.
    return {{"id", sectionBenchId("b0b0b0b0", i)},
            {"kind", "shop_sale"},
            {"point_id", kSectionBenchPoint},
            {"employee_id", sectionBenchId("e0e0e0e0", i % 12)},
            {"occurred_at", at},
            {"cash_entries",
             nurv::Json::array({{{"amount", 500 + i % 90}, {"payment_method", i % 3 == 0 ? "card" : "cash"}}})},
            {"stock_lines",
             nurv::Json::array({{{"part_id", sectionBenchId("9a9a9a9a", i % kParts)}, {"quantity", 1 + i % 3}}})},
            {"total_amount", 500 + i % 90},
            {"status", "applied"}};
}

// The season's operations in a temporary database, and the workspace that turns their ids into
// names. The directory is declared first and the store after the database it refers to, so
// destruction would run from the store back to the directory.
struct HistoryFixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;
    nurv::ShopHistoryWorkspace workspace;

    HistoryFixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        auto db = store->openPrepared();
        nurv::ensureEntityCacheAndOutboxTables(*db);
        // One transaction for all 22000 rows, so the seeding pays for a single commit.
        db->transaction([&] {
            for (int i = 0; i < kSales + kCorrections; ++i) {
                nurv::EntityCacheWriteOptions options;
                options.revision = 1;
                const nurv::Json operation = saleOperation(i);
                // The row is stored under the id inside its own payload, so the two cannot
                // disagree.
                store->writeEntityCacheRecord(*db, "2026-06-01T10:00:00.000Z", operation.at("id").get<std::string>(),
                                              "business_operations", "upsert", operation, options);
            }
        });
        // Brings the rows into the database file itself before the plain side opens it over its
        // own connection.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
        // Point, employees and parts carry the same ids that saleOperation writes. Without a match
        // a row's text could not be taken from these records.
        workspace.points = {nurv::RentalPoint{1, "Центр", std::string(kSectionBenchPoint)}};
        std::vector<nurv::EmployeeRecord> employees;
        for (int i = 0; i < 12; ++i) {
            nurv::EmployeeRecord employee;
            employee.id = i + 1;
            employee.name = "Сотрудник " + std::to_string(i);
            employee.local_ref = sectionBenchId("e0e0e0e0", i);
            employees.push_back(employee);
        }
        workspace.employees = std::move(employees);
        workspace.parts = benchParts();
    }
};

// Seeded on the first call, which falls in salesDiffer and so before the timing. Later calls get
// the same object.
HistoryFixture& historyFixture() {
    static HistoryFixture* fixture = new HistoryFixture();
    return *fixture;
}

// The season's sales, as the plain scan counts them.
long long plainSales(sqlite3* db) {
    // Decodes the JSON of every operation, corrections included, because the kind is known only
    // from the payload. Of the 22000 rows it keeps the 20000 sales.
    long long kept = 0;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, point_id, payload_json FROM next_entity_cache WHERE entity_type = "
                       "'business_operations' AND operation <> 'delete'",
                       -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // The text is fetched before its length, so the byte count belongs to the UTF-8 form. The
        // pointer is valid only until the next step, and the row is parsed before that.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 2));
        const nurv::Json payload = nurv::Json::parse(text, text + sqlite3_column_bytes(rows, 2));
        if (payload.value("kind", std::string()) == "shop_sale") ++kept;
    }
    sqlite3_finalize(rows);
    return kept;
}

// Reads the whole history once through the store and once through a read-only connection, then
// compares the number of sales. The result is not kept, so each history benchmark repeats both
// reads before its loop.
bool salesDiffer(benchmark::State& state) {
    auto ours = historyFixture().store->openPrepared();
    sqlite3* db = nullptr;
    sqlite3_open_v2(historyFixture().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const long long plain = plainSales(db);
    sqlite3_close(db);
    return nurv::bench::sidesDiffer(
        state, "sales in the history",
        static_cast<long long>(nurv::shopSalesHistoryOf(nurv::loadShopSalesJournal(*ours)).size()), plain);
}

void historyRaw(benchmark::State& state) {
    if (salesDiffer(state)) return;
    sqlite3* db = nullptr;
    // Opened once for the loop, so each round times the query and the decoding but not the
    // opening.
    sqlite3_open_v2(historyFixture().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(plainSales(db));
    sqlite3_close(db);
}

void historyOurs(benchmark::State& state) {
    if (salesDiffer(state)) return;
    HistoryFixture& fixture = historyFixture();
    auto db = fixture.store->openPrepared();
    for (auto _ : state) {
        // The journal is read from the database in each round. The filtered list holds pointers
        // into this vector, so it must stay alive and unchanged until the rows are built.
        const std::vector<nurv::ShopSaleHistoryEntry> history =
            nurv::shopSalesHistoryOf(nurv::loadShopSalesJournal(*db));
        const std::vector<const nurv::ShopSaleHistoryEntry*> shown =
            nurv::filterSalesHistory(history, std::string(), fixture.workspace);
        std::size_t texts = 0;
        nurv::ShopSaleRowHandlers handlers;
        handlers.administrator = true;
        // The list builds the rows of its first page; the others wait for a scroll.
        for (std::size_t i = 0; i < shown.size() && i < nurv::kShopHistoryPageRows; ++i)
            texts += nurv::buildShopSaleRowView(*shown[i], fixture.workspace, handlers).goodsText.size();
        // Adds the number of matches, so the measured result also depends on the sales beyond the
        // first page.
        texts += shown.size();
        benchmark::DoNotOptimize(texts);
    }
}

}  // namespace

// Few rounds, as a single one handles thousands of rows. The fixed count gives both sides of a
// pair the same number of rounds: five for the catalogue, three for the history.
BENCHMARK(catalogRaw)->Name("ShopCatalogSection/raw")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(catalogOurs)->Name("ShopCatalogSection/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(historyRaw)->Name("ShopSalesSeason/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(historyOurs)->Name("ShopSalesSeason/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
