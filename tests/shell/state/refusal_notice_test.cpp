// The notice of queued operations the server refused, as the shell's sync
// bindings give it after every push phase: one dialog for all the unseen
// ones, however long ago and by whichever road they were refused, and
// nothing more once its dialog was closed.

#include "cache/store/outbox_event_record.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/state/app_shell_runtime.h"
#include "sync/status/send_queue_state.h"
#include "sync/transport/outbox_push.h"

#include "services_fixture.h"
#include "support/settle_task.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {
namespace {

constexpr const char* kEncashmentRefused =
    "Сервер отклонил 1 операцию. Эти изменения НЕ сохранены на сервере.\n\n"
    "• инкассация 2\u00a0280,50\u00a0₽: "
    "Инкассация больше, чем наличных в кассе. Проверьте сумму.\n\n"
    "Касса и списки уже показывают данные сервера. Сверьте наличные и документы и проведите нужные операции "
    "заново.";

class RefusalNoticeTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->state.session.appendDebugLog = [](const std::string&) {};
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        settleOnClock(clock, runtime->initialize(std::move(in)));
        runtime->state.setMounted(true);
        runtime->state.showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            shown.emplace_back(std::move(title), std::move(message));
            co_return;
        };
    }
    void TearDown() override {
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    SqliteDatabase& file() { return *runtime->services.syncTransport.get().database().open(); }
    // The encashment of the whole till, refused an hour ago: after a restart
    // or through a receipt probe, so no push counted it.
    void refusedEncashment(const std::string& eventId, const std::string& updatedAt) {
        ensureOutboxSchema(file());
        file().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence, last_error) VALUES (?, 'cash_operations', ?, ?, 'h', 'Rejected', "
            "?, ?, 1, 'Инкассация больше, чем наличных в кассе. Проверьте сумму.')",
            {eventId, eventId, Json{{"type", "expense"}, {"category", "Инкассация"}, {"amount", 2280.5}}.dump(),
             updatedAt, updatedAt});
    }
    void report(std::optional<PushResult> push) {
        settleOnClock(clock, runtime->sync.reportRejectedQueuedOperations(std::move(push), "background"));
    }

    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::pair<std::string, std::string>> shown;
};

TEST_F(RefusalNoticeTest, ARefusalNoPushCountedIsToldAfterTheNextSyncUntilItsDialogIsClosed) {
    refusedEncashment("ev-encash", (clock.now() - std::chrono::hours(1)).toIso8601());
    EXPECT_EQ(readSendQueueState(file()).unseenRefusals, 1);

    // Another error dialog is open: nothing now, it stays unseen.
    runtime->state.errorDialogShowing = true;
    report(PushResult{});
    EXPECT_TRUE(shown.empty());
    runtime->state.errorDialogShowing = false;
    // The workspace not shown (a sign-in under way): the same.
    runtime->state.setMounted(false);
    report(std::nullopt);
    runtime->state.setMounted(true);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(readSendQueueState(file()).unseenRefusals, 1);

    report(PushResult{});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Сервер отклонил изменения");
    EXPECT_EQ(shown[0].second, kEncashmentRefused);
    EXPECT_EQ(runtime->state.statusMessage(), kEncashmentRefused);
    EXPECT_EQ(readSendQueueState(file()).unseenRefusals, 0);

    report(PushResult{});
    EXPECT_EQ(shown.size(), 1u);
}

// A refusal the push counted now is told once: the report's lines are the
// notice's.
TEST_F(RefusalNoticeTest, ARefusalThePushCountedIsToldInOneDialog) {
    refusedEncashment("ev-encash", clock.now().toIso8601());
    PushResult push;
    push.failed = 1;
    report(push);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, kEncashmentRefused);
}

}  // namespace
}  // namespace nurv::testing
