/*
 * Builds the three callbacks through which the rentals list reaches the register services. The
 * callbacks hold only the runtime's address, and a call made while no services are installed takes
 * a fallback instead of failing. The two operations run as coroutines that keep the services alive
 * until the work is done; the register question is answered at once.
 */
#include "fiscal/screens/shell_rental_register_hooks.h"

#include "core/base/errors.h"
#include "fiscal/receipts/kassa_subject_refund.h"
#include "fiscal/receipts/receipt_follow.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "shell/state/app_shell_runtime.h"

#include <exception>
#include <memory>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<void> printThroughServices(AppShellRuntime* runtime, std::string recordId, std::string subjectKind) {
    // The shared pointer lives in the coroutine frame, so the raw pointer handed on below stays
    // valid across every suspension, even if the services are uninstalled meanwhile.
    const std::shared_ptr<ShellKassaServices> kassa = shellKassaServicesOf(runtime);
    if (!kassa) co_return;
    co_await printRecordReceipt(kassa.get(), std::move(recordId), std::move(subjectKind));
}

QCoro::Task<void> refundThroughServices(AppShellRuntime* runtime, std::string rentalId,
                                        std::optional<RentalPoint> point, bool quiet) {
    const std::shared_ptr<ShellKassaServices> kassa = shellKassaServicesOf(runtime);
    if (!kassa) {
        if (!quiet) {
            co_await runtime->state.showOperationError(
                "Возврат через кассу недоступен",
                std::make_exception_ptr(StateError("Касса точки не работает с NURV: верните деньги клиенту вручную.")));
        }
        co_return;
    }
    co_await refundRentalThroughKassa(kassa.get(), std::move(rentalId), std::move(point), quiet);
}

}  // namespace

RentalRegisterHooks shellRentalRegisterHooks(AppShellRuntime& runtime) {
    // The hooks keep this address, so the runtime must outlive them and the tasks they start.
    AppShellRuntime* owner = &runtime;
    RentalRegisterHooks hooks;
    hooks.printRecordReceipt = [owner](std::string recordId, std::string subjectKind) {
        return printThroughServices(owner, std::move(recordId), std::move(subjectKind));
    };
    hooks.refundRentalThroughKassa = [owner](std::string rentalId, std::optional<RentalPoint> point, bool quiet) {
        return refundThroughServices(owner, std::move(rentalId), std::move(point), quiet);
    };
    hooks.pointHasRegisterDevice = [owner](const std::optional<RentalPoint>& point) {
        const std::shared_ptr<ShellKassaServices> kassa = shellKassaServicesOf(owner);
        // A null pointer ends the expression as false before the services are touched.
        return kassa && kassa->pointHasRegisterDevice(point);
    };
    return hooks;
}

}  // namespace nurv
