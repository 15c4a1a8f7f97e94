#pragma once
// The plain records in which the cash lists of one point and period travel
// to the cash screens: author names and corrections of the listed rows, the
// totals, and the bundle itself.

#include "cache/lists/cash_correction_note.h"
#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/named_item.h"
#include "cache/records/shift_record.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct UserNameLookup {
    // User id to the user's full name, else login.
    std::map<std::string, std::string> names;
    // Cash row id to the latest correction that targets it.
    std::map<std::string, CashCorrectionNote> corrections;
};

// Roubles.
struct CashTotals {
    std::vector<CashOperationRecord> business_expenses;  // without encashment and deposit returns
    double income_total = 0;                             // without deposits
    double expense_total = 0;                            // of the business expenses
    double cash_income_total = 0;                        // deposits included
    double cash_expense_total = 0;                       // encashment included
    double encashment_total = 0;
};

struct CashListBundle {
    std::vector<CashIncomeRecord> incomes;
    std::vector<CashOperationRecord> expenses;
    std::vector<NamedItem> expense_categories;
    std::vector<EmployeeShiftRecord> shifts;
    double income_total = 0;
    double expense_total = 0;
    double cash_income_total = 0;
    double cash_expense_total = 0;
    double encashment_total = 0;
    double balance = 0;  // income total minus expense total
    std::optional<EmployeeShiftRecord> current_shift;
    double current_shift_cash_income = 0;
    double current_shift_cash_expense = 0;
    double current_shift_encashment = 0;
    CashDrawerSnapshot drawer;  // the empty state when the drawer was not asked for
};

}  // namespace nurv
