// The report snapshot run over a real entity cache and the report worker:
// superseding under one consumer key, the capture repeated when an outbox
// event arrives during it, the refusal of a caller's memo with
// reconciliation, the report log line, and the service's dispose ending a
// run that waits on the worker.

#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"
#include "analytics/workers/analytics_log.h"

#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/errors/errors_compute.h"
#include "sync/outbox/outbox_repository.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <tuple>

#include <memory>
#include <string>
#include <vector>

#include "report_sources_fixture.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

std::vector<std::string>* capturedAnalyticsLines = nullptr;

void captureAnalyticsLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (capturedAnalyticsLines != nullptr && context.category != nullptr &&
        std::string(context.category) == "NURV.analytics")
        capturedAnalyticsLines->push_back(message.toStdString());
}

class ReportSnapshotRunTest : public ReportSourcesTest {
protected:
    void SetUp() override {
        ReportSourcesTest::SetUp();
        openSources("2025-03-05T09:00:00Z");
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>(); }, clock);
        ReportSnapshotSources& sources = service.reportSources;
        sources.cash = [this] {
            if (eventsToStore > 0) {
                --eventsToStore;
                storeOutboxEvent();
            }
            return ScopedCashSources{*store, *drawers, {}};
        };
        sources.countPendingOutboxEvents = [this] { return outbox->countPendingOutboxEvents(); };
        sources.countPendingClientPhotos = [this] { return outbox->countPendingClientPhotos(); };
        putRow("clients", "c-1", {{"first_name", "Анна"}, {"phone", "+79001112233"}});
    }
    void TearDown() override {
        outbox.reset();
        closeSources();
        ReportSourcesTest::TearDown();
    }
    void putRow(const std::string& type, const std::string& id, const Json& payload) {
        EntityCacheWriteOptions options;
        store->writeEntityCacheRecord(*database->open(), "2025-03-05T08:00:00.000Z", id, type, "upsert", payload,
                                      options);
    }
    void storeOutboxEvent() {
        const std::string id = "e-" + std::to_string(++storedEvents);
        database->open()->execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence) VALUES (?, 'clients', 'c-1', '{}', 'h', 'Pending', 't', 't', ?)",
            {id, storedEvents});
    }
    QCoro::Task<ReportSnapshot> run(std::optional<std::string> consumer) {
        const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
        return computeReportSnapshot(&service, day, day, std::nullopt, nullptr, false, false, std::move(consumer));
    }

    std::unique_ptr<OutboxRepository> outbox;
    int eventsToStore = 0;
    int storedEvents = 0;
};

TEST_F(ReportSnapshotRunTest, OfTwoRunsUnderOneConsumerKeyTheFirstIsSupersededAndTheSecondGivesTheSnapshot) {
    StartedTask<ReportSnapshot> first(run("home"));
    StartedTask<ReportSnapshot> second(run("home"));
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_THROW(first.result(), ReportRequestSuperseded);
    const ReportSnapshot snapshot = second.result();
    EXPECT_EQ(snapshot.clients_total, 1);
    EXPECT_EQ(snapshot.period_title, "05.03.2025");  // the worker labels by its own today
    EXPECT_EQ(snapshot.last_cache_at, "2025-03-05T09:00:00.000Z");
    EXPECT_FALSE(service.latestReportRequest("report-consumer:home"));
}

// The shifts block reads an open shift's expected cash from the drawer the
// cash section computes (opening plus the shift's rows), not the opening
// amount the shift row keeps until it closes.
TEST_F(ReportSnapshotRunTest, AnOpenShiftExpectsTheCashTheCashSectionCountsForIt) {
    const char* const pointId = "b1b1b1b1-0000-4000-8000-00000000000a";
    putRow("rental_points", pointId, {{"name", "Заречье"}});
    putRow("cash_shifts", "shift-a",
           {{"status", "open"},
            {"point_id", pointId},
            {"date", "2025-03-05"},
            {"opened_at", "2025-03-05T05:30:00Z"},
            {"opening_cash_amount", 5000},
            {"employee_id", "7"}});
    const auto operation = [&](const char* id, const char* type, double amount, const char* category) {
        putRow("cash_operations", id,
               {{"type", type},
                {"amount", amount},
                {"payment_method", "cash"},
                {"point_id", pointId},
                {"shift_id", "shift-a"},
                {"category", category},
                {"date", "2025-03-05"},
                {"created_at", "2025-03-05T07:00:00Z"}});
    };
    operation("op-1", "income", 2900.5, "Прочее");
    operation("op-2", "expense", 350.5, "Хозтовары");
    const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
    const RentalPoint point{1, "Заречье", std::string(pointId)};
    const ReportSnapshot snapshot =
        runTask(computeReportSnapshot(&service, day, day, point, nullptr, false, false, std::nullopt));
    EXPECT_DOUBLE_EQ(snapshot.shift_cash_start.roubles(), 5000);
    EXPECT_DOUBLE_EQ(snapshot.shift_cash_expected.roubles(), 7550);
}

// Two shifts of a day at one drawer follow each other: the day's shifts
// start with the first one's opening and expect what the last one expects;
// the closed one's count is the fact. Their amounts do not add.
TEST_F(ReportSnapshotRunTest, TheShiftsOfADayAtOneDrawerSpanItTheirAmountsDoNotAdd) {
    const char* const pointId = "b1b1b1b1-0000-4000-8000-00000000000a";
    putRow("rental_points", pointId, {{"name", "Заречье"}});
    putRow("cash_shifts", "shift-a",
           {{"status", "closed"},
            {"point_id", pointId},
            {"date", "2025-03-05"},
            {"opened_at", "2025-03-05T04:30:00Z"},
            {"closed_at", "2025-03-05T06:00:00Z"},
            {"opening_cash_amount", 5000},
            {"cash_expected", 7550},
            {"closing_cash_amount", 7550},
            {"employee_id", "7"}});
    putRow("cash_shifts", "shift-b",
           {{"status", "open"},
            {"point_id", pointId},
            {"date", "2025-03-05"},
            {"opened_at", "2025-03-05T06:30:00Z"},
            {"opening_cash_amount", 7550},
            {"employee_id", "7"}});
    putRow("cash_operations", "op-1",
           {{"type", "expense"},
            {"amount", 1450},
            {"payment_method", "cash"},
            {"point_id", pointId},
            {"shift_id", "shift-b"},
            {"category", "Хозтовары"},
            {"date", "2025-03-05"},
            {"created_at", "2025-03-05T07:00:00Z"}});
    const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
    const RentalPoint point{1, "Заречье", std::string(pointId)};
    const ReportSnapshot snapshot =
        runTask(computeReportSnapshot(&service, day, day, point, nullptr, false, false, std::nullopt));
    EXPECT_DOUBLE_EQ(snapshot.shift_cash_start.roubles(), 5000);
    EXPECT_DOUBLE_EQ(snapshot.shift_cash_expected.roubles(), 6100);
    EXPECT_DOUBLE_EQ(snapshot.shift_cash_end.roubles(), 7550);
    EXPECT_DOUBLE_EQ(
        (snapshot.cash_income_total - snapshot.cash_expense_total + snapshot.cash_movement_outside_revenue).roubles(),
        -1450);
}

// The rentals and repairs of a point's day, each with its payment rows as
// the desk caches them.
class ReportSnapshotMoneyRoadsTest : public ReportSnapshotRunTest {
protected:
    static constexpr const char* kPoint = "b1b1b1b1-0000-4000-8000-00000000000a";
    void SetUp() override {
        ReportSnapshotRunTest::SetUp();
        putRow("rental_points", kPoint, {{"name", "Заречье"}});
        putRow("bikes", "bike-1", {{"name", "Stels 1"}, {"point_id", kPoint}, {"status", "rented"}});
        putRow("bikes", "bike-2", {{"name", "Stels 2"}, {"point_id", kPoint}, {"status", "available"}});
    }
    void putRental(const std::string& id, double total, const char* method, Json more = {}) {
        Json rental{{"point_id", kPoint},
                    {"client_id", "c-1"},
                    {"total_amount", total},
                    {"paid_amount", total},
                    {"payment_method", method},
                    {"payment_status", "paid"},
                    {"status", "active"},
                    {"start_time", "2025-03-05T07:00:00Z"},
                    {"planned_end_time", "2025-03-05T11:00:00Z"}};
        if (more.is_object()) rental.update(more);
        putRow("rentals", id, rental);
    }
    void putItem(const std::string& id, const std::string& rental, const std::string& bike, const char* status) {
        putRow("rental_items", id, {{"rental_id", rental}, {"bike_id", bike}, {"status", status}});
    }
    void putPayment(const std::string& id, const char* entityType, const std::string& entity, double amount,
                    const char* method, const char* status = "completed") {
        putRow("cash_operations", id,
               {{"type", "income"},
                {"amount", amount},
                {"payment_method", method},
                {"point_id", kPoint},
                {"entity_type", entityType},
                {"entity_id", entity},
                {"status", status},
                {"category", "Прокат"},
                {"date", "2025-03-05"},
                {"created_at", "2025-03-05T07:00:00Z"}});
    }
    ReportSnapshot pointDay() {
        const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
        const RentalPoint point{1, "Заречье", std::string(kPoint)};
        return runTask(computeReportSnapshot(&service, day, day, point, nullptr, false, false, std::nullopt));
    }
};

// An annulled rental runs no more and its cancelled payment moved no money:
// neither is among the day's rentals, revenue or payments.
TEST_F(ReportSnapshotMoneyRoadsTest, AnAnnulledRentalAndItsCancelledPaymentCountInNoFigure) {
    putRental("r-kept", 1000, "cash");
    putItem("i-kept", "r-kept", "bike-1", "active");
    putPayment("p-kept", "rental", "r-kept", 1000, "cash");
    putRental("r-annulled", 550, "card",
              {{"annulment", {{"status", "annulled"}, {"annulled_at", "2025-03-05T08:00:00Z"}}}});
    putItem("i-annulled", "r-annulled", "bike-2", "cancelled");
    putPayment("p-annulled", "rental", "r-annulled", 550, "card", "cancelled");
    const ReportSnapshot snapshot = pointDay();
    EXPECT_EQ(snapshot.rental_count, 1);
    EXPECT_EQ(snapshot.active_rentals, 1);
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 1000);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 1000);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 1000);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 0);
}

// A rental and a repair paid by two methods ("mixed") count in the
// payments by their own rows: the methods add up to the revenue.
TEST_F(ReportSnapshotMoneyRoadsTest, ARentalAndARepairPaidByTwoMethodsCountByTheirRows) {
    putRental("r-mixed", 1200, "mixed");
    putItem("i-mixed", "r-mixed", "bike-1", "active");
    putPayment("p-cash", "rental", "r-mixed", 700, "cash");
    putPayment("p-card", "rental", "r-mixed", 500, "card");
    putRow("repairs", "rep-1",
           {{"point_id", kPoint},
            {"client_id", "c-1"},
            {"total_amount", 950},
            {"paid_amount", 950},
            {"payment_method", "mixed"},
            {"payment_status", "paid"},
            {"status", "issued"},
            {"created_at", "2025-03-05T07:30:00Z"},
            {"closed_at", "2025-03-05T08:30:00Z"}});
    putPayment("p-pre", "repair_prepayment", "rep-1", 350.5, "cash");
    putPayment("p-rest-cash", "repair_issue_payment", "rep-1", 300, "cash");
    putPayment("p-rest-card", "repair_issue_payment", "rep-1", 299.5, "card");
    const ReportSnapshot snapshot = pointDay();
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 2150);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 1350.5);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 799.5);
    EXPECT_DOUBLE_EQ(snapshot.transfer_income_total.roubles(), 0);
}

// A booking's prepayment is an income of its own row, on the day it was
// taken, whether the booking was issued or not: the rental it was issued as
// (linked by the server's field or, before the server's row comes back, by
// the desk's own) earns its price less it, by the methods of its own rows.
// Each is counted once.
TEST_F(ReportSnapshotMoneyRoadsTest, ABookingsPrepaymentCountsOnceOnItsOwnRowAndTheRentalEarnsTheRest) {
    const auto putPrepayment = [&](const std::string& id, const std::string& booking, double amount,
                                   const char* method) {
        putRow("cash_operations", id,
               {{"type", "income"},
                {"amount", amount},
                {"payment_method", method},
                {"point_id", kPoint},
                {"entity_type", "booking_prepayment"},
                {"entity_id", booking},
                {"category", "Предоплата брони"},
                {"comment", "Бронь: Белова Анна"},
                {"date", "2025-03-05"},
                {"created_at", "2025-03-05T06:00:00Z"}});
    };
    putRental("r-served", 600, "card", {{"booking_id", "b-1"}});
    putItem("i-served", "r-served", "bike-1", "active");
    putPrepayment("p-pre-1", "b-1", 300, "card");
    putPayment("p-rest-1", "rental", "r-served", 300, "card");
    putRental("r-own", 400, "mixed", {{"source_booking_id", "b-2"}});
    putItem("i-own", "r-own", "bike-2", "active");
    putPrepayment("p-pre-2", "b-2", 100, "cash");
    putPayment("p-rest-2", "rental", "r-own", 300, "transfer");
    putPrepayment("p-pre-3", "b-3", 200, "cash");
    const ReportSnapshot snapshot = pointDay();
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 600);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 1200);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 300);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 600);
    EXPECT_DOUBLE_EQ(snapshot.transfer_income_total.roubles(), 300);
}

// A rental lowered by a correction that gave the difference back in cash
// earns what it kept, whether its booking took part of it beforehand or
// not: the refund is its own money, less of its revenue and no expense, so
// the day's result is what the till kept.
TEST_F(ReportSnapshotMoneyRoadsTest, ARentalCorrectedWithARefundEarnsWhatItKeptPrepaidOrNot) {
    const auto putRefund = [&](const std::string& id, const std::string& rental) {
        putRow("cash_operations", id,
               {{"type", "expense"},
                {"amount", 150},
                {"payment_method", "cash"},
                {"point_id", kPoint},
                {"entity_type", "rental_refund"},
                {"entity_id", rental},
                {"category", "Возврат при корректировке проката"},
                {"date", "2025-03-05"},
                {"created_at", "2025-03-05T09:00:00Z"}});
    };
    // Each priced 600 and lowered to 450, 150 given back in cash; the second
    // booked with 200 by card beforehand.
    putRental("r-plain", 450, "cash");
    putItem("i-plain", "r-plain", "bike-1", "active");
    putPayment("p-plain", "rental", "r-plain", 600, "cash");
    putRefund("e-plain", "r-plain");
    putRental("r-booked", 450, "cash", {{"booking_id", "b-1"}});
    putItem("i-booked", "r-booked", "bike-2", "active");
    putRow("cash_operations", "p-pre",
           {{"type", "income"},
            {"amount", 200},
            {"payment_method", "card"},
            {"point_id", kPoint},
            {"entity_type", "booking_prepayment"},
            {"entity_id", "b-1"},
            {"category", "Предоплата брони"},
            {"date", "2025-03-05"},
            {"created_at", "2025-03-05T06:00:00Z"}});
    putPayment("p-booked", "rental", "r-booked", 400, "cash");
    putRefund("e-booked", "r-booked");
    const ReportSnapshot snapshot = pointDay();
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 450 + 250);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 700 + 200);
    EXPECT_DOUBLE_EQ(snapshot.expense_total.roubles(), 0);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 700);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 200);
}

// A rental and a repair each paid 600 by card the day before, their
// payment moved to cash today in the open shift: the day before's price
// holds their money, so today's rows (600 taken in cash, 600 given back to
// the card) count as the cash rows they are, as the till does.
TEST_F(ReportSnapshotMoneyRoadsTest, MoneyMovedOnARentalOrARepairPricedTheDayBeforeCountsAsItsRows) {
    putRental("r-before", 600, "cash",
              {{"status", "completed"},
               {"start_time", "2025-03-04T07:00:00Z"},
               {"planned_end_time", "2025-03-04T09:00:00Z"},
               {"closed_at", "2025-03-04T09:00:00Z"}});
    putItem("i-before", "r-before", "bike-1", "returned");
    putRow("repairs", "rep-before",
           {{"point_id", kPoint},
            {"client_id", "c-1"},
            {"total_amount", 600},
            {"paid_amount", 600},
            {"payment_method", "cash"},
            {"payment_status", "paid"},
            {"status", "issued"},
            {"created_at", "2025-03-04T07:30:00Z"},
            {"closed_at", "2025-03-04T08:30:00Z"}});
    const auto putMove = [&](const std::string& id, const char* type, const char* entityType, const std::string& entity,
                             const char* method, const char* category) {
        putRow("cash_operations", id,
               {{"type", type},
                {"amount", 600},
                {"payment_method", method},
                {"point_id", kPoint},
                {"entity_type", entityType},
                {"entity_id", entity},
                {"category", category},
                {"date", "2025-03-05"},
                {"created_at", "2025-03-05T09:00:00Z"}});
    };
    const char* rentalSplit = "Распределение оплаты проката";
    const char* repairSplit = "Распределение оплаты ремонта";
    putMove("m-rental-in", "income", "rental_financial_split", "r-before", "cash", rentalSplit);
    putMove("m-rental-out", "expense", "rental_financial_split", "r-before", "card", rentalSplit);
    putMove("m-repair-in", "income", "repair_financial_split", "rep-before", "cash", repairSplit);
    putMove("m-repair-out", "expense", "repair_financial_split", "rep-before", "card", repairSplit);
    const ReportSnapshot snapshot = pointDay();
    EXPECT_EQ(snapshot.rental_count, 0);
    EXPECT_EQ(snapshot.paid_repair_count, 0);
    // The rental's rows are its own money: the move is its revenue by type
    // (600 more in cash, 600 less by card), none of it an expense.
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 600);
    EXPECT_DOUBLE_EQ(snapshot.expense_total.roubles(), 600);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 1200);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), -600);
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 0);
    EXPECT_DOUBLE_EQ((snapshot.repair_service_paid + snapshot.repair_parts_paid).roubles(), 600);
}

// A repair paid 800 by card and set to cash the same day in a later shift:
// its price and the 800 taken in cash count, the 800 given back to the card
// is an expense, as the till's rows have it.
TEST_F(ReportSnapshotMoneyRoadsTest, ARepairsMethodCorrectedOnItsOwnDayCountsTheMoneyGivenBack) {
    putRow("repairs", "rep-today",
           {{"point_id", kPoint},
            {"client_id", "c-1"},
            {"total_amount", 800},
            {"paid_amount", 800},
            {"payment_method", "cash"},
            {"payment_status", "paid"},
            {"status", "issued"},
            {"created_at", "2025-03-05T06:30:00Z"},
            {"closed_at", "2025-03-05T07:30:00Z"}});
    putPayment("p-card", "repair_issue_payment", "rep-today", 800, "card");
    for (const auto& [id, type, method] :
         {std::tuple{"s-in", "income", "cash"}, std::tuple{"s-out", "expense", "card"}})
        putRow("cash_operations", id,
               {{"type", type},
                {"amount", 800},
                {"payment_method", method},
                {"point_id", kPoint},
                {"entity_type", "repair_financial_split"},
                {"entity_id", "rep-today"},
                {"category", "Распределение оплаты ремонта"},
                {"date", "2025-03-05"},
                {"created_at", "2025-03-05T12:00:00Z"}});
    const ReportSnapshot snapshot = pointDay();
    EXPECT_DOUBLE_EQ(snapshot.repair_paid.roubles(), 800);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 1600);
    EXPECT_DOUBLE_EQ(snapshot.expense_total.roubles(), 800);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 800);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 800);
}

TEST_F(ReportSnapshotRunTest, AnOutboxEventStoredDuringTheCaptureRepeatsItOnce) {
    eventsToStore = 1;
    const ReportSnapshot snapshot = runTask(run(std::nullopt));
    EXPECT_EQ(snapshot.pending_operations, 1);
    EXPECT_EQ(storedEvents, 1);
}

TEST_F(ReportSnapshotRunTest, AnOutboxEventStoredDuringBothCapturesFailsTheRun) {
    eventsToStore = 2;
    std::string failure;
    try {
        runTask(run("home"));
    } catch (const ReportSourceUnstable& error) {
        failure = error.what();
        EXPECT_EQ(error.attempts(), 2);
    }
    EXPECT_EQ(failure, "Report source changed during 2 capture attempts: report-consumer:home");
    EXPECT_FALSE(service.latestReportRequest("report-consumer:home"));
}

TEST_F(ReportSnapshotRunTest, ACallersMemoWithReconciliationIsRefusedBeforeAnyRead) {
    EntityQueryMemo memo(*store);
    const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
    EXPECT_THROW(runTask(computeReportSnapshot(&service, day, day, std::nullopt, &memo, true, false, std::nullopt)),
                 ArgumentError);
    EXPECT_EQ(memo.rowReadCount(), 0U);
}

TEST_F(ReportSnapshotRunTest, TheServicesDisposeEndsARunWaitingOnTheWorkerAndStartsNoOther) {
    StartedTask<ReportSnapshot> waiting(run("home"));
    ASSERT_TRUE(spinUntil([] { return PersistentWorkerClient::tasksInFlightInProcess() > 0; }));
    ASSERT_FALSE(waiting.done());
    service.dispose();
    // Ended now, without a turn of the loop: nothing of it waits for the
    // worker's answer.
    ASSERT_TRUE(waiting.done());
    EXPECT_THROW(waiting.result(), ReportRequestSuperseded);
    EXPECT_FALSE(service.latestReportRequest("report-consumer:home"));
    ASSERT_TRUE(spinUntil([] { return PersistentWorkerClient::tasksInFlightInProcess() == 0; }));

    StartedTask<ReportSnapshot> after(run("home"));
    EXPECT_EQ(PersistentWorkerClient::tasksInFlightInProcess(), 0);
    ASSERT_TRUE(spinUntil([&] { return after.done(); }));
    EXPECT_THROW(after.result(), ReportRequestSuperseded);
    EXPECT_EQ(PersistentWorkerClient::tasksInFlightInProcess(), 0);
}

TEST_F(ReportSnapshotRunTest, TheRunLogsItsRowCountsOnTheAnalyticsChannel) {
    std::vector<std::string> lines;
    capturedAnalyticsLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureAnalyticsLog);
    ReportSnapshotRequest request;
    request.worker_key = "report-query:all";
    request.date_from = request.date_to = *Instant::parseIso8601("2025-03-05T00:00:00");
    for (int n = 0; n < 3; ++n) request.clients.push_back(Json::array({n + 1}));
    for (int n = 0; n < 5; ++n) request.rentals.push_back(Json::array({n + 1}));
    for (int n = 0; n < 2; ++n) request.cash_incomes.push_back(Json::array({n + 1}));
    for (int n = 0; n < 4; ++n) request.all_cash_expenses.push_back(Json::array({n + 1}));
    const ReportSnapshot snapshot = runTask(aggregateReportOnWorker(request, &worker));
    qInstallMessageHandler(previous);
    capturedAnalyticsLines = nullptr;
    EXPECT_EQ(snapshot.rental_count, 0);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].rfind("report clients=3 rentals=5 repairs=0 cash=6 elapsed_ms=", 0), 0U) << lines[0];
}

}  // namespace
}  // namespace nurv::testing
