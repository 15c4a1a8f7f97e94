// The money the cache writes, byte for byte: the legacy cache rows built
// from the server's rows of every table and from the projections of cached
// rentals and repairs, the report snapshot's stored map and the stored
// drawer moved by a confirmed change, over amounts whole, with kopecks,
// small, large, an inexact sum of doubles and a decimal text. The golden
// file was recorded from the cache before its money became one value; a
// change of any byte fails here. NURV_RECORD_GOLDEN=1 writes the file anew.
// Recorded again where a record's money became Money: a stored amount is
// read to the kopeck once, so the inexact sum 0.1 + 0.2 reads back as 0.3
// where the doubles kept 0.30000000000000004 (the report map's figures, the
// booking rows' total and prepayment, the service row's price, the part
// rows' prices, the server's repair, shift, expense and income rows'
// amounts).
// Again once a shift's cash and an employee's pay per shift became Money: the
// shift row's cash gives 0.3 and 0.6 (twice it) where it gave
// 0.30000000000000004 and 0.6000000000000001, the employee row's pay 0.3.
// Again once a repair's money and an inventory item's price did: the repair
// row's price, labour and parts give 0.6 and 0.3, the inventory row's price 0.3.
// Again once a rental's did: the rental rows' and projected rentals' price 0.3.

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cache/lists/report_snapshot.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/server_rows/server_cash_rows.h"
#include "cache/records/server_rows/server_rental_rows.h"
#include "cache/records/server_rows/server_repair_rows.h"
#include "cache/records/server_rows/server_staff_rows.h"
#include "core/json/lenient_values.h"
#include "core/text/typed_decimal.h"

#include <QCoreApplication>

#include <sstream>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "support/golden_text.h"

namespace nurv::testing {
namespace {

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/cache/golden/cache_rows.golden";
}

CachedEntityRecord cached(const std::string& type, const std::string& id, Json payload) {
    CachedEntityRecord record;
    record.entity_type = type;
    record.entity_id = id;
    record.payload = std::move(payload);
    return record;
}

class CacheRowsGoldenTest : public CacheDatabaseTest {
protected:
    void row(const std::string& title, const LegacyCacheRow& written) {
        out_ << title << " " << written.columns.dump() << "\n";
    }

    // `amount` as the server states it (a number or a text), `value` the
    // number it stands for, from which the sums in the rows are made.
    void runFor(const Json& amount, double value) {
        out_ << "## amount " << amount.dump() << "\n";
        const Json twice = value + value;
        row("rental", legacyRentalCacheRow(parseRentalRow(
                          {{"id", 1}, {"price", amount}, {"deposit_amount", amount}, {"refunded_amount", amount}})));
        row("booking", legacyBookingCacheRow(
                           parseBookingRow({{"id", 2}, {"total_price", amount}, {"prepayment_amount", amount}})));
        row("booking by old keys",
            legacyBookingCacheRow(parseBookingRow({{"id", 3}, {"price", amount}, {"prepayment", amount}})));
        row("inventory", legacyInventoryCacheRow(parseInventoryItemRow({{"id", 4}, {"price", amount}})));
        row("repair", repairCacheRowFromRecord(parseRepairRow({{"id", 5},
                                                               {"price", twice},
                                                               {"labor_amount", amount},
                                                               {"parts_amount", amount},
                                                               {"paid_amount", amount}})));
        row("service", legacyServiceCacheRow(parseServiceRow({{"id", 6}, {"price", amount}})));
        row("part",
            legacyPartCacheRow(parsePartStockRow({{"id", 7}, {"purchase_price", amount}, {"selling_price", amount}})));
        row("part by price", legacyPartCacheRow(parsePartStockRow({{"id", 8}, {"price", amount}})));
        row("client",
            legacyClientRow(
                parseClientRow({{"id", 9}, {"balance", amount}, {"bonus_balance", amount}, {"debt_balance", amount}}),
                std::nullopt));
        row("shift", legacyShiftCacheRow(parseShiftRow({{"id", 10},
                                                        {"salary_per_shift", amount},
                                                        {"cash_start", amount},
                                                        {"cash_end", twice},
                                                        {"cash_expected", twice}})));
        row("expense", legacyExpenseCacheRow(parseExpenseRow({{"id", 11}, {"amount", amount}})));
        row("income", legacyIncomeCacheRow(parseIncomeRow({{"id", 12}, {"amount", amount}})));
        row("employee", legacyEmployeeCacheRow(parseEmployeeRow({{"id", 13}, {"salary_per_shift", amount}})));

        // A rental of two items whose stored prices are its total, and one
        // whose total is split over its items.
        const CachedPointsMap points;
        const CachedClientsMap clients;
        const CachedBikesMap bikes;
        const InventoryCategoryLabelOf label = [](const InventoryItemRecord&) { return std::string(); };
        for (const Json& total : {twice, Json(value * 3)}) {
            const CachedEntityRecord rental = cached(
                "rentals", "r-1",
                {{"total_amount", total}, {"paid_amount", amount}, {"deposit_amount", amount}, {"status", "active"}});
            const std::vector<CachedEntityRecord> items = {
                cached("rental_items", "ri-1", {{"rental_id", "r-1"}, {"price", amount}}),
                cached("rental_items", "ri-2", {{"rental_id", "r-1"}, {"price", amount}})};
            const std::vector<Money> prices = allocateRentalItemPrices(rental, items);
            std::vector<RentalRecord> records;
            appendRentalItemRecords(records, rental, items, prices, points, clients, bikes, label);
            for (const RentalRecord& each : records) row("projected rental", legacyRentalCacheRow(each));
        }
        const CachedEntityRecord repair = cached("repairs", "rep-1",
                                                 {{"total_amount", value * 3},
                                                  {"paid_amount", amount},
                                                  {"labor_amount", amount},
                                                  {"parts_amount", twice},
                                                  {"status", "in_progress"}});
        const std::vector<CachedEntityRecord> services = {
            cached("repair_services", "rs-1",
                   {{"repair_id", "rep-1"}, {"service_name", "Осмотр"}, {"qty", 2}, {"price", amount}})};
        const std::vector<CachedEntityRecord> parts = {
            cached("repair_parts", "rp-1", {{"repair_id", "rep-1"}, {"name", "Цепь"}, {"qty", 1}, {"price", amount}})};
        row("projected repair",
            repairCacheRowFromRecord(projectRepairRecord(repair, services, parts, points, clients, {}, {}, {}, {})));
        row("projected client",
            legacyClientRow(
                projectClientRecord(cached("clients", "c-1", {{"balance", amount}, {"bonus_balance", amount}}),
                                    Money::fromRoubles(value)),
                std::nullopt));

        Json report = reportSnapshotToMap(ReportSnapshot{});
        for (auto& [key, member] : report.items())
            if (member.is_number()) member = amount;
        report["payroll_advance_lines"] = Json::array({Json::array({"Анна", amount})});
        out_ << "report " << reportSnapshotToMap(reportSnapshotFromMap(report)).dump() << "\n";

        db().execute("INSERT OR REPLACE INTO app_meta(key, value) VALUES (?, ?)",
                     {std::string(kCashDrawerSnapshotKeyPrefix) + "p-1",
                      Json{{"point_id", "p-1"}, {"current_amount", amount}, {"opening_amount", amount}}.dump()});
        moveStoredCashDrawer(db(), "p-1", Money::fromRoubles(value));
        out_ << "drawer moved "
             << jsonTextForm(db().queryValue("SELECT value FROM app_meta WHERE key = ?",
                                             {std::string(kCashDrawerSnapshotKeyPrefix) + "p-1"}))
             << "\n";
    }

    std::ostringstream out_;
};

TEST_F(CacheRowsGoldenTest, TheCachesMoneyRowsAreTheRecordedOnesByteForByte) {
    const Json amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2, "250,50", "1 500,50"};
    for (const Json& amount : amounts)
        runFor(amount, amount.is_string() ? *readTypedDecimal(amount.get<std::string>(), 2) : amount.get<double>());

    expectGoldenText(out_.str(), goldenFile());
}

}  // namespace
}  // namespace nurv::testing
