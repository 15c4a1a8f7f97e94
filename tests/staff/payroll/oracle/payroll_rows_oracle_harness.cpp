// Reads one month of local records as JSON on stdin (employees, schedule
// shifts, repairs, income and expense rows, the month and today) and writes
// the payroll rows that the payroll screen computes from them.

#include "staff/payroll/payroll_rows.h"

#include "core/base/clock.h"

#include <QCoreApplication>

#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using nurv::Json;

// A clock that stands at one moment.
class StillClock final : public nurv::Clock {
public:
    explicit StillClock(nurv::Instant now) : now_(now) {}
    nurv::Instant now() const override { return now_; }
    nurv::Duration monotonic() const override { return nurv::Duration(0); }
    nurv::TimerId callAfter(nurv::Duration, std::function<void()>) override { return 0; }
    void cancel(nurv::TimerId) override {}

private:
    nurv::Instant now_;
};

std::optional<std::int64_t> optionalId(const Json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) return std::nullopt;
    return found->get<std::int64_t>();
}

std::optional<std::string> optionalText(const Json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

template <typename T, typename F>
nurv::PayrollList<T> listOf(const Json& rows, F read) {
    auto list = std::make_shared<std::vector<T>>();
    for (const Json& row : rows) list->push_back(read(row));
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const Json month = Json::parse(input);
    StillClock clock(*nurv::Instant::parseIso8601(month.at("today").get<std::string>() + "T12:00:00"));
    nurv::PayrollRowInputs inputs;
    inputs.month = *nurv::Instant::parseIso8601(month.at("month").get<std::string>() + "-01T00:00:00");
    inputs.employees = listOf<nurv::EmployeeRecord>(month.at("employees"), [](const Json& row) {
        nurv::EmployeeRecord e;
        e.id = row.at("id");
        e.name = row.at("name");
        e.salary_per_shift = nurv::Money::fromRoubles(row.value("salary_per_shift", 0.0));
        e.repair_percent = row.value("repair_percent", 0.0);
        e.parts_percent = row.value("parts_percent", 0.0);
        e.point_name = row.value("point_name", "");
        return e;
    });
    inputs.shiftRows = listOf<nurv::EmployeeShiftRecord>(month.at("shifts"), [](const Json& row) {
        nurv::EmployeeShiftRecord s;
        s.id = row.at("id");
        s.employee_id = optionalId(row, "employee_id");
        s.employee_name = row.value("employee_name", "");
        s.date = row.at("date");
        s.status = row.at("status");
        s.schedule_source = row.value("schedule_source", "");
        return s;
    });
    inputs.repairs = listOf<nurv::RepairRecord>(month.at("repairs"), [](const Json& row) {
        nurv::RepairRecord r;
        r.id = row.at("id");
        r.employee_id = optionalId(row, "employee_id");
        r.admin_name = row.value("admin_name", "");
        r.client_name = row.value("client_name", "");
        r.price = nurv::Money::fromRoubles(row.at("price").get<double>());
        r.parts_amount = nurv::Money::fromRoubles(row.value("parts_amount", 0.0));
        r.amount_split_explicit = row.value("amount_split_explicit", false);
        r.payment_status = row.at("payment_status");
        r.status = row.at("status");
        r.closed_at = optionalText(row, "closed_at");
        r.created_at = optionalText(row, "created_at");
        return r;
    });
    inputs.incomeRows = listOf<nurv::CashIncomeRecord>(month.at("incomes"), [](const Json& row) {
        nurv::CashIncomeRecord i;
        i.id = row.at("id");
        i.date = row.at("date");
        i.category = row.at("category");
        i.comment = row.value("comment", "");
        i.amount = nurv::Money::fromRoubles(row.at("amount").get<double>());
        i.employee_id = optionalId(row, "employee_id");
        i.actor_name = row.value("actor_name", "");
        i.local_income_id = optionalText(row, "local_income_id");
        i.local_state = row.value("local_state", "");
        return i;
    });
    inputs.expenseRows = listOf<nurv::CashOperationRecord>(month.at("expenses"), [](const Json& row) {
        nurv::CashOperationRecord x;
        x.id = row.at("id");
        x.date = row.at("date");
        x.category = row.at("category");
        x.comment = row.value("comment", "");
        x.amount = nurv::Money::fromRoubles(row.at("amount").get<double>());
        x.point_name = row.value("point_name", "");
        x.employee_id = optionalId(row, "employee_id");
        x.actor_name = row.value("actor_name", "");
        x.local_expense_id = optionalText(row, "local_expense_id");
        x.entity_type = optionalText(row, "entity_type");
        x.entity_id = optionalText(row, "entity_id");
        x.shift_id = optionalText(row, "shift_id");
        x.shift_date = optionalText(row, "shift_date");
        x.shift_employee_id = optionalId(row, "shift_employee_id");
        return x;
    });
    inputs.partCatalogue = std::make_shared<std::vector<nurv::PartStockRecord>>();
    nurv::PayrollComputationCache cache;
    Json rows = Json::array();
    for (const nurv::PayrollEmployeeRow& row : *nurv::computePayrollRows(inputs, cache, clock)) {
        rows.push_back(Json{{"employee_id", row.employee.id},
                            {"shift_days", row.shifts.size()},
                            {"shifts_amount", row.shiftsAmount.roubles()},
                            {"repair_bonus", row.repairBonus.roubles()},
                            {"parts_basis", row.partsBasis.roubles()},
                            {"parts_bonus", row.partsBonus.roubles()},
                            {"bike_bonus", row.bikeBonus.roubles()},
                            {"advances", row.advances.roubles()},
                            {"paid_out", row.paidOut.roubles()},
                            {"payable", nurv::payrollRowPayable(row).roubles()}});
    }
    std::cout << rows.dump();
    return 0;
}
