// The shell's payroll rule and penalty operations against the fake server:
// a point whose server id is blanks sends nothing, an employee without a
// server id neither, a penalty for an employee whose point is not loaded
// goes without point_id, and a 401 refreshes the session once and repeats
// the same request.

#include "staff/payroll/payroll_penalty_rules.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "payroll_client_fixture.h"
#include "payroll_fixtures.h"
#include "support/async_test.h"

namespace nurv {
namespace {

class PayrollShellOperationsTest : public testing::PayrollClientTest {
protected:
    static EmployeeRecord employeeAt(std::optional<std::int64_t> pointId) {
        EmployeeRecord employee;
        employee.id = 5;
        employee.name = "Соколова Вера";
        employee.local_ref = " " + testing::kPayrollEmployee + " ";
        employee.point_id = pointId;
        return employee;
    }
};

TEST_F(PayrollShellOperationsTest, RefusalsSendNothing) {
    signIn();
    const RentalPoint blank{3, "Центральная", std::string("   ")};
    EXPECT_THROW(testing::runTask(saveLateShiftRuleForPoint(client.get(), blank, true, 540, 10, Money::fromRoubles(500),
                                                            "Опоздание")),
                 StateError);
    EmployeeRecord nobody = employeeAt(3);
    nobody.local_ref.reset();
    EXPECT_THROW(testing::runTask(chargeEmployeePenalty(client.get(), {blank}, nobody, Money::fromRoubles(300),
                                                        "Опоздание", *Instant::parseIso8601("2026-10-05T09:00:00Z"))),
                 StateError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PayrollShellOperationsTest, APenaltyWithoutItsPointAndARepeatAfter401) {
    signIn();
    server.enqueue(FakeResponse::json(401, Json{{"detail", "expired"}}));
    server.enqueue(FakeResponse::json(200, Json::object()));
    const std::vector<RentalPoint> loaded = {RentalPoint{7, "Парк", std::string("p-7")}};
    testing::runTask(chargeEmployeePenalty(client.get(), loaded, employeeAt(3), Money::fromRoubles(300), " Опоздание ",
                                           *Instant::parseIso8601("2026-10-05T12:00:00+03:00")));
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(server.requests().size(), 2U);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/payroll/penalties");
    }
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer access-2");
    const Json body = Json::parse(server.requests()[1].body.toStdString());
    EXPECT_EQ(body.at("employee_id"), testing::kPayrollEmployee);
    EXPECT_FALSE(body.contains("point_id"));
    EXPECT_EQ(body.at("reason"), "Опоздание");

    server.enqueue(FakeResponse::json(200, Json::object()));
    testing::runTask(chargeEmployeePenalty(client.get(), loaded, employeeAt(7), Money::fromRoubles(300), "Опоздание",
                                           *Instant::parseIso8601("2026-10-05T12:00:00+03:00")));
    EXPECT_EQ(Json::parse(server.requests().back().body.toStdString()).at("point_id"), "p-7");

    server.enqueue(FakeResponse::json(401, Json::object()));
    server.enqueue(FakeResponse::json(200, Json::object()));
    testing::runTask(
        saveLateShiftRuleForPoint(client.get(), loaded[0], true, 540, 10, Money::fromRoubles(500), "Опоздание"));
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(server.requests().back().method, "PUT");
    EXPECT_EQ(server.requests().back().target, "/api/payroll/late-shift-rules/p-7");
}

// A penalty whose answer is lost is told as unconfirmed, not as refused; the
// same penalty charged again goes under the same key and first moment, so a
// server that honours the key books it once (within a day). Once answered, the next penalty
// has a key of its own; a refusal drops the key and is told as a refusal.
TEST_F(PayrollShellOperationsTest, APenaltyWhoseAnswerIsLostIsRepeatedUnderItsKey) {
    signIn();
    const std::vector<RentalPoint> loaded = {RentalPoint{7, "Парк", std::string("p-7")}};
    const auto charge = [&](double amount, const char* at) {
        return chargeEmployeePenalty(client.get(), loaded, employeeAt(7), Money::fromRoubles(amount), "Опоздание",
                                     *Instant::parseIso8601(at));
    };
    const auto sentBody = [&](std::size_t request) { return Json::parse(server.requests().at(request).body); };
    server.enqueue(FakeResponse::reset());
    EXPECT_THROW(testing::runTask(charge(300, "2026-10-05T09:00:00Z")), PenaltyUnconfirmedError);
    server.enqueue(FakeResponse::json(201, Json{{"id", "penalty-1"}}));
    testing::runTask(charge(300, "2026-10-05T09:05:00Z"));
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(sentBody(0), sentBody(1));
    EXPECT_EQ(sentBody(1).at("occurred_at"), "2026-10-05T09:00:00.000Z");
    EXPECT_TRUE(sentBody(1).at("idempotency_key").is_string());

    server.enqueue(FakeResponse::json(201, Json{{"id", "penalty-2"}}));
    testing::runTask(charge(300, "2026-10-05T10:00:00Z"));
    EXPECT_NE(sentBody(2).at("idempotency_key"), sentBody(1).at("idempotency_key"));

    server.enqueue(FakeResponse::json(422, Json{{"detail", "В штрафе нет сотрудника или суммы."}}));
    EXPECT_THROW(testing::runTask(charge(500, "2026-10-05T11:00:00Z")), ApiHttpError);
    server.enqueue(FakeResponse::json(201, Json{{"id", "penalty-3"}}));
    testing::runTask(charge(500, "2026-10-05T11:30:00Z"));
    EXPECT_NE(sentBody(4).at("idempotency_key"), sentBody(3).at("idempotency_key"));
    EXPECT_EQ(sentBody(4).at("occurred_at"), "2026-10-05T11:30:00.000Z");

    // An unconfirmed penalty is the same one only within a day.
    server.enqueue(FakeResponse::reset());
    EXPECT_THROW(testing::runTask(charge(200, "2026-10-05T12:00:00Z")), PenaltyUnconfirmedError);
    server.enqueue(FakeResponse::json(201, Json{{"id", "penalty-4"}}));
    testing::runTask(charge(200, "2026-10-06T12:00:00Z"));
    EXPECT_NE(sentBody(6).at("idempotency_key"), sentBody(5).at("idempotency_key"));
    EXPECT_EQ(sentBody(6).at("occurred_at"), "2026-10-06T12:00:00.000Z");
}

}  // namespace
}  // namespace nurv
