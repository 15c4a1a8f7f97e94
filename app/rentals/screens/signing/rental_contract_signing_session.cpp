#include "rentals/screens/signing/rental_contract_signing_session.h"

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/screens/signing/contract_signing_status.h"

#include <utility>

namespace nurv {

namespace {

std::string textAt(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<Instant> instantAt(const Json& object, const char* key) {
    const std::string text = textAt(object, key);
    if (text.empty()) return std::nullopt;
    return Instant::parseIso8601(text);
}

bool contractOmitsPassport(const Json& document) {
    if (!document.is_object()) return false;
    const auto rules = document.find("document_rules");
    if (rules == document.end() || !rules->is_object()) return false;
    const auto conditions = rules->find("conditions");
    if (conditions == rules->end() || !conditions->is_object()) return false;
    const auto passport = conditions->find("passport");
    return passport != conditions->end() && passport->is_boolean() && !passport->get<bool>();
}

struct SharedIntent {
    RentalContractClient* contracts;
    RentalContractIntent intent;
};

RentalContractSigningModel modelOfStored(const RentalContractIntent& intent) {
    if (!intent.offer) throw StateError("Сервер не вернул договор.");
    return contractSigningModelOf(*intent.offer);
}

QCoro::Task<RentalContractSigningModel> loadSigning(std::shared_ptr<SharedIntent> shared) {
    RentalContractIntent stored;
    if (shared->intent.offer) {
        stored = co_await shared->contracts->refreshRentalContract(shared->intent);
    } else {
        stored = co_await shared->contracts->prepareRentalContract(shared->intent);
    }
    shared->intent = stored;
    co_return modelOfStored(stored);
}

QCoro::Task<RentalContractSigningModel> refreshSigning(std::shared_ptr<SharedIntent> shared) {
    RentalContractIntent stored = co_await shared->contracts->refreshRentalContract(shared->intent);
    shared->intent = stored;
    co_return modelOfStored(stored);
}

QCoro::Task<RentalContractSigningModel> reissueSigning(std::shared_ptr<SharedIntent> shared) {
    RentalContractIntent stored = co_await shared->contracts->reissueRentalContract(shared->intent);
    shared->intent = stored;
    co_return modelOfStored(stored);
}

}  // namespace

RentalContractSigningModel contractSigningModelOf(const RentalContractOffer& offer) {
    RentalContractSigningModel model;
    model.contract_id = offer.contract_id;
    model.version = offer.version;
    model.document_sha256 = offer.document_sha256;
    model.state = rentalContractStateOfWord(offer.state);
    model.text = textAt(offer.document, "text");
    model.signing_url = textAt(offer.raw, "signing_url");
    model.pin = textAt(offer.raw, "pin");
    model.expires_at = instantAt(offer.raw, "expires_at");
    if (offer.receipt) {
        model.accepted_at = instantAt(*offer.receipt, "accepted_at");
        model.receipt_id = textAt(*offer.receipt, "id");
    }
    model.passport_omitted = contractOmitsPassport(offer.document);
    return model;
}

bool signingModelConfirmed(const RentalContractSigningModel& model) {
    const bool signedOrApplied =
        model.state == RentalContractState::signed_ || model.state == RentalContractState::applied;
    return signedOrApplied && !model.receipt_id.empty() && !model.document_sha256.empty();
}

RentalContractSigningDialog buildRentalContractSigningDialog(RentalContractClient* contracts,
                                                             RentalContractIntent intent, std::string clientName,
                                                             Clock* clock) {
    auto shared = std::make_shared<SharedIntent>(SharedIntent{contracts, std::move(intent)});
    RentalContractSigningDialog dialog;
    dialog.clientName = std::move(clientName);
    dialog.load = [shared] { return loadSigning(shared); };
    dialog.refresh = [shared] { return refreshSigning(shared); };
    dialog.reissue = [shared] { return reissueSigning(shared); };
    dialog.clock = clock;
    return dialog;
}

QCoro::Task<void> runSigningStep(std::shared_ptr<bool> alive, RentalContractSigningSession* session, int call) {
    using Call = RentalContractSigningSession::Call;
    const auto& dialog = session->dialog_;
    const auto& run = call == static_cast<int>(Call::load)      ? dialog.load
                      : call == static_cast<int>(Call::refresh) ? dialog.refresh
                                                                : dialog.reissue;
    std::optional<RentalContractSigningModel> model;
    std::string failure;
    try {
        model = co_await run();
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "contract signing step failed:", dialog.log);
    } catch (...) {
        failure = "Не удалось получить договор.";
    }
    if (!*alive) co_return;
    session->running_ = false;
    if (model) {
        session->model_ = session->model_ ? mergeSigningStatus(std::move(*model), *session->model_) : std::move(*model);
        session->lastError_.clear();
        session->syncSigningCustomerWindow();
    } else {
        session->lastError_ = failure;
    }
    if (session->onChange) session->onChange();
}

namespace {

// The customer window's steps are not awaited; their failures never reach
// the dialog.
QCoro::Task<void> openSigningWindow(std::shared_ptr<CustomerWindow> window, std::string clientName, Json state) {
    try {
        co_await openCustomerWindowOnSecondScreen(std::move(window), std::move(clientName), std::string(),
                                                  std::move(state));
    } catch (...) {
    }
}

QCoro::Task<void> updateSigningWindow(std::shared_ptr<CustomerWindow> window, Json state) {
    try {
        co_await updateCustomerWindow(std::move(window), std::move(state));
    } catch (...) {
    }
}

}  // namespace

void RentalContractSigningSession::syncSigningCustomerWindow() {
    if (!open_ || !model_) return;
    const Json state = buildSigningPageState(*model_, dialog_.clock->now());
    if (!customerWindow_) {
        if (!dialog_.customerWindowFactory || state.value("status", std::string()) != "awaiting_signature" ||
            model_->signing_url.empty() || model_->pin.empty()) {
            return;
        }
        customerWindow_ = dialog_.customerWindowFactory();
        if (!customerWindow_) return;
        openSigningWindow(customerWindow_, dialog_.clientName, state);
        return;
    }
    if (customerWindow_->opened() && !customerWindow_->closed()) updateSigningWindow(customerWindow_, state);
}

RentalContractSigningSession::RentalContractSigningSession(RentalContractSigningDialog dialog)
    : dialog_(std::move(dialog)) {}

RentalContractSigningSession::~RentalContractSigningSession() {
    *alive_ = false;
    if (customerWindow_) closeCustomerWindow(customerWindow_);
}

void RentalContractSigningSession::open() {
    if (open_) return;
    open_ = true;
    start(Call::load);
    scheduleTick();
}

void RentalContractSigningSession::close() {
    open_ = false;
    timer_.cancel();
    if (customerWindow_) closeCustomerWindow(customerWindow_);
}

void RentalContractSigningSession::retry() {
    if (!open_ || running_) return;
    start(model_ ? Call::refresh : Call::load);
}

void RentalContractSigningSession::retryLoad() {
    if (open_ && !running_) start(Call::load);
}

void RentalContractSigningSession::reissue() {
    if (open_ && !running_ && model_) start(Call::reissue);
}

void RentalContractSigningSession::start(Call call) {
    running_ = true;
    runSigningStep(alive_, this, static_cast<int>(call));
}

void RentalContractSigningSession::scheduleTick() {
    if (!open_) return;
    timer_ = ScheduledCall(*dialog_.clock, dialog_.pollInterval, [this] { tick(); });
}

void RentalContractSigningSession::tick() {
    if (!open_) return;
    const bool idle = !running_ && model_.has_value();
    if (idle) {
        const RentalContractState state = model_->state;
        const bool finished = state == RentalContractState::expired || state == RentalContractState::superseded ||
                              state == RentalContractState::applied || signingModelConfirmed(*model_);
        if (!finished) start(Call::refresh);
    }
    scheduleTick();
}

}  // namespace nurv
