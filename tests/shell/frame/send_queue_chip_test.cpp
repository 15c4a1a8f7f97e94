// The connection chip computed from the send queue itself: every status an
// outbox event can stand in (and a client photo waiting), read from the
// store as the top bar reads it, gives the chip's words online and offline:
// waiting and out to the server are "Отправляем", a stopped delivery alone
// says what to do, and only a queue with nothing undelivered is all sent.

#include "cache/store/outbox_event_record.h"
#include "core/database/main_database.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/status/send_queue_state.h"
#include "ui/status/connection_status.h"

#include <gtest/gtest.h>

#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

using C = Nurv3ShellConnection;

class SendQueueChipTest : public TempDirTest {
public:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        ensureOutboxSchema(db());
        ensureClientPhotoOutboxTable(db());
    }
    void TearDown() override {
        database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }
    void event(const std::string& status) {
        const int n = ++sequence;
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence) VALUES (?, 'business_operations', 'o', '{}', 'h', ?, ?, ?, ?)",
            {"e-" + std::to_string(n), status, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z", n});
    }
    void photo(const std::string& status) {
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at) VALUES (?, 1, 'f.jpg', 'image/jpeg', 'data:', ?, '2026-01-01', '2026-01-01')",
            {"p-" + std::to_string(++sequence), status});
    }
    void clear() {
        db().execute("DELETE FROM next_outbox_events");
        db().execute("DELETE FROM client_photo_outbox");
    }
    // The chip's counts as the top bar builds them from the queue.
    ShellQueueCounts chipCounts() {
        const SendQueueState queue = readSendQueueState(db());
        return ShellQueueCounts{queue.waiting, queue.refused, queue.inFlight};
    }

    std::unique_ptr<MainDatabase> database;
    int sequence = 0;
};

TEST_F(SendQueueChipTest, EveryStateOfTheQueueGivesTheChipItsWords) {
    struct Case {
        const char* name;
        std::function<void(SendQueueChipTest&)> fill;
        std::string online;
        std::string offline;
    };
    const std::string saved1 = "Нет связи · 1 действие сохранено на компьютере";
    const std::string nothing = "Нет связи · действия сохраняются на компьютере";
    const std::string stopped1 = "Не отправлено · 1 действие · нужна проверка";
    const std::vector<Case> cases{
        {"empty", [](SendQueueChipTest&) {}, "Всё отправлено", nothing},
        {"Pending", [](SendQueueChipTest& t) { t.event("Pending"); }, "Отправляем · 1 действие", saved1},
        {"Failed", [](SendQueueChipTest& t) { t.event("Failed"); }, "Отправляем · 1 действие", saved1},
        {"ReceiptVerifiedAbsent", [](SendQueueChipTest& t) { t.event("ReceiptVerifiedAbsent"); },
         "Отправляем · 1 действие", saved1},
        {"Sending", [](SendQueueChipTest& t) { t.event("Sending"); }, "Отправляем · 1 действие", saved1},
        {"ReceiptProbeInFlight", [](SendQueueChipTest& t) { t.event("ReceiptProbeInFlight"); },
         "Отправляем · 1 действие", saved1},
        {"RejectedPendingReconcile", [](SendQueueChipTest& t) { t.event("RejectedPendingReconcile"); },
         "Отправляем · 1 действие", saved1},
        {"DeadLetter", [](SendQueueChipTest& t) { t.event("DeadLetter"); }, stopped1, nothing},
        {"ReceiptIdentityMismatch", [](SendQueueChipTest& t) { t.event("ReceiptIdentityMismatch"); }, stopped1,
         nothing},
        {"Applied", [](SendQueueChipTest& t) { t.event("Applied"); }, "Всё отправлено", nothing},
        {"Rejected", [](SendQueueChipTest& t) { t.event("Rejected"); }, "Всё отправлено", nothing},
        {"Superseded", [](SendQueueChipTest& t) { t.event("Superseded"); }, "Всё отправлено", nothing},
        {"a status of a newer build", [](SendQueueChipTest& t) { t.event("Parked"); }, "Отправляем · 1 действие",
         saved1},
        {"a photo waiting", [](SendQueueChipTest& t) { t.photo("Pending"); }, "Отправляем · 1 действие", saved1},
        {"a photo sent", [](SendQueueChipTest& t) { t.photo("Uploaded"); }, "Всё отправлено", nothing},
        {"waiting, sending and stopped",
         [](SendQueueChipTest& t) {
             t.event("Pending");
             t.event("Sending");
             t.event("DeadLetter");
         },
         "Отправляем · 2 действия", "Нет связи · 2 действия сохранены на компьютере"},
        {"two stopped",
         [](SendQueueChipTest& t) {
             t.event("DeadLetter");
             t.event("Applied");
             t.event("DeadLetter");
         },
         "Не отправлено · 2 действия · нужна проверка", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.fill(*this);
        const ShellQueueCounts counts = chipCounts();
        EXPECT_EQ(describeConnectionStatus(C::online, counts), c.online);
        EXPECT_EQ(describeConnectionStatus(C::offline, counts), c.offline);
        if (counts.deadLetters > 0 && counts.undelivered() == 0) {
            EXPECT_EQ(describeConnectionTooltip(C::online, counts), describeAttentionTooltip(counts.deadLetters));
        }
    }
}

}  // namespace
}  // namespace nurv::testing
