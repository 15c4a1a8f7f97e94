// Repair aggregate save (a new repair with two services and a part),
// financial correction (an issued repair paid 1000 in cash corrected to 800
// with its split, refund and compensation rows), issue (a ready repair of
// one service paid 700 in cash), prepayment (300 in cash on an open repair)
// and the sum of a repair's held prepayments on a season-sized cache (20000
// repairs, 60000 lines, 100000 cash rows), beside plain sqlite3 calls
// writing or reading the same rows.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/correction/repair_financial_correction.h"
#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/operations/issue/repair_issue_intents.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"
#include "repairs/operations/save/repair_aggregate_save.h"
#include "repairs/operations/store/repair_ledger.h"

#include "ratio_reporter.h"
#include "raw_entity_rows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kRepairs = 20000;
constexpr int kCashRows = 100000;
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kService = "5e5e5e5e-0000-4000-8000-000000000001";
const char* const kServiceB = "5e5e5e5e-0000-4000-8000-000000000002";
const char* const kPart = "9a9a9a9a-0000-4000-8000-000000000001";
const char* const kAt = "2026-06-01T10:00:00.000Z";

std::string numbered(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> store;
    std::string path;
    nurv::LoginRecord admin;
    nurv::EmployeeRecord master;
    nurv::RentalPoint point;
    int next = 0;

    Fixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        admin.role = "super_admin";
        admin.login = "anna";
        master.id = 7;
        master.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
        point.id = 1;
        point.external_id = kPoint;
        auto db = store->openPreparedDatabase();
        seed(*db, "clients", kClient, {{"id", kClient}, {"balance", 0}});
        for (int start = 0; start < kCashRows; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < start + 10000; ++i) {
                    const std::string repair = numbered("d0d0d0d0", i % kRepairs);
                    if (i < kRepairs) {
                        seed(*db, "repairs", repair,
                             {{"id", repair}, {"status", "issued"}, {"point_id", kPoint}, {"total_amount", 500.0}});
                    }
                    if (i < 3 * kRepairs) {
                        seed(*db, i % 3 == 2 ? "repair_parts" : "repair_services", numbered("10101010", i),
                             {{"id", numbered("10101010", i)}, {"repair_id", repair}, {"qty", 1}, {"price", 500.0}});
                    }
                    seed(*db, "cash_operations", numbered("cacacaca", i),
                         {{"id", numbered("cacacaca", i)},
                          {"type", "income"},
                          {"amount", 500.0},
                          {"entity_type", "repair_issue_payment"},
                          {"entity_id", repair}});
                }
            });
        }
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    void seed(nurv::SqliteDatabase& db, const std::string& type, const std::string& id, const nurv::Json& payload) {
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db, kAt, id, type, "upsert", payload, options);
    }

    // An issued repair paid 1000 in cash with one service line, for round n.
    void seedCorrectionRound(int n) {
        auto db = store->openPreparedDatabase();
        const std::string repair = numbered("d2d2d2d2", n);
        db->transaction([&] {
            seed(*db, "repairs", repair,
                 {{"id", repair},
                  {"point_id", kPoint},
                  {"client_id", kClient},
                  {"status", "issued"},
                  {"total_amount", 1000.0},
                  {"paid_amount", 1000.0},
                  {"payment_status", "paid"},
                  {"payment_method", "cash"}});
            seed(*db, "repair_services", numbered("13131313", n),
                 {{"id", numbered("13131313", n)},
                  {"repair_id", repair},
                  {"service_id", kService},
                  {"qty", 1},
                  {"price", 1000.0}});
            seed(*db, "cash_operations", numbered("cbcbcbcb", n),
                 {{"id", numbered("cbcbcbcb", n)},
                  {"type", "income"},
                  {"amount", 1000.0},
                  {"entity_type", "repair_issue_payment"},
                  {"entity_id", repair}});
        });
    }

    // A ready repair of 700 with one service line, nothing paid, for round n.
    void seedIssueRound(int n) {
        auto db = store->openPreparedDatabase();
        const std::string repair = numbered("d3d3d3d3", n);
        db->transaction([&] {
            seed(*db, "repairs", repair,
                 {{"id", repair},
                  {"point_id", kPoint},
                  {"client_id", kClient},
                  {"master_id", master.local_ref.value_or("")},
                  {"status", "ready"},
                  {"total_amount", 700.0},
                  {"paid_amount", 0.0},
                  {"payment_status", "unpaid"}});
            seed(*db, "repair_services", numbered("14141414", n),
                 {{"id", numbered("14141414", n)},
                  {"repair_id", repair},
                  {"service_id", kService},
                  {"qty", 1},
                  {"price", 700.0}});
        });
    }

    nurv::RepairIssueInputs issue(int n) const {
        nurv::RepairIssueInputs inputs;
        inputs.login = &admin;
        inputs.master = master;
        inputs.expectedRevision = 1;
        inputs.occurredAt = *nurv::Instant::parseIso8601(kAt);
        inputs.operationId = numbered("0d0d0d0d", n);
        inputs.paymentLabel = "Наличные";
        inputs.point = point;
        inputs.repair.local_repair_id = numbered("d3d3d3d3", n);
        inputs.repair.revision = 1;
        inputs.repair.price = 700;
        inputs.repair.status = "ready";
        inputs.repair.client_name = "Иван Петров";
        inputs.repair.bike_name = "Stels";
        return inputs;
    }

    nurv::RepairPrepaymentInputs prepayment(int n) const {
        nurv::RepairPrepaymentInputs inputs;
        inputs.login = &admin;
        inputs.master = master;
        inputs.occurredAt = *nurv::Instant::parseIso8601(kAt);
        inputs.operationId = numbered("0e0e0e0e", n);
        inputs.method = "cash";
        inputs.amount = 300;
        inputs.point = point;
        inputs.repair.local_repair_id = numbered("d3d3d3d3", n);
        return inputs;
    }

    nurv::RepairAggregateSaveInputs save(int n) const {
        nurv::RepairAggregateSaveInputs inputs;
        inputs.login = &admin;
        inputs.bikeText = "Stels";
        inputs.clientId = kClient;
        inputs.master = master;
        inputs.occurredAt = *nurv::Instant::parseIso8601(kAt);
        inputs.operationId = numbered("0a0a0a0a", n);
        inputs.actor = master;
        inputs.services = {{numbered("11111111", n), kService, "Настройка", 1, 300},
                           {numbered("12121212", n), kServiceB, "Смазка", 2, 150}};
        inputs.parts = {{numbered("1a1a1a1a", n), kPart, 1, 200}};
        inputs.point = point;
        inputs.repairId = numbered("d1d1d1d1", n);
        inputs.status = "in_progress";
        inputs.workText = "KR_REPAIR_SPLIT labor=600 parts=200";
        return inputs;
    }

    nurv::RepairFinancialCorrectionInputs correct(int n) const {
        nurv::RepairFinancialCorrectionInputs inputs;
        inputs.login = &admin;
        inputs.operationId = numbered("0c0c0c0c", n);
        inputs.repairId = numbered("d2d2d2d2", n);
        inputs.expectedRevision = 1;
        inputs.point = point;
        inputs.employee = master;
        inputs.occurredAt = *nurv::Instant::parseIso8601(kAt);
        inputs.services = {{numbered("13131313", n), kService, "Настройка", 1, 800}};
        inputs.totalAmount = 800;
        inputs.paidAmount = 800;
        inputs.currentComposition = std::vector<nurv::PaymentMethodAmount>{{"cash", 1000}};
        inputs.newSplit = std::vector<nurv::PaymentMethodAmount>{{"cash", 800}};
        inputs.adjustmentMethod = "cash";
        inputs.reason = "Скидка";
        return inputs;
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void aggregateSaveOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) nurv::buildRepairAggregateSaveCommand(*f.store, f.save(++f.next));
}

void financialCorrectionOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const int n = ++f.next;
        f.seedCorrectionRound(n);
        state.ResumeTiming();
        nurv::buildRepairFinancialCorrection(*f.store, f.correct(n));
    }
}

// The issue leaves an intent until the operator has seen the result; the
// round acknowledges it outside the timing, as the operator would.
void repairIssueOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const int n = ++f.next;
        f.seedIssueRound(n);
        state.ResumeTiming();
        const nurv::RepairIssueResult result = nurv::buildRepairIssueCommand(*f.store, f.issue(n));
        state.PauseTiming();
        nurv::acknowledgeRepairIssueIntent(*f.store, result.operationId);
        state.ResumeTiming();
    }
}

void repairPrepaymentOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const int n = ++f.next;
        f.seedIssueRound(n);
        state.ResumeTiming();
        nurv::recordRepairPrepayment(*f.store, f.prepayment(n));
    }
}

// Over a repair of the seeded season: its cash rows are among 100000.
void heldPrepaymentOurs(benchmark::State& state) {
    Fixture& f = fixture();
    auto db = f.store->openPreparedDatabase();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nurv::sumHeldRepairPrepayment(*db, numbered("d0d0d0d0", ++n % kRepairs)));
}

using nurv::bench::RawStatement;

void upsertRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
               const char* parent) {
    nurv::bench::upsertRawEntityRow(db, type, id, payload, parent, kPoint, kAt);
}

void outboxRow(sqlite3* db, const std::string& id, const std::string& payload) {
    nurv::bench::insertRawOutboxRow(db, id, payload, kAt);
}

// The rows a new repair writes: the repair, three lines, operation and event.
void writeRawSave(sqlite3* db, int n) {
    const std::string repair = numbered("a1a1a1a1", n);
    const std::string payload = R"({"id":")" + repair + R"(","status":"in_progress","total_amount":800.0})";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "repairs", repair, payload, nullptr);
    for (const char* head : {"f1f1f1f1", "f2f2f2f2"}) {
        upsertRow(db, "repair_services", numbered(head, n), R"({"repair_id":")" + repair + R"(","price":300.0})",
                  repair.c_str());
    }
    upsertRow(db, "repair_parts", numbered("f3f3f3f3", n), R"({"repair_id":")" + repair + R"(","price":200.0})",
              repair.c_str());
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The rows a correction writes: repair, line, the old payment row marked
// deleted, split, refund and compensation rows, client, operation, event.
void writeRawCorrection(sqlite3* db, int n) {
    const std::string repair = numbered("a2a2a2a2", n);
    const std::string payload = R"({"id":")" + repair + R"(","status":"issued","total_amount":800.0})";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "repairs", repair, payload, nullptr);
    upsertRow(db, "repair_services", numbered("f4f4f4f4", n), R"({"repair_id":")" + repair + R"(","price":800.0})",
              repair.c_str());
    for (const char* head : {"fcfcfcfc", "fdfdfdfd", "fefefefe", "ffffffff"}) {
        upsertRow(db, "cash_operations", numbered(head, n), R"({"type":"income","amount":200.0})", repair.c_str());
    }
    upsertRow(db, "clients", kClient, R"({"balance":0})", nullptr);
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The rows an issue writes: the repair, the cash row, the operation, its
// event and the intent.
void writeRawIssue(sqlite3* db, int n) {
    const std::string repair = numbered("a3a3a3a3", n);
    const std::string payload = R"({"id":")" + repair + R"(","status":"issued","paid_amount":700.0})";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "repairs", repair, payload, nullptr);
    upsertRow(db, "cash_operations", numbered("f5f5f5f5", n), R"({"type":"income","amount":700.0})", repair.c_str());
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    RawStatement intent(db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)");
    const std::string key = "raw-intent-" + repair;
    sqlite3_bind_text(intent.stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(intent.stmt, 2, payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(intent.stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The rows a prepayment writes: the repair, the cash row, the operation and
// its event.
void writeRawPrepayment(sqlite3* db, int n) {
    const std::string repair = numbered("a4a4a4a4", n);
    const std::string payload = R"({"id":")" + repair + R"(","status":"in_progress","paid_amount":300.0})";
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    upsertRow(db, "repairs", repair, payload, nullptr);
    upsertRow(db, "cash_operations", numbered("f6f6f6f6", n), R"({"type":"income","amount":300.0})", repair.c_str());
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The same sum read with one plain query over the cash rows of the repair.
void heldPrepaymentRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    {
        RawStatement sum(
            db,
            "SELECT COALESCE(SUM(CAST(json_extract(payload_json, '$.amount') AS REAL)), 0) FROM "
            "next_entity_cache WHERE entity_type = 'cash_operations' AND operation <> 'delete' AND parent_id = ? AND "
            "json_extract(payload_json, '$.entity_type') = 'repair_prepayment'");
        int n = 0;
        for (auto _ : state) {
            const std::string repair = numbered("d0d0d0d0", ++n % kRepairs);
            sqlite3_bind_text(sum.stmt, 1, repair.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(sum.stmt);
            benchmark::DoNotOptimize(sqlite3_column_double(sum.stmt, 0));
            sqlite3_reset(sum.stmt);
        }
    }  // finalised before the close
    sqlite3_close(db);
}

template <void (*Write)(sqlite3*, int)>
void rawRounds(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) Write(db, ++f.next);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(rawRounds<writeRawSave>)->Name("RepairAggregateSave/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(aggregateSaveOurs)->Name("RepairAggregateSave/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(rawRounds<writeRawCorrection>)
    ->Name("RepairFinancialCorrection/raw")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(financialCorrectionOurs)
    ->Name("RepairFinancialCorrection/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

BENCHMARK(rawRounds<writeRawIssue>)->Name("RepairIssue/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(repairIssueOurs)->Name("RepairIssue/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK(rawRounds<writeRawPrepayment>)->Name("RepairPrepayment/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(repairPrepaymentOurs)->Name("RepairPrepayment/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(heldPrepaymentRaw)->Name("SumHeldRepairPrepayment/raw")->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(heldPrepaymentOurs)->Name("SumHeldRepairPrepayment/ours")->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
