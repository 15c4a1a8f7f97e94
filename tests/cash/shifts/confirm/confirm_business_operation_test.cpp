/*
 * Runs confirmBusinessOperation against a seeded outbox and a scripted shell, and checks both its
 * boolean result and the text shown to staff. Each test first stores an outbox event for one
 * operation id, then sets the shell's failure flags where it needs them, and then starts the task.
 * The stored status stands for what the server has answered, while the flags stand for trouble
 * during the sync itself. Errors, status lines and log lines land in separate lists, so a test can
 * tell which channel received the outcome.
 */
#include "cash/shifts/confirm/confirm_business_operation.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cash_shifts_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

const char* const kConfirmOperation = "e0e0e0e0-0000-4000-8000-000000000005";

// Each step records its name before it can throw or suspend, so a failed step still leaves a
// trace. With the flags at their defaults every step succeeds and leaves the outbox as the test
// seeded it.
class RecordingConfirmationShell final : public BusinessConfirmationShell {
public:
    QCoro::Task<void> ensureSyncDeviceRegistration() override {
        calls.push_back("device");
        co_return;
    }
    QCoro::Task<void> pushOutboxEvents() override {
        calls.push_back("push");
        if (offline) throw ApiOfflineError();
        // Suspends on a completion that nothing sets while the operation runs, so the push cannot
        // end by itself.
        if (hangPush) co_await never.wait();
        co_return;
    }
    QCoro::Task<void> pullChanges() override {
        calls.push_back("pull");
        if (pullFails) throw ApiOfflineError();
        co_return;
    }
    QCoro::Task<void> deliverPendingReconciliations() override {
        calls.push_back("reconcile");
        if (reconcileFails) throw StateError("reconciliation blocked");
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        calls.push_back("reload");
        co_return;
    }
    void postStatus(const std::string& text) override { statuses.push_back(text); }
    void showOperationError(const std::string& title, const std::string& message) override {
        errors.push_back(title + " | " + message);
    }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }

    bool offline = false;
    bool hangPush = false;
    bool pullFails = false;
    bool reconcileFails = false;
    Completion<void> never;
    std::vector<std::string> calls;
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<std::string> logs;
};

class ConfirmBusinessOperationTest : public testing::CashShiftsDatabaseTest {
protected:
    // Runs the task to its end in one call. The hanging case cannot use this, because it has to
    // advance the clock while the task is still pending.
    bool confirm() {
        return testing::runTask(confirmBusinessOperation(database.get(), &shell, &clock, "Уход со смены",
                                                         kConfirmOperation,
                                                         "Вы ушли со смены. Её закроет тот, кто остаётся."));
    }
    // The event has its own id, e-1, and points to the operation through its entity id. The early
    // timestamp matters to the test that buries it under newer events.
    void event(const std::string& status, const std::string& lastError = "") {
        putEvent("e-1", "business_operations", kConfirmOperation, {{"kind", "shift_leave"}}, status, 1, lastError,
                 "2026-01-01T00:00:00.000Z");
    }
    RecordingConfirmationShell shell;
};

TEST_F(ConfirmBusinessOperationTest, OfflineTheOperationIsStillQueued) {
    event("Pending");
    shell.offline = true;
    EXPECT_FALSE(confirm());
    ASSERT_EQ(shell.errors.size(), 1U);
    // rfind with position 0 is a prefix check. The text after the last label comes from the caught
    // error and is left open.
    EXPECT_EQ(shell.errors[0].rfind("Уход со смены пока не подтверждено | Сервер ещё не подтвердил изменение. Оно "
                                    "осталось в очереди и будет отправлено повторно.\n\nПричина: ",
                                    0),
              0U)
        << shell.errors[0];
    EXPECT_TRUE(shell.statuses.empty());
}

TEST_F(ConfirmBusinessOperationTest, AnEarlierSyncAppliedIt) {
    event("Applied");
    // The event is already applied, so a failed pull afterwards must not turn success into
    // failure. It goes to the debug log and staff see only the success line.
    shell.pullFails = true;
    EXPECT_TRUE(confirm());
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Вы ушли со смены. Её закроет тот, кто остаётся."});
    EXPECT_TRUE(shell.errors.empty());
    ASSERT_EQ(shell.logs.size(), 1U);
    EXPECT_EQ(
        shell.logs[0].rfind(
            std::string("business_confirmation:post_apply_pull operation_id=") + kConfirmOperation + " error=", 0),
        0U);
}

TEST_F(ConfirmBusinessOperationTest, RefusalsTellWhetherTheDataWasRestored) {
    struct Case {
        const char* status;
        bool reconcileFails;
        std::string message;
    };
    // The two RejectedPendingReconcile rows differ only in whether reconciliation throws, which
    // decides between "queued" and "restored".
    for (const Case& c : std::vector<Case>{
             {"DeadLetter", false, "Сервер отклонил изменение. Данные восстановлены с сервера."},
             {"Rejected", false, "Сервер отклонил изменение. Данные восстановлены с сервера."},
             {"RejectedPendingReconcile", true,
              "Сервер отклонил изменение. Восстановление данных с сервера поставлено в очередь."},
             {"RejectedPendingReconcile", false, "Сервер отклонил изменение. Данные восстановлены с сервера."},
         }) {
        // The helper reuses the id e-1, so the previous event is removed before the next case.
        db().execute("DELETE FROM next_outbox_events");
        shell.errors.clear();
        shell.reconcileFails = c.reconcileFails;
        event(c.status);
        EXPECT_FALSE(confirm()) << c.status;
        ASSERT_EQ(shell.errors.size(), 1U);
        EXPECT_EQ(shell.errors[0], "Уход со смены не выполнено | " + c.message) << c.status;
    }
    db().execute("DELETE FROM next_outbox_events");
    shell.errors.clear();
    // A stored refusal reason is shown without its leading spaces.
    event("Rejected", "  shift already closed  ");
    EXPECT_FALSE(confirm());
    EXPECT_EQ(shell.errors[0].find("Уход со смены не выполнено | "), 0U);
    EXPECT_EQ(shell.errors[0].find("  shift"), std::string::npos);
}

TEST_F(ConfirmBusinessOperationTest, AnEventOutsideTheNewest300IsNotFound) {
    event("Applied");
    // These events are a day newer and number exactly 300, which makes the applied event the
    // 301st. Its status is then not seen and the result is false.
    for (int n = 0; n < 300; ++n) {
        putEvent("n-" + std::to_string(n), "rentals", "r-" + std::to_string(n), Json::object(), "Pending", n + 2, "",
                 "2026-01-02T00:00:00.000Z");
    }
    EXPECT_FALSE(confirm());
    ASSERT_EQ(shell.errors.size(), 1U);
    EXPECT_EQ(shell.errors[0],
              "Уход со смены не подтверждено | Не найдена отправленная операция в локальной истории. Нажмите «Синх» и "
              "проверьте результат перед повтором.");
}

TEST_F(ConfirmBusinessOperationTest, AHangingPushEndsWithTheBudget) {
    event("Sending");
    shell.hangPush = true;
    testing::StartedTask<bool> task(confirmBusinessOperation(database.get(), &shell, &clock, "Выплата зарплаты",
                                                             kConfirmOperation,
                                                             "Выплата зарплаты подтверждена сервером"));
    // The push is parked and the test clock has not moved, so the task must still be waiting.
    EXPECT_FALSE(task.done());
    clock.advance(std::chrono::seconds(5));
    // The clock jump only makes the time limit due. The coroutine still needs turns to resume and
    // finish.
    ASSERT_TRUE(testing::spinUntil([&] { return task.done(); }));
    EXPECT_FALSE(task.result());
    ASSERT_EQ(shell.errors.size(), 1U);
    EXPECT_NE(shell.errors[0].find("Выплата зарплаты пока не подтверждено"), std::string::npos);
    EXPECT_NE(shell.errors[0].find("Причина: "), std::string::npos);
    // Releases whatever still waits on the completion before the fixture that owns it is
    // destroyed.
    shell.never.setValue();
}

}  // namespace
}  // namespace nurv
