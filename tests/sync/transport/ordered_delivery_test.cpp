// Queued operations reach the server in the order they were made wherever
// an order matters, whatever fails, on both submit transports; a refused one
// leaves the desk equal to the server. The desk here stages stock and drawer
// operations as the application's writers do (the rows it changes, with
// their revision one up, and the operation's outbox event in one
// transaction); the server is the in-process model of ledger_model_server.h.

#include "cache/store/rejected_operations_report.h"
#include "sync/outbox/outbox_retry_delay.h"
#include "sync/outbox/outbox_time.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/pull/change_pull.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/outbox_push.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "ledger_model_server.h"
#include "outbox_delivery_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::LedgerModelServer;

Json stockPayload(const std::string& id, const std::string& kind, const std::string& part, std::int64_t quantity) {
    return {{"id", id}, {"kind", kind}, {"point_id", "P1"}, {"lines", {{{"part_id", part}, {"quantity", quantity}}}}};
}

Json cashPayload(const std::string& id, const std::string& kind, std::int64_t amount) {
    return {
        {"id", id}, {"kind", kind}, {"point_id", "P1"}, {"cash_entries", {{{"id", id + "-cash"}, {"amount", amount}}}}};
}

Json salePayload(const std::string& id, const std::string& part, std::int64_t quantity, std::int64_t amount) {
    return {{"id", id},
            {"kind", "shop_sale"},
            {"point_id", "P1"},
            {"shift_id", "S1"},
            {"stock_lines", {{{"part_id", part}, {"quantity", quantity}}}},
            {"cash_entries", {{{"id", id + "-cash"}, {"amount", amount}}}}};
}

Json transferPayload(const std::string& id, const std::string& source, const std::string& target,
                     std::int64_t quantity) {
    return {{"id", id},
            {"kind", "stock_transfer"},
            {"point_id", "P1"},
            {"target_point_id", "P2"},
            {"lines", {{{"source_part_id", source}, {"destination_part_id", target}, {"quantity", quantity}}}}};
}

// --- the claims ---

class OrderedClaimsTest : public testing::OutboxDatabaseTest {};

// The pairs: a receipt of 4 and a write-off of the stock before plus
// 3, queued together, their delivery failed; the deliveries go on every
// half second. The write-off is never claimed while its receipt waits,
// whatever retry time each was given (the answers of a batch release each
// event on its own).
TEST_F(OrderedClaimsTest, AWriteOffIsNeverClaimedWhileTheReceiptBeforeItWaitsForItsRetry) {
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        const std::string part = "part-" + std::to_string(pair);
        const std::string receipt = "receipt-" + std::to_string(pair);
        const std::string writeOff = "writeoff-" + std::to_string(pair);
        enqueue("business_operations", receipt, "e-" + receipt, stockPayload(receipt, "stock_receipt", part, 4), 1,
                {false, "upsert"});
        enqueue("business_operations", writeOff, "e-" + writeOff, stockPayload(writeOff, "stock_writeoff", part, 5), 1,
                {false, "upsert"});
        const std::vector<OutboxEventRecord> first = outbox->claimOutboxBatch(false, 10, "operations_v1");
        ASSERT_EQ(first.size(), 2u);
        for (const OutboxEventRecord& event : first) {
            ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(event, "HTTP 500", "server_retryable"));
        }
        std::vector<std::string> order;
        for (int step = 0; step < 40 && order.size() < 2; ++step) {
            clock.advance(500ms);
            for (const OutboxEventRecord& event : outbox->claimOutboxBatch(false, 10, "operations_v1")) {
                order.push_back(event.entity_id);
                ASSERT_TRUE(outbox->markSendingApplied(event, std::nullopt));
            }
        }
        EXPECT_EQ(order, (std::vector<std::string>{receipt, writeOff}));
    }
}

TEST_F(OrderedClaimsTest, AFailedBatchGoesBackWithOneRetryTimeTheLatestOfItsOwn) {
    for (int i = 1; i <= 4; ++i) enqueue("clients", "c" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
    std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(true, 10, "legacy_sync");
    ASSERT_EQ(claimed.size(), 4u);
    setColumn("e3", "retry_count", 2);  // on its second retry
    const std::vector<OutboxEventRecord> firstBatch = {record("e1"), record("e2"), record("e3"), record("e4")};
    EXPECT_EQ(outbox->releaseOutboxBatchAfterFailure(firstBatch, "HTTP 500", "server_retryable"), 4);

    const Json due = column("e1", "next_attempt_at");
    for (const char* id : {"e2", "e3", "e4"}) EXPECT_EQ(column(id, "next_attempt_at"), due) << id;
    EXPECT_EQ(column("e3", "retry_count"), 2);
    EXPECT_EQ(due, outboxTimeText(clock.now() + outboxRetryDelay("e3", 2)))
        << "the one on its second retry waits longest, and so do the others";
    EXPECT_EQ(status("e1"), "Pending");
    EXPECT_EQ(column("e1", "failure_class"), "server_retryable");
}

// Whatever their kinds and points, a later event waits while an earlier one
// holds (sent, its fate unknown), and goes once it is settled.
TEST_F(OrderedClaimsTest, AnEventOfAnyKindOrPointWaitsBehindAHoldingOne) {
    enqueue("business_operations", "r1", "e1", stockPayload("r1", "stock_receipt", "A", 4), 1, {false, "upsert"});
    setColumn("e1", "status", "DeadLetter");
    Json otherPoint = stockPayload("w2", "stock_writeoff", "B", 1);
    otherPoint["point_id"] = "P9";
    enqueue("business_operations", "w2", "e2", otherPoint, 1, {false, "upsert"});
    enqueue("clients", "c1", "e3", {{"name", "Анна"}});
    EXPECT_TRUE(outbox->claimOutboxBatch(false, 10, "operations_v1").empty());
    EXPECT_EQ(status("e2"), "Pending");
    setColumn("e1", "status", "Applied");
    EXPECT_EQ(outbox->claimOutboxBatch(false, 10, "operations_v1").size(), 2u);
}

// The pair as the desk queues it: a used bike's sale (a business
// operation of the point) whose delivery failed, then an encashment, which
// the cash writers queue as a cash_operations row. The encashment is never
// claimed before the sale, and the pairs of every other kind the desk queues
// behave the same: the earlier one waits for its retry, the later one
// waits behind it.
TEST_F(OrderedClaimsTest, NoKindOvertakesAnEarlierEventOfAnotherKindWaitingForItsRetry) {
    const Json sale = {{"id", "sale"},
                       {"kind", "shop_sale"},
                       {"point_id", "P1"},
                       {"inventory_sale", {{"bike_id", "B7"}}},
                       {"cash_entries", {{{"id", "sale-cash"}, {"amount", 30000}}}}};
    const Json encashment = {{"id", "cash-1"},   {"type", "expense"}, {"category", "Инкассация"},
                             {"amount", 7850},   {"point_id", "P1"},  {"payment_method", "cash"},
                             {"shift_id", "S1"}, {"created_at", "x"}};
    struct Kind {
        std::string type;
        std::string id;
        Json payload;
    };
    const std::vector<Kind> kinds = {
        {"business_operations", "sale", sale},
        {"cash_operations", "cash-1", encashment},
        {"business_operations", "shift", {{"id", "shift"}, {"kind", "cash_shift_open"}, {"point_id", "P1"}}},
        {"clients", "c1", {{"id", "c1"}, {"name", "Анна"}}},
        {"bikes", "B7", {{"id", "B7"}, {"status", "sold"}}},
        {"bookings", "k1", {{"id", "k1"}, {"status", "no_show"}}},
    };
    int pair = 0;
    for (const Kind& earlier : kinds) {
        for (const Kind& later : kinds) {
            if (&earlier == &later) continue;
            SCOPED_TRACE(earlier.type + "/" + earlier.id + " then " + later.type + "/" + later.id);
            const std::string first = "first-" + std::to_string(pair);
            const std::string second = "second-" + std::to_string(pair);
            ++pair;
            enqueue(earlier.type, earlier.id + first, first, earlier.payload, 1, {false, "upsert"});
            ASSERT_EQ(outbox->claimOutboxBatch(false, 10, "operations_v1").size(), 1u);
            ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(record(first), "HTTP 500", "server_retryable"));
            enqueue(later.type, later.id + second, second, later.payload, 1, {false, "upsert"});
            EXPECT_TRUE(outbox->claimOutboxBatch(false, 10, "operations_v1").empty());
            EXPECT_EQ(status(second), "Pending");
            clock.advance(10min);
            std::vector<std::string> order;
            for (const OutboxEventRecord& event : outbox->claimOutboxBatch(false, 10, "operations_v1")) {
                order.push_back(event.event_id);
                ASSERT_TRUE(outbox->markSendingApplied(event, std::nullopt));
            }
            EXPECT_EQ(order, (std::vector<std::string>{first, second}));
        }
    }
}

// --- delivery through both transports ---

class OrderedDeliveryTest : public testing::OutboxDeliveryTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        OutboxDeliveryTest::SetUp();
        model = std::make_unique<LedgerModelServer>(server, GetParam());
        model->install();
    }
    void TearDown() override {
        closeDelivery();
        model.reset();
        OutboxDeliveryTest::TearDown();
    }

    // The part on the server and in the desk's cache, both at revision 1.
    void addPart(const std::string& id, const std::string& point, std::int64_t stock) {
        model->addPart(id, point, stock);
        cacheRow("parts", id, {{"id", id}, {"point_id", point}, {"stock", stock}, {"revision", 1}}, 1);
    }
    std::int64_t deskStock(const std::string& part) { return cached("parts", part).value("stock", std::int64_t{-1}); }
    std::int64_t deskDrawer() {
        std::int64_t total = 0;
        for (const Json& row : db().query("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                          "'cash_operations' AND operation <> 'delete'")) {
            total += Json::parse(row["payload_json"].get<std::string>()).value("amount", std::int64_t{0});
        }
        return total;
    }
    // Stages an operation as the desk's writers do; false (and nothing
    // written) when the desk's own stock or drawer does not cover it.
    bool stage(const std::string& operationId, const Json& payload) {
        const LedgerModelServer::Effects effects = LedgerModelServer::effectsOf(payload);
        return cache->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            std::vector<std::pair<std::string, Json>> parts;
            for (const auto& [part, delta] : effects.stock) {
                const Json row = *tx.queryOne(
                    "SELECT payload_json, revision FROM next_entity_cache WHERE entity_type = 'parts' AND entity_id = "
                    "?",
                    {part});
                Json stored = Json::parse(row["payload_json"].get<std::string>());
                const std::int64_t after = stored.value("stock", std::int64_t{0}) + delta;
                if (after < 0) return false;
                stored["stock"] = after;
                stored["revision"] = row["revision"].get<std::int64_t>() + 1;
                parts.emplace_back(part, std::move(stored));
            }
            if (effects.cashTotal() < 0 && deskDrawer() + effects.cashTotal() < 0) return false;
            for (const auto& [part, stored] : parts) {
                cache->upsertEntityCacheRow(tx, std::nullopt, part, "parts", stored,
                                            stored["revision"].get<std::int64_t>());
            }
            for (const auto& [id, amount] : effects.cash) {
                cache->upsertEntityCacheRow(tx, std::nullopt, id, "cash_operations",
                                            {{"id", id}, {"amount", amount}, {"revision", 1}}, 1);
            }
            Json row = payload;
            row["status"] = "pending";
            row["revision"] = 1;
            cache->upsertEntityCacheRow(tx, std::nullopt, operationId, "business_operations", row, 1);
            outbox->enqueueOutboxEvent(tx, operationId, "business_operations", "ev-" + operationId, payload, 1,
                                       {false, "upsert"});
            return true;
        });
    }

    std::unique_ptr<LedgerModelServer> model;
};

// The trial, on each transport: a receipt of 4 of a part and a
// write-off of the stock before plus 3, queued together; the next delivery
// is answered 500, then the deliveries go on every half second. Ten pairs:
// the receipt always arrives first, nothing is refused, and the desk ends
// equal to the server.
TEST_P(OrderedDeliveryTest, AWriteOffNeverOvertakesTheReceiptItNeedsAfterAFailedDelivery) {
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        const std::string part = "part-" + std::to_string(pair);
        addPart(part, "P1", 2);
        ASSERT_TRUE(stage("receipt-" + std::to_string(pair),
                          stockPayload("receipt-" + std::to_string(pair), "stock_receipt", part, 4)));
        ASSERT_TRUE(stage("writeoff-" + std::to_string(pair),
                          stockPayload("writeoff-" + std::to_string(pair), "stock_writeoff", part, 5)));
        model->failEverything(true);
        EXPECT_FALSE(push());
        model->failEverything(false);
        for (int step = 0; step < 100 && unsettledEvents() > 0; ++step) {
            clock.advance(500ms);
            push();
        }
        EXPECT_EQ(unsettledEvents(), 0);
        ASSERT_TRUE(pull());
        EXPECT_EQ(model->stock(part), 1);
        EXPECT_EQ(deskStock(part), 1);
    }
    EXPECT_TRUE(model->refused().empty()) << model->refused().size() << " refused, the first " << model->refused()[0];
    ASSERT_EQ(model->appliedOrder().size(), 20u);
    for (int pair = 0; pair < 10; ++pair) {
        EXPECT_EQ(model->appliedOrder()[static_cast<std::size_t>(2 * pair)], "receipt-" + std::to_string(pair));
    }
}

// A write-off the server refuses while a later receipt of the same part is
// still queued: the snapshot of the refusal keeps the part for the receipt,
// so its row still holds the refused write-off, one revision ahead of the
// server. It goes back to the server's state, whether the receipt's answer
// comes or is lost (then the pull skips the part's change while the receipt
// is protected), and the person is told of the refusal as of any other.
TEST_P(OrderedDeliveryTest, ARefusedOperationLeavesTheDeskEqualToTheServer) {
    for (const bool answerLost : {false, true}) {
        SCOPED_TRACE(answerLost ? "the receipt's answer lost" : "the receipt answered");
        const std::string suffix = answerLost ? "-lost" : "";
        const std::string part = "part" + suffix;
        addPart(part, "P1", 5);
        ASSERT_TRUE(stage("w" + suffix, stockPayload("w" + suffix, "stock_writeoff", part, 2)));
        ASSERT_TRUE(stage("r" + suffix, stockPayload("r" + suffix, "stock_receipt", part, 4)));
        ASSERT_TRUE(stage("i" + suffix, cashPayload("i" + suffix, "cash_income", 5000)));
        model->refuseOperation("w" + suffix, "insufficient_stock");
        const std::int64_t drawerBefore = model->drawer();

        push(1);  // the write-off alone: refused, and its snapshot taken
        EXPECT_EQ(status("ev-w" + suffix), "Rejected");
        EXPECT_EQ(deskStock(part), 7) << "kept for the receipt on its way";
        // Told as every refusal of the queue is.
        std::vector<std::string> shown;
        RejectedOperationsReportServices report;
        report.appendDebugLog = [](const std::string&) {};
        report.showOperationError = [&shown](const std::string& title, const AppError& error) {
            shown.push_back(title + "\n" + error.what());
        };
        reportRejectedQueuedOperations(*database, clock, report, 1, "background");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("списание товара"), std::string::npos) << shown[0];

        if (answerLost) {
            model->dropNextAnswers(1);
            EXPECT_FALSE(push());
            ASSERT_TRUE(pull());
            EXPECT_EQ(deskStock(part), 7) << "the receipt still protects its part";
            clock.advance(6min);
        }
        push();
        ASSERT_TRUE(pull());
        EXPECT_EQ(unsettledEvents(), 0);
        EXPECT_EQ(model->stock(part), 9);
        EXPECT_EQ(deskStock(part), 9);
        EXPECT_EQ(model->drawer(), drawerBefore + 5000);
        EXPECT_EQ(deskDrawer(), model->drawer());
        EXPECT_FALSE(meta(kRefusedRowsToRereadKey).has_value());
    }
}

// --- the property ---

using testing::environmentNumber;

struct PropertyCounts {
    int staged = 0;
    int declined = 0;
    int pushes = 0;
    int failedPushes = 0;
    int pulls = 0;
    int kills = 0;
    int killsAfterClaim = 0;
    int killsAfterServer = 0;
};

// Random sequences of receipts, write-offs, sales, transfers, incomes,
// expenses and encashments on three parts and one drawer, delivered to a
// server that answers 500, loses answers after it applied them, delays,
// handles requests twice and refuses some operations by a rule of its own,
// with kills between the steps: some right after a claim, some after the
// server handled the claimed batch. Then, with the server healthy, the
// deliveries and pulls go on until the queue is settled: every acknowledged
// operation was applied exactly once, the applied ones in the order they
// were made, every refused one is refused locally, and the desk's stock and
// drawer equal the server's. NURV_ORDERED_DELIVERY_RUNS and _STEPS make a
// longer run, NURV_ORDERED_DELIVERY_SEED another one.
TEST_P(OrderedDeliveryTest, EveryAcknowledgedOperationIsAppliedOnceInOrderAndTheDeskEndsEqualToTheServer) {
    const int runs = environmentNumber("NURV_ORDERED_DELIVERY_RUNS", 3);
    const int steps = environmentNumber("NURV_ORDERED_DELIVERY_STEPS", 70);
    const unsigned seed0 = static_cast<unsigned>(environmentNumber("NURV_ORDERED_DELIVERY_SEED", 20270101));
    PropertyCounts counts;
    int refused = 0;
    int duplicates = 0;
    const std::vector<std::string> parts = {"pa", "pb", "pc"};
    for (int run = 0; run < runs; ++run) {
        const unsigned seed = seed0 + static_cast<unsigned>(run) * 7919u + (GetParam() == "legacy_sync" ? 1u : 0u);
        SCOPED_TRACE("seed " + std::to_string(seed));
        testing::RunRandom random(seed);
        const std::filesystem::path folder = tempDir() / ("run-" + std::to_string(run));
        reopen(folder);
        server.clearRequests();
        model = std::make_unique<LedgerModelServer>(server, GetParam());
        testing::RandomFailures failures;
        failures.seed = seed;
        failures.serverErrorPercent = 20;
        failures.dropAfterHandlingPercent = 15;
        model->install(
            failures, [&] { return Duration(std::chrono::milliseconds(random.between(0, 4000))); },
            [&] { return random.chance(10); });
        model->refuseAtRandom([&] { return random.chance(8); });
        for (const std::string& part : parts) addPart(part, "P1", 3);
        addPart("pz", "P2", 0);

        int next = 0;
        for (int step = 0; step < steps; ++step) {
            const int action = random.percentile();
            const std::string part = parts[static_cast<std::size_t>(random.between(0, 2))];
            const std::string id = "op-" + std::to_string(run) + "-" + std::to_string(next);
            if (action < 50) {
                Json payload;
                switch (random.between(0, 6)) {
                    case 0:
                        payload = stockPayload(id, "stock_receipt", part, random.between(1, 5));
                        break;
                    case 1:
                        payload = stockPayload(id, "stock_writeoff", part, random.between(1, deskStock(part)));
                        break;
                    case 2: {
                        const std::int64_t quantity = random.between(1, std::min<std::int64_t>(deskStock(part), 3));
                        payload = salePayload(id, part, quantity, quantity * 15000);
                        break;
                    }
                    case 3:
                        payload = transferPayload(id, part, "pz", random.between(1, deskStock(part)));
                        break;
                    case 4:
                        payload = cashPayload(id, "cash_income", random.between(1000, 50000));
                        break;
                    case 5:
                        payload = cashPayload(id, "cash_expense", -random.between(1, deskDrawer()));
                        break;
                    default:
                        payload = cashPayload(id, "cash_encashment", -deskDrawer());
                        break;
                }
                ++next;
                if (stage(id, payload)) {
                    ++counts.staged;
                } else {
                    ++counts.declined;
                }
            } else if (action < 72) {
                ++counts.pushes;
                if (!push(static_cast<int>(random.between(1, 6)))) ++counts.failedPushes;
            } else if (action < 84) {
                ++counts.pulls;
                pull();
            } else if (action < 94) {
                ++counts.kills;
                reopen(folder);
            } else {
                // Killed after a claim, before or after the server handled
                // the batch.
                const int count = static_cast<int>(random.between(1, 4));
                if (random.chance(50)) {
                    killAfterClaim(folder, GetParam(), count, [this](const std::vector<OutboxEventRecord>& claimed) {
                        for (const OutboxEventRecord& event : claimed) {
                            model->apply(event.entity_id, event.payload);
                        }
                    });
                    ++counts.killsAfterServer;
                } else {
                    killAfterClaim(folder, GetParam(), count);
                    ++counts.killsAfterClaim;
                }
            }
            clock.advance(std::chrono::milliseconds(random.between(0, 12000)));
        }

        // The server heals; the desk delivers and pulls until all is settled.
        model->install();
        ASSERT_TRUE(settleQueue());

        ASSERT_EQ(unsettledEvents(), 0);
        std::vector<std::int64_t> appliedSequences;
        std::map<std::string, std::int64_t> sequenceOf;
        for (const Json& row : db().query("SELECT entity_id, status, local_sequence FROM next_outbox_events")) {
            const std::string operation = row["entity_id"].get<std::string>();
            sequenceOf[operation] = row["local_sequence"].get<std::int64_t>();
            const bool onServer = model->appliedTimes().count(operation) > 0;
            if (row["status"] == "Applied") {
                EXPECT_TRUE(onServer) << operation << " was acknowledged but never applied";
            } else {
                EXPECT_FALSE(onServer) << operation << " was applied but is " << row["status"];
            }
        }
        for (const std::string& operation : model->appliedOrder()) {
            ASSERT_EQ(sequenceOf.count(operation), 1u) << operation;
            appliedSequences.push_back(sequenceOf[operation]);
        }
        EXPECT_TRUE(std::is_sorted(appliedSequences.begin(), appliedSequences.end()))
            << "the server applied the operations out of their order";
        for (const auto& [part, row] : model->parts()) EXPECT_EQ(deskStock(part), row.stock) << part;
        EXPECT_EQ(deskDrawer(), model->drawer());
        model->refuseAtRandom({});  // it reads this run's generator
        refused += static_cast<int>(model->refused().size());
        duplicates += model->duplicates();
        if (HasFailure()) break;
    }
    const int serverErrors = server.randomFailureCounts().serverErrors;
    const int drops = server.randomFailureCounts().droppedAfterHandling;
    std::printf(
        "[ordered delivery %s] runs %d, steps %d, staged %d (declined locally %d), pushes %d (failed %d), pulls %d, "
        "kills %d (after a claim %d, after the server handled it %d), refused by the server %d, duplicates %d, "
        "500s %d, lost answers %d\n",
        GetParam().c_str(), runs, steps, counts.staged, counts.declined, counts.pushes, counts.failedPushes,
        counts.pulls, counts.kills + counts.killsAfterClaim + counts.killsAfterServer, counts.killsAfterClaim,
        counts.killsAfterServer, refused, duplicates, serverErrors, drops);
}

INSTANTIATE_TEST_SUITE_P(Transports, OrderedDeliveryTest, ::testing::Values("operations_v1", "legacy_sync"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "operations_v1" ? std::string("OperationsV1")
                                                                  : std::string("LegacyPush");
                         });

}  // namespace
}  // namespace nurv
