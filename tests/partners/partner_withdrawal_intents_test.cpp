// A partner's withdrawal requests with intents over a temporary main
// database and the fake server: the stored body and its resend, answers
// that confirm it, refusals recorded beside it and the archive of a closed
// refused attempt.

#include "partners/stores/partner_withdrawal_intents.h"

#include "core/sqlite/sqlite_database.h"
#include "partner_fixture.h"
#include "support/sqlite3_cli.h"

#include <vector>

namespace nurv::testing {
namespace {

// The time is fixed, so two calls with the same arguments give equal bodies and a stored intent
// can be compared with a rebuilt one.
Json requestBody(const std::string& operationId, const std::string& amount = "1500.00") {
    return Json{{"operation_id", operationId}, {"amount", amount}, {"occurred_at", "2026-12-28T10:00:00.000Z"}};
}

// Builds the answer that confirms a body: the server's id equals the operation id sent, and the
// amount is repeated as the same text. Tests alter one field at a time to break the match.
Json requestAnswer(const Json& body, const std::string& state = "pending") {
    return Json{{"id", body.at("operation_id")},
                {"partner_id", kPartnerId},
                {"amount", body.at("amount")},
                {"state", state},
                {"occurred_at", body.at("occurred_at")}};
}

class PartnerWithdrawalIntentsTest : public PartnerClientTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the role and user assigned after it are the ones that
        // hold during the test.
        PartnerClientTest::SetUp();
        login.role = "partner";
        actor = "partner-user-1";
    }
    // Made anew for each call from the fixture's client, so a change of actor between two calls
    // shows in the next scope.
    PartnerWithdrawalService service() const { return PartnerWithdrawalService{client.get(), kPartnerId}; }
    QCoro::Task<Json> request(Json body) { return submitWithdrawalRequest(service(), std::move(body)); }
    // The table's row count read from the file; "0" while no table exists.
    std::string count(const char* table) {
        // Two statements go to one sqlite3 run. The first prints whether the table exists, the
        // second its row count. With the table missing the second fails and prints no row, which
        // leaves one line and gives "0".
        const std::vector<std::string> lines =
            sqlite3Lines(database->open()->path(), std::string("select count(*) from sqlite_master where name = '") +
                                                       table + "'; select count(*) from " + table);
        return lines.size() == 2 ? lines[1] : std::string("0");
    }
    const std::string path = "/api/partner-rentals/withdrawal-requests";
};

TEST_F(PartnerWithdrawalIntentsTest, AnEchoingAnswerForgetsTheIntent) {
    // Paid and rejected confirm a request as well as pending does: a repeat may find it already
    // settled. The passes share one scope, so each can be sent because the one before left no
    // intent behind.
    for (const std::string state : {"pending", "paid", "rejected"}) {
        const Json body = requestBody("op-" + state);
        server.route("POST", path, FakeResponse::json(200, requestAnswer(body, state)));
        EXPECT_EQ(run(request(body)).value("state", ""), state);
        EXPECT_FALSE(readPendingWithdrawalIntent(service()).has_value());
    }
    // The bytes sent equal the dump of the given JSON, with nothing added or reformatted.
    EXPECT_EQ(server.requests().back().body, QByteArray::fromStdString(requestBody("op-rejected").dump()));
}

TEST_F(PartnerWithdrawalIntentsTest, AnAnswerThatDoesNotEchoKeepsTheIntentForAResend) {
    const Json body = requestBody("op-1");
    // Each change breaks one condition of the match. "1500.0" is the same sum as "1500.00" but a
    // different text, so amounts are compared as written, and "approved" is not among the states
    // accepted above.
    for (const Json& change : {Json{{"state", "approved"}}, Json{{"id", "other"}}, Json{{"amount", "1500.0"}},
                               Json{{"partner_id", "other"}}}) {
        Json answer = requestAnswer(body);
        answer.update(change);
        server.route("POST", path, FakeResponse::json(200, answer));
        EXPECT_EQ(failureOf(request(body)), "Сервер не подтвердил исходную заявку.") << change.dump();
        // The intent survives each mismatch, and the next pass sends the same body again without
        // being held up by it.
        EXPECT_EQ(readPendingWithdrawalIntent(service()), body);
    }
    // A different operation is stopped before the network while op-1 is unconfirmed. The request
    // count stays at the four sends of the loop.
    EXPECT_EQ(failureOf(request(requestBody("op-2"))), "Есть неподтверждённая заявка. Сначала повтори её отправку.");
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(PartnerWithdrawalIntentsTest, AStatedRefusalIsRecordedAndClosingItArchivesTheAttempt) {
    const Json body = requestBody("op-1");
    server.route("POST", path, FakeResponse::json(409, Json{{"detail", {{"code", "partner_agreement_required"}}}}));
    std::exception_ptr failure;
    // The exception itself is kept, not its text, because withdrawalRejectionMessage works out the
    // sentence from it.
    try {
        run(request(body));
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_EQ(withdrawalRejectionMessage(failure),
              "Сервер отклонил заявку: договор о партнёрском прокате не подписан. Подпиши договор и отправь заявку "
              "заново.");
    // The refusal is recorded beside the intent and does not replace it. This row is what allows
    // the attempt to be archived.
    EXPECT_EQ(count("partner_withdrawal_rejections"), "1");
    const PartnerWithdrawalIntentStore store(*database);
    // Archiving moves the attempt in one call: one archive row appears, and both the intent and
    // its refusal are gone, so a new request can be made.
    store.archiveRejectedWithdrawal(withdrawalIntentScope(service()), "2026-12-28T11:00:00.000Z");
    EXPECT_EQ(count("partner_withdrawal_archives"), "1");
    EXPECT_EQ(count("partner_withdrawal_intents"), "0");
    EXPECT_EQ(count("partner_withdrawal_rejections"), "0");
    // With the refusal row gone a second archive call throws. An intent without a recorded refusal
    // may have been accepted by the server and must not be dropped.
    EXPECT_EQ(failureText([&] {
                  store.archiveRejectedWithdrawal(withdrawalIntentScope(service()), "2026-12-28T11:00:00.000Z");
              }),
              "Нет подтверждённого отказа сервера. Повтори исходную заявку.");
}

TEST_F(PartnerWithdrawalIntentsTest, OnlyThreeCodesOf409AreRecorded) {
    struct Case {
        FakeResponse answer;
        bool recorded;
    };
    const auto coded = [](int status, const std::string& code) {
        return FakeResponse::json(status, Json{{"detail", {{"code", code}}}});
    };
    // A refusal is recorded when status 409 and a known code come together. The other rows each
    // miss one part: an unknown code, status 422 with a known code, and a 409 whose plain text
    // holds no code. The third recorded code, partner_agreement_required, has its own test above.
    const std::vector<Case> cases{{coded(409, "partner_requisites_required"), true},
                                  {coded(409, "partner_withdrawal_unavailable"), true},
                                  {coded(409, "partner_revision_conflict"), false},
                                  {coded(422, "partner_requisites_required"), false},
                                  {FakeResponse::text(409, "conflict"), false}};
    int index = 0;
    for (const Case& c : cases) {
        // Each case must start without an intent, since the one left by the last case would stop a
        // new operation id. Dropping whole tables also makes the store create them again.
        database->open()->execute("DROP TABLE IF EXISTS partner_withdrawal_intents");
        database->open()->execute("DROP TABLE IF EXISTS partner_withdrawal_rejections");
        server.route("POST", path, c.answer);
        EXPECT_NE(failureOf(request(requestBody("op-" + std::to_string(++index)))), "none");
        EXPECT_EQ(count("partner_withdrawal_rejections") == "1", c.recorded) << index;
        // Recorded or not, the refused intent stays until it is archived.
        EXPECT_TRUE(readPendingWithdrawalIntent(service()).has_value());
    }
}

TEST_F(PartnerWithdrawalIntentsTest, ARefusalAfterSigningInAgainIsNotRecordedButStillExplained) {
    server.route("POST", path, [this](const RecordedRequest&) {
        // The session changes while the request is under way, so the refusal arrives for a sign-in
        // that has ended. It is not written to the database, yet the message can still be built
        // from the exception.
        signInAgain();
        return FakeResponse::json(409, Json{{"detail", {{"code", "partner_withdrawal_unavailable"}}}});
    });
    std::exception_ptr failure;
    try {
        run(request(requestBody("op-1")));
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_EQ(withdrawalRejectionMessage(failure),
              "Сервер отклонил заявку: сумма больше доступного остатка с учётом других заявок.");
    EXPECT_EQ(count("partner_withdrawal_rejections"), "0");
}

TEST_F(PartnerWithdrawalIntentsTest, ScopesDifferPerServerAndUser) {
    const std::string first = withdrawalIntentScope(service());
    // The scope is a JSON array of server address, user and partner id. Its exact text is checked
    // because intents are looked up by it: a changed format would hide those already stored.
    EXPECT_EQ(first, std::string("[\"https://partners.example\",\"partner-user-1\",\"") + kPartnerId + "\"]");
    actor = "partner-user-2";
    EXPECT_NE(withdrawalIntentScope(service()), first);
    // Without a user there is no scope to store an intent under, so the request fails before
    // anything is sent.
    actor.clear();
    EXPECT_EQ(failureOf(request(requestBody("op-1"))), "Нужен вход партнёра.");
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace nurv::testing
