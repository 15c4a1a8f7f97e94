#pragma once
// The tests of single expense and income records that the cash totals, the
// journals, the daily facts and the reports share: encashments, advances,
// deposit returns, deposits, bike and part sales, rental and repair money,
// manual income. The record text is the word key of category and comment.

#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The category alone holds an advance or debt word.
bool isAdvanceExpense(const CashOperationRecord& expense);
// The category alone is an encashment word.
bool isEncashmentOperation(const CashOperationRecord& expense);
// Category and comment name the return of a rental deposit.
bool isRentalDepositExpense(const CashOperationRecord& expense);
// Neither an encashment nor a deposit return.
bool isOrdinaryExpense(const CashOperationRecord& expense);
// A cash or rental deposit by its entity type, else by the deposit words of
// category and comment.
bool isDepositOperation(const CashIncomeRecord& income);
bool isNewBikeSale(const CashIncomeRecord& income);
bool isUsedBikeSale(const CashIncomeRecord& income);
bool isShopBikeSale(const CashIncomeRecord& income);
// A part or shop word, without a repair word and not a bike sale.
bool isPartSale(const CashIncomeRecord& income);
// Linked to a rental or repair entity (rentals, rental_items, repairs,
// repair_services, repair_parts); else, unless a part sale, a rental or
// repair word in the text.
bool isRentalOrRepairIncome(const CashIncomeRecord& income);
// Booked by hand: neither rental or repair income nor a deposit.
bool isManualIncome(const CashIncomeRecord& income);

// A cash row's entity type that links it to a rental's money: a rental's own
// rows and its corrections' ("rental", "rentals", "rental_refund",
// "rental_financial_split", ...), a deposit's left out.
bool isRentalMoneyEntityType(const std::optional<std::string>& type);
// A rental's own money: a cash row whose entity type is a rental's money and
// that names its rental. Every revenue figure takes such a row through its
// rental, never as an expense: an income is what the rental took; an expense
// (a refund, a correction's refund, the split it gave back, its transfer)
// is less of the rental's revenue, in its payment type. A correction's
// internal transfer pair thus nets out inside its rental's money.
bool isRentalOwnMoneyRow(const std::optional<std::string>& entityType, const std::optional<std::string>& entityId);
// What one rental earned: what its prices ask (`priceKopecks`, less what its
// booking took beforehand) less what was given back on it outside a
// correction (its `refunded_amount`), never below 0. A correction lowers the
// prices themselves. The rentals list, the reports and analytics take a
// rental's revenue by it.
std::int64_t rentalEarnedKopecks(std::int64_t priceKopecks, std::int64_t refundedKopecks);
// A booking's prepayment ("booking_prepayment"): its entity_id is the booking.
bool isBookingPrepaymentEntityType(const std::string& type);
// The money one paid rental gave back that its price already holds: its
// linked expenses (a deposit's return left out) when its linked incomes (no
// deposit) less them come to its price, as a correction leaves it; else none.
// The cash section counts those incomes whole and the refund and split as
// expenses, so the rental's revenue holds them beside the price.
std::vector<CashOperationRecord> moneyGivenBackWithinRentalPrice(
    std::int64_t priceKopecks, const std::vector<CashIncomeRecord>& linkedIncomes,
    const std::vector<CashOperationRecord>& linkedExpenses);

// A cash correction's row counts on the side of the row it corrects (its
// entity type "cash_correction_income_…" or "cash_correction_expense_…"):
// the reversal of an expense, an income row, is less expense; of an income,
// less income. The till takes it by its own type. True for an income row
// that counts as an expense (or the other way round).
bool isCorrectionOfTheOtherSide(const std::optional<std::string>& entityType, bool incomeRow);
// Each row of the two lists put on the side its money counts on: a
// correction's row of the other side moved over with its amount negated.
// Every figure of incomes and expenses is summed over these lists.
void putCorrectionRowsOnTheirSide(std::vector<CashIncomeRecord>& incomes, std::vector<CashOperationRecord>& expenses);

}  // namespace nurv
