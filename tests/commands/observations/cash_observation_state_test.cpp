/*
 * Checks how outbox rows become the state shown for a payout, how reporting a payout queues and
 * uploads it, and how the payout history is paged. The state rules are tested on hand-made entries
 * without a host. The other tests go through the seeded pilot file and the fake server, and the
 * history test adds a local read runner that hands the read a scope chosen by the test.
 */
#include "cash_observation_fixture.h"

#include "commands/observations/cash_observation_state.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::CashObservationHostTest;
using testing::FakeResponse;
using testing::pilotTestUuid;
using testing::runTask;

TEST(CashObservationStateTest, APayoutsStateFollowsItsRows) {
    using State = CashObservationState;
    // Rows share one digest, so the state can depend only on the operation id, the received flag
    // and the failure code.
    const auto row = [](const std::string& operation, bool received, std::optional<std::string> code = std::nullopt) {
        return CashObservationEntry{operation, std::string(64, 'a'), received, std::move(code)};
    };
    struct Case {
        std::string label;
        std::vector<CashObservationEntry> entries;
        std::optional<State> state;
    };
    // Rows of other operations are left out first; with none remaining there is no state. An
    // unreceived row with a rejection or an unreadable receipt outweighs received ones, while an
    // unreceived row with no code or a transport failure leaves the payout pending. So a received
    // row beside an uncoded one gives pending, and beside report_rejected gives requiresAttention.
    const std::vector<Case> cases = {
        {"no row of the payout", {row("other", false)}, std::nullopt},
        {"all received", {row("op", true), row("op", true)}, State::receivedForReview},
        {"one received, one rejected",
         {row("op", true), row("op", false, "report_rejected")},
         State::requiresAttention},
        {"an unreadable receipt", {row("op", false, "invalid_receipt")}, State::requiresAttention},
        {"not yet sent", {row("op", true), row("op", false)}, State::pending},
        {"a transport failure", {row("op", false, "transport_unavailable")}, State::pending},
        {"another payout's rejection",
         {row("op", true), row("other", false, "report_rejected")},
         State::receivedForReview},
        {"a received row keeps no code that counts", {row("op", true, "report_rejected")}, State::receivedForReview},
    };
    for (const Case& c : cases) EXPECT_EQ(cashObservationStateOf("op", c.entries), c.state) << c.label;
}

TEST_F(CashObservationHostTest, ReportingAPayoutUploadsItsObservationAndGivesEveryState) {
    seed({payoutRow(1), payoutRow(2)});
    const std::string second = queue(2);
    // Answers are scripted by digest, so the payout has to be queued before its answer can be set.
    scripted[second] = {FakeResponse::json(409, serving::v3ProblemAnswer("rejected", "cash.rejected"))};
    runTask(observations->uploadCashObservations(second, false));

    // The answer covers both payouts, not just the one reported. The rejected one is not sent
    // again, so the server sees two requests in all: one for payout 2 above and one for payout 1
    // here.
    const std::map<std::string, CashObservationState> states =
        runTask(reportCashPayoutObservation(observations, operationOf(1)));
    EXPECT_EQ(states,
              (std::map<std::string, CashObservationState>{{operationOf(1), CashObservationState::receivedForReview},
                                                           {operationOf(2), CashObservationState::requiresAttention}}));
    EXPECT_EQ(server.requestCount(), 2u);
    // Reported again, the received payout is queued again under the same
    // digest and nothing new is stored.
    runTask(reportCashPayoutObservation(observations, operationOf(1)));
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_v3_cash_observation_outbox"), std::vector<std::string>{"2"});
}

TEST_F(CashObservationHostTest, ThePermitReadFailsAsTheClientStands) {
    EXPECT_EQ(testing::observationOutcomeOf([&] { runTask(observations->currentPayoutPrepareBefore()); }),
              "cash_payout_prefetch_authority_changed");
}

// Runs the read on the pilot file in one transaction with the scope given.
class FileLocalReadRunner final : public LocalReadRunner {
public:
    // Holds a bare pointer to the test, which must outlive the runner.
    FileLocalReadRunner(CashObservationHostTest* test, LocalReadModelScope scope)
        : test_(test), scope_(std::move(scope)) {}
    // The scope asked for is ignored and the one from the constructor is passed on, which lets a
    // case present a point that is not the binding's.
    QCoro::Task<void> runLocalRead(RuntimeReadScope, LocalPilotRead read) override {
        std::unique_ptr<ClientPilotDatabase> holder = test_->holderFor(test_->file);
        std::shared_ptr<SqliteDatabase> db = co_await holder->openClientPilotDatabaseShared();
        // The read runs to its end inside the transaction, while the holder and database are kept
        // alive by this coroutine's locals.
        db->transaction([&] { read(*holder, *db, scope_); });
    }

private:
    CashObservationHostTest* test_;
    LocalReadModelScope scope_;
};

TEST_F(CashObservationHostTest, ThePayoutHistoryPagesNewestFirstThroughTheReadModel) {
    Json early = payoutRow(1);
    // Only this payout gets an earlier time; the other two keep the same one, so their order rests
    // on the operation id.
    early["reserved_at"] = early["verified_at"] = "2025-03-01T09:05:00.000Z";
    Json confirmed = payoutRow(2);
    confirmed["confirmed_at"] = "2025-03-01T09:20:00.000Z";
    seed({early, confirmed, payoutRow(3)});
    ClientPilotStatus status = readyStatus();
    status.organizationId = binding.fields().grant.organizationId;
    status.deviceId = binding.fields().grant.deviceId;
    host->publishStatus(status);

    const ClientPilotBootstrap& who = binding.fields().finalBootstrap;
    // Builds new operations over a runner with the given scope for each call, so the cases share
    // no reader.
    const auto page = [&](const LocalReadModelScope& scope, std::optional<std::string> cursor) {
        std::shared_ptr<ClientPilotCashObservations> reads =
            operations(std::make_shared<FileLocalReadRunner>(this, scope));
        return runTask(reads->readPayoutHistoryPage(std::move(cursor)));
    };
    const std::vector<PayoutHistoryEntry> all = page({who.organizationId, who.pointId}, std::nullopt);
    std::vector<std::string> order;
    for (const PayoutHistoryEntry& entry : all) order.push_back(entry.operationId);
    // 09:10 twice (operation id descending), then 09:05.
    EXPECT_EQ(order, (std::vector<std::string>{operationOf(3), operationOf(2), operationOf(1)}));
    ASSERT_EQ(all.size(), 3u);
    // A payout with confirmed_at set reads as confirmed; the one without it still awaits
    // reconciliation.
    EXPECT_EQ(all[1].status, NurvV3CashPayoutAttentionState::confirmationRecorded);
    EXPECT_EQ(all[0].status, NurvV3CashPayoutAttentionState::awaitingReconciliation);
    EXPECT_EQ(all[0].amountKopecks, 150000);
    EXPECT_EQ(all[0].rentalId, "00000000-0000-4000-8000-000000000060");

    // The cursor itself is left out of the page. Payouts 3 and 2 share a time, so the cursor must
    // compare ids as well: by time alone, payout 3 could not be told from those still to come.
    const std::vector<PayoutHistoryEntry> after = page({who.organizationId, who.pointId}, operationOf(2));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].operationId, operationOf(1));

    struct Case {
        std::string label;
        LocalReadModelScope scope;
        std::optional<std::string> cursor;
        std::string outcome;
    };
    // A well-formed id that matches no payout in view gets a history code, while a malformed one
    // fails earlier with a plain text error.
    const std::vector<Case> cases = {
        {"a cursor of no visible payout",
         {who.organizationId, who.pointId},
         pilotTestUuid(999),
         "cash_payout_history_cursor_invalid"},
        {"a cursor that is no UUID",
         {who.organizationId, who.pointId},
         std::string("page-2"),
         "beforeOperationId must be a lowercase UUID"},
        {"a scope of another point",
         {who.organizationId, pilotTestUuid(5)},
         std::nullopt,
         "cash_payout_history_authority_changed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::observationOutcomeOf([&] { page(c.scope, c.cursor); }), c.outcome) << c.label;
    }
    // This client has no local read model.
    EXPECT_EQ(testing::observationOutcomeOf([&] { runTask(observations->readPayoutHistoryPage(std::nullopt)); }),
              "runtime_read_unavailable");
}

}  // namespace
}  // namespace nurv
