#pragma once
// The point's card terminal and fiscal register as rental creation sees
// them: the shell implements this over the register subsystem, and tests put
// a recording fake in its place.

#include "cache/store/rental_point.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The register bound to a point; opaque to the rental code.
struct KassaBinding {
    std::string id;
};

struct RentalKassaPaymentRequest {
    std::string method;  // "card" or "cash"
    std::string purpose;
    std::string subjectId;
    std::string subjectKind;
    std::string title;
    double amount = 0;                   // roubles
    std::optional<std::string> contact;  // the receipt contact (phone)
};

class RentalRegisterPort {
public:
    virtual ~RentalRegisterPort() = default;
    virtual std::optional<KassaBinding> findKassaBindingForPoint(const RentalPoint& point) = 0;
    // None when the card was not paid; an empty text when it was paid outside
    // the application; else the terminal operation id.
    virtual QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaBinding binding,
                                                                          RentalKassaPaymentRequest request) = 0;
    // Acts only on a non-empty operation id while the view is shown.
    virtual QCoro::Task<void> reverseCardPaymentAfterFailure(std::optional<std::string> operationId) = 0;
    // The operation id of a cash receipt; none without a register, for a
    // method that is not cash or an amount under one kopeck.
    virtual std::optional<std::string> buildKassaCashPayment(std::optional<KassaBinding> binding,
                                                             RentalKassaPaymentRequest request) = 0;
    // Starts showing the operation's progress; not awaited.
    virtual void showKassaOperationStatus(const std::string& operationId) = 0;
};

class AppShellRuntime;

// The register subsystem installs the shell's port here; a shell without one
// works without a register (NoRegisterRentalPort).
using RentalRegisterPortFactory = std::function<std::unique_ptr<RentalRegisterPort>()>;
void setRentalRegisterPortFactory(const AppShellRuntime* runtime, RentalRegisterPortFactory factory);
std::unique_ptr<RentalRegisterPort> makeRentalRegisterPort(const AppShellRuntime* runtime);

}  // namespace nurv
