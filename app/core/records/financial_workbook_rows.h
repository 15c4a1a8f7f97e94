#pragma once
// The rows of the financial workbook: one cached cash operation as read
// (the classification's input) and the same operation classified, with its
// cash-flow and profit effects, review reasons and duplicate mark. Plain
// values that the shell state can hold.

#include "core/base/instant.h"
#include "core/enums/enums_business.h"
#include "core/text/money.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CashWorkbookSourceRow {
    std::string entity_id;
    Instant operation_at;
    std::optional<Instant> created_at;
    std::optional<Instant> updated_at;
    std::string type;
    std::int64_t amount_minor = 0;  // not negative
    std::string category;
    std::string subcategory;
    std::string point_id;
    std::string point;
    std::string employee_id;
    std::string employee;
    std::string counterparty;
    std::string payment_method;
    std::string comment;
    std::string actor;
    std::string source_type;
    // The record the row's money belongs to (its payload's entity_id).
    std::string source_id;
    Instant period_at;
    std::string period_basis;  // "Дата операции" or "Структурированный период: " and a payload key
    bool deleted = false;
    // A cancelled payment (an annulled rental's): kept for the audit as a
    // deleted row is, with no money of its own.
    bool cancelled = false;
    std::int64_t revision = 1;

    Money amount() const { return Money::fromKopecks(amount_minor); }
    const std::string& paymentMethod() const { return payment_method; }
};

struct FinancialOperationRow {
    std::string id;
    QDate operation_date;
    std::optional<Instant> created_at;
    std::optional<Instant> updated_at;
    std::string direction;
    std::int64_t amount_minor = 0;
    std::int64_t cash_flow_minor = 0;
    std::int64_t pnl_impact_minor = 0;
    FinancialClass financial_class = FinancialClass::unknownNeedsReview;
    std::string category;
    std::string subcategory;
    std::string point_id;
    std::string point;
    std::string employee_id;
    std::string employee;
    std::string counterparty;
    std::string payment_method;
    std::string comment;
    std::string actor;
    std::string source_type;
    QDate accounting_period;
    std::string accounting_period_basis;
    bool deleted = false;
    std::int64_t revision = 1;
    std::int64_t backdated_days = 0;  // 0 to 1000000
    std::vector<std::string> review_reasons;
    std::string duplicate_group_id;  // empty, or DUP- and at least four digits

    Money amount() const { return Money::fromKopecks(amount_minor); }
    const std::string& paymentMethod() const { return payment_method; }
};

}  // namespace nurv

namespace nurv {

// One calendar month of the workbook (all amounts signed kopecks).
struct FinancialMonthRow {
    QDate month;  // its first day
    std::int64_t revenue_minor = 0;
    std::int64_t operating_expense_minor = 0;
    std::int64_t payroll_minor = 0;
    std::int64_t operating_profit_minor = 0;
    std::int64_t capex_minor = 0;
    std::int64_t internal_movement_minor = 0;
    std::int64_t financing_minor = 0;
    std::int64_t owner_movement_minor = 0;
    std::int64_t cash_inflow_minor = 0;
    std::int64_t cash_outflow_minor = 0;
    std::int64_t net_cash_flow_minor = 0;
    std::int64_t review_count = 0;
    std::int64_t backdated_count = 0;
    std::int64_t duplicate_count = 0;
};

// One point of the workbook, or the business-wide row.
struct FinancialPointRow {
    std::string point;
    std::int64_t revenue_minor = 0;
    std::int64_t operating_expense_minor = 0;
    std::int64_t payroll_minor = 0;
    std::int64_t operating_profit_minor = 0;
    std::int64_t capex_minor = 0;
    std::int64_t net_cash_flow_minor = 0;
    std::int64_t review_count = 0;
    std::string row_type;  // "Общие расходы бизнеса" or "Точка"
};

struct FinancialWorkbookData {
    QDate date_from;
    QDate date_to;
    std::string point_name;
    Instant generated_at;  // local
    std::vector<FinancialOperationRow> operations;
    std::vector<FinancialMonthRow> months;
    std::vector<FinancialPointRow> points;
};

}  // namespace nurv
