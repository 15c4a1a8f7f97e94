#include "cash/shifts/corrections/cash_row_owner.h"

#include "core/base/text.h"

#include <string>

namespace nurv {

CashRowOwner classifyCashRowOwner(std::string_view entityType, std::string_view entityId) {
    const std::string t = toLowerText(trimText(entityType));
    if (t.empty() && trimText(entityId).empty()) return CashRowOwner::standalone;
    if (t.starts_with("cash_correction_")) return CashRowOwner::cashCorrection;
    if (t == "rental_deposit") return CashRowOwner::rentalDeposit;
    if (t.starts_with("rental")) return CashRowOwner::rental;
    if (t.starts_with("repair")) return CashRowOwner::repair;
    if (t == "business_operations" || t.starts_with("shop_sale")) return CashRowOwner::shopSale;
    if (t == "payroll_advance" || t == "salary_advance" || t == "employee_advance") return CashRowOwner::payrollAdvance;
    if (t == "salary_payout" || t == "payroll_payout" || t == "salary_payment") return CashRowOwner::salaryPayout;
    if (t == "cash_adjustment") return CashRowOwner::cashAdjustment;
    return CashRowOwner::other;
}

}  // namespace nurv
