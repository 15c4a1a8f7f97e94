#pragma once
// The payout form's state: its fields with their defaults and validators,
// the body it sends (a retry resends the kept body, so the amount and the
// operation id stay), and the partners page's action that opens it.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/errors/state_refusal_text.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/stores/partner_payout_intents.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class PartnerRentalsApiClient;

// A point whose cash may pay: its server id and name.
struct PartnerPayoutPoint {
    std::string id;
    std::string name;
};

// A typed amount (readTypedKopecks: "1500", "1 500,5", "1500.05 ₽") as the
// two-decimal money text of a body; none unless it reads and is above 0
// ("-5", "1,234" and "1e3" are refused).
std::optional<std::string> partnerTypedAmount(const std::string& text);

struct PartnerPayoutFormState {
    using Submit = std::function<QCoro::Task<Json>(Json body)>;

    std::string partnerName;
    std::vector<PartnerPayoutPoint> points;
    std::optional<PartnerPayoutIntent> intent;
    std::optional<Json> withdrawalRequest;
    Submit submit;
    const Clock* clock = &Clock::system();
    std::function<std::string()> newId;
    // Where an unconfirmed payout's own failure goes (the form tells a
    // fixed sentence).
    FailureLogLine log;

    // The fields.
    std::optional<std::string> pointId;
    std::string amount;
    std::string paymentMethod = "cash";
    std::string comment;

    std::optional<Json> retryBody;
    bool busy = false;
    bool rejected = false;
    std::optional<std::string> error;
    bool mounted = true;
    // Set when the form closed itself (true after a confirmed payout).
    std::optional<bool> closedWith;
};

// The form with its defaults: the intent's point, amount, method and
// comment; else the only point, the withdrawal request's amount and "cash".
std::shared_ptr<PartnerPayoutFormState> makePartnerPayoutForm(std::string partnerName,
                                                              std::vector<PartnerPayoutPoint> points,
                                                              std::optional<PartnerPayoutIntent> intent,
                                                              std::optional<Json> withdrawalRequest,
                                                              PartnerPayoutFormState::Submit submit);

struct PartnerPayoutFormErrors {
    std::optional<std::string> point;
    std::optional<std::string> amount;
    std::optional<std::string> comment;
    bool any() const { return point || amount || comment; }
};
PartnerPayoutFormErrors validatePartnerPayoutForm(const PartnerPayoutFormState& form);

// The form's submit button.
QCoro::Task<void> submitPayoutForm(std::shared_ptr<PartnerPayoutFormState> form);

// What the partners page hands the payout action.
struct PartnerPayoutOpening {
    const PartnerRentalsApiClient* client = nullptr;
    std::string pageActorId;
    PartnerProfile partner;
    std::vector<PartnerPayoutPoint> points;
    // The page's clock: the payout's time.
    const Clock* clock = &Clock::system();
    std::function<bool()> pageMounted;
    std::function<std::int64_t()> loadCounter;
    // Shows the form as a dialog that a tap outside does not close; its
    // result is the form's closing value (false when dismissed).
    std::function<QCoro::Task<bool>(std::shared_ptr<PartnerPayoutFormState>)> showForm;
    // Reloads the page keeping the partner selected.
    std::function<QCoro::Task<void>(std::string partnerId)> reloadKeepingPartner;
    // Reloads the desk's workspace lists (the till and the cash section
    // show the payout's row); none on the partner's own cabinet.
    std::function<QCoro::Task<void>()> reloadWorkspace;
    // The page's log, given to the form.
    FailureLogLine log;
};

// "Выплата партнёру / проверка заявки" of the partners page.
QCoro::Task<void> openPartnerPayoutForm(PartnerPayoutOpening opening);

}  // namespace nurv
