// The payroll client against the fake server: the query and bearer token,
// one refresh and one repeat after a 401, the calculation and snapshot
// caches and when they stand in for the server, and the rule and penalty
// bodies.

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <string>

#include "golden/golden_payloads.h"
#include "payroll/payroll_client_fixture.h"
#include "payroll/payroll_fixtures.h"

namespace nurv {
namespace {

using testing::FakeResponse;

// Drives the payroll client through the fixture's fake server and judges it by what it returns or
// throws, by the requests the server recorded and by the cache entries left behind. Each test gets
// a fixture of its own, but inside a test the steps build on one another: a load without signIn()
// is refused, a good answer fills the cache, and a later route for the same path replaces the
// earlier answer.
class PayrollRulesClientTest : public testing::PayrollClientTest {};

TEST_F(PayrollRulesClientTest, ACalculationIsFetchedCheckedAndCached) {
    signIn();
    server.route("GET", "/api/payroll/calculation",
                 FakeResponse::json(200, testing::calculationJson(testing::kPayrollEmployee, "2026-10")));
    // The employee id goes in with a leading blank while the expected target has none, so the
    // client has to trim it before it builds the query.
    const PayrollCalculation calculation =
        testing::runTask(client->loadPayrollCalculation(" " + testing::kPayrollEmployee, "2026-10"));
    EXPECT_FALSE(calculation.fromCache);
    EXPECT_EQ(calculation.remaining_amount, Money::fromKopecks(400000));
    const auto& request = server.requests().back();
    EXPECT_EQ(request.target, "/api/payroll/calculation?employee_id=" + testing::kPayrollEmployee + "&period=2026-10");
    EXPECT_EQ(request.header("authorization"), "Bearer access-1");
    ASSERT_TRUE(stored(payrollCalculationCacheKey(testing::kPayrollEmployee, "2026-10")));
}

TEST_F(PayrollRulesClientTest, A401RefreshesOnceAndRepeatsWithTheNewToken) {
    signIn();
    server.enqueue(FakeResponse::json(401, Json{{"detail", "expired"}}));
    server.enqueue(FakeResponse::json(200, testing::calculationJson(testing::kPayrollEmployee, "2026-10")));
    testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10"));
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer access-2");

    // Here the repeat is refused as well, and the 401 is raised although the load above succeeded
    // for the same employee and month. The counter runs on from the first half, so 1 + 1 gives the
    // 2 expected below.
    server.enqueue(FakeResponse::json(401, Json::object()));
    server.enqueue(FakeResponse::json(401, Json::object()));
    try {
        testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10"));
        FAIL() << "a second 401 passed";
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 401);
    }
    EXPECT_EQ(refreshes, 2) << "never more than one repeat";
}

TEST_F(PayrollRulesClientTest, TheCacheStandsInOnlyWhenTheServerCannotBeReached) {
    signIn();
    server.route("GET", "/api/payroll/calculation",
                 FakeResponse::json(200, testing::calculationJson(testing::kPayrollEmployee, "2026-10")));
    testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10"));
    clock.advance(std::chrono::hours(24 * 120));  // four months later: no age limit

    server.route("GET", "/api/payroll/calculation", FakeResponse::json(503, Json{{"detail", "down"}}));
    const PayrollCalculation offline =
        testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10"));
    EXPECT_TRUE(offline.fromCache);

    server.route("GET", "/api/payroll/calculation", FakeResponse::json(404, Json{{"detail", "none"}}));
    EXPECT_THROW(testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10")), ApiHttpError)
        << "a 404 is raised although a calculation is cached";

    Json malformed = testing::calculationJson(testing::kPayrollEmployee, "2026-10");
    malformed["payable"] = "yes";
    server.route("GET", "/api/payroll/calculation", FakeResponse::json(200, malformed));
    EXPECT_THROW(testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10")), FormatError)
        << "a malformed answer never falls back";

    // A dropped connection brings the cached calculation back. This also shows that the 404 and
    // the malformed answer before it neither removed nor overwrote the stored entry.
    server.route("GET", "/api/payroll/calculation", FakeResponse::reset());
    EXPECT_TRUE(testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10")).fromCache);
    EXPECT_THROW(testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-11")),
                 HttpClientError)
        << "no cached calculation of that month";
}

TEST_F(PayrollRulesClientTest, RefusalsBeforeAnyRequest) {
    // This must run before signIn(): the arguments are valid ones that load elsewhere, so only the
    // missing sign-in can cause the StateError.
    EXPECT_THROW(testing::runTask(client->loadPayrollCalculation(testing::kPayrollEmployee, "2026-10")), StateError);
    signIn();
    // After the sign-in it is the arguments that are refused: an id that is blank once trimmed,
    // and a month written with one digit. The exception type is the same for both, so the message
    // tells them apart.
    const struct {
        std::string employee, month, message;
    } cases[] = {
        {" ", "2026-10", "У сотрудника нет серверного идентификатора."},
        {testing::kPayrollEmployee, "2026-1", "Некорректный месяц расчёта зарплаты."},
    };
    for (const auto& c : cases) {
        try {
            testing::runTask(client->loadPayrollCalculation(c.employee, c.month));
            ADD_FAILURE() << c.message;
        } catch (const StateError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PayrollRulesClientTest, SnapshotsAreCachedPerUser) {
    signIn("u1");
    server.route("GET", "/api/payroll/calculations",
                 FakeResponse::json(200, testing::snapshotJson("2026-10", {"a-1", "b-2"})));
    // The second argument permits the cached snapshot to stand in when the server can't be
    // reached; it doesn't keep the client from asking the server first.
    const PayrollCalculationsSnapshot snapshot = testing::runTask(client->loadPayrollSnapshot("2026-10", true));
    EXPECT_EQ(snapshot.items.size(), 2U);
    EXPECT_EQ(server.requests().back().target, "/api/payroll/calculations?period=2026-10");
    EXPECT_TRUE(stored(payrollSnapshotCacheKey("u1", "2026-10")));

    server.route("GET", "/api/payroll/calculations", FakeResponse::reset());
    EXPECT_TRUE(testing::runTask(client->loadPayrollSnapshot("2026-10", true)).fromCache);
    EXPECT_THROW(testing::runTask(client->loadPayrollSnapshot("2026-10", false)), HttpClientError)
        << "a refresh without fallback raises";

    // The server still drops the connection, so u2 could only succeed from the cache, where the
    // entry lies under u1's key. The direct cache read below gives an empty result instead of
    // throwing.
    signIn("u2");
    EXPECT_THROW(testing::runTask(client->loadPayrollSnapshot("2026-10", true)), HttpClientError)
        << "the second user does not see the first user's snapshot";
    EXPECT_FALSE(testing::runTask(client->readCachedPayrollSnapshot("2026-10")));

    // The answer is well formed but for September while October was asked. It has to be refused,
    // or September's figures would pass for October's.
    server.route("GET", "/api/payroll/calculations",
                 FakeResponse::json(200, testing::snapshotJson("2026-09", {"a-1"})));
    try {
        testing::runTask(client->loadPayrollSnapshot("2026-10", true));
        FAIL() << "another month passed";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Сервер вернул снимок зарплаты за другой месяц.");
    }
}

TEST_F(PayrollRulesClientTest, RuleAndPenaltyBodies) {
    signIn();
    // One entry is an object and the other is the bare text "x". The list has size 1 because an
    // entry that isn't an object is skipped rather than failing the whole answer.
    server.route("GET", "/api/payroll/late-shift-rules",
                 FakeResponse::json(200, Json{{"items", Json::array({Json{{"point_id", "p"}}, "x"})}}));
    EXPECT_EQ(testing::runTask(client->listLateShiftRules()).size(), 1U);
    server.route("GET", "/api/payroll/late-shift-rules", FakeResponse::json(200, Json::object()));
    EXPECT_TRUE(testing::runTask(client->listLateShiftRules()).empty());

    server.setFallback([](const testing::RecordedRequest&) { return FakeResponse::json(200, Json::object()); });
    // The blanks around the point id and the reason are trimmed. The slash inside the id becomes
    // %2F, as a bare one would split the id into two path segments and address another resource.
    testing::runTask(client->saveLateShiftRule(" p/1 ", true, 600, 15, Money::fromRoubles(250.5), " опоздание "));
    const auto& put = server.requests().back();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.target, "/api/payroll/late-shift-rules/p%2F1");
    EXPECT_EQ(Json::parse(put.body.toStdString()), (Json{{"enabled", true},
                                                         {"cutoff_minute", 600},
                                                         {"grace_minutes", 15},
                                                         {"amount", 250.5},
                                                         {"reason", "опоздание"}}));

    // The moment is given at +03:00 and sent in UTC, so 12:00 becomes 09:00, with milliseconds
    // written out. The point is a blank string, not an absent one, and still has to leave no key
    // in the body.
    testing::runTask(client->createPayrollPenalty(testing::kPayrollEmployee,
                                                  *Instant::parseIso8601("2026-10-05T12:00:00+03:00"), std::string(" "),
                                                  "Опоздание", Money::fromRoubles(300)));
    const Json body = Json::parse(server.requests().back().body.toStdString());
    EXPECT_FALSE(body.contains("point_id")) << "no point: no key at all";
    EXPECT_TRUE(body.at("amount").is_number());
    EXPECT_EQ(body.at("occurred_at"), "2026-10-05T09:00:00.000Z");
}

// The late rule's and the penalty's request bodies over amounts whole, with
// kopecks, large and inexact as a double, byte for byte as recorded before
// their money became one value.
TEST_F(PayrollRulesClientTest, TheBodiesAreTheRecordedOnesByteForByte) {
    signIn();
    server.setFallback([](const testing::RecordedRequest&) { return FakeResponse::json(200, Json::object()); });
    testing::RandomIds ids;
    std::string bodies;
    // 0.1 + 0.2 gives 0.30000000000000004 as a double and not 0.3, so the list holds both.
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        testing::runTask(client->saveLateShiftRule("p-1", true, 600, 15, Money::fromRoubles(amount), "опоздание"));
        // Each amount adds the rule's body and then the penalty's, twelve in all for six amounts.
        // The golden text depends on this order as well as on the order of the amounts.
        bodies += server.requests().back().body.toStdString() + "\n";
        testing::runTask(client->createPayrollPenalty(testing::kPayrollEmployee,
                                                      *Instant::parseIso8601("2026-10-05T12:00:00+03:00"),
                                                      std::string("p-1"), "Опоздание", Money::fromRoubles(amount)));
        bodies += server.requests().back().body.toStdString() + "\n";
    }
    testing::expectGoldenPayloads(ids.masked(bodies), "staff/payroll/golden/payroll_rules_bodies.golden");
}

}  // namespace
}  // namespace nurv
