#include "rentals/screens/signing/no_register_rental_port.h"

#include <map>
#include <utility>

namespace nurv {

namespace {

std::map<const AppShellRuntime*, RentalRegisterPortFactory>& rentalRegisterPortFactories() {
    static std::map<const AppShellRuntime*, RentalRegisterPortFactory> factories;
    return factories;
}

}  // namespace

void setRentalRegisterPortFactory(const AppShellRuntime* runtime, RentalRegisterPortFactory factory) {
    if (factory) {
        rentalRegisterPortFactories()[runtime] = std::move(factory);
    } else {
        rentalRegisterPortFactories().erase(runtime);
    }
}

std::unique_ptr<RentalRegisterPort> makeRentalRegisterPort(const AppShellRuntime* runtime) {
    const auto found = rentalRegisterPortFactories().find(runtime);
    if (found != rentalRegisterPortFactories().end()) {
        if (std::unique_ptr<RentalRegisterPort> port = found->second()) return port;
    }
    return std::make_unique<NoRegisterRentalPort>();
}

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

QCoro::Task<std::optional<std::string>> RentalRegisterPort::refundToCardThroughKassa(KassaBinding binding,
                                                                                     RentalKassaRefundRequest request) {
    static_cast<void>(binding);
    static_cast<void>(request);
    co_return std::nullopt;
}

QCoro::Task<std::vector<RentalKassaSubjectPayment>> RentalRegisterPort::queryCardTerminalOperations(
    std::string subjectKind, std::string subjectId) {
    static_cast<void>(subjectKind);
    static_cast<void>(subjectId);
    co_return std::vector<RentalKassaSubjectPayment>{};
}

void RentalRegisterPort::showKassaRefundStatus(KassaBinding binding, RentalKassaCashRefundRequest request) {
    static_cast<void>(binding);
    static_cast<void>(request);
}

void NoRegisterRentalPort::showKassaOperationStatus(const std::string& operationId) { static_cast<void>(operationId); }

}  // namespace nurv
