#pragma once
// The rows of the export section's client and inventory lists (row 0 the
// column names), as plain values for the CSV encoder.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/service_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "id", "fio", "phone", "card", "passport", "address", "created_at"; the
// name parts that are not blank joined by one blank; "yes" or "no".
Json clientsCsvRows(const std::vector<ClientRecord>& clients);

// "id", "name", "category", "point", "status", "price", "size"; the
// category key of the item, the price as a real number.
Json inventoryCsvRows(const std::vector<InventoryItemRecord>& items);

// "id", "name", "category", "price", "description".
Json servicesCsvRows(const std::vector<ServiceRecord>& services);

// "id", "name", "sku", "category", "point", "quantity", "purchase",
// "selling".
Json partsCsvRows(const std::vector<PartStockRecord>& parts);

// The name of the first employee with the id; empty for none or an id that
// no employee has.
std::string employeeNameById(const std::vector<EmployeeRecord>& employees, std::optional<std::int64_t> id);

// The expense's employee: the trimmed name of the employee of its id, else
// the name stored on the expense (its actor_name) when it has no employee
// id, else "Сотрудник #" and the id.
std::string expenseEmployeeName(const CashOperationRecord& expense, const std::vector<EmployeeRecord>& employees);

// "id", "date", "category", "amount", "payment_type", "point", "employee",
// "comment", in the order of the cash data.
Json expensesCsvRows(const std::vector<CashOperationRecord>& expenses, const std::vector<EmployeeRecord>& employees);

// "id", "date", "category", "amount", "payment_type", "point", "actor",
// "comment".
Json incomesCsvRows(const std::vector<CashIncomeRecord>& incomes);

}  // namespace nurv
