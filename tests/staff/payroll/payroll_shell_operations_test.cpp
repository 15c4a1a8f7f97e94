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
    EXPECT_THROW(testing::runTask(saveLateShiftRuleForPoint(client.get(), blank, true, 540, 10, 500, "Опоздание")),
                 StateError);
    EmployeeRecord nobody = employeeAt(3);
    nobody.local_ref.reset();
    EXPECT_THROW(testing::runTask(chargeEmployeePenalty(client.get(), {blank}, nobody, 300, "Опоздание",
                                                        *Instant::parseIso8601("2026-10-05T09:00:00Z"))),
                 StateError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PayrollShellOperationsTest, APenaltyWithoutItsPointAndARepeatAfter401) {
    signIn();
    server.enqueue(FakeResponse::json(401, Json{{"detail", "expired"}}));
    server.enqueue(FakeResponse::json(200, Json::object()));
    const std::vector<RentalPoint> loaded = {RentalPoint{7, "Парк", std::string("p-7")}};
    testing::runTask(chargeEmployeePenalty(client.get(), loaded, employeeAt(3), 300, " Опоздание ",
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
    testing::runTask(chargeEmployeePenalty(client.get(), loaded, employeeAt(7), 300, "Опоздание",
                                           *Instant::parseIso8601("2026-10-05T12:00:00+03:00")));
    EXPECT_EQ(Json::parse(server.requests().back().body.toStdString()).at("point_id"), "p-7");

    server.enqueue(FakeResponse::json(401, Json::object()));
    server.enqueue(FakeResponse::json(200, Json::object()));
    testing::runTask(saveLateShiftRuleForPoint(client.get(), loaded[0], true, 540, 10, 500, "Опоздание"));
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(server.requests().back().method, "PUT");
    EXPECT_EQ(server.requests().back().target, "/api/payroll/late-shift-rules/p-7");
}

}  // namespace
}  // namespace nurv
