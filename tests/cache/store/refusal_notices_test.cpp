/*
 * Pins how refused queue events are counted, listed, marked as seen and worded for staff. Each
 * test writes rows straight into next_outbox_events through event() and reads them back with
 * countUnseenRefusals and listUnseenRefusals; describeUnseenRefusals turns such a list and a
 * separate total into the text. Ids follow the order of insertion, ev1, ev2 and so on, so an
 * expectation names an event by its place in the test.
 */
#include "cache/store/refusal_notices.h"

#include "cache/store/outbox_event_record.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

class RefusalNoticesTest : public CacheDatabaseTest {
protected:
    // The table is ensured here because a test may ask for counts before its first event.
    // updated_at is fixed a month back, so a limit on age would hide these rows and fail the
    // tests.
    void event(const std::string& status, const Json& payload, const Json& lastError = Json()) {
        ++sequence;
        ensureOutboxSchema(db());
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence, last_error) "
            "VALUES (?, 'business_operations', 'e', ?, 'h', ?, '2025-12-31T20:00:00Z', '2025-12-01T00:00:00Z', ?, ?)",
            {"ev" + std::to_string(sequence), payload.dump(), status, sequence, lastError});
    }
    std::vector<std::string> unseenIds() {
        std::vector<std::string> ids;
        for (const OutboxEventRecord& record : listUnseenRefusals(*database)) ids.push_back(record.event_id);
        return ids;
    }
    int sequence = 0;
};

// Refused for good or on its way to the server's state: told, however long
// ago; anything still travelling, delivered or replaced is not a refusal.
TEST_F(RefusalNoticesTest, RefusalsStayUnseenUntilMarkedWhateverTheirAge) {
    EXPECT_EQ(countUnseenRefusals(db()), 0);
    for (const char* status :
         {"Pending", "Sending", "Applied", "Superseded", "DeadLetter", "ReceiptIdentityMismatch",
          "ReceiptProbeInFlight", "ReceiptVerifiedAbsent", "Rejected", "RejectedPendingReconcile"}) {
        // Ten statuses become ev1 to ev10; the last two, Rejected and RejectedPendingReconcile,
        // are the two expected below.
        event(status, {{"kind", "shop_sale"}});
    }
    // Counted before the seen marks exist, and after.
    EXPECT_EQ(countUnseenRefusals(db()), 2);
    EXPECT_EQ(unseenIds(), (std::vector<std::string>{"ev9", "ev10"}));
    EXPECT_EQ(countUnseenRefusals(db()), 2);

    markRefusalsSeen(*database, {"ev9"}, clock.now());
    // Marking the same id twice must change nothing more and must not touch ev10.
    markRefusalsSeen(*database, {"ev9"}, clock.now());
    EXPECT_EQ(unseenIds(), (std::vector<std::string>{"ev10"}));
    EXPECT_EQ(countUnseenRefusals(db()), 1);
    // Its reconciliation ends in Rejected: the same refusal, still unseen.
    db().execute("UPDATE next_outbox_events SET status = 'Rejected' WHERE event_id = 'ev10'");
    EXPECT_EQ(unseenIds(), (std::vector<std::string>{"ev10"}));
    markRefusalsSeen(*database, {"ev10"}, clock.now());
    EXPECT_EQ(countUnseenRefusals(db()), 0);
}

TEST_F(RefusalNoticesTest, TheNoticeNamesEachOperationWithItsReasonAtMostFiveAndWhatToDo) {
    event("Rejected", {{"kind", "shop_sale"}}, "склад закрыт");
    event("Rejected", {{"kind", "rental_close"}});
    EXPECT_EQ(describeUnseenRefusals(listUnseenRefusals(*database), 2),
              "Сервер отклонил 2 операции. Эти изменения НЕ сохранены на сервере.\n\n"
              "• продажа: склад закрыт\n• закрытие проката\n\n"
              "Касса и списки уже показывают данные сервера. Сверьте наличные и документы и проведите нужные "
              "операции заново.");
    // With the two above this makes eight: the sale, the rental and three receipts get a line
    // each, and the remaining 8 - 5 = 3 go into the closing line.
    for (int i = 0; i < 6; ++i) event("Rejected", {{"kind", "stock_receipt"}});
    const std::string notice = describeUnseenRefusals(listUnseenRefusals(*database), 8);
    EXPECT_EQ(notice.rfind("Сервер отклонил 8 операций.", 0), 0u) << notice;
    EXPECT_NE(notice.find("• приход товара\n• и ещё 3\n\n"), std::string::npos) << notice;
    EXPECT_EQ(listUnseenRefusals(*database, 3).size(), 3u);
}

}  // namespace
}  // namespace nurv
