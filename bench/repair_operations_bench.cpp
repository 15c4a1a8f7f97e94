// Repair aggregate save (a new repair with two services and a part),
// financial correction (an issued repair paid 1000 in cash corrected to 800
// with its split, refund and compensation rows), issue (a ready repair of
// one service paid 700 in cash), prepayment (300 in cash on an open repair)
// and the sum of a repair's held prepayments on a season-sized cache (20000
// repairs, 60000 lines, 100000 cash rows, half of the repairs holding a
// prepayment and a quarter a returned part of it), beside plain sqlite3
// calls writing or reading the same rows.
// What both sides start from:
//   RepairAggregateSave, RepairFinancialCorrection, RepairPrepayment: the
//     seeded season; ours writes its rows for a repair seeded (untimed) for
//     the round, raw writes the same kinds of rows for a repair of its own.
//   RepairIssue: for each round a ready repair of 700 with one service line
//     seeded alike on both sides, untimed, and its intent acknowledged
//     after the round, untimed. Both read the operation (a replay), the
//     pending issue intents, the repair and its lines (the total checked
//     against them), then write the intent, the issued repair, its cash
//     row, the operation with its outbox event and the queued intent. Before
//     the timing one round of each is checked to leave the repair issued and
//     paid alike with the same cash and to write as many rows to each table.
//   SumHeldRepairPrepayment: the seeded season's repairs that hold a
//     prepayment; both read the repair's cash rows; the sums are checked
//     equal (with and without a prepayment) before the timing.
// The bench fails when a check finds the two sides differ.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/text/money.h"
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

#include <cmath>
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
                    seed(*db, "cash_operations", numbered("cacacaca", i), seasonCashRow(i, repair));
                }
            });
        }
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }

    // The season's cash row i of the repair: the first round of rows pays the
    // issues; in the second an even repair holds a prepayment of 200, in the
    // third every fourth one gave 50 of it back.
    static nurv::Json seasonCashRow(int i, const std::string& repair) {
        const int round = i / kRepairs;
        const int n = i % kRepairs;
        const bool held = round == 1 && n % 2 == 0;
        const bool returned = round == 2 && n % 4 == 0;
        return {{"id", numbered("cacacaca", i)},
                {"type", returned ? "expense" : "income"},
                {"amount", held       ? 200.0
                           : returned ? 50.0
                                      : 500.0},
                {"entity_type", held || returned ? "repair_prepayment" : "repair_issue_payment"},
                {"entity_id", repair}};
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
        inputs.repair.price = nurv::Money::fromKopecks(70000);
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
        inputs.amount = nurv::Money::fromRoubles(300);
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
        inputs.services = {{numbered("11111111", n), kService, "Настройка", 1, nurv::Money::fromRoubles(300)},
                           {numbered("12121212", n), kServiceB, "Смазка", 2, nurv::Money::fromRoubles(150)}};
        inputs.parts = {{numbered("1a1a1a1a", n), kPart, 1, nurv::Money::fromRoubles(200)}};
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
        inputs.services = {{numbered("13131313", n), kService, "Настройка", 1, nurv::Money::fromRoubles(800)}};
        inputs.totalAmount = nurv::Money::fromRoubles(800);
        inputs.paidAmount = nurv::Money::fromRoubles(800);
        inputs.currentComposition = std::vector<nurv::PaymentMethodAmount>{{"cash", nurv::Money::fromRoubles(1000)}};
        inputs.newSplit = std::vector<nurv::PaymentMethodAmount>{{"cash", nurv::Money::fromRoubles(800)}};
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
std::string issueDifference(Fixture& f, sqlite3* raw);
sqlite3* openRaw(const Fixture& f);

void repairIssueOurs(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* raw = openRaw(f);
    const std::string difference = issueDifference(f, raw);
    sqlite3_close(raw);
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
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

// The season's repairs that hold a prepayment (the even ones): their cash
// rows are among 100000.
std::string heldRepair(int n) { return numbered("d0d0d0d0", 2 * (n % (kRepairs / 2))); }

void heldPrepaymentOurs(benchmark::State& state);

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

// The pending issue intents that name the repair: none, or the issue stops.
bool rawIssuePending(sqlite3* db, const std::string& repair) {
    RawStatement intents(db, "SELECT value FROM app_meta WHERE key LIKE 'repair_issue_intent:%'");
    while (sqlite3_step(intents.stmt) == SQLITE_ROW) {
        const nurv::Json intent = nurv::Json::parse(intents.column(0), nullptr, false);
        if (intent.is_object() && intent.value("repair_id", std::string()) == repair) return true;
    }
    return false;
}

// The cents of the repair's service and part lines.
long long rawLineCents(sqlite3* db, const std::string& repair) {
    RawStatement lines(db,
                       "SELECT payload_json FROM next_entity_cache WHERE entity_type IN ('repair_services', "
                       "'repair_parts') AND parent_id = ? AND operation <> 'delete'");
    lines.text(1, repair);
    long long cents = 0;
    while (sqlite3_step(lines.stmt) == SQLITE_ROW) {
        const nurv::Json line = nurv::Json::parse(lines.column(0), nullptr, false);
        cents += std::llround(line.value("price", 0.0) * line.value("qty", 1.0) * 100);
    }
    return cents;
}

// The issue of the ready repair "d3d3d3d3" n (seeded as for ours): the reads
// ours makes, then the intent, the issued repair, its cash row, the
// operation, its event and the queued intent. False when a read refused it.
bool writeRawIssue(sqlite3* db, int n) {
    const std::string repair = numbered("d3d3d3d3", n);
    const std::string operation = numbered("0d0d0d0d", n);
    const std::string intentKey = "repair_issue_intent:" + operation;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const auto refuse = [db] {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    {
        RawStatement replay(db,
                            "SELECT 1 FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id "
                            "= ? AND operation <> 'delete' LIMIT 1");
        replay.text(1, operation);
        if (sqlite3_step(replay.stmt) == SQLITE_ROW) return refuse();
    }
    if (rawIssuePending(db, repair)) return refuse();
    nurv::Json stored;
    {
        RawStatement read(db,
                          "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'repairs' AND entity_id = ? "
                          "AND operation <> 'delete'");
        read.text(1, repair);
        if (sqlite3_step(read.stmt) != SQLITE_ROW) return refuse();
        stored = nurv::Json::parse(read.column(0), nullptr, false);
    }
    const double total = stored.value("total_amount", 0.0);
    if (stored.value("status", std::string()) != "ready" || rawLineCents(db, repair) != std::llround(total * 100))
        return refuse();
    {
        RawStatement intent(db, "INSERT INTO app_meta (key, value) VALUES (?, ?)");
        intent.text(1, intentKey);
        intent.text(2, nurv::Json{{"repair_id", repair}, {"state", "Preparing"}}.dump());
        sqlite3_step(intent.stmt);
    }
    nurv::Json issued = stored;
    issued["status"] = "issued";
    issued["paid_amount"] = total;
    issued["payment_status"] = "paid";
    issued["payment_method"] = "cash";
    issued["issued_at"] = kAt;
    upsertRow(db, "repairs", repair, issued.dump(), nullptr);
    const std::string cash = numbered("f5f5f5f5", n);
    upsertRow(db, "cash_operations", cash,
              nurv::Json{{"id", cash},
                         {"type", "income"},
                         {"amount", total},
                         {"entity_type", "repair_issue_payment"},
                         {"entity_id", repair}}
                  .dump(),
              repair.c_str());
    const std::string payload =
        nurv::Json{{"id", operation}, {"kind", "repair_issue"}, {"repair_id", repair}, {"paid_amount", total}}.dump();
    upsertRow(db, "business_operations", numbered("fbfbfbfb", n), payload, nullptr);
    outboxRow(db, numbered("fbfbfbfb", n), payload);
    {
        RawStatement queued(db, "UPDATE app_meta SET value = ? WHERE key = ?");
        queued.text(1, nurv::Json{{"repair_id", repair}, {"state", "QueuedUnacknowledged"}}.dump());
        queued.text(2, intentKey);
        sqlite3_step(queued.stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

// The operator's acknowledgement of the raw issue's intent.
void acknowledgeRawIssue(sqlite3* db, int n) {
    RawStatement done(db, "DELETE FROM app_meta WHERE key = ?");
    done.text(1, "repair_issue_intent:" + numbered("0d0d0d0d", n));
    sqlite3_step(done.stmt);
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

// The repair's held prepayment read with one plain query over its cash rows.
class RawHeldSum {
public:
    explicit RawHeldSum(sqlite3* db)
        : sum_(db,
               "SELECT COALESCE(SUM(CASE WHEN json_extract(payload_json, '$.type') = 'expense' THEN -1 ELSE 1 END * "
               "abs(CAST(json_extract(payload_json, '$.amount') AS REAL))), 0) FROM next_entity_cache WHERE "
               "entity_type = 'cash_operations' AND operation <> 'delete' AND parent_id = ? AND "
               "json_extract(payload_json, '$.entity_type') = 'repair_prepayment' AND "
               "json_extract(payload_json, '$.deleted_at') IS NULL") {}
    double operator()(const std::string& repair) {
        sum_.text(1, repair);
        sqlite3_step(sum_.stmt);
        const double sum = sqlite3_column_double(sum_.stmt, 0);
        sqlite3_reset(sum_.stmt);
        return sum;
    }

private:
    RawStatement sum_;
};

// Empty when both sums agree over repairs with a prepayment, with a part of
// it given back and without one; else what differs.
std::string heldSumDifference(Fixture& f, sqlite3* raw) {
    auto db = f.store->openPreparedDatabase();
    RawHeldSum plain(raw);
    bool held = false;
    for (int n = 0; n < 8; ++n) {
        const std::string repair = numbered("d0d0d0d0", n);
        const nurv::Money ours = nurv::sumHeldRepairPrepayment(*db, repair);
        const double sum = plain(repair);
        held = held || ours.isPositive();
        if (ours.kopecks() != std::llround(sum * 100))
            return "the held prepayment of " + repair + ": ours " + nurv::formatMoneyTwoDecimals(ours) + ", raw " +
                   std::to_string(sum);
    }
    return held ? std::string() : std::string("no repair holds a prepayment");
}

sqlite3* openRaw(const Fixture& f) {
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void heldPrepaymentOurs(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* raw = openRaw(f);
    const std::string difference = heldSumDifference(f, raw);
    sqlite3_close(raw);
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    auto db = f.store->openPreparedDatabase();
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(nurv::sumHeldRepairPrepayment(*db, heldRepair(++n)));
}

void heldPrepaymentRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = openRaw(f);
    if (const std::string difference = heldSumDifference(f, db); !difference.empty()) {
        sqlite3_close(db);
        state.SkipWithError(difference.c_str());
        return;
    }
    {
        RawHeldSum sum(db);
        int n = 0;
        for (auto _ : state) benchmark::DoNotOptimize(sum(heldRepair(++n)));
    }  // finalised before the close
    sqlite3_close(db);
}

// The rows of the three tables an issue writes to.
struct TableCounts {
    long long cache = 0;
    long long outbox = 0;
    long long meta = 0;
    bool operator==(const TableCounts&) const = default;
};

long long countRows(sqlite3* db, const char* sql, const std::string& bound = std::string()) {
    RawStatement count(db, sql);
    if (!bound.empty()) count.text(1, bound);
    sqlite3_step(count.stmt);
    return sqlite3_column_int64(count.stmt, 0);
}

TableCounts tableCounts(sqlite3* db) {
    return {countRows(db, "SELECT COUNT(*) FROM next_entity_cache"),
            countRows(db, "SELECT COUNT(*) FROM next_outbox_events"), countRows(db, "SELECT COUNT(*) FROM app_meta")};
}

// What an issue left of the repair: its status, payment and the cents of
// its cash rows.
std::string issuedState(sqlite3* db, int n) {
    const std::string repair = numbered("d3d3d3d3", n);
    RawStatement read(db,
                      "SELECT json_extract(payload_json, '$.status'), json_extract(payload_json, '$.payment_status'), "
                      "CAST(round(json_extract(payload_json, '$.paid_amount') * 100) AS INTEGER) FROM "
                      "next_entity_cache WHERE entity_type = 'repairs' AND entity_id = ?");
    read.text(1, repair);
    if (sqlite3_step(read.stmt) != SQLITE_ROW) return "no repair";
    const std::string state = read.column(0) + " " + read.column(1) + " " + read.column(2);
    const long long cash = countRows(db,
                                     "SELECT CAST(COALESCE(round(SUM(json_extract(payload_json, '$.amount')) * 100), "
                                     "0) AS INTEGER) FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                                     "parent_id = ? AND operation <> 'delete'",
                                     repair);
    return state + " cash " + std::to_string(cash);
}

// One round of each issue, checked to leave the same: empty when they do,
// else what differs.
std::string issueDifference(Fixture& f, sqlite3* raw) {
    const int oursRound = ++f.next;
    f.seedIssueRound(oursRound);
    const TableCounts oursBefore = tableCounts(raw);
    const nurv::RepairIssueResult result = nurv::buildRepairIssueCommand(*f.store, f.issue(oursRound));
    const TableCounts oursAfter = tableCounts(raw);
    nurv::acknowledgeRepairIssueIntent(*f.store, result.operationId);
    const int rawRound = ++f.next;
    f.seedIssueRound(rawRound);
    const TableCounts rawBefore = tableCounts(raw);
    if (!writeRawIssue(raw, rawRound)) return "the raw issue refused its repair";
    const TableCounts rawAfter = tableCounts(raw);
    acknowledgeRawIssue(raw, rawRound);
    const TableCounts oursWrote{oursAfter.cache - oursBefore.cache, oursAfter.outbox - oursBefore.outbox,
                                oursAfter.meta - oursBefore.meta};
    const TableCounts rawWrote{rawAfter.cache - rawBefore.cache, rawAfter.outbox - rawBefore.outbox,
                               rawAfter.meta - rawBefore.meta};
    const auto counts = [](const TableCounts& c) {
        return std::to_string(c.cache) + "/" + std::to_string(c.outbox) + "/" + std::to_string(c.meta);
    };
    if (!(oursWrote == rawWrote))
        return "rows written (cache/outbox/intents): ours " + counts(oursWrote) + ", raw " + counts(rawWrote);
    const std::string ours = issuedState(raw, oursRound);
    const std::string plain = issuedState(raw, rawRound);
    if (ours != plain) return "the issued repair: ours " + ours + ", raw " + plain;
    return std::string();
}

void repairIssueRaw(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = openRaw(f);
    if (const std::string difference = issueDifference(f, db); !difference.empty()) {
        sqlite3_close(db);
        state.SkipWithError(difference.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const int n = ++f.next;
        f.seedIssueRound(n);
        state.ResumeTiming();
        if (!writeRawIssue(db, n)) {
            state.SkipWithError("the raw issue refused its repair");
            break;
        }
        state.PauseTiming();
        acknowledgeRawIssue(db, n);
        state.ResumeTiming();
    }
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

BENCHMARK(repairIssueRaw)->Name("RepairIssue/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(repairIssueOurs)->Name("RepairIssue/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK(rawRounds<writeRawPrepayment>)->Name("RepairPrepayment/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(repairPrepaymentOurs)->Name("RepairPrepayment/ours")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(heldPrepaymentRaw)->Name("SumHeldRepairPrepayment/raw")->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(heldPrepaymentOurs)->Name("SumHeldRepairPrepayment/ours")->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
