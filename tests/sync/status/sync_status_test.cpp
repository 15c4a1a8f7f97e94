/*
 * Checks how outbox rows are counted by status, and which user sentences, log line and error code
 * the outcome of a sync run turns into. The counting tests insert rows into next_outbox_events by
 * raw SQL instead of through the outbox repository, so a status may carry spaces or be blank, and
 * then read them with countOutboxEventsByStatus. The text tests need no database: they pass
 * hand-made counts and exception pointers, where a null pointer stands for a run that no error
 * blocked. Texts are compared whole, so a change of wording shows here.
 */
#include "sync/status/sync_status_counts.h"
#include "sync/status/sync_status_texts.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "session/records/session_texts.h"

#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace nurv {
namespace {

using testing::OutboxDatabaseTest;

class SyncStatusCountsTest : public OutboxDatabaseTest {
protected:
    // Only event_id, status and local_sequence differ between rows. The sequence is raised before
    // use, so the first row gets 1.
    void row(const std::string& id, const Json& status) {
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence) VALUES (?, 'clients', 'c', '{}', 'h', ?, ?, ?, ?)",
            {id, status, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z", ++sequence});
    }
    int sequence = 0;
};

TEST_F(SyncStatusCountsTest, CountsByStatusAndLeavesSettledOnesOutOfTheUnresolved) {
    row("a", "Pending");
    row("b", "Pending");
    // Spaces around a status do not make a new one: this row joins a and b, and Pending comes to
    // 3.
    row("c", " Pending ");
    row("d", "DeadLetter");
    row("e", "Applied");
    row("f", "Rejected");
    row("g", "Superseded");
    // A blank status is counted nowhere: nine rows go in, but the total below is 8.
    row("h", "   ");
    row("i", "ReceiptProbeInFlight");

    const SyncStatusCounts counts = countOutboxEventsByStatus(*database);
    const std::map<std::string, std::int64_t> all = {{"Applied", 1},  {"DeadLetter", 1},
                                                     {"Pending", 3},  {"ReceiptProbeInFlight", 1},
                                                     {"Rejected", 1}, {"Superseded", 1}};
    EXPECT_EQ(counts.byStatus, all);
    // Applied, Rejected and Superseded are settled and drop out, which leaves 1 + 3 + 1 = 5 of the
    // 8.
    const std::map<std::string, std::int64_t> unresolved = {
        {"DeadLetter", 1}, {"Pending", 3}, {"ReceiptProbeInFlight", 1}};
    EXPECT_EQ(counts.unresolvedByStatus, unresolved);
    EXPECT_EQ(counts.total(), 8);
    EXPECT_EQ(counts.unresolved(), 5);
    // Comparing the dumped text checks the order of the keys too: the totals first, then the two
    // maps with their statuses in alphabetical order.
    EXPECT_EQ(counts.toJson().dump(),
              R"({"total":8,"unresolved":5,"by_status":{"Applied":1,"DeadLetter":1,"Pending":3,)"
              R"("ReceiptProbeInFlight":1,"Rejected":1,"Superseded":1},"unresolved_by_status":{"DeadLetter":1,)"
              R"("Pending":3,"ReceiptProbeInFlight":1}})");
}

TEST_F(SyncStatusCountsTest, OnlySettledRowsLeaveNothingUnresolved) {
    row("a", "Applied");
    row("b", "Superseded");
    row("c", "Applied");
    const SyncStatusCounts counts = countOutboxEventsByStatus(*database);
    EXPECT_TRUE(counts.unresolvedByStatus.empty());
    EXPECT_EQ(counts.unresolved(), 0);
    EXPECT_EQ(counts.total(), 3);
    // With nothing unresolved the key must still hold an empty object; null would not equal it.
    EXPECT_EQ(counts.toJson()["unresolved_by_status"], Json::object());
}

TEST_F(SyncStatusCountsTest, AnEmptyOutboxCountsNothing) {
    const SyncStatusCounts counts = countOutboxEventsByStatus(*database);
    EXPECT_EQ(counts.toJson().dump(), R"({"total":0,"unresolved":0,"by_status":{},"unresolved_by_status":{}})");
}

TEST(SyncStatusTextsTest, Summaries) {
    SyncNoticeCounts counts;
    counts.pushApplied = 4;
    counts.pushSent = 5;
    counts.pushFailed = 1;
    counts.photosUploaded = 2;
    counts.pullAppliedChanges = 17;
    // People read one plain sentence; the numbers are for the log.
    EXPECT_EQ(backgroundSyncSummaryText(counts), "Данные обновлены с сервера.");
    // Applied over sent gives 4/5. The failed probes are zero at this point and are left out, not
    // written as 0.
    EXPECT_EQ(syncCountsLogText(counts), "pushed 4/5, rejected 1, photos 2, pulled 17");
    // The rejected case of the table below copies the counts as they stand after this line, with
    // pushFailed 1 and pushProbeFailed 3.
    counts.pushProbeFailed = 3;
    EXPECT_EQ(syncCountsLogText(counts), "pushed 4/5, rejected 1, photos 2, pulled 17, failed probes 3");

    // The values go in by position, so reordering the fields of SyncNoticeCounts can change what
    // this means without a compile error.
    const SyncNoticeCounts clean{5, 5, 0, 0, 0, 0};
    // The text of an error decides as well as its type. A StateError with kSessionExpiredText asks
    // for a new sign-in, while another StateError reads as a partial sync; a 401 with an empty
    // JSON body asks for a sign-in, while one that speaks of the device does not.
    const struct {
        const char* what;
        SyncNoticeCounts counts;
        std::exception_ptr blocking;
        std::string text;
    } manual[] = {
        {"done", clean, nullptr, "Синхронизация завершена."},
        {"nothing to do", SyncNoticeCounts{}, nullptr, "Синхронизация завершена."},
        {"rejected", counts, nullptr, "Синхронизация завершена, но сервер отклонил часть изменений."},
        {"a phase failed", clean, std::make_exception_ptr(StateError("pull down")),
         "Синхронизация прошла не полностью: часть данных не обновилась, попробуйте ещё раз."},
        {"offline", clean, std::make_exception_ptr(HttpSocketError("Connection refused: 127.0.0.1:9")),
         std::string(kSyncOfflineText)},
        {"timed out", clean, std::make_exception_ptr(DeadlineExceededError("slow")), std::string(kSyncOfflineText)},
        {"session expired", clean, std::make_exception_ptr(StateError(kSessionExpiredText)),
         std::string(kSignInAgainText)},
        {"token rejected", clean, std::make_exception_ptr(ApiHttpError(401, "{}")), std::string(kSignInAgainText)},
        {"device rejected", clean, std::make_exception_ptr(ApiHttpError(401, "device unknown")),
         "Синхронизация прошла не полностью: часть данных не обновилась, попробуйте ещё раз."},
    };
    for (const auto& c : manual) EXPECT_EQ(manualSyncSummaryText(c.counts, c.blocking), c.text) << c.what;
    // The slash catches paths and also counts in the style of the log line, such as 4/5.
    for (const auto& c : manual) {
        // No technical words reach the user.
        for (const char* word : {"Next API", "Connection", "127.0.0.1", "/"})
            EXPECT_EQ(manualSyncSummaryText(c.counts, c.blocking).find(word), std::string::npos) << c.what << word;
    }

    // The ready message is shown as it is; the two numbers beside it do not appear.
    EXPECT_EQ(legacySyncSummaryText("Часть операций отклонена", 3, 1), "Часть операций отклонена");
    EXPECT_EQ(bootstrapSummaryText(120, 2, 45), "Данные загружены с сервера.");
    EXPECT_EQ(kInitialSyncRunningText, "Идёт первичная синхронизация\u2026");
    EXPECT_EQ(kBackgroundSyncRunningText, "Идёт фоновая синхронизация\u2026");
}

TEST(SyncStatusTextsTest, SessionRefusalsAndConnectionFailures) {
    EXPECT_FALSE(isSessionRefusal(nullptr));
    EXPECT_FALSE(isConnectionFailure(nullptr));
    EXPECT_TRUE(isSessionRefusal(std::make_exception_ptr(ApiHttpError(401, ""))));
    EXPECT_FALSE(isSessionRefusal(std::make_exception_ptr(ApiHttpError(403, ""))));
    // The body matters besides the status: a 401 about the device is no session refusal.
    EXPECT_FALSE(isSessionRefusal(std::make_exception_ptr(ApiHttpError(401, "Device is not registered"))));
    EXPECT_FALSE(isSessionRefusal(std::make_exception_ptr(StateError("other"))));
    EXPECT_TRUE(isConnectionFailure(std::make_exception_ptr(ApiOfflineError())));
    // A 500 is an answer, so the server was reached.
    EXPECT_FALSE(isConnectionFailure(std::make_exception_ptr(ApiHttpError(500, ""))));
}

TEST(SyncStatusTextsTest, LastSyncErrorCode) {
    EXPECT_EQ(lastSyncErrorCodeAfter(nullptr, 0), "");
    EXPECT_EQ(lastSyncErrorCodeAfter(nullptr, 1), "server_rejected_operations");
    // The exception takes precedence over the rejected count: with one rejection as well, the code
    // is still http_502.
    EXPECT_EQ(lastSyncErrorCodeAfter(std::make_exception_ptr(ApiHttpError(502, "")), 1), "http_502");
    EXPECT_EQ(lastSyncErrorCodeAfter(std::make_exception_ptr(HttpSocketError("reset")), 0), "network_unavailable");
}

}  // namespace
}  // namespace nurv
