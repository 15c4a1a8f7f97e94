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
#include "core/text/money.h"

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

struct CashTotals {
    std::vector<CashOperationRecord> business_expenses;  // without encashment and deposit returns
    Money income_total;                                  // without deposits
    Money expense_total;                                 // of the business expenses
    Money cash_income_total;                             // deposits included
    Money cash_expense_total;                            // encashment included
    Money encashment_total;
};

struct CashListBundle {
    std::vector<CashIncomeRecord> incomes;
    std::vector<CashOperationRecord> expenses;
    std::vector<NamedItem> expense_categories;
    std::vector<EmployeeShiftRecord> shifts;
    Money income_total;
    Money expense_total;
    Money cash_income_total;
    Money cash_expense_total;
    Money encashment_total;
    Money balance;  // income total minus expense total
    std::optional<EmployeeShiftRecord> current_shift;
    Money current_shift_cash_income;
    Money current_shift_cash_expense;
    Money current_shift_encashment;
    CashDrawerSnapshot drawer;  // the empty state when the drawer was not asked for
};

}  // namespace nurv
