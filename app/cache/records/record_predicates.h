#pragma once
// The shared yes/no tests on records and status texts, the running totals
// over records and the report times of records. Words are compared after
// trimming and lower-casing; every test is a pure function and never fails.

#include "cache/records/client_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/records/values/analytics_source_rows.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// payment_status is "paid", "оплачен", "оплачено" or "оплачена".
bool isRepairPaid(const RepairRecord& repair);
// "cancelled" or "canceled", or a text that contains "отмен".
bool isCancelledStatus(std::string_view status);
// closed_at is not blank, or the status is a finished rental word.
bool isRentalFinished(const RentalRecord& rental);
// Not finished, and its end_time reads as a time before `now`.
bool isRentalOverdue(const RentalRecord& rental, const Instant& now);
// payment_status is empty, "paid", "closed", "completed", "оплачен" or
// "оплачено" (the two Russian words also in their double-encoded form, as
// their UTF-8 bytes read as Windows-1251 once).
bool isRentalPaid(const RentalRecord& rental);
bool isDailyTariffRental(const RentalRecord& rental);
bool isNightTariffRental(const RentalRecord& rental);
// A deletion word: delete, deleted, removed, pending_delete, or a text that
// contains "delete" or "удал".
bool isDeletedStatusText(std::string_view text);
// Its status or its local_state is a deletion word.
bool isRentalMarkedDeleted(const RentalRecord& rental);
// The records the reports count in a period (by rentalReportTime and
// repairReportTime): a rental neither deleted nor cancelled, a repair not
// cancelled. The analytics' drill-down lists the same.
bool isReportedRental(const RentalRecord& rental);
bool isReportedRepair(const RepairRecord& repair);
// "repair", "maintenance", "service" or "broken", or a text that contains
// "ремонт".
bool isInventoryStatusInRepair(std::string_view status);
// The shift's status is "active".
bool isStatusActive(const EmployeeShiftRecord& shift);
// One piece left, or fewer.
bool isLowStockPart(const PartStockRecord& part);
// True without a point; a client without a registration point id matches
// by its registration point name, else by the point's external id or the
// text of its integer id.
bool isClientOfPoint(const ClientRecord& client, const std::optional<RentalPoint>& point);
// The payment type of the operation is cash (an empty one included).
bool isCashPaymentType(const CashOperationRecord& operation);
// A repair refund or prepayment by its entity type.
bool isRepairMoneyOperation(const CashOperationRecord& operation);
bool isRepairMoneyIncome(const CashIncomeRecord& income);
// Linked to a rental with a non-blank entity_id: one of the rental's own
// money rows as the rentals list files them (isRentalMoneyEntityType: its
// payments and its corrections' rows, "rental" or "rentals", no deposit).
bool isRentalIncome(const CashIncomeRecord& income);
// A booking's prepayment by its entity type (isBookingPrepaymentEntityType).
bool isBookingPrepaymentIncome(const CashIncomeRecord& income);
// Not deleted, and its status is no voided-row word.
bool isLiveRentalItemRow(const AnalyticsSourceRow& row);
// Not deleted, and an income by its payload's type.
bool isLiveIncomeRow(const AnalyticsSourceRow& row);

Money sumRentalPrice(const std::vector<RentalRecord>& rentals);

// The local time by which a record falls into a report period; nothing when
// the text taken does not read as an ISO-8601 date or time.
std::optional<Instant> cashRowReportTime(const CashIncomeRecord& income);
std::optional<Instant> cashRowReportTime(const CashOperationRecord& operation);
// The first present of closed_at, updated_at, created_at.
std::optional<Instant> repairReportTime(const RepairRecord& repair);
// start_time for the tariffs night, daily and day, else the first present of
// closed_at, start_time, created_at, end_time; created_at when that does not
// read.
std::optional<Instant> rentalReportTime(const RentalRecord& rental);
// The first present of completed_at, started_at, date.
std::optional<Instant> shiftReportTime(const EmployeeShiftRecord& shift);
std::optional<Instant> clientReportTime(const ClientRecord& client);

}  // namespace nurv
