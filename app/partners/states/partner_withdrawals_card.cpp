/*
 * Keeps the withdrawal requests card of one partner in step with the server and carries out its
 * actions. In the partner's own view a request is built or taken from the saved intent, confirmed,
 * sent, and after a stated refusal can be closed; in the operator's view a request is refused or
 * paid through the payout form. The actions share one card object and, once done, read the list
 * again through the same load. After a dialog they go on only if the card is still mounted under
 * the login it was created with.
 */
#include "partners/states/partner_withdrawals_card.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_text.h"
#include "partners/model/partner_text_formats.h"
#include "partners/stores/partner_withdrawal_intents.h"

#include <utility>

namespace nurv {

namespace {

constexpr const char* kWithdrawalsLoadFailedText =
    "Не удалось загрузить заявки. Их статус нужно подтвердить через интернет.";

// The account key stored at creation is compared with the client's present one, so an answer or
// dialog result that arrives after a change of account is not applied to this card.
bool cardStillCurrent(const PartnerWithdrawalsCard& card) {
    return card.mounted && card.loginScope == card.client->partnerAccountKey();
}

PartnerWithdrawalService cardService(const PartnerWithdrawalsCard& card) {
    return PartnerWithdrawalService{card.client, card.partner.id};
}

// A string is returned without the quotes dump() would add, so "a1" gives a1; the number 17 gives
// 17 and null gives an empty text.
std::string jsonIdText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// The id and the body are taken by value, so the coroutine frame owns them while the payment runs,
// whatever happens to the caller's copies.
QCoro::Task<Json> payRequestForCard(const PartnerRentalsApiClient* client, std::string partnerId, Json body) {
    Json receipt = co_await submitPartnerPayout(client, std::move(partnerId), std::move(body));
    co_return receipt;
}

}  // namespace

std::shared_ptr<PartnerWithdrawalsCard> makePartnerWithdrawalsCard(const PartnerRentalsApiClient* client,
                                                                   PartnerProfile partner, bool staffView,
                                                                   std::vector<PartnerPayoutPoint> points,
                                                                   bool payoutReadinessAvailable) {
    auto card = std::make_shared<PartnerWithdrawalsCard>();
    card->client = client;
    card->partner = std::move(partner);
    card->staffView = staffView;
    card->points = std::move(points);
    card->payoutReadinessAvailable = payoutReadinessAvailable;
    card->loginScope = client->partnerAccountKey();
    return card;
}

// Length is counted in code points after trimming, not in bytes: "да" has 2 and is refused
// although it takes 4 bytes in UTF-8, while "нет" has 3 and passes.
std::optional<std::string> withdrawalRejectionReasonError(const std::string& reason) {
    if (codePointCount(trimText(reason)) <= 2) return std::string("Укажи причину (не менее 3 символов)");
    return std::nullopt;
}

// Readiness that was not loaded, or whose read failed, does not block the request. A saved intent
// lifts the block too, so that it can still be resent or closed.
bool withdrawalRequestBlocked(const PartnerWithdrawalsCard& card) {
    return !card.staffView && !card.pendingIntent && card.readiness && !card.readiness->can_request_withdrawal;
}

std::string withdrawalBlockedNotice(const PayoutReadiness& readiness) {
    return "Запросить выплату пока нельзя. Нужно " + payoutBlockersPhrase(readiness.blockers) + ".";
}

std::string withdrawalStateLabel(const Json& state) {
    if (state == Json("pending")) return "Ожидает выплаты";
    if (state == Json("paid")) return "Выплачено";
    if (state == Json("rejected")) return "Отклонено";
    return jsonIdText(state);
}

std::string withdrawalRequisiteLabel(const std::string& key) {
    static const std::pair<const char*, const char*> labels[] = {{"recipient", "Получатель"},
                                                                 {"bank_name", "Банк"},
                                                                 {"account", "Счёт"},
                                                                 {"bic", "БИК"},
                                                                 {"tax_id", "ИНН"},
                                                                 {"address", "Адрес"},
                                                                 {"correspondent_account", "Корр. счёт"}};
    for (const auto& [code, label] : labels)
        if (key == code) return label;
    return key;
}

// Reads the first page, or with `append` the page after the requests already shown: with 100 shown
// the offset is 100. Failures end here as the card's error text and do not reach the caller, which
// the actions below rely on.
QCoro::Task<void> loadPartnerWithdrawalRequests(std::shared_ptr<PartnerWithdrawalsCard> card, bool append) {
    card->busy = true;
    try {
        if (!card->staffView) {
            card->pendingIntent = readPendingWithdrawalIntent(cardService(*card));
            if (card->pendingIntent) {
                const Json amount = card->pendingIntent->value("amount", Json());
                // The amount field follows the saved intent, so the partner sees the sum that a
                // repeat will send, not what was typed since.
                card->amount = amount.is_string() ? serverFieldAmount(amount.get<std::string>()) : std::string();
            }
            if (card->payoutReadinessAvailable && !append) {
                // Readiness has its own try, so its failure clears the readiness but does not stop
                // the list from loading.
                try {
                    PayoutReadiness readiness = co_await card->client->fetchPayoutReadiness(std::nullopt);
                    if (cardStillCurrent(*card)) card->readiness = std::move(readiness);
                } catch (...) {
                    card->readiness.reset();
                }
            }
        } else {
            card->pendingIntent.reset();
        }
        const auto offset = static_cast<std::int64_t>(append ? card->requests.size() : 0);
        std::vector<Json> items = co_await card->client->fetchPartnerWithdrawalRequests(card->partner.id, offset);
        // The whole page is checked before the card is touched; one item of another partner leaves
        // the shown list as it was. Absent requisites are accepted, but a null under that key is
        // refused because null is no object.
        for (const Json& item : items) {
            if (item.value("partner_id", Json()) != Json(card->partner.id)) throw FormatError("Неверный партнёр");
            if (item.contains("requisites") && !item.at("requisites").is_object())
                throw FormatError("Некорректный ответ сервера");
        }
        if (cardStillCurrent(*card)) {
            // A full page of 100 is taken to mean that more exist. If there are exactly 100
            // requests, the next page comes back empty, 0 is not 100, and the flag turns false.
            card->hasMore = items.size() == 100;
            if (append) {
                card->requests.insert(card->requests.end(), items.begin(), items.end());
            } else {
                card->requests = std::move(items);
            }
            card->error.reset();
            // Gets the whole list held by the card, earlier pages included, not just the page that
            // was read.
            if (card->requestsRead) card->requestsRead(card->requests);
        }
    } catch (...) {
        if (card->mounted) card->error = kWithdrawalsLoadFailedText;
    }
    if (card->mounted) card->busy = false;
}

// Both ids are compared in the text form that submitOwnWithdrawalRequest uses when it records the
// refusal.
bool withdrawalRefusedForGood(const PartnerWithdrawalsCard& card) {
    return card.pendingIntent && card.refusedOperationId &&
           jsonTextForm(card.pendingIntent->value("operation_id", Json())) == *card.refusedOperationId;
}

// Sends the saved intent if there is one, else a new request. A resend keeps the operation id,
// amount and time of the first attempt, so the amount typed in the field is not read then.
QCoro::Task<void> submitOwnWithdrawalRequest(std::shared_ptr<PartnerWithdrawalsCard> card) {
    Json body;
    if (card->pendingIntent) {
        body = *card->pendingIntent;
    } else {
        const std::optional<std::string> amount = partnerTypedAmount(card->amount);
        if (!amount) {
            card->error = "Укажи сумму больше нуля с точностью до копейки.";
            co_return;
        }
        body = Json{{"operation_id", card->newId ? card->newId() : generateUuidV4()},
                    {"amount", *amount},
                    {"occurred_at", card->clock->now().toUtc().toIso8601()}};
    }
    const std::string question = "Сумма: " + formatMoneyValueExact(body.value("amount", Json())) +
                                 ". Заявка отправится оператору. Деньги ещё не считаются "
                                 "выплаченными.";
    const bool confirmed = co_await card->confirmRequest(question);
    // Nothing has been sent or marked busy yet, so declining simply drops a newly built body.
    if (!confirmed || !cardStillCurrent(*card)) co_return;
    card->busy = true;
    std::exception_ptr failure;
    try {
        co_await submitWithdrawalRequest(cardService(*card), body);
        card->amount.clear();
        // This load handles its own failure, so a list that cannot be read is not reported as an
        // unconfirmed request.
        co_await loadPartnerWithdrawalRequests(card);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The saved intent is read back so that the next attempt repeats what is stored. If this
        // read throws, pendingIntent keeps its earlier value and the text below is still set.
        try {
            card->pendingIntent = readPendingWithdrawalIntent(cardService(*card));
        } catch (...) {
        }
        // A refusal the server stated can be closed by the partner.
        const std::optional<std::string> refusal = withdrawalRejectionMessage(failure);
        // The id is recorded just for a refusal the server stated. With a lost connection or
        // another unclear failure the request may have been accepted, so the saved attempt remains
        // open for a repeat.
        if (refusal) card->refusedOperationId = jsonTextForm(body.value("operation_id", Json()));
        card->error = refusal ? *refusal + " Отклонённую попытку можно закрыть."
                              : std::string(
                                    "Заявка не подтверждена. Повтор сохранит её сумму и номер. Если сервер "
                                    "отказал из-за реквизитов, договора или остатка, можно закрыть "
                                    "отклонённую попытку.");
    }
    if (card->mounted) card->busy = false;
}

// The archive step comes first: if it throws, the intent and the amount stay on the card and the
// text asks to check the original request.
QCoro::Task<void> closeRejectedWithdrawalAttempt(std::shared_ptr<PartnerWithdrawalsCard> card) {
    try {
        PartnerWithdrawalIntentStore(card->client->storage())
            .archiveRejectedWithdrawal(withdrawalIntentScope(cardService(*card)),
                                       card->clock->now().toUtc().toIso8601());
        if (card->mounted) {
            card->pendingIntent.reset();
            card->amount.clear();
            co_await loadPartnerWithdrawalRequests(card);
        }
    } catch (...) {
        card->error = "Подтверждённого отказа нет. Сначала проверь исходную заявку — она могла быть принята.";
    }
}

QCoro::Task<void> rejectWithdrawalRequest(std::shared_ptr<PartnerWithdrawalsCard> card, Json request) {
    const std::optional<std::string> reason = co_await card->askRejectionReason();
    // The reason is checked again here, whatever the dialog let through; a cancelled or too short
    // one ends the action without a message.
    if (!reason || withdrawalRejectionReasonError(*reason) || !cardStillCurrent(*card)) co_return;
    card->busy = true;
    bool refused = false;
    try {
        const std::string path = "/api/partner-rentals/withdrawal-requests/" +
                                 partnerPathSegment(jsonIdText(request.value("id", Json()))) + "/reject";
        std::optional<Json> sent = Json{{"comment", trimText(*reason)}};
        co_await card->client->send("POST", path, std::move(sent));
        // Set once the POST has returned. The reload after it handles its own failure, so the page
        // behind still learns of a refusal whose list could not be read again.
        refused = true;
        if (card->mounted) co_await loadPartnerWithdrawalRequests(card);
    } catch (...) {
        card->error = "Результат отказа не подтверждён. Обнови список.";
    }
    if (card->mounted) card->busy = false;
    if (refused && card->afterChange) co_await card->afterChange(false);
}

QCoro::Task<void> payWithdrawalRequest(std::shared_ptr<PartnerWithdrawalsCard> card, Json request) {
    const std::vector<PartnerPayoutIntent> intents =
        PartnerPayoutIntentStore(card->client->storage())
            .listUnconfirmedPayoutIntents(card->client->actorId(), card->partner.id);
    if (!cardStillCurrent(*card)) co_return;
    std::optional<PartnerPayoutIntent> newest;
    if (!intents.empty()) {
        newest = intents.front();
        // A payout still unconfirmed for another request, or for none, must be settled first, so
        // no form opens. One for this same request is handed to the form to be continued.
        if (newest->body.value("withdrawal_request_id", Json()) != request.value("id", Json())) {
            card->error = "Сначала проверь предыдущую выплату в разделе «Выплата партнёру».";
            co_return;
        }
    }
    const PartnerRentalsApiClient* client = card->client;
    const std::string partnerId = card->partner.id;
    auto form = makePartnerPayoutForm(
        card->partner.name, card->points, std::move(newest), std::move(request),
        [client, partnerId](Json body) { return payRequestForCard(client, partnerId, std::move(body)); });
    form->clock = card->clock;
    form->newId = card->newId;
    form->log = card->log;
    const bool paid = co_await card->showPayoutForm(form);
    // The list is read again even if the form reported no payment, while afterChange runs just for
    // a reported one.
    if (cardStillCurrent(*card)) co_await loadPartnerWithdrawalRequests(card);
    if (paid && card->afterChange) co_await card->afterChange(true);
}

}  // namespace nurv
