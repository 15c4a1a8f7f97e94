/*
 * Checks how cash commands from earlier attempts are settled before a new one may start. Each
 * command leaves an intent in the cache that stays until the server has answered and, for a
 * command that touches the drawer, an authoritative drawer snapshot has arrived. The tests seed
 * intents and server answers, run the settlement against a recording shell and scripted sync
 * steps, and check the dialogs, status lines and remaining intents. The last ones follow a new
 * command from its run to its confirmation, including the offline and error paths.
 */
#include "cash/shifts/intents/cash_command_settlement.h"

#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/cash_command_run.h"
#include "core/base/errors.h"
#include "core/errors/person_error_text.h"

#include <gtest/gtest.h>

#include "intents/cash_intents_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;

const RentalPoint kSettlementPoint{1, "Центр", kIntentPoint};

class CashCommandSettlementTest : public testing::CashIntentsTest {
protected:
    // The base must be ready before the settlement is built on its cache and clock, and TearDown
    // releases them in the opposite order.
    void SetUp() override {
        CashIntentsTest::SetUp();
        settlement = std::make_unique<CashCommandSettlement>(cache(), shell, sync, clock);
    }
    void TearDown() override {
        settlement.reset();
        CashIntentsTest::TearDown();
    }
    // True means the new action may go on; false means an earlier command was refused or is still
    // open.
    bool settle() { return testing::runTask(settlement->settlePendingCashCommands(kSettlementPoint)); }
    // An intent of an earlier run whose command the server has answered.
    void seedAnswered(int n, const std::string& status) {
        putMeta(std::string(kCashCommandIntentKeyPrefix) + intentOperationId(n),
                Json({{"operation_id", intentOperationId(n)},
                      {"point_id", kIntentPoint},
                      {"created_at", "2026-01-01T00:00:0" + std::to_string(n) + ".000Z"}})
                    .dump());
        putEvent("e-" + std::to_string(n), "business_operations", intentOperationId(n),
                 {{"kind", "cash_drawer_adjustment"}}, status, n);
        if (status == "Rejected") putTask("e-" + std::to_string(n), "Resolved", true);
    }

    testing::RecordingCashShell shell;
    testing::RecordingSyncSteps sync;
    std::unique_ptr<CashCommandSettlement> settlement;
};

// With nothing pending the action goes on without bothering the user or the server.
TEST_F(CashCommandSettlementTest, NoIntentsNoDialogNoRequest) {
    EXPECT_TRUE(settle());
    EXPECT_TRUE(shell.asked.empty());
    EXPECT_TRUE(sync.log.empty());
    EXPECT_TRUE(shell.statuses.empty());
    // A point without a server id is refused even though there are no intents, because intents are
    // looked up by that id.
    EXPECT_EQ(failureOf([&] {
                  testing::runTask(settlement->settlePendingCashCommands(RentalPoint{2, "Без id", {}}));
              }),
              "У точки нет серверного идентификатора.");
}

// The answers are already in the cache, so no dialog is needed, and the three intents share one
// status line instead of getting three.
TEST_F(CashCommandSettlementTest, ThreeSettledIntentsAreConfirmedAtOnce) {
    saveServerDrawer();
    for (int n = 1; n <= 3; ++n) seedAnswered(n, "Applied");
    EXPECT_TRUE(settle());
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Сервер подтвердил 3 предыдущих операции кассы."});
    EXPECT_TRUE(shell.asked.empty());
    EXPECT_TRUE(listCashCommandIntents(cache(), kIntentPoint).empty());
}

// An applied answer alone does not settle a drawer command: the drawer on hand may still be the
// local estimate.
TEST_F(CashCommandSettlementTest, AnAppliedDrawerCommandWaitsForTheAuthoritativeDrawer) {
    saveServerDrawer();
    stage(adjustment(1));
    applyOnServer(1);
    CashDrawerSnapshot optimistic = serverDrawer(1050);
    // This snapshot is tied to the command's own id, which marks it as the command's optimistic
    // result. The server's snapshot below holds the same 1050, so it is the origin that decides,
    // not the amount.
    saveAuthoritativeDrawerSnapshot(db(), optimistic, intentOperationId(1));
    EXPECT_FALSE(isCashCommandSettled(cache(), intentOperationId(1)));
    saveServerDrawer(1050);
    EXPECT_TRUE(isCashCommandSettled(cache(), intentOperationId(1)));

    CashCommandStaging payroll = adjustment(2);
    payroll.kind = "payroll_advance";
    // A command that does not need the drawer is settled by the answer alone, even while an
    // optimistic snapshot carrying its id is saved.
    payroll.requiresDrawer = false;
    payroll.payload["kind"] = "payroll_advance";
    // The first intent is removed before the next command is staged, so no earlier one stands in
    // its way.
    clearSettledCashCommandIntent(cache(), intentOperationId(1));
    stage(payroll);
    saveAuthoritativeDrawerSnapshot(db(), optimistic, intentOperationId(2));
    applyOnServer(2);
    EXPECT_TRUE(isCashCommandSettled(cache(), intentOperationId(2)));
}

// One refusal outweighs the confirmed command: the result is false and the user gets an error.
TEST_F(CashCommandSettlementTest, ARefusalAmongSettledIntentsStopsTheAction) {
    saveServerDrawer();
    seedAnswered(1, "Applied");
    seedAnswered(2, "Rejected");
    EXPECT_FALSE(settle());
    ASSERT_EQ(shell.errors.size(), 1U);
    // rfind with position 0 compares only the beginning of the text, so the rest of the message
    // may vary.
    EXPECT_EQ(shell.errors[0].rfind("Касса восстановлена: Предыдущая операция была отклонена сервером", 0), 0U);
}

TEST_F(CashCommandSettlementTest, ConfirmedThenRefusedGivesBothLinesAndFalse) {
    saveServerDrawer();
    stage(adjustment(1));
    clock.advance(std::chrono::seconds(1));
    // The second is staged while the first is unsettled only as a shift
    // command; an intent written by hand stands for an earlier run.
    putMeta(std::string(kCashCommandIntentKeyPrefix) + intentOperationId(2),
            Json({{"operation_id", intentOperationId(2)},
                  {"point_id", kIntentPoint},
                  {"summary", "Корректировка кассы · Центр · 20 ₽"},
                  {"created_at", "2026-01-01T00:00:05.000Z"}})
                .dump());
    putEvent("e-2", "business_operations", intentOperationId(2), {{"kind", "cash_drawer_adjustment"}}, "Pending", 9);
    // The server answers while the command is being delivered: the first is applied, the second
    // refused. The fetch hook then supplies the authoritative drawer, without which neither could
    // be closed.
    sync.onDeliver = [this](const std::string& operationId) {
        if (operationId == intentOperationId(1)) applyOnServer(1);
        if (operationId == intentOperationId(2)) refuseOnServer(2);
    };
    sync.onFetch = [this] { saveServerDrawer(); };
    EXPECT_FALSE(settle());
    // The user is asked once about both commands, not once for each.
    EXPECT_EQ(shell.asked, std::vector<std::size_t>{2});
    EXPECT_EQ(shell.statuses,
              (std::vector<std::string>{
                  "Подтверждена: Корректировка кассы · Центр · 50 ₽",
                  "Отказ сервера обработан: Корректировка кассы · Центр · 20 "
                  "₽. "
                  "Касса "
                  "восстановлена."}));
    ASSERT_EQ(shell.errors.size(), 1U);
    EXPECT_NE(shell.errors[0].find("Новая операция сейчас не создавалась."), std::string::npos);
    EXPECT_EQ(shell.progressShown, 1);
    EXPECT_EQ(shell.progressClosed, 1);
    // The in-flight mark is raised and lowered again, and the progress window is closed, although
    // the settlement ends in a refusal.
    EXPECT_EQ(shell.inFlight, (std::vector<bool>{true, false}));
    // A refused command is finished too, so its intent goes away like the confirmed one's.
    EXPECT_TRUE(listCashCommandIntents(cache(), kIntentPoint).empty());
}

// No hook is set, so no answer ever arrives. The settlement delivers, fetches, pushes, delivers
// once more under the same id and then gives up, and the intent stays to block a second command.
TEST_F(CashCommandSettlementTest, AnUnconfirmedCommandKeepsItsIntent) {
    saveServerDrawer();
    stage(adjustment(1));
    EXPECT_FALSE(settle());
    EXPECT_EQ(shell.statuses.back(),
              "Предыдущая операция остаётся сохранённой и заблокировала новую: Сервер ещё не подтвердил операцию и "
              "авторитетный остаток кассы.");
    EXPECT_EQ(shell.errors.back().rfind("Не удалось проверить кассу: Восстановление не завершено.", 0), 0U);
    EXPECT_EQ(listCashCommandIntents(cache(), kIntentPoint).size(), 1U);
    EXPECT_EQ(sync.log, (std::vector<std::string>{"device", "deliver " + intentOperationId(1), "fetch", "push",
                                                  "deliver " + intentOperationId(1), "pull", "fetch"}));
    // The user declines the dialog: nothing is sent.
    sync.log.clear();
    shell.agree = false;
    EXPECT_FALSE(settle());
    EXPECT_TRUE(sync.log.empty());
}

// A refusal of the server while the command is settled reads as the
// server's message; its raw answer goes to the log only.
TEST_F(CashCommandSettlementTest, AFailedSettlementShowsNoRawServerAnswer) {
    saveServerDrawer();
    stage(adjustment(1));
    const std::string answer = R"({"detail":{"code":"drawer_locked","message":"Касса точки занята другой операцией"}})";
    // The answer holds a message meant for people inside its detail object. That message must
    // reach the status and the error, while the full JSON appears only in the log.
    sync.onDeliver = [answer](const std::string&) { throw ApiHttpError(409, answer); };
    EXPECT_FALSE(settle());
    EXPECT_EQ(shell.statuses.back(),
              "Предыдущая операция остаётся сохранённой и заблокировала новую: Касса точки занята другой операцией");
    EXPECT_EQ(shell.errors.back(),
              "Не удалось проверить кассу: Восстановление не завершено. Операция сохранена, "
              "повторная не создана.\n\nКасса точки занята другой операцией");
    EXPECT_EQ(shell.log, (std::vector<std::string>{"cash_settlement:error API 409: " + answer}));
}

// A command applied here whose sending the server answered with an error:
// the status line speaks the person's text, never the raw answer.
TEST_F(CashCommandSettlementTest, AnUnconfirmedCommandShowsNoRawServerAnswer) {
    saveServerDrawer();
    const CashCommandRequest request =
        newCashCommandRequest(intentOperationId(1), "cash_drawer_adjustment", clock.now());
    // The builder ignores its arguments and stages adjustment 1, which must match the id in the
    // request. Captures live in the lambda object, not in the coroutine, so the builder has to
    // exist until runTask returns.
    CashCommandBuilder builder = [this](std::string, Instant, std::string) -> QCoro::Task<StagedCashCommand> {
        co_return stage(adjustment(1));
    };
    const std::string answer = R"({"error":"internal","trace":"db timeout"})";
    CashCommandAcknowledgement failing = [answer]() -> QCoro::Task<void> {
        throw ApiHttpError(500, answer);
        // Never reached, but it makes the lambda a coroutine, so the exception is kept in the task
        // instead of escaping from the call itself.
        co_return;
    };
    CashCommandOutcome outcome = testing::runTask(runCashCommand(request, builder, failing));
    ASSERT_TRUE(outcome.failure);
    // The failure does not turn the result to false: the command is stored here, and the text says
    // it is pending.
    EXPECT_TRUE(testing::runTask(confirmCashCommand(&cache(), &shell, outcome, "Касса скорректирована")));
    const std::string shown = shell.statuses.back();
    EXPECT_EQ(shown,
              pendingOperationNotice("Касса скорректирована", personErrorText(ApiHttpError(500, answer)), false));
    // The expected text above is built with the same helpers as the real one, so these two checks
    // test separately that no raw answer got through.
    EXPECT_EQ(shown.find("API"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('{'), std::string::npos) << shown;
}

TEST_F(CashCommandSettlementTest, IntentsReadLenientlyAndInCreationOrder) {
    // This record lacks its operation id, label and creation time. The id is then taken from the
    // key in lower case, the label gets a general text, and the record sorts before dated ones.
    putMeta(std::string(kCashCommandIntentKeyPrefix) + "C0C0C0C0-0000-4000-8000-000000000009",
            Json({{"point_id", kIntentPoint}}).dump());
    putMeta(std::string(kCashCommandIntentKeyPrefix) + intentOperationId(1),
            Json({{"operation_id", intentOperationId(1)},
                  {"point_id", kIntentPoint},
                  {"created_at", "2026-01-01T00:00:00Z"}})
                .dump());
    putMeta(
        std::string(kCashCommandIntentKeyPrefix) + intentOperationId(2),
        Json({{"operation_id", intentOperationId(2)}, {"point_id", "b0b0b0b0-0000-4000-8000-000000000002"}}).dump());
    const std::vector<CashCommandIntent> intents = listCashCommandIntents(cache(), std::string(kIntentPoint));
    ASSERT_EQ(intents.size(), 2U);
    EXPECT_EQ(intents[0].operationId, "c0c0c0c0-0000-4000-8000-000000000009");
    EXPECT_EQ(intents[0].label, "Предыдущая операция кассы");
    EXPECT_EQ(intents[1].operationId, intentOperationId(1));
    // Without a point the intents of all points are returned, so the third record, which belongs
    // to another point, is included.
    EXPECT_EQ(listCashCommandIntents(cache(), std::nullopt).size(), 3U);
    // An intent cannot be removed early; clearing an unsettled one fails and leaves it in place.
    EXPECT_EQ(failureOf([&] { clearSettledCashCommandIntent(cache(), intentOperationId(1)); }),
              "Операция кассы ещё не подтверждена сервером либо авторитетный снимок кассы не восстановлен.");
}

// Takes one outcome through its stages by editing its fields: sent but offline, no connection at
// all, acknowledged without a server answer, and finally applied.
TEST_F(CashCommandSettlementTest, RunAndConfirmACommand) {
    saveServerDrawer();
    const CashCommandRequest request =
        newCashCommandRequest(intentOperationId(1), "cash_drawer_adjustment", clock.now());
    CashCommandBuilder builder = [this](std::string, Instant, std::string) -> QCoro::Task<StagedCashCommand> {
        co_return stage(adjustment(1));
    };
    CashCommandAcknowledgement offlineAck = []() -> QCoro::Task<void> {
        throw ApiOfflineError();
        co_return;
    };
    CashCommandOutcome outcome = testing::runTask(runCashCommand(request, builder, offlineAck));
    EXPECT_FALSE(outcome.acknowledged);
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(testing::runTask(confirmCashCommand(&cache(), &shell, outcome, "Касса скорректирована")));
    EXPECT_EQ(
        shell.statuses.back().rfind("Операция сохранена на этом компьютере и будет повторена с тем же номером.", 0),
        0U);
    // After a failed sending, a later automatic confirmation is requested for this operation id.
    EXPECT_EQ(shell.autoConfirmations, std::vector<std::string>{intentOperationId(1)});
    shell.offline = true;
    shell.nextBackend = false;
    outcome.failure = nullptr;
    EXPECT_TRUE(testing::runTask(confirmCashCommand(&cache(), &shell, outcome, "Касса скорректирована")));
    // Compares the end of the text. Both lengths are counted in bytes, so the Cyrillic letters
    // cause no shift.
    EXPECT_EQ(shell.statuses.back().substr(shell.statuses.back().size() - std::string("нет связи").size()),
              "нет связи");
    // Still the one request from before: with the shell offline no further automatic confirmation
    // is requested.
    EXPECT_EQ(shell.autoConfirmations.size(), 1U);

    outcome.acknowledged = true;
    // An acknowledgement is not enough to report success; until the command is settled, confirming
    // it throws.
    EXPECT_EQ(failureOf([&] { testing::runTask(confirmCashCommand(&cache(), &shell, outcome, "Готово")); }),
              "Операция отправлена, но подтверждённый снимок кассы ещё не показан.");
    applyOnServer(1);
    EXPECT_EQ(readCashCommandServerAnswer(cache(), intentOperationId(1)), CashOperationOutcome::applied);
    EXPECT_TRUE(testing::runTask(confirmCashCommand(&cache(), &shell, outcome, "Готово")));
    EXPECT_EQ(shell.statuses.back(), "Готово");
    EXPECT_TRUE(listCashCommandIntents(cache(), kIntentPoint).empty());

    CashCommandBuilder other = [this](std::string, Instant, std::string) -> QCoro::Task<StagedCashCommand> {
        co_return StagedCashCommand{intentOperationId(1), "cash_drawer_adjustment", std::string("x"), false};
    };
    // The staged command has the operation id and kind of the request and is refused all the same,
    // so these two alone do not prove its identity.
    EXPECT_EQ(failureOf([&] { testing::runTask(runCashCommand(request, other)); }),
              "Cash command repository returned another identity.");
}

}  // namespace
}  // namespace nurv
