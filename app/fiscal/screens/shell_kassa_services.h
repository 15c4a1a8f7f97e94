#pragma once
// The register flows over the shell: a register client per flow on the
// shell's API client and access token, the dialogs over the shell's window,
// receipt notices in its own snack bar, and the rental code's register port.

#include "fiscal/api/kassa_binding.h"
#include "fiscal/card/card_payment_flow.h"
#include "fiscal/receipts/kassa_subject_refund.h"
#include "fiscal/receipts/receipt_follow.h"
#include "fiscal/sale/shop_sale_payment.h"
#include "rentals/screens/signing/rental_register_port.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

class AppShellRuntime;
class FloatingSnackBar;

class ShellKassaServices final : public KassaCardShell, public KassaReceiptShell, public KassaSubjectRefundShell {
public:
    ShellKassaServices(AppShellRuntime& runtime, QWidget* window);
    ~ShellKassaServices() override;

    bool hasUiContext() override;
    bool windowExists() override { return hasUiContext(); }
    Clock& clock() override;
    std::shared_ptr<KassaApiClient> makeKassaApiClient() override;
    std::string newOperationId() override;
    QCoro::Task<KassaCardResult> showCardPaymentDialog(TerminalPaymentDialog config,
                                                       std::shared_ptr<KassaApiClient> client) override;
    void showGiveBackDialog(const KassaGiveBackNotice& notice) override;
    std::optional<std::string> lookupSubjectClientPhone(const std::string& subjectKind,
                                                        const std::string& subjectId) override;
    void appendDebugLog(const std::string& line) override;
    void showNotice(KassaReceiptNotice notice) override;
    QCoro::Task<bool> askReceiptPrinted() override;
    QCoro::Task<KassaReprintChoice> askReprint(std::string text, bool mayDismiss) override;
    bool isSuperAdmin() override;
    void showOperationError(const std::string& title, const std::string& text) override;
    void postStatus(const std::string& text) override;

    // The point's register from the stored register catalogue; none without
    // one (a failure is logged "kassa binding unavailable: " + error).
    std::optional<KassaRegisterBinding> storedBindingForPoint(const RentalPoint& point);
    // Whether the point's register is there: every point counts as having
    // one until the register connections are loaded; then only a point
    // bound to a register in them.
    bool pointHasRegisterDevice(const std::optional<RentalPoint>& point);
    // The point's register from the server's register catalogue (the stored
    // copy when the server takes longer than 4 s); none without a catalogue
    // source or a usable register. Never fails.
    QCoro::Task<std::optional<KassaRegisterBinding>> findKassaBindingForPoint(RentalPoint point);
    // Asks the server to open ("open") or close ("close") the shift of the
    // register with this key, over a new register client.
    QCoro::Task<KassaShiftAnswer> requestKassaShift(std::string registerKey, std::string action);

    // --- KassaSubjectRefundShell ---
    KassaCardShell& cardShell() override { return *this; }
    KassaReceiptShell& receiptShell() override { return *this; }
    QCoro::Task<std::optional<KassaRegisterBinding>> bindingForPoint(RentalPoint point) override;
    QCoro::Task<bool> askSubjectRefund(std::string subjectKind, std::string text) override;
    QCoro::Task<KassaReprintChoice> askUnprintedRefund(std::string text, bool mayDismiss) override;

    AppShellRuntime& runtime;
    // The shell's shared access token request.
    KassaApiClient::AccessToken accessToken;

private:
    QPointer<QWidget> window_;
    QPointer<FloatingSnackBar> snackBar_;
};

// The rental code's register port over the shell's register services.
class ShellRentalRegisterPort final : public RentalRegisterPort {
public:
    explicit ShellRentalRegisterPort(std::shared_ptr<ShellKassaServices> services);
    std::optional<KassaBinding> findKassaBindingForPoint(const RentalPoint& point) override;
    QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaBinding binding,
                                                                  RentalKassaPaymentRequest request) override;
    QCoro::Task<void> reverseCardPaymentAfterFailure(std::optional<std::string> operationId) override;
    std::optional<std::string> buildKassaCashPayment(std::optional<KassaBinding> binding,
                                                     RentalKassaPaymentRequest request) override;
    void showKassaOperationStatus(const std::string& operationId) override;
    // The refund ids derive from the request's idempotency key.
    QCoro::Task<std::optional<std::string>> refundToCardThroughKassa(KassaBinding binding,
                                                                     RentalKassaRefundRequest request) override;
    // Each payment's purpose and the amount of its own register operation
    // (0 when the server lists none).
    QCoro::Task<std::vector<RentalKassaSubjectPayment>> queryCardTerminalOperations(std::string subjectKind,
                                                                                    std::string subjectId) override;
    // Sends the cash refund receipt and follows it; nothing for a binding the
    // port never handed out, a blank id or an amount under one kopeck.
    void showKassaRefundStatus(KassaBinding binding, RentalKassaCashRefundRequest request) override;

private:
    std::shared_ptr<ShellKassaServices> services_;
    std::map<std::string, KassaRegisterBinding> bindings_;
    std::map<std::string, KassaPaymentRequest> cashPayments_;
};

// Puts the register port into the rental code's workplace; the runtime's
// other sections find the services through shellKassaServicesOf.
std::shared_ptr<ShellKassaServices> installFiscalServices(AppShellRuntime& runtime, QWidget* window);
// The services installed for the runtime while they live; none otherwise.
std::shared_ptr<ShellKassaServices> shellKassaServicesOf(const AppShellRuntime* runtime);

// A shop sale's card step (payShopSaleByCard) at the point's stored register.
QCoro::Task<void> payShopSaleAtRegister(std::shared_ptr<ShellKassaServices> kassa, ShopSalePayment sale,
                                        RentalPoint point);

}  // namespace nurv
