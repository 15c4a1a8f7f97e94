// The signing dialog's poll on the fake clock: a refresh every 2 s while the
// client has not signed, none while nothing was loaded or a call runs, none
// once the contract expired or was confirmed, and the model's fields.

#include "rentals/screens/signing/rental_contract_signing_session.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "new_rental_shell_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::kContractId;
using testing::kSeedRental;

// The session runs against the fake server and the fake clock, without a window. A test opens it,
// moves time with tick() and counts the reads of the contract.
class RentalContractSigningSessionTest : public testing::NewRentalShellTest {
protected:
    void SetUp() override {
        NewRentalShellTest::SetUp();
        // The base set-up has to run first, because it provides the database and the clock used
        // here. The intent is saved without an offer, so opening the dialog must prepare the
        // contract.
        intent = db().transaction([&] {
            return upsertRentalContractIntent(
                db(), "actor-1", "intent-1", "rental_create",
                Json::object({{"id", "op-1"}, {"kind", "rental_create"}, {"rental_id", kSeedRental}}), Json::object(),
                kSeedRental, fakeClock().now());
        });
        readPath = std::string("/api/rental-contracts/") + kContractId;
    }
    void open() {
        session = std::make_unique<RentalContractSigningSession>(
            buildRentalContractSigningDialog(contracts.get(), intent, "Иван", &fakeClock()));
        // open() starts the first load and returns before it ends, so settle() waits until the
        // model or the error is there.
        session->open();
        settle();
    }
    void settle() {
        ASSERT_TRUE(testing::spinUntil([&] { return !session->running(); }));
    }
    void tick() {
        // One tick is one poll period. Settling afterwards matters, since no refresh starts while
        // a call is still running.
        fakeClock().advance(std::chrono::seconds(2));
        settle();
    }
    void TearDown() override {
        // The session holds plain pointers to the contracts object and the clock, so it has to go
        // before the base fixture takes those down.
        session.reset();
        NewRentalShellTest::TearDown();
    }

    RentalContractIntent intent;
    std::string readPath;
    std::unique_ptr<RentalContractSigningSession> session;
};

TEST_F(RentalContractSigningSessionTest, PollsEveryTwoSecondsUntilTheContractIsConfirmed) {
    // The first two reads still find the contract unsigned and the third brings the signature.
    routeContract(3);
    open();
    EXPECT_EQ(session->model()->state, RentalContractState::awaitingSignature);
    // One millisecond short of the period, so no read may have been sent yet.
    fakeClock().advance(std::chrono::milliseconds(1999));
    settle();
    EXPECT_EQ(requestsTo(readPath), 0U);
    tick();
    tick();
    EXPECT_EQ(requestsTo(readPath), 2U);
    tick();
    EXPECT_EQ(requestsTo(readPath), 3U);
    ASSERT_TRUE(signingModelConfirmed(*session->model()));
    EXPECT_EQ(session->model()->receipt_id, "receipt-1");
    EXPECT_EQ(session->model()->accepted_at, Instant::parseIso8601("2026-01-01T10:01:00Z"));
    EXPECT_EQ(session->model()->text, "Договор проката");
    // The contract was confirmed by the third read, so a further period adds no request.
    tick();
    EXPECT_EQ(requestsTo(readPath), 3U);
}

TEST_F(RentalContractSigningSessionTest, AFailedLoadShowsARussianSentenceAndLogsItsOwnText) {
    std::vector<std::string> log;
    // The normal dialog is built and just its load and log functions are replaced, so the
    // session's handling of the error is the real one.
    RentalContractSigningDialog dialog =
        buildRentalContractSigningDialog(contracts.get(), intent, "Иван", &fakeClock());
    dialog.load = []() -> QCoro::Task<RentalContractSigningModel> {
        throw StateError("Contract offer has no document digest");
        // Never reached, but needed: the co_return makes the lambda a coroutine. Without it the
        // error would be thrown by the call itself, before there is a task to carry it.
        co_return RentalContractSigningModel{};
    };
    dialog.log = [&log](const std::string& line) { log.push_back(line); };
    session = std::make_unique<RentalContractSigningSession>(std::move(dialog));
    session->open();
    settle();
    EXPECT_FALSE(session->model().has_value());
    // The program's own English refusal reads as a Russian sentence; the log keeps it.
    EXPECT_EQ(session->lastError(), stateRefusalForPerson(StateError("x"), "x"));
    EXPECT_EQ(log, std::vector<std::string>{"contract signing step failed: Contract offer has no document digest"});
}

TEST_F(RentalContractSigningSessionTest, NoRefreshWithoutAModelOrAfterExpiryOrClose) {
    server.route("POST", "/api/rental-contracts/category-prepare", FakeResponse::json(500, Json::object()));
    open();
    EXPECT_FALSE(session->model().has_value());
    EXPECT_FALSE(session->lastError().empty());
    // Nothing was loaded, so there is no contract to refresh. The failed prepare is not repeated
    // by the timer either; that takes retryLoad().
    tick();
    EXPECT_EQ(server.requestCount(), 1U);

    Json expiring = contractOffer("awaiting_signature");
    // The time lies in the past while the state is still awaiting a signature. The state reported
    // by the server ends the polling, not this time.
    expiring["expires_at"] = "2026-01-01T09:00:00Z";
    expiring["pin"] = "1234";
    // Replaces the failing route, so the retry gets an offer. The contract read is set to report
    // the contract as expired.
    server.route("POST", "/api/rental-contracts/category-prepare", FakeResponse::json(200, expiring));
    server.route("GET", readPath, FakeResponse::json(200, contractOffer("expired")));
    session->retryLoad();
    settle();
    EXPECT_EQ(session->model()->pin, "1234");
    // A code past its expiry by the clock is still refreshed.
    tick();
    EXPECT_EQ(session->model()->state, RentalContractState::expired);
    tick();
    // The first tick brought the expired state and the second sent nothing, which leaves one read
    // in all.
    EXPECT_EQ(requestsTo(readPath), 1U);

    session->close();
    server.route("GET", readPath, FakeResponse::json(200, contractOffer("awaiting_signature")));
    tick();
    EXPECT_EQ(requestsTo(readPath), 1U);
}

TEST_F(RentalContractSigningSessionTest, TheModelReadsPassportOmissionOnlyFromAFalseCondition) {
    Json answer = contractOffer("awaiting_signature");
    answer["document"]["document_rules"] = Json::object({{"conditions", Json::object({{"passport", false}})}});
    EXPECT_TRUE(contractSigningModelOf(parseRentalContractOffer(answer)).passport_omitted);
    // The text "false" is not the boolean false. Anything but a real false leaves the passport in
    // the contract, so a malformed rule cannot drop it.
    answer["document"]["document_rules"]["conditions"]["passport"] = "false";
    EXPECT_FALSE(contractSigningModelOf(parseRentalContractOffer(answer)).passport_omitted);
    // The server's "cancelled" has no state of its own in the model; the dialog treats it like a
    // contract that was replaced.
    answer["state"] = "cancelled";
    EXPECT_EQ(contractSigningModelOf(parseRentalContractOffer(answer)).state, RentalContractState::superseded);
}

}  // namespace
}  // namespace nurv
