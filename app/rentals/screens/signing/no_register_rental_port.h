#pragma once
// The register port of a workplace without a bound card terminal or fiscal
// register: no point has a register, so nothing is paid or printed through
// one and a card payment is taken outside the application.

#include "rentals/screens/signing/rental_register_port.h"

namespace nurv {

class NoRegisterRentalPort : public RentalRegisterPort {
public:
    std::optional<KassaBinding> findKassaBindingForPoint(const RentalPoint& point) override;
    // Without a binding nothing is paid through a terminal: none.
    QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaBinding binding,
                                                                  RentalKassaPaymentRequest request) override;
    QCoro::Task<void> reverseCardPaymentAfterFailure(std::optional<std::string> operationId) override;
    std::optional<std::string> buildKassaCashPayment(std::optional<KassaBinding> binding,
                                                     RentalKassaPaymentRequest request) override;
    void showKassaOperationStatus(const std::string& operationId) override;
};

}  // namespace nurv
