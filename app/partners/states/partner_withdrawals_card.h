#pragma once
// The state of a partner's withdrawal requests card and its actions: the
// list with its pages, the partner's own request with its confirmation,
// resend and closing of a refused attempt, and the operator's refusal and
// payout of a request.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/states/partner_payout_form.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PartnerWithdrawalsCard {
    const PartnerRentalsApiClient* client = nullptr;
    PartnerProfile partner;
    // The operator's view; false in the partner's own cabinet.
    bool staffView = false;
    std::vector<PartnerPayoutPoint> points;
    // The server's payout readiness capability as the partners page knows it.
    bool payoutReadinessAvailable = false;
    const Clock* clock = &Clock::system();
    std::function<std::string()> newId;
    // Given to the payout form the card opens.
    FailureLogLine log;

    // The dialogs the card's view shows: the confirmation "Запросить
    // выплату?" (true on "Отправить заявку"), the reason "Причина отказа"
    // (the trimmed reason, none when cancelled) and the payout form (its
    // closing value).
    std::function<QCoro::Task<bool>(std::string text)> confirmRequest;
    std::function<QCoro::Task<std::optional<std::string>>()> askRejectionReason;
    std::function<QCoro::Task<bool>(std::shared_ptr<PartnerPayoutFormState>)> showPayoutForm;
    // Told each list the card reads: the window's pending requests badge
    // drops those no longer pending at once. Empty: nobody is told.
    std::function<void(const std::vector<Json>& requests)> requestsRead;
    // What the page behind the card reads again once a request was paid
    // (true) or refused (false): its figures, and after a payout the
    // workspace's cash. Empty: nothing.
    std::function<QCoro::Task<void>(bool paid)> afterChange;

    std::vector<Json> requests;
    bool hasMore = false;
    bool busy = false;
    std::optional<std::string> error;
    std::optional<Json> pendingIntent;
    // The operation id of a saved request the server refused for good: it is
    // not offered again, only closed.
    std::optional<std::string> refusedOperationId;
    std::optional<PayoutReadiness> readiness;
    std::string amount;
    std::string loginScope;
    bool mounted = true;
};

// The card as it is created: the login scope read now.
std::shared_ptr<PartnerWithdrawalsCard> makePartnerWithdrawalsCard(const PartnerRentalsApiClient* client,
                                                                   PartnerProfile partner, bool staffView,
                                                                   std::vector<PartnerPayoutPoint> points,
                                                                   bool payoutReadinessAvailable);

// The reason dialog's check: more than 2 characters after trimming, else
// "Укажи причину (не менее 3 символов)".
std::optional<std::string> withdrawalRejectionReasonError(const std::string& reason);

// The partner's own view with no saved request, whose loaded readiness
// says a request cannot be made yet.
bool withdrawalRequestBlocked(const PartnerWithdrawalsCard& card);
// The saved request was refused for good: only its closing is offered.
bool withdrawalRefusedForGood(const PartnerWithdrawalsCard& card);
// "Запросить выплату пока нельзя. Нужно " + the blockers' phrases joined by
// " и " + ".".
std::string withdrawalBlockedNotice(const PayoutReadiness& readiness);
// "Ожидает выплаты", "Выплачено", "Отклонено"; another state as its text.
std::string withdrawalStateLabel(const Json& state);
// The label of a requisite of a request ("Получатель", …); another key as
// itself.
std::string withdrawalRequisiteLabel(const std::string& key);

// Every item names the card's partner (FormatError "Неверный партнёр") and
// carries its requisites, when present, as an object (FormatError
// "Некорректный ответ сервера").
QCoro::Task<void> loadPartnerWithdrawalRequests(std::shared_ptr<PartnerWithdrawalsCard> card, bool append = false);
QCoro::Task<void> submitOwnWithdrawalRequest(std::shared_ptr<PartnerWithdrawalsCard> card);
QCoro::Task<void> closeRejectedWithdrawalAttempt(std::shared_ptr<PartnerWithdrawalsCard> card);
QCoro::Task<void> rejectWithdrawalRequest(std::shared_ptr<PartnerWithdrawalsCard> card, Json request);
QCoro::Task<void> payWithdrawalRequest(std::shared_ptr<PartnerWithdrawalsCard> card, Json request);

}  // namespace nurv
