#pragma once
// The cash operations of the rentals list filed by the rental they name, and
// what a rental row shows of them: surcharges and payment methods.

#include "cache/records/expense_record.h"
#include "core/text/money.h"
#include "rentals/operations/rules/rental_group.h"

#include <map>
#include <string>
#include <vector>

namespace nurv {

// Rebuilt only when another cash list object is handed over.
class RentalCashIndex {
public:
    void update(const std::vector<CashOperationRecord>& operations);
    bool empty() const { return count_ == 0; }
    const std::vector<CashOperationRecord>* entriesOf(const std::string& entityId) const;

private:
    const std::vector<CashOperationRecord>* source_ = nullptr;
    std::size_t count_ = 0;
    std::map<std::string, std::vector<CashOperationRecord>> byEntity_;
};

std::vector<CashOperationRecord> rentalGroupCashEntries(const RentalCashIndex& index, const RentalGroup& group);
// Category and comment mention "доплат" or "surcharge".
bool isSurchargeCashEntry(const CashOperationRecord& entry);
Money rentalGroupSurchargeTotal(const RentalCashIndex& index, const RentalGroup& group);
std::string rentalPaymentMethodText(const std::string& method);
// The distinct methods of the group's payments, surcharges last, joined by
// " + "; "Не указано" when none names a method.
std::string rentalPaymentMethodsText(const RentalCashIndex& index, const RentalGroup& group);

}  // namespace nurv
