#include "rentals/screens/signing/no_register_rental_port.h"

namespace nurv {

std::optional<KassaBinding> NoRegisterRentalPort::findKassaBindingForPoint(const RentalPoint& point) {
    static_cast<void>(point);
    return std::nullopt;
}

QCoro::Task<std::optional<std::string>> NoRegisterRentalPort::payByCardThroughKassa(KassaBinding binding,
                                                                                    RentalKassaPaymentRequest request) {
    static_cast<void>(binding);
    static_cast<void>(request);
    co_return std::nullopt;
}

QCoro::Task<void> NoRegisterRentalPort::reverseCardPaymentAfterFailure(std::optional<std::string> operationId) {
    static_cast<void>(operationId);
    co_return;
}

std::optional<std::string> NoRegisterRentalPort::buildKassaCashPayment(std::optional<KassaBinding> binding,
                                                                       RentalKassaPaymentRequest request) {
    static_cast<void>(binding);
    static_cast<void>(request);
    return std::nullopt;
}

void NoRegisterRentalPort::showKassaOperationStatus(const std::string& operationId) { static_cast<void>(operationId); }

}  // namespace nurv
