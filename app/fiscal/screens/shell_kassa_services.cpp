/*
 * This code ties the register logic to the running shell: the services object answers its
 * questions about the window, clock, login and catalogue, and the port translates the rental
 * screens' requests into register calls. The port first looks up a point's register and remembers
 * the full binding under its connection key; later payments and refunds carry only that key, so
 * the lookup has to come first on the same port. A cash payment is built, kept under its operation
 * id and picked up when its status is shown. Installation creates one services object per call and
 * shares it with the ports its factory makes.
 */
#include "fiscal/screens/shell_kassa_services.h"

#include "cache/lists/cached_rental_lists.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "fiscal/api/kassa_requests.h"
#include "fiscal/api/kassa_shift_request.h"
#include "fiscal/card/card_refund_flow.h"
#include "fiscal/card/terminal_payment.h"
#include "fiscal/receipts/kassa_subject_payments.h"
#include "fiscal/sale/kassa_cash_payment.h"
#include "fiscal/screens/kassa_question_dialogs.h"
#include "fiscal/screens/terminal_payment_dialog.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/catalog_delivery_refresh.h"
#include "ui/status/floating_snack_bar.h"

#include <utility>

namespace nurv {

namespace {

// Disabled entries are passed on with their flag rather than dropped, and the order of the
// document is kept.
KassaCatalogue kassaCatalogueOf(const CatalogDocument& document) {
    KassaCatalogue entries;
    for (const CatalogEntry& entry : document.entries) {
        entries.push_back(KassaCatalogueEntry{entry.id, entry.enabled, entry.properties});
    }
    return entries;
}

}  // namespace

ShellKassaServices::ShellKassaServices(AppShellRuntime& shellRuntime, QWidget* window)
    : runtime(shellRuntime), window_(window) {
    // The function captures the session and not this object, so it stays usable after the services
    // are gone, as long as the runtime lives. It asks the session at each call instead of holding
    // on to one token.
    ShellSignIn* session = &runtime.session;
    accessToken = [session] { return session->sharedAccessToken(); };
}

ShellKassaServices::~ShellKassaServices() = default;

// The guarded window pointer turns null when the window is destroyed; the shell state must also
// still be mounted.
bool ShellKassaServices::hasUiContext() { return !window_.isNull() && runtime.state.mounted(); }

Clock& ShellKassaServices::clock() { return runtime.state.clock(); }

std::shared_ptr<KassaApiClient> ShellKassaServices::makeKassaApiClient() {
    return std::make_shared<KassaApiClient>(runtime.services.mainApi.get(), accessToken);
}

std::string ShellKassaServices::newOperationId() { return generateUuidV4(); }

QCoro::Task<KassaCardResult> ShellKassaServices::showCardPaymentDialog(TerminalPaymentDialog config,
                                                                       std::shared_ptr<KassaApiClient> client) {
    // The session keeps the client: it may still cancel what a start created
    // after the dialog has ended.
    config.client = client.get();
    // The raw pointer above is taken first, because this move leaves the parameter empty.
    config.clientOwner = std::move(client);
    // The nurv prefix selects the free function; without it the name would resolve to this method.
    co_return co_await nurv::showCardPaymentDialog(window_.data(), &clock(), std::move(config));
}

void ShellKassaServices::showGiveBackDialog(const KassaGiveBackNotice& notice) {
    if (window_) showKassaGiveBackDialog(window_.data(), notice);
}

std::optional<std::string> ShellKassaServices::lookupSubjectClientPhone(const std::string& subjectKind,
                                                                        const std::string& subjectId) {
    const std::string id = trimText(subjectId);
    if (id.empty()) return std::nullopt;
    // Blanks are ignored only for the test: a phone of spaces gives none, while one with spaces
    // around it is returned just as stored.
    const auto phoneOf = [](const std::string& phone) -> std::optional<std::string> {
        if (trimText(phone).empty()) return std::nullopt;
        return phone;
    };
    if (subjectKind == "rental") {
        // The list holds the running rentals and the loaded pages of the
        // closed ones: an older rental is read from the cache by its id.
        const EntityCacheListReader* reader =
            runtime.services.listReader.isSet() ? &runtime.services.listReader.get() : nullptr;
        if (const std::optional<RentalRecord> rental =
                findRentalRecordLoadedOrCached(runtime.state.lists.workspace.rentalList, reader, id))
            return phoneOf(rental->client_phone);
    } else if (subjectKind == "repair") {
        // A repair without a local id compares as an empty text and can't match, since an empty id
        // was turned away above. The first match decides, even when it has no phone.
        for (const RepairRecord& repair : runtime.state.repairs) {
            if (trimText(repair.local_repair_id.value_or("")) == id) return phoneOf(repair.client_phone);
        }
    }
    return std::nullopt;
}

void ShellKassaServices::appendDebugLog(const std::string& line) { runtime.state.appendDebugLog(line); }

void ShellKassaServices::showNotice(KassaReceiptNotice notice) {
    if (!window_) return;
    // The bar is made at the first notice, as a child of the window, and reused for later ones.
    if (!snackBar_) snackBar_ = new FloatingSnackBar(clock(), window_.data());
    SnackBarMessage message;
    message.key = notice.key;
    message.text = notice.text;
    message.duration = notice.duration;
    // An empty label leaves the message's label unset instead of passing an empty text.
    if (!notice.actionLabel.empty()) message.actionLabel = notice.actionLabel;
    message.onAction = notice.action;
    snackBar_->dismiss();
    snackBar_->showMessage(message);
}

QCoro::Task<bool> ShellKassaServices::askReceiptPrinted() {
    // With no window to ask in, the receipt counts as printed, whereas the reprint question falls
    // back to later.
    if (!window_) co_return true;
    co_return co_await askKassaReceiptPrinted(window_.data());
}

QCoro::Task<KassaReprintChoice> ShellKassaServices::askReprint(std::string text, bool mayDismiss) {
    if (!window_) co_return KassaReprintChoice::later;
    co_return co_await askKassaReprint(window_.data(), std::move(text), mayDismiss);
}

bool ShellKassaServices::isSuperAdmin() {
    const std::optional<LoginRecord>& login = runtime.state.loginRecord();
    return isSuperAdminLogin(login ? &*login : nullptr);
}

void ShellKassaServices::showOperationError(const std::string& title, const std::string& text) {
    // The shell's method takes an exception, so the plain text is wrapped in one; its return value
    // is not needed here.
    static_cast<void>(runtime.state.showOperationError(title, std::make_exception_ptr(StateError(text))));
}

void ShellKassaServices::postStatus(const std::string& text) { runtime.state.postStatus(text); }

// Answers at once from the catalogue already held in the workspace, without a request. A failure
// while reading it is logged and gives none, the same answer as for a point without a register.
std::optional<KassaRegisterBinding> ShellKassaServices::storedBindingForPoint(const RentalPoint& point) {
    try {
        const std::optional<CatalogDocument>& catalog = runtime.state.workspace.registerCatalog;
        if (!catalog) return std::nullopt;
        return kassaDeviceFromConnections(kassaCatalogueOf(*catalog), point.external_id);
    } catch (const std::exception& error) {
        appendDebugLog(std::string("kassa binding unavailable: ") + error.what());
        return std::nullopt;
    }
}

bool ShellKassaServices::pointHasRegisterDevice(const std::optional<RentalPoint>& point) {
    // While no catalogue is held, a missing register can't be established, so the answer is yes.
    // Once there is one, a missing point or a point without a binding gives no.
    if (!runtime.state.workspace.registerCatalog) return true;
    return point.has_value() && storedBindingForPoint(*point).has_value();
}

// Prepares two sources for findKassaBinding: a fetch through the delivery source and the stored
// catalogue. Without a delivery source fetch stays unset.
QCoro::Task<std::optional<KassaRegisterBinding>> ShellKassaServices::findKassaBindingForPoint(RentalPoint point) {
    KassaCatalogueSources sources;
    sources.clock = &clock();
    ShellKassaServices* self = this;
    sources.log = [self](const std::string& line) { self->appendDebugLog(line); };
    CatalogDeliverySource* source =
        runtime.state.catalogDeliverySource ? runtime.state.catalogDeliverySource() : nullptr;
    if (source != nullptr) {
        // A coroutine lambda reads its captures from the function object, so that object must stay
        // alive until the task has ended.
        sources.fetch = [source]() -> QCoro::Task<std::optional<KassaCatalogue>> {
            const CatalogDelivery delivery = co_await source->fetchWithCachedFallback("kassa");
            co_return kassaCatalogueOf(delivery.document);
        };
    }
    // The catalogue is read when this function is called, not when it is set up, so a change made
    // in between is seen.
    sources.stored = [self]() -> std::optional<KassaCatalogue> {
        const std::optional<CatalogDocument>& stored = self->runtime.state.workspace.registerCatalog;
        if (!stored) return std::nullopt;
        return kassaCatalogueOf(*stored);
    };
    co_return co_await findKassaBinding(std::move(sources), point.external_id);
}

QCoro::Task<KassaShiftAnswer> ShellKassaServices::requestKassaShift(std::string registerKey, std::string action) {
    // The local shared pointer keeps the client alive in the coroutine's frame while the request
    // uses the raw pointer.
    std::shared_ptr<KassaApiClient> client = makeKassaApiClient();
    co_return co_await nurv::requestKassaShift(client.get(), std::move(registerKey), std::move(action));
}

ShellRentalRegisterPort::ShellRentalRegisterPort(std::shared_ptr<ShellKassaServices> services)
    : services_(std::move(services)) {}

// Only the connection key goes back to the caller. The full binding stays here, and a newer lookup
// with the same key replaces it.
std::optional<KassaBinding> ShellRentalRegisterPort::findKassaBindingForPoint(const RentalPoint& point) {
    const std::optional<KassaRegisterBinding> binding = services_->storedBindingForPoint(point);
    if (!binding) return std::nullopt;
    bindings_[binding->connectionKey] = *binding;
    return KassaBinding{binding->connectionKey};
}

QCoro::Task<std::optional<std::string>> ShellRentalRegisterPort::payByCardThroughKassa(
    KassaBinding binding, RentalKassaPaymentRequest request) {
    const auto found = bindings_.find(binding.id);
    // A key this port hasn't looked up ends the call before a payment is started.
    if (found == bindings_.end()) co_return std::nullopt;
    KassaCardPayment payment;
    payment.purpose = request.purpose;
    payment.subjectId = request.subjectId;
    payment.subjectKind = request.subjectKind;
    payment.title = request.title;
    payment.amount = request.amount;
    payment.customerPhone = request.contact;
    // The copy keeps the services alive through the wait even if the port is destroyed meanwhile.
    std::shared_ptr<ShellKassaServices> services = services_;
    co_return co_await nurv::payByCardThroughKassa(services.get(), found->second, std::move(payment));
}

QCoro::Task<void> ShellRentalRegisterPort::reverseCardPaymentAfterFailure(std::optional<std::string> operationId) {
    std::shared_ptr<ShellKassaServices> services = services_;
    co_await nurv::reverseCardPaymentAfterFailure(services.get(), std::move(operationId));
}

// Builds the request and keeps it under a new operation id, which is all the caller gets. Passing
// that id to showKassaOperationStatus hands the request on. If no request can be built, nothing is
// kept.
std::optional<std::string> ShellRentalRegisterPort::buildKassaCashPayment(std::optional<KassaBinding> binding,
                                                                          RentalKassaPaymentRequest request) {
    if (!binding) return std::nullopt;
    const auto found = bindings_.find(binding->id);
    if (found == bindings_.end()) return std::nullopt;
    KassaCashPayment cash;
    cash.method = request.method;
    cash.purpose = request.purpose;
    cash.subjectId = request.subjectId;
    cash.subjectKind = request.subjectKind;
    cash.amount = request.amount;
    // The card payment takes the contact as given; here it goes through kassaCustomerPhone
    // together with the subject.
    cash.customerPhone = kassaCustomerPhone(*services_, request.contact, request.subjectKind, request.subjectId);
    const std::optional<KassaPaymentRequest> built = nurv::buildKassaCashPayment(
        found->second, cash, services_->newOperationId(), services_->clock().now().toLocal());
    if (!built) return std::nullopt;
    const KassaPaymentRequest& payment = *built;
    cashPayments_[payment.operationId] = payment;
    return payment.operationId;
}

void ShellRentalRegisterPort::showKassaOperationStatus(const std::string& operationId) {
    KassaReceiptFollow follow;
    // An id with a kept cash payment hands over the whole request; another id is followed by the
    // id alone.
    if (const auto cash = cashPayments_.find(operationId); cash != cashPayments_.end()) {
        follow.payment = cash->second;
        // The request is copied before the erase, which ends the iterator. A second call with the
        // same id therefore takes the other branch.
        cashPayments_.erase(cash);
    } else {
        follow.operationId = operationId;
    }
    nurv::showKassaOperationStatus(services_.get(), std::move(follow));
}

void ShellRentalRegisterPort::showKassaRefundStatus(KassaBinding binding, RentalKassaCashRefundRequest request) {
    const auto found = bindings_.find(binding.id);
    // An unknown register, an empty operation id or an amount under one kopeck ends the call with
    // no message: 1 passes, 0 does not.
    if (found == bindings_.end() || request.operationId.empty() || request.amountKopecks < 1) return;
    KassaRefundRequest refund;
    refund.operationId = request.operationId;
    // The point id of the refund carries the register's connection key, not the id of the rental
    // point.
    refund.pointId = found->second.connectionKey;
    refund.purpose = request.purpose;
    refund.method = "cash";
    refund.amountKopecks = request.amountKopecks;
    refund.occurredAt = services_->clock().now().toLocal();
    refund.subjectKind = request.subjectKind;
    refund.subjectId = request.subjectId;
    KassaReceiptFollow follow;
    follow.refund = refund;
    nurv::showKassaOperationStatus(services_.get(), std::move(follow));
}

QCoro::Task<std::optional<std::string>> ShellRentalRegisterPort::refundToCardThroughKassa(
    KassaBinding binding, RentalKassaRefundRequest request) {
    const auto found = bindings_.find(binding.id);
    if (found == bindings_.end()) co_return std::nullopt;
    KassaCardRefund refund;
    // The caller's idempotency key becomes the refund's identity; no new id is drawn here.
    refund.identity = request.idempotencyKey;
    refund.subjectId = request.subjectId;
    refund.subjectKind = request.subjectKind;
    refund.amount = request.amount;
    refund.cancelLabel = request.cancelText;
    refund.title = request.title;
    std::shared_ptr<ShellKassaServices> services = services_;
    co_return co_await refundCardPaymentOnTerminal(services.get(), found->second, std::move(refund));
}

QCoro::Task<std::vector<RentalKassaSubjectPayment>> ShellRentalRegisterPort::queryCardTerminalOperations(
    std::string subjectKind, std::string subjectId) {
    std::shared_ptr<ShellKassaServices> services = services_;
    std::shared_ptr<KassaApiClient> client = services->makeKassaApiClient();
    const std::vector<KassaSubjectPayments> payments =
        co_await nurv::queryCardTerminalOperations(client.get(), std::move(subjectKind), std::move(subjectId));
    std::vector<RentalKassaSubjectPayment> out;
    for (const KassaSubjectPayments& payment : payments) {
        // A payment without an operation is reported with 0 kopecks rather than left out, so
        // operations of 150000 and none give 150000 and 0, in the same order.
        out.push_back({payment.purpose, payment.operation ? payment.operation->amountKopecks : 0});
    }
    co_return out;
}

// Without the server's catalogue engine the stored register catalogue
// answers, as it does for the card payments that the refunds return.
QCoro::Task<std::optional<KassaRegisterBinding>> ShellKassaServices::bindingForPoint(RentalPoint point) {
    // The source function may be unset or may return null; both count as having no engine. It is
    // tested before it is called.
    const bool engine = runtime.state.catalogDeliverySource && runtime.state.catalogDeliverySource() != nullptr;
    if (!engine) co_return storedBindingForPoint(point);
    co_return co_await findKassaBindingForPoint(std::move(point));
}

QCoro::Task<bool> ShellKassaServices::askSubjectRefund(std::string subjectKind, std::string text) {
    // With no window to ask in, the answer is no.
    if (!window_) co_return false;
    co_return co_await askKassaSubjectRefund(window_.data(), std::move(subjectKind), std::move(text));
}

QCoro::Task<KassaReprintChoice> ShellKassaServices::askUnprintedRefund(std::string text, bool mayDismiss) {
    if (!window_) co_return KassaReprintChoice::later;
    co_return co_await askKassaUnprintedRefund(window_.data(), std::move(text), mayDismiss);
}

namespace {

// The map holds weak pointers, so being listed here doesn't keep the services alive. It is keyed
// by the runtime's address.
std::map<const AppShellRuntime*, std::weak_ptr<ShellKassaServices>>& installedKassaServices() {
    static std::map<const AppShellRuntime*, std::weak_ptr<ShellKassaServices>> installed;
    return installed;
}

}  // namespace

// Gives null both for a runtime that was never installed and for services already destroyed. The
// lookup uses find, because the index operator would add an empty entry.
std::shared_ptr<ShellKassaServices> shellKassaServicesOf(const AppShellRuntime* runtime) {
    const auto found = installedKassaServices().find(runtime);
    if (found == installedKassaServices().end()) return nullptr;
    return found->second.lock();
}

// A second call for the same runtime replaces the listed services with new ones.
std::shared_ptr<ShellKassaServices> installFiscalServices(AppShellRuntime& runtime, QWidget* window) {
    auto services = std::make_shared<ShellKassaServices>(runtime, window);
    installedKassaServices()[&runtime] = services;
    runtime.session.clearExternalCardOperations = [] { clearExternalCardOperations(); };
    // The factory holds a strong pointer, so the services live at least as long as the factory
    // does. The ports it makes share them, but each has its own remembered bindings and cash
    // payments.
    setRentalRegisterPortFactory(&runtime, [services]() -> std::unique_ptr<RentalRegisterPort> {
        return std::make_unique<ShellRentalRegisterPort>(services);
    });
    return services;
}

QCoro::Task<void> payShopSaleAtRegister(std::shared_ptr<ShellKassaServices> kassa, ShopSalePayment sale,
                                        RentalPoint point) {
    // The binding comes from the stored catalogue only, with no fetch, and is passed on even when
    // there is none.
    sale.binding = kassa->storedBindingForPoint(point);
    co_await payShopSaleByCard(kassa.get(), kassa.get(), std::move(sale));
}

}  // namespace nurv
