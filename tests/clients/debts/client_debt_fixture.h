/*
 * Seeds one client row and prepares a matching administrator and employee, from which inputs()
 * builds a debt that createClientDebt accepts. Tests then change single fields to reach a refusal
 * or link a bike.
 */
#pragma once
// The main database with an administrator, their employee and one client,
// and the inputs of a debt charged to that client by hand.

#include "clients/debts/client_debt_creation.h"

#include <string>
#include <utility>

#include "clients_fixture.h"

namespace nurv::testing {

inline constexpr const char* kDebtPoint = "7c1d0000-0000-4000-8000-000000000001";
inline constexpr const char* kDebtEmployee = "7c1d0000-0000-4000-8000-000000000002";
inline constexpr const char* kDebtClient = "7c1d0000-0000-4000-8000-000000000003";
inline constexpr const char* kDebtBike = "7c1d0000-0000-4000-8000-000000000004";

class ClientDebtDatabaseTest : public ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        admin.role = "admin";
        admin.login = "anna";
        // The same number as the employee's id below, which ties the login to that employee.
        admin.employeeId = 7;
        employee.id = 7;
        employee.name = "Анна";
        employee.local_ref = kDebtEmployee;
        // Without this cached row the debt would be refused, as the client's card is looked up in
        // the local database.
        seedRow("clients", kDebtClient, Json::object({{"id", kDebtClient}, {"last_name", "Смирнова"}}));
    }
    // The result points to the fixture's admin, so it must not outlive the test. The amount is in
    // roubles and is rounded to kopecks: 1500.254 gives 1500.25.
    ClientDebtInputs inputs(double amount, std::string reason = "Погнут обод") {
        ClientDebtInputs in;
        in.login = &admin;
        in.clientId = kDebtClient;
        in.employee = employee;
        in.point = RentalPoint{1, "Центр", std::string(kDebtPoint)};
        in.amount = Money::fromRoubles(amount);
        in.reason = std::move(reason);
        return in;
    }
    LoginRecord admin;
    EmployeeRecord employee;
};

}  // namespace nurv::testing
