// The stuck front event of the send queue: which statuses hold the queue
// with which way out (every status the queue knows, and one it does not),
// that only the front is named, with what waits behind it, and that only a
// held event no delivery takes can be set aside, once.

#include "sync/status/stuck_front_event.h"
#include "sync/outbox/outbox_status.h"
#include "sync/status/send_queue_state.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "sync_fixture.h"

namespace nurv {
namespace {

using testing::OutboxDatabaseTest;

class StuckFrontEventTest : public OutboxDatabaseTest {
protected:
    // An expense of 300 ₽ that failed its first send with a 500.
    std::string failedExpense(const std::string& id) {
        enqueue("cash_operations", id, id, {{"type", "expense"}, {"category", "Хозяйственные"}, {"amount", 300}});
        setColumn(id, "failure_class", "server_retryable");
        setColumn(id, "last_error", "HTTP 500");
        setColumn(id, "attempt_count", 1);
        return id;
    }
};

TEST_F(StuckFrontEventTest, EveryStatusTheQueueKnowsHoldsWithItsWayOutOrMovesAndAnUnknownOneIsShown) {
    using K = StuckFrontKind;
    // None: in flight or settled.
    const std::map<std::string, std::optional<K>> expected{
        {"Pending", K::failingSend},
        {"Failed", K::failingSend},
        {"ReceiptVerifiedAbsent", K::failingSend},
        {"Sending", std::nullopt},
        {"ReceiptProbeInFlight", std::nullopt},
        {"RejectedPendingReconcile", K::awaitingReconciliation},
        {"DeadLetter", K::deliveryInDoubt},
        {"ReceiptIdentityMismatch", K::identityMismatch},
        {"Applied", std::nullopt},
        {"Rejected", std::nullopt},
        {"Superseded", std::nullopt},
        {"Parked", K::failingSend},  // a status of a newer build
    };
    std::vector<std::string> statuses;
    for (const std::string_view status : sendQueueStatuses()) statuses.emplace_back(status);
    ASSERT_GE(statuses.size(), 10u);
    statuses.push_back("Parked");
    for (const std::string& status : statuses) {
        SCOPED_TRACE(status);
        const auto wanted = expected.find(status);
        ASSERT_NE(wanted, expected.end()) << "a status the test does not decide";
        OutboxEventRecord event;
        event.status = status;
        event.failure_class = "server_retryable";
        event.last_error = "HTTP 500";
        EXPECT_EQ(stuckFrontKindOf(event), wanted->second);
    }
    // A first send not yet tried moves with the next push.
    OutboxEventRecord fresh;
    EXPECT_EQ(stuckFrontKindOf(fresh), std::nullopt);
    // The odometer gate's hold: no text, a retryable class.
    OutboxEventRecord odometer;
    odometer.entity_type = "business_operations";
    odometer.payload = {{"kind", "rental_close"}, {"odometer_readings", Json::array()}};
    odometer.failure_class = "server_retryable";
    EXPECT_EQ(stuckFrontKindOf(odometer), K::odometerRefused);

    const std::map<K, StuckFrontWay> ways{{K::failingSend, StuckFrontWay::retry},
                                          {K::deliveryInDoubt, StuckFrontWay::retry},
                                          {K::awaitingReconciliation, StuckFrontWay::reconcile},
                                          {K::identityMismatch, StuckFrontWay::setAside},
                                          {K::odometerRefused, StuckFrontWay::setAside}};
    for (const auto& [kind, way] : ways) EXPECT_EQ(stuckFrontWayOf(kind), way);
}

TEST_F(StuckFrontEventTest, OnlyTheFrontIsNamedWithWhatWaitsBehindIt) {
    EXPECT_FALSE(readStuckFrontEvent(db()).has_value());
    enqueue("read_or_pull", "r", "read", {{"id", "r"}});
    failedExpense("ev-1");
    enqueue("clients", "c1", "ev-2", {{"id", "c1"}});
    failedExpense("ev-3");
    const std::optional<StuckFrontEvent> front = readStuckFrontEvent(db());
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->event.event_id, "ev-1");
    EXPECT_EQ(front->heldBehind, 2);
    const StuckFrontNotice notice = describeStuckFrontEvent(*front);
    EXPECT_EQ(notice.title, "Отправку задерживает: расход 300\u00a0₽");
    EXPECT_EQ(notice.held, "За ней ждут отправки 2 действия.");
    EXPECT_EQ(notice.action, "Повторить отправку");

    // Delivered, the next one is the front; not yet tried, it holds nothing.
    setColumn("ev-1", "status", "Applied");
    EXPECT_FALSE(readStuckFrontEvent(db()).has_value());
}

TEST_F(StuckFrontEventTest, OnlyAHeldEventNoDeliveryTakesIsSetAsideAndOnce) {
    failedExpense("ev-1");
    EXPECT_TRUE(outbox->setAsideHeldEvent(record("ev-1"), kSetAsideMismatchText)) << "a pending event";
    EXPECT_EQ(status("ev-1"), "RejectedPendingReconcile");
    EXPECT_EQ(column("ev-1", "last_error"), Json(kSetAsideMismatchText));
    EXPECT_TRUE(column("ev-1", "next_attempt_at").is_null());
    EXPECT_EQ(outbox->listOpenReconciliationTasks().size(), 1u);
    EXPECT_FALSE(outbox->setAsideHeldEvent(record("ev-1"), kSetAsideMismatchText)) << "twice";

    for (const char* held : {"DeadLetter", "Sending", "Applied"}) {
        const std::string id = std::string("ev-") + held;
        failedExpense(id);
        setColumn(id, "status", held);
        EXPECT_FALSE(outbox->setAsideHeldEvent(record(id), kSetAsideMismatchText)) << held;
        EXPECT_EQ(status(id), held);
    }
    // An event changed since it was read is left alone.
    failedExpense("ev-2");
    setColumn("ev-2", "status", "ReceiptIdentityMismatch");
    OutboxEventRecord read = record("ev-2");
    setColumn("ev-2", "status", "Pending");
    EXPECT_FALSE(outbox->setAsideHeldEvent(read, kSetAsideMismatchText));
    EXPECT_EQ(status("ev-2"), "Pending");
}

}  // namespace
}  // namespace nurv
