/*
 * Checks what queueing a payout's observation stores in the outbox table and when it is refused.
 * The tests seed payouts first, since seeding also stores and anchors the binding, then queue by
 * operation id and read the table back with plain SQL. Queueing returns a digest that names the
 * row, so an equal digest means the same row and a new one a further row.
 */
#include "cash_observation_fixture.h"

#include "commands/observations/cash_observation_queue.h"
#include "core/json/contract_timestamps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::CashObservationHostTest;
using testing::pilotTestUuid;
using testing::runTask;

TEST_F(CashObservationHostTest, QueueingTwiceKeepsOneRowAndAChangedCheckpointQueuesAnother) {
    seed({payoutRow(1)});
    const std::string first = queue(1);
    // The clock moves so that a rewrite of the row would show: queued_at must still be the time of
    // the first call, five seconds before now.
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(queue(1), first);
    EXPECT_EQ(rows("SELECT operation_id || '|' || ownership_id || '|' || queued_at || '|' || "
                   "ifnull(receipt_json, 'null') || '|' || ifnull(failure_code, 'null') "
                   "FROM nurv_v3_cash_observation_outbox"),
              std::vector<std::string>{CashObservationHostTest::operationOf(1) + "|" + pilotTestUuid(101) + "|" +
                                       formatUtcIsoTimestamp(clock.now() - std::chrono::seconds(5)) + "|null|null"});

    // A second payout changes the history's checkpoint, and so the first
    // payout's observation.
    seed({payoutRow(2)});
    // The first row stays beside the new one, so a payout can own several rows and the listing
    // gives them oldest first.
    const std::string again = queue(1);
    EXPECT_NE(again, first);
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_v3_cash_observation_outbox WHERE operation_id = '" +
                   CashObservationHostTest::operationOf(1) + "'"),
              std::vector<std::string>{"2"});
    const std::vector<CashObservationEntry> entries = runTask(observations->listCashObservationEntries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].observationSha256, first);
    EXPECT_EQ(entries[1].observationSha256, again);
}

TEST_F(CashObservationHostTest, QueueRefusalsStoreNothing) {
    Json future = payoutRow(1);
    future["confirmed_at"] = formatUtcIsoTimestamp(clock.now() + std::chrono::seconds(1));
    Json present = payoutRow(2);
    present["confirmed_at"] = formatUtcIsoTimestamp(clock.now());
    // The edit goes into the permit before the row is built from it, so only the actor differs
    // from the binding.
    const Json otherActor = payoutRow(3, [](Json& permit) { permit["actor_user_id"] = pilotTestUuid(77); });
    const Json otherPoint = payoutRow(4, [](Json& permit) { permit["point_id"] = pilotTestUuid(78); });
    seed({future, present, otherActor, otherPoint});

    struct Case {
        std::string label;
        std::string operationId;
        std::string outcome;
    };
    // Another actor's or point's payout gives the same code as one that does not exist. The id
    // with a capital letter fails on its form and has a code of its own.
    const std::vector<Case> cases = {
        {"confirmed one microsecond ahead", CashObservationHostTest::operationOf(1),
         "cash_observation_queue_time_invalid"},
        {"another actor's permit", CashObservationHostTest::operationOf(3), "cash_observation_source_unavailable"},
        {"another point's permit", CashObservationHostTest::operationOf(4), "cash_observation_source_unavailable"},
        {"no such payout", CashObservationHostTest::operationOf(9), "cash_observation_source_unavailable"},
        {"an operation id in capitals", "00000000-0000-4000-8000-00000000030A", "cash_payout_identity_invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(testing::observationOutcomeOf(
                      [&] { static_cast<void>(runTask(observations->queueCashObservation(c.operationId))); }),
                  c.outcome);
    }
    // Counted before the last call, because that one succeeds and stores a row.
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_v3_cash_observation_outbox"), std::vector<std::string>{"0"});
    // Confirmed at the current time exactly is no future time.
    EXPECT_EQ(testing::observationOutcomeOf([&] { queue(2); }), "ok");
}

TEST_F(CashObservationHostTest, QueueingNeedsTheBindingAndItsCheckpoint) {
    seed({payoutRow(1)});
    // The seeded payout stays in the file; losing this one credential is enough to refuse.
    credentials->remove(kSecureHighWaterTarget);
    EXPECT_EQ(testing::observationOutcomeOf([&] { queue(1); }), "cash_observation_authority_unavailable");
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_v3_cash_observation_outbox"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace nurv
