#include "sync/status/sync_status_counts.h"
#include "sync/status/sync_status_texts.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace nurv {
namespace {

using testing::OutboxDatabaseTest;

class SyncStatusCountsTest : public OutboxDatabaseTest {
protected:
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
    row("c", " Pending ");
    row("d", "DeadLetter");
    row("e", "Applied");
    row("f", "Rejected");
    row("g", "Superseded");
    row("h", "   ");
    row("i", "ReceiptProbeInFlight");

    const SyncStatusCounts counts = countOutboxEventsByStatus(*database);
    const std::map<std::string, std::int64_t> all = {{"Applied", 1},  {"DeadLetter", 1},
                                                     {"Pending", 3},  {"ReceiptProbeInFlight", 1},
                                                     {"Rejected", 1}, {"Superseded", 1}};
    EXPECT_EQ(counts.byStatus, all);
    const std::map<std::string, std::int64_t> unresolved = {
        {"DeadLetter", 1}, {"Pending", 3}, {"ReceiptProbeInFlight", 1}};
    EXPECT_EQ(counts.unresolvedByStatus, unresolved);
    EXPECT_EQ(counts.total(), 8);
    EXPECT_EQ(counts.unresolved(), 5);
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
    EXPECT_EQ(backgroundSyncSummaryText(counts),
              "Фоновая синхронизация: отправлено 4/5, отклонено 1, фото 2, принято 17");
    EXPECT_EQ(manualSyncSummaryText(counts, false),
              "Next API: синхронизация выполнена частично, отправлено 4/5, отклонено 1, фото 2, принято 17");
    counts.pushProbeFailed = 3;
    EXPECT_EQ(backgroundSyncSummaryText(counts),
              "Фоновая синхронизация: отправлено 4/5, отклонено 1, фото 2, принято 17, старых проверок: 3");

    const SyncNoticeCounts clean{5, 5, 0, 0, 0, 0};
    EXPECT_EQ(manualSyncSummaryText(clean, false),
              "Next API: синхронизация завершена, отправлено 5/5, отклонено 0, фото 0, принято 0");
    EXPECT_EQ(manualSyncSummaryText(clean, true),
              "Next API: синхронизация выполнена частично, отправлено 5/5, отклонено 0, фото 0, принято 0");
    EXPECT_EQ(manualSyncSummaryText(SyncNoticeCounts{}, false),
              "Next API: синхронизация завершена, отправлено 0/0, отклонено 0, фото 0, принято 0");

    EXPECT_EQ(legacySyncSummaryText("Часть операций отклонена", 3, 1), "Часть операций отклонена: операций 3, фото 1");
    EXPECT_EQ(bootstrapSummaryText(120, 2, 45), "Next API: bootstrap 120, точки 2, клиенты 45");
    EXPECT_EQ(kInitialSyncRunningText, "Идёт первичная синхронизация\u2026");
    EXPECT_EQ(kBackgroundSyncRunningText, "Идёт фоновая синхронизация\u2026");
}

TEST(SyncStatusTextsTest, LastSyncErrorCode) {
    EXPECT_EQ(lastSyncErrorCodeAfter(nullptr, 0), "");
    EXPECT_EQ(lastSyncErrorCodeAfter(nullptr, 1), "server_rejected_operations");
    EXPECT_EQ(lastSyncErrorCodeAfter(std::make_exception_ptr(ApiHttpError(502, "")), 1), "http_502");
    EXPECT_EQ(lastSyncErrorCodeAfter(std::make_exception_ptr(HttpSocketError("reset")), 0), "network_unavailable");
}

}  // namespace
}  // namespace nurv
