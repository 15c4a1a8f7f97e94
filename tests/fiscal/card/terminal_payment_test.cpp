/*
 * Tests one terminal payment session step by step: the start, the polls, the retries, the cancel
 * and the ways it can close. A test scripts the register's answers per operation id, opens a
 * session through the fixture and moves a fake clock by hand, since polls and delayed answers
 * depend on it. The session reports through two callbacks that the fixture turns into a change
 * counter and a final result, and the waiting helpers watch these. The first scripted step answers
 * the create request and the following ones answer the polls.
 */
#include "fiscal/card/terminal_payment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fiscal_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::KassaScriptStep;

const std::string kTerminalFirstId = "0b0b0b0b-0000-4000-8000-000000000000";

// Pads the number to the twelve digits of the id's last group: 1 gives eleven zeros and a 1.
// Number 0 is kTerminalFirstId itself, so generated ids have to start at 1 to differ from it.
std::string terminalIdNumber(int n) {
    std::string tail = std::to_string(n);
    return "0b0b0b0b-0000-4000-8000-" + std::string(12 - tail.size(), '0') + tail;
}

class TerminalPaymentTest : public testing::FiscalFixture {
protected:
    void SetUp() override { outsideTerminalKeys().clear(); }
    // Cleared after the test as well as before it, so that a key remembered here can't change the
    // start of a session in another suite of the same process.
    void TearDown() override { outsideTerminalKeys().clear(); }

    std::shared_ptr<TerminalPaymentSession> open(bool refund = false) {
        TerminalPaymentDialog config;
        KassaPaymentRequest request;
        request.operationId = kTerminalFirstId;
        request.pointId = "pt_point";
        request.purpose = "rental";
        request.method = "card";
        request.amountKopecks = 150000;
        request.subjectKind = "rental";
        request.subjectId = "r-1";
        if (refund) {
            KassaRefundRequest back;
            back.operationId = kTerminalFirstId;
            back.pointId = "pt_point";
            back.method = "card";
            back.amountKopecks = 150000;
            config.refund = back;
        } else {
            config.payment = request;
        }
        config.deviceSerial = "SN-1";
        // A bare pointer: the fixture's client has to outlive the session and the tasks it has
        // started.
        config.client = client.get();
        // The generator counts in the fixture, not in the session, so two sessions opened by one
        // test share the sequence. The increment comes first, which makes number 1 the first new
        // id.
        int* next = &nextId;
        config.newOperationId = [next] { return terminalIdNumber(++*next); };
        config.title = "Оплата проката картой";
        // Shared ownership matters here: a running task holds the session too, and some tests read
        // the use count to learn that such a task has finished.
        auto session = std::make_shared<TerminalPaymentSession>(config, clock);
        session->onChanged = [this] { ++changes; };
        session->onClosed = [this](const KassaCardResult& r) { result = r; };
        return session;
    }
    // Waits until the session handled one more answer (or closed).
    bool handled(int before) {
        return testing::spinUntil([&] { return changes > before || result.has_value(); });
    }
    // Moves the clock by one poll interval and waits for that poll's answer. A failed assertion
    // leaves only this helper, so the test itself goes on.
    void tick(const std::shared_ptr<TerminalPaymentSession>& session) {
        (void)session;
        const int before = changes;
        clock.advance(std::chrono::milliseconds(500));
        ASSERT_TRUE(handled(before));
    }
    // Gives the id sent by the create request at this index, counted from 0 over creates alone, so
    // polls and cancels in between don't shift it. It is empty if there were fewer creates.
    std::string createdId(std::size_t index) {
        std::size_t seen = 0;
        for (const testing::KassaCall& call : kassa.calls()) {
            if (call.kind != "create") continue;
            if (seen++ == index) return call.body.value("operation_id", "");
        }
        return {};
    }

    int nextId = 0;
    int changes = 0;
    // Has no value as long as the session is open; the tests use that to tell a failure that can
    // be retried from a closed dialog.
    std::optional<KassaCardResult> result;
};

// Four scripted steps make only three polls, because the create request takes the first
// "awaiting_payment" and the third poll gets "paid".
TEST_F(TerminalPaymentTest, AwaitingThriceThenPaidPollsEveryHalfSecond) {
    kassa.script(kTerminalFirstId,
                 {KassaScriptStep{"awaiting_payment", "Pending"}, KassaScriptStep{"awaiting_payment", "Pending"},
                  KassaScriptStep{"awaiting_payment", "Pending"}, KassaScriptStep{"paid"}});
    auto session = open();
    int before = changes;
    session->initTerminalPaymentDialog();
    EXPECT_TRUE(session->state().starting);
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    for (int poll = 1; poll <= 3; ++poll) {
        before = changes;
        // One millisecond short of the interval no poll may go out. The pending work is run first,
        // since otherwise an early poll could still be queued and the count would look right.
        clock.advance(std::chrono::milliseconds(499));
        testing::spinPending();
        EXPECT_EQ(kassa.count("poll"), static_cast<std::size_t>(poll - 1));
        // The last millisecond completes the 500, and the count rises by exactly one, from 0 to 1
        // in the first round.
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(handled(before));
        EXPECT_EQ(kassa.count("poll"), static_cast<std::size_t>(poll));
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, KassaCardOutcome::paid);
    EXPECT_EQ(result->operation->operationId, kTerminalFirstId);
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"create", "poll", "poll", "poll"}));
    EXPECT_EQ(session->state().pendingPolls, 0);
    // Nothing polls once the dialog has ended.
    clock.advance(std::chrono::seconds(5));
    testing::spinPending();
    EXPECT_EQ(kassa.count("poll"), 3U);
}

// The answer to the create request counts as well, so the count goes 1, 2, 0, 1. `engaged` behaves
// differently: "Processing" sets it and a later "Pending" doesn't clear it.
TEST_F(TerminalPaymentTest, PendingAnswersAreCountedAndAnyOtherResetsTheCount) {
    kassa.script(kTerminalFirstId,
                 {KassaScriptStep{"awaiting_payment", "Pending"}, KassaScriptStep{"awaiting_payment", "Pending"},
                  KassaScriptStep{"awaiting_payment", "Processing"}, KassaScriptStep{"awaiting_payment", "Pending"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    EXPECT_EQ(session->state().pendingPolls, 1);
    tick(session);
    EXPECT_EQ(session->state().pendingPolls, 2);
    tick(session);
    EXPECT_EQ(session->state().pendingPolls, 0);
    EXPECT_TRUE(session->state().engaged);
    tick(session);
    EXPECT_EQ(session->state().pendingPolls, 1);
    EXPECT_TRUE(session->state().engaged);
    // The script never reaches an end state, so the test closes the session itself.
    session->abandon();
}

// Both ids get "Timeout", but only the first failure leads to an automatic resend. The second one
// stays on screen with the dialog open, which keeps a terminal that stays busy from being sent
// payments without end.
TEST_F(TerminalPaymentTest, ABusyTerminalGetsOneResendWithANewId) {
    kassa.scriptDefault({KassaScriptStep{"payment_failed", "Timeout"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    // Both conditions are needed: the second create may have reached the register while its answer
    // is still on the way.
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("create") == 2 && !session->state().starting; }));
    // Gives a wrong third create the chance to appear before the requests are counted.
    testing::spinPending();
    EXPECT_EQ(createdId(0), kTerminalFirstId);
    EXPECT_EQ(createdId(1), terminalIdNumber(1));
    EXPECT_EQ(session->state().autoResends, 1);
    EXPECT_FALSE(session->state().resending);
    ASSERT_TRUE(session->state().operation.has_value());
    EXPECT_EQ(session->state().operation->state, "payment_failed");
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(kassa.count("create"), 2U);
}

// The same "Timeout" as for the busy terminal, but after a "Processing" answer. That one answer
// rules out the automatic resend, so the create count stays at 1 and the failure is left to the
// user.
TEST_F(TerminalPaymentTest, NoResendOnceTheTerminalWasEngaged) {
    kassa.script(kTerminalFirstId,
                 {KassaScriptStep{"awaiting_payment", "Processing"}, KassaScriptStep{"payment_failed", "Timeout"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    tick(session);
    EXPECT_EQ(kassa.count("create"), 1U);
    EXPECT_EQ(session->state().operation->state, "payment_failed");
    EXPECT_FALSE(result.has_value());
}

// The state "payment_failed" closes the session here only because a cancel was asked for; without
// one it stays open for a retry. The clock stands still, so no poll gets between the create and
// the cancel.
TEST_F(TerminalPaymentTest, ACancelThatFailsThePaymentAbandonsIt) {
    kassa.script(kTerminalFirstId, {KassaScriptStep{"awaiting_payment", "Pending"}});
    kassa.scriptCancel({KassaScriptStep{"payment_failed", "Canceled"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    session->cancelTerminalOperation();
    EXPECT_TRUE(session->state().cancelling);
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, KassaCardOutcome::abandoned);
    EXPECT_EQ(result->operation->state, "payment_failed");
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"create", "cancel"}));
}

TEST_F(TerminalPaymentTest, AFailedPaymentWithoutACancelStaysOpenAndPrintingIsPaid) {
    kassa.script(kTerminalFirstId, {KassaScriptStep{"payment_failed", "Canceled", std::nullopt, "Отказ банка"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    EXPECT_FALSE(result.has_value());
    // The retry after an answered failure takes a new id, so the script for number 1 must be in
    // place before the button is pressed. "printing" already closes the session as paid, without
    // waiting for a further state.
    kassa.script(terminalIdNumber(1), {KassaScriptStep{"printing", "Completed", "Pending"}});
    session->retryTerminalPayment();
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, KassaCardOutcome::paid);
    EXPECT_EQ(createdId(1), terminalIdNumber(1));
}

TEST_F(TerminalPaymentTest, OutsideTerminalModeIsRememberedPerPointAndSerial) {
    kassa.failNext("create",
                   FakeResponse::json(
                       409, Json{{"detail", {{"code", "kassa_card_external"}, {"message", "Терминал вне кассы."}}}}));
    auto first = open();
    first->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !first->state().starting; }));
    // This refusal is a mode and not an error, so the session offers the outside terminal and
    // leaves the error text unset.
    EXPECT_TRUE(first->state().externalMode);
    EXPECT_FALSE(first->state().errorText.has_value());
    first->abandon();

    auto second = open();
    second->initTerminalPaymentDialog();
    // Holds right after the call, with no waiting: the second session has the same point and
    // serial, finds the remembered key and sends nothing, so the create count is still 1.
    EXPECT_TRUE(second->state().externalMode);
    EXPECT_FALSE(second->state().starting);
    EXPECT_EQ(kassa.count("create"), 1U);

    kassa.failNext(
        "create",
        FakeResponse::json(409, Json{{"detail", {{"code", "kassa_card_terminal"}, {"message", "Терминал в кассе."}}}}));
    second->confirmOutsideTerminal();
    ASSERT_TRUE(testing::spinUntil([&] { return !second->state().starting; }));
    // Confirming sends a create marked as paid outside. The register refuses it as the terminal is
    // back under its control, and this must undo the mode, show the message and forget the key, or
    // the next session would open in the wrong mode.
    EXPECT_EQ(kassa.calls().back().body.value("card_external", false), true);
    EXPECT_FALSE(second->state().externalMode);
    EXPECT_EQ(second->state().errorText, "Терминал в кассе.");
    EXPECT_TRUE(outsideTerminalKeys().empty());
}

// After a lost start nobody knows whether the register created the operation. Repeating the same
// id lets both requests mean one payment, whereas a failure the register did answer gets a new id.
TEST_F(TerminalPaymentTest, AStartLostOnTheNetworkIsRetriedWithTheSameId) {
    kassa.failNext("create", FakeResponse::json(503, Json::object()));
    kassa.scriptDefault({KassaScriptStep{"paid"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    EXPECT_EQ(session->state().errorText, "Нет связи с сервером NURV.");
    // A gateway failure may close the client's offline window for 15 s.
    clock.advance(std::chrono::seconds(16));
    session->retryTerminalPayment();
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(createdId(0), kTerminalFirstId);
    EXPECT_EQ(createdId(1), kTerminalFirstId);
}

// The session has to fill in the id it sent, because the result's operation id is what later names
// this payment.
TEST_F(TerminalPaymentTest, APaidAnswerWithoutAnIdNamesTheIdThatWasSent) {
    KassaScriptStep paid{"paid"};
    paid.withoutId = true;
    kassa.script(kTerminalFirstId, {paid});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, KassaCardOutcome::paid);
    EXPECT_EQ(result->operation->operationId, kTerminalFirstId);
}

TEST_F(TerminalPaymentTest, GivingUpWhileStartingCancelsWhatTheStartCreates) {
    kassa.failNext(
        "create",
        FakeResponse::json(200, testing::ScriptedKassaRegister::operationJson(
                                    kTerminalFirstId, KassaScriptStep{"awaiting_payment", "Pending"}, 150000, "sale"))
            .withDelay(std::chrono::seconds(1)));
    kassa.scriptCancel({KassaScriptStep{"payment_failed"}});
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("create") == 1; }));
    session->abandon();
    // Giving up closes the session at once, before the start has been answered. The operation that
    // the late answer brings is still awaiting payment, so it has to be cancelled even though the
    // dialog is gone.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, KassaCardOutcome::abandoned);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("cancel") == 1; }));
    EXPECT_EQ(kassa.calls().back().operationId, kTerminalFirstId);
    // The start's task holds the session until the cancel was answered.
    ASSERT_TRUE(testing::spinUntil([&] { return session.use_count() == 1; }));
    EXPECT_EQ(kassa.count("poll"), 0U);
}

// The counterpart of the late cancel: here the delayed answer is already "payment_failed", so
// there is nothing left to cancel.
TEST_F(TerminalPaymentTest, NoCancelBeforeAnOperationExistsNorForOneTheTerminalFailed) {
    kassa.failNext("create",
                   FakeResponse::json(200, testing::ScriptedKassaRegister::operationJson(
                                               kTerminalFirstId, KassaScriptStep{"payment_failed"}, 150000, "sale"))
                       .withDelay(std::chrono::seconds(1)));
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("create") == 1; }));
    // The press finds no operation yet.
    session->cancelTerminalOperation();
    EXPECT_FALSE(session->state().cancelling);
    session->abandon();
    clock.advance(std::chrono::seconds(1));
    // Only the test's own pointer is left once the start's task has ended. Without this wait the
    // count below would be zero simply because the late answer had not been handled yet.
    ASSERT_TRUE(testing::spinUntil([&] { return session.use_count() == 1; }));
    EXPECT_EQ(kassa.count("cancel"), 0U);
}

// A failed poll neither closes the session nor stops the polling; it sets the flag and the next
// interval asks again. The failed request is counted too, which makes two polls in all.
TEST_F(TerminalPaymentTest, APollLostOnTheNetworkMarksTheConnectionAndPollsAgain) {
    kassa.script(kTerminalFirstId, {KassaScriptStep{"awaiting_payment", "Pending"}, KassaScriptStep{"paid"}});
    kassa.failNext("poll", FakeResponse::json(500, Json::object()));
    auto session = open();
    session->initTerminalPaymentDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return !session->state().starting; }));
    tick(session);
    EXPECT_TRUE(session->state().connectionLost);
    tick(session);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, KassaCardOutcome::paid);
    EXPECT_EQ(kassa.count("poll"), 2U);
}

}  // namespace
}  // namespace nurv
