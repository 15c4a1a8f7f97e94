/*
 * Maps cached records to JSON rows for the CSV encoder. Each list function starts with a row of
 * column names and adds one row per record in the given order, so the values must be listed in the
 * order of those names. Prices and amounts go through moneyJsonReal, and the expense rows also
 * resolve the employee through expenseEmployeeName.
 */
#include "reports/export/csv_export_rows.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/records/money_value.h"

namespace nurv {

namespace {

// An absent value becomes null, which the encoder writes as an empty cell.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Joins last, first and middle name in that order. Skipping blank parts before adding the
// separator avoids double or trailing spaces: "Иванов", " " and "Петрович" give "Иванов Петрович".
std::string fullNameOf(const ClientRecord& client) {
    std::string name;
    for (const std::string* part : {&client.last_name, &client.first_name, &client.middle_name}) {
        const std::string trimmed = trimText(*part);
        if (trimmed.empty()) continue;
        if (!name.empty()) name += ' ';
        name += trimmed;
    }
    return name;
}

}  // namespace

Json clientsCsvRows(const std::vector<ClientRecord>& clients) {
    Json rows = Json::array({Json::array({"id", "fio", "phone", "card", "passport", "address", "created_at"})});
    for (const ClientRecord& client : clients)
        rows.push_back(Json::array({client.id, fullNameOf(client), client.phone, client.has_card ? "yes" : "no",
                                    optionalText(client.passport), optionalText(client.address),
                                    optionalText(client.created_at)}));
    return rows;
}

Json inventoryCsvRows(const std::vector<InventoryItemRecord>& items) {
    Json rows = Json::array({Json::array({"id", "name", "category", "point", "status", "price", "size"})});
    // The category is the key worked out from the whole item, not a field copied from the record.
    for (const InventoryItemRecord& item : items)
        rows.push_back(Json::array({item.id, item.name, inventoryCategoryKeyOfItem(item), item.point_name, item.status,
                                    moneyJsonReal(item.price), item.size}));
    return rows;
}

Json servicesCsvRows(const std::vector<ServiceRecord>& services) {
    Json rows = Json::array({Json::array({"id", "name", "category", "price", "description"})});
    for (const ServiceRecord& service : services)
        rows.push_back(Json::array(
            {service.id, service.name, service.category, moneyJsonReal(service.price), service.description}));
    return rows;
}

Json partsCsvRows(const std::vector<PartStockRecord>& parts) {
    Json rows =
        Json::array({Json::array({"id", "name", "sku", "category", "point", "quantity", "purchase", "selling"})});
    for (const PartStockRecord& part : parts)
        rows.push_back(Json::array({part.id, part.name, part.sku, part.category, part.point_name, part.quantity,
                                    moneyJsonReal(part.purchase_price), moneyJsonReal(part.selling_price)}));
    return rows;
}

// A linear search, made once per expense by the expense list; with duplicate ids the earlier
// employee wins.
std::string employeeNameById(const std::vector<EmployeeRecord>& employees, std::optional<std::int64_t> id) {
    if (!id) return {};
    for (const EmployeeRecord& employee : employees)
        if (employee.id == *id) return employee.name;
    return {};
}

// The stored actor name is used just when the expense has no employee id. With an id that finds
// nobody, or a blank name, the result is a numbered placeholder: id 17 gives "Сотрудник #17".
std::string expenseEmployeeName(const CashOperationRecord& expense, const std::vector<EmployeeRecord>& employees) {
    if (!expense.employee_id) return expense.actor_name;
    const std::string name = trimText(employeeNameById(employees, expense.employee_id));
    if (!name.empty()) return name;
    return "Сотрудник #" + std::to_string(*expense.employee_id);
}

Json expensesCsvRows(const std::vector<CashOperationRecord>& expenses, const std::vector<EmployeeRecord>& employees) {
    Json rows = Json::array(
        {Json::array({"id", "date", "category", "amount", "payment_type", "point", "employee", "comment"})});
    // The employees are needed here just for the name column; an unknown employee does not drop
    // the expense.
    for (const CashOperationRecord& expense : expenses)
        rows.push_back(Json::array({expense.id, expense.date, expense.category, moneyJsonReal(expense.amount),
                                    expense.payment_type, expense.point_name, expenseEmployeeName(expense, employees),
                                    expense.comment}));
    return rows;
}

Json incomesCsvRows(const std::vector<CashIncomeRecord>& incomes) {
    // The seventh column is "actor" here and "employee" in the expense list: incomes show the
    // stored actor name without any lookup.
    Json rows =
        Json::array({Json::array({"id", "date", "category", "amount", "payment_type", "point", "actor", "comment"})});
    for (const CashIncomeRecord& income : incomes)
        rows.push_back(Json::array({income.id, income.date, income.category, moneyJsonReal(income.amount),
                                    income.payment_type, income.point_name, income.actor_name, income.comment}));
    return rows;
}

}  // namespace nurv
