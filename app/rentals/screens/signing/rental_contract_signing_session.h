#pragma once
// The signing dialog's working part, apart from its drawing: the view of one
// contract version it shows, its load, refresh and reissue over the contract
// client (each replacing the dialog's current intent with the stored
// result), and the 2 s poll on the injected clock that refreshes while the
// client has not signed yet.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/enums/enums_rentals.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/operations/contracts/rental_contract_client.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/screens/customer_display/customer_window.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

struct RentalContractSigningModel {
    std::string contract_id;
    std::int64_t version = 0;
    std::string document_sha256;
    RentalContractState state = RentalContractState::awaitingSignature;
    std::string text;
    std::string signing_url;
    std::string pin;
    std::optional<Instant> expires_at;
    std::optional<Instant> accepted_at;
    std::string receipt_id;
    bool passport_omitted = false;
};

RentalContractSigningModel contractSigningModelOf(const RentalContractOffer& offer);
// Signed (or applied) with a receipt id and a document digest: the cashier
// may continue.
bool signingModelConfirmed(const RentalContractSigningModel& model);

inline constexpr std::chrono::seconds kContractSigningPollInterval{2};

// The configuration the signing dialog receives.
struct RentalContractSigningDialog {
    std::string clientName;
    // Each yields the model of the offer stored afterwards.
    std::function<QCoro::Task<RentalContractSigningModel>()> load;
    std::function<QCoro::Task<RentalContractSigningModel>()> refresh;
    std::function<QCoro::Task<RentalContractSigningModel>()> reissue;
    Clock* clock = &Clock::system();
    Duration pollInterval = kContractSigningPollInterval;
    // Makes the customer window of the signing page; none shows no page.
    std::function<std::shared_ptr<CustomerWindow>()> customerWindowFactory;
    // Where a failed step's own text is written; none: nowhere.
    FailureLogLine log;
};

inline constexpr const char* kSigningStepFailedText =
    "Не удалось получить ответ сервера. Проверь подключение и повтори.";

// Load prepares the contract while the current intent has no offer, else
// refreshes it; refresh and reissue go to the contract client.
RentalContractSigningDialog buildRentalContractSigningDialog(RentalContractClient* contracts,
                                                             RentalContractIntent intent, std::string clientName,
                                                             Clock* clock);

// One open signing dialog: open() starts the load and the poll; each tick
// refreshes unless nothing was loaded yet, another call runs, or the model
// is expired, superseded, applied or confirmed. An answer of the shown
// version that omits the code keeps the shown code. After each answer the
// customer window follows the status: opened onto a second display when the
// code is first shown, rewritten afterwards. close() stops the poll and
// closes the customer window.
class RentalContractSigningSession {
public:
    explicit RentalContractSigningSession(RentalContractSigningDialog dialog);
    ~RentalContractSigningSession();
    RentalContractSigningSession(const RentalContractSigningSession&) = delete;
    RentalContractSigningSession& operator=(const RentalContractSigningSession&) = delete;

    void open();
    void close();
    // "Повторить проверку" after a failed load; a new code on demand.
    void retryLoad();
    // "Повторить проверку": the load while nothing is shown, else a refresh.
    void retry();
    void reissue();

    bool isOpen() const { return open_; }
    bool running() const { return running_; }
    const std::optional<RentalContractSigningModel>& model() const { return model_; }
    // The last failure's text; empty after a success.
    const std::string& lastError() const { return lastError_; }
    const std::shared_ptr<CustomerWindow>& customerWindow() const { return customerWindow_; }
    // Called after every finished call.
    std::function<void()> onChange;

private:
    enum class Call { load, refresh, reissue };
    void start(Call call);
    void scheduleTick();
    void tick();
    void syncSigningCustomerWindow();
    friend QCoro::Task<void> runSigningStep(std::shared_ptr<bool> alive, RentalContractSigningSession* session,
                                            int call);

    RentalContractSigningDialog dialog_;
    ScheduledCall timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool open_ = false;
    bool running_ = false;
    std::optional<RentalContractSigningModel> model_;
    std::string lastError_;
    std::shared_ptr<CustomerWindow> customerWindow_;
};

}  // namespace nurv
