#pragma once
// The hand-back of a rental operation that must wait for a signed contract:
// its transaction committed only the contract intent, which the caller
// passes on to the signing flow.

#include "rentals/operations/contracts/rental_contract_intent.h"

#include <exception>

namespace nurv {

class RentalOperationResult : public std::exception {
public:
    explicit RentalOperationResult(RentalContractIntent intent) : intent_(std::move(intent)) {}
    const RentalContractIntent& intent() const { return intent_; }
    const char* what() const noexcept override {
        return "Заявка сохранена локально. До подписи договора прокат и оплата не оформлены.";
    }

private:
    RentalContractIntent intent_;
};

}  // namespace nurv
