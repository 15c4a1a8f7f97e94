#pragma once
// The point's card terminal and fiscal register as rental creation sees
// them: the shell implements this over the register subsystem, and tests put
// a recording fake in its place.

#include "cache/store/rental_point.h"
#include "core/text/money.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    Money amount;
    std::optional<std::string> contact;  // the receipt contact (phone)
};

// A card refund on the point's terminal; the key names the refund so that a
// retry refunds once.
struct RentalKassaRefundRequest {
    std::string idempotencyKey;
    std::string subjectId;
    std::string subjectKind;
    Money amount;
    std::string cancelText = "Не возвращать";
    std::string title = "Возврат на карту";
};

// A cash refund receipt on the point's register: a new operation id, the
// amount in kopecks and the rental it refunds.
struct RentalKassaCashRefundRequest {
    std::string operationId;
    std::string purpose = "rental";
    std::int64_t amountKopecks = 0;
    std::string subjectKind = "rental";
    std::string subjectId;
};

// One register payment of a subject, as rentals need it.
struct RentalKassaSubjectPayment {
    std::string purpose;
    std::int64_t amountKopecks = 0;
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
    // The refund operation id when refunded, an empty text when refunded by
    // hand, none when abandoned. A port without a register refunds nothing.
    virtual QCoro::Task<std::optional<std::string>> refundToCardThroughKassa(KassaBinding binding,
                                                                             RentalKassaRefundRequest request);
    // The register payments of a subject; throws when they cannot be listed.
    // A port without a register has none.
    virtual QCoro::Task<std::vector<RentalKassaSubjectPayment>> queryCardTerminalOperations(std::string subjectKind,
                                                                                            std::string subjectId);
    // Performs the cash refund receipt with its progress shown; not awaited.
    // A port without a register prints nothing.
    virtual void showKassaRefundStatus(KassaBinding binding, RentalKassaCashRefundRequest request);
};

class AppShellRuntime;

// The register subsystem installs the shell's port here; a shell without one
// works without a register (NoRegisterRentalPort).
using RentalRegisterPortFactory = std::function<std::unique_ptr<RentalRegisterPort>()>;
void setRentalRegisterPortFactory(const AppShellRuntime* runtime, RentalRegisterPortFactory factory);
std::unique_ptr<RentalRegisterPort> makeRentalRegisterPort(const AppShellRuntime* runtime);

}  // namespace nurv
