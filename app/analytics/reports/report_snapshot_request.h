#pragma once
// The report snapshot request: everything the aggregation of one point
// scope and period needs, as flat rows of plain values, so that it can cross
// to the report worker. The row layouts (positions of each record's fields)
// are fixed here and read back by the aggregation.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ReportSnapshotRequest {
    std::string worker_key;
    bool has_point = false;
    std::int64_t point_id = 0;
    std::string point_name;
    std::string point_external_id;
    Instant date_from;
    Instant date_to;
    Json inventory = Json::array();
    Json clients = Json::array();
    Json rentals = Json::array();
    Json repairs = Json::array();
    Json parts = Json::array();
    Json employees = Json::array();
    Json cash_incomes = Json::array();
    Json point_cash_expenses = Json::array();
    Json all_cash_expenses = Json::array();
    Json shifts = Json::array();
    Money cash_closing_balance;
    std::int64_t pending_operations = 0;
    std::int64_t failed_operations = 0;
    std::int64_t pending_photos = 0;
    std::string last_cache_at;
    std::int64_t debug_delay_ms = 0;
};

// The typed lists a request is built from.
struct ReportSourceLists {
    std::vector<InventoryItemRecord> inventory;
    std::vector<ClientRecord> clients;
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
    std::vector<PartStockRecord> parts;
    std::vector<EmployeeRecord> employees;
    std::vector<CashIncomeRecord> cashIncomes;
    std::vector<CashOperationRecord> pointCashExpenses;
    std::vector<CashOperationRecord> allCashExpenses;
    std::vector<EmployeeShiftRecord> shifts;
};

// The elements of a list that are lists themselves (moved out of it); none
// for a value that is no list.
Json readListOfLists(Json value);

// One row per record, by the layouts of the request.
Json inventoryReportRow(const InventoryItemRecord& item);
Json clientReportRow(const ClientRecord& client);
Json rentalReportRow(const RentalRecord& rental);
Json repairReportRow(const RepairRecord& repair);
Json partReportRow(const PartStockRecord& part);
Json employeeReportRow(const EmployeeRecord& employee);
Json incomeReportRow(const CashIncomeRecord& income);
Json expenseReportRow(const CashOperationRecord& expense);
Json shiftReportRow(const EmployeeShiftRecord& shift);

// failed_operations and debug_delay_ms are 0.
ReportSnapshotRequest buildReportSnapshotRequest(std::string workerKey, const Instant& firstDay, const Instant& lastDay,
                                                 const std::optional<RentalPoint>& point,
                                                 const ReportSourceLists& lists, Money cashClosingBalance,
                                                 std::int64_t pendingOperations, std::int64_t pendingPhotos,
                                                 std::string lastCacheAt);

// The 23 keys in order; dates as local ISO-8601 texts with milliseconds.
Json reportSnapshotRequestToMap(ReportSnapshotRequest request);

// Read on the worker, leniently; a missing or unreadable date raises
// FormatError. The row lists are moved out of the map.
ReportSnapshotRequest reportSnapshotRequestFromMap(Json map);

}  // namespace nurv
