#pragma once
// The plain peer of a point's cash data for a period, with sqlite3 and the
// JSON reader alone: the rental points, the period's cash rows and shifts,
// the point's open shifts, the stored drawer, the shifts the rows and the
// drawer name, the correction notes, and the active shift's rows read; the
// income and expense records, the totals, the shift list, the active shift
// and its cash sums built from them.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nurv::bench {

struct PlainScopedCashFigures {
    std::size_t incomes = 0;
    std::size_t expenses = 0;
    std::size_t shifts = 0;
    std::size_t expenseCategories = 0;
    std::int64_t incomeTotal = 0;  // kopecks, as every figure below
    std::int64_t expenseTotal = 0;
    std::int64_t cashIncomeTotal = 0;
    std::int64_t cashExpenseTotal = 0;
    std::int64_t encashmentTotal = 0;
    std::string currentShift;
    std::int64_t currentCashIncome = 0;
    std::int64_t currentCashExpense = 0;
    std::int64_t currentEncashment = 0;
    std::int64_t drawer = 0;
    std::size_t textBytes = 0;  // of the records built, so nothing is left unbuilt

    bool operator==(const PlainScopedCashFigures& other) const;
};

// Dates are "YYYY-MM-DD", both ends included.
PlainScopedCashFigures plainScopedCashData(sqlite3* db, const std::string& pointId, const std::string& from,
                                           const std::string& to);

}  // namespace nurv::bench
