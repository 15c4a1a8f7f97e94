/*
 * Takes a payout from opening the form to its confirmation. The opening looks for an unconfirmed
 * payout of this account and partner, fills the form from it and hands the form a submit function
 * bound to both. Each press sends one body, which the form holds on to while the outcome is
 * unknown, so a repeat carries the same operation_id; a refusal by the server releases it and the
 * next press builds a new one. After a confirmed payout the workspace is reloaded first, then the
 * page.
 */
#include "partners/states/partner_payout_form.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/state_refusal_text.h"
#include "core/records/money_text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "partners/client/partner_rentals_api_client.h"
#include "sync/outbox/queued_before_direct.h"

#include <utility>

namespace nurv {

namespace {

// A missing key, a null and a value of another type all read as empty text, so an incomplete
// stored body still opens the form.
std::string payoutBodyText(const Json& body, const char* key) {
    const Json value = body.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

QCoro::Task<Json> submitForPageActor(const PartnerRentalsApiClient* client, std::string pageActorId,
                                     std::string partnerId, Json body) {
    // Checked at each submission, since the account may change while the form is open. The error
    // ends in the form's StateError branch, before any payout is submitted.
    if (client->actorId() != pageActorId) throw StateError("Учётная запись изменилась.");
    Json receipt = co_await submitPartnerPayout(client, std::move(partnerId), std::move(body));
    co_return receipt;
}

}  // namespace

std::optional<std::string> partnerTypedAmount(const std::string& text) {
    const std::optional<std::int64_t> kopecks = readTypedKopecks(text);
    // Zero and negative amounts are refused like unreadable text, so a newly built body carries a
    // positive amount.
    if (!kopecks || *kopecks <= 0) return std::nullopt;
    // Written from the kopecks: a double of roubles keeps no kopeck above 2^46.
    return formatKopecksTwoDecimals(*kopecks);
}

std::shared_ptr<PartnerPayoutFormState> makePartnerPayoutForm(std::string partnerName,
                                                              std::vector<PartnerPayoutPoint> points,
                                                              std::optional<PartnerPayoutIntent> intent,
                                                              std::optional<Json> withdrawalRequest,
                                                              PartnerPayoutFormState::Submit submit) {
    auto form = std::make_shared<PartnerPayoutFormState>();
    form->partnerName = std::move(partnerName);
    form->points = std::move(points);
    form->intent = std::move(intent);
    form->withdrawalRequest = std::move(withdrawalRequest);
    form->submit = std::move(submit);
    if (form->intent) {
        const Json& body = form->intent->body;
        form->pointId = payoutBodyText(body, "point_id");
        form->amount = serverFieldAmount(payoutBodyText(body, "amount"));
        const std::string method = payoutBodyText(body, "payment_method");
        // An empty method leaves the form's default in place.
        if (!method.empty()) form->paymentMethod = method;
        form->comment = payoutBodyText(body, "comment");
    } else {
        // A single point is chosen in advance; with several the field stays empty and validation
        // asks for one.
        if (form->points.size() == 1) form->pointId = form->points.front().id;
        if (form->withdrawalRequest)
            form->amount = serverFieldAmount(payoutBodyText(*form->withdrawalRequest, "amount"));
    }
    return form;
}

PartnerPayoutFormErrors validatePartnerPayoutForm(const PartnerPayoutFormState& form) {
    PartnerPayoutFormErrors errors;
    if (!form.pointId || form.pointId->empty()) errors.point = "Выбери точку";
    if (!partnerTypedAmount(form.amount)) errors.amount = "Укажи сумму больше нуля, максимум 2 знака после запятой";
    // Counts characters after trimming, not bytes: a two-letter Cyrillic word takes four bytes in
    // UTF-8 but counts 2 and is refused, three letters pass.
    if (codePointCount(trimText(form.comment)) <= 2) errors.comment = "Укажи основание выплаты";
    return errors;
}

QCoro::Task<void> submitPayoutForm(std::shared_ptr<PartnerPayoutFormState> form) {
    // Busy stops a second press from sending while the first waits. The validation also guards the
    // dereferences of point and amount below.
    if (form->busy || validatePartnerPayoutForm(*form).any()) co_return;
    // The body is chosen in this order: the one already tried in this form, then the stored one
    // unless the server refused it, then a new one from the fields. In the first two cases later
    // edits of the fields are not sent, because the same operation_id must keep meaning the same
    // payout.
    Json body;
    if (form->retryBody) {
        body = *form->retryBody;
    } else if (!form->rejected && form->intent) {
        body = form->intent->body;
    } else {
        // The id and the time are fixed once here; a repeat takes both from the kept body and does
        // not create them anew.
        body = Json{{"operation_id", form->newId ? form->newId() : generateUuidV4()},
                    {"point_id", *form->pointId},
                    {"amount", *partnerTypedAmount(form->amount)},
                    {"payment_method", form->paymentMethod},
                    {"occurred_at", form->clock->now().toUtc().toIso8601()},
                    {"comment", trimText(form->comment)},
                    {"shift_id", nullptr}};
        if (form->withdrawalRequest) body["withdrawal_request_id"] = form->withdrawalRequest->value("id", Json());
    }
    // Kept before the wait, so whichever way the submission ends, the body is there for a repeat
    // unless a branch below drops it.
    form->retryBody = body;
    form->busy = true;
    form->error.reset();
    try {
        co_await form->submit(body);
        if (form->mounted) form->closedWith = true;
        // These three carry a Russian sentence the payout composed itself
        // (the server's status is mapped to words), so no other text is lost.
    } catch (const PartnerPayoutNotStored& notStored) {
        // The kept body stays, here and in the next branch, so another press repeats this
        // operation and does not start a second payout.
        form->error = personRefusalShown(notStored, {}, nullptr);
    } catch (const PartnerPayoutReceiptNotStored& accepted) {
        form->error = personRefusalShown(accepted, {}, nullptr);
    } catch (const QueuedOperationsUndelivered& waiting) {
        // Refused in place before anything was stored or sent: the fields
        // stay open and the next press is a new payout.
        form->retryBody.reset();
        form->error = personRefusalShown(waiting, {}, nullptr);
    } catch (const PartnerPayoutRejection& rejection) {
        form->retryBody.reset();
        // Dropping the kept body is not enough: a form opened from a stored payout would fall back
        // to that stored body. This mark skips it, so the next press takes the fields as they
        // stand, under a new operation_id.
        form->rejected = true;
        form->error = std::string("Выплата не проведена: ") + personRefusalShown(rejection, {}, nullptr);
    } catch (const StateError& refused) {
        // A refusal of this desk's own (the sign-in, another saved payout
        // still to be checked): its words say what holds; whether anything
        // was saved is for the next opening's pending notice to tell.
        if (form->log) form->log("partner_payout:refused " + failureLogText(std::current_exception()));
        form->error = personRefusalShown(refused, {}, nullptr);
    } catch (...) {
        // The exception is read inside the handler, where it is still the current one. The body is
        // kept, since the payout may have gone through without its answer arriving.
        if (form->log) form->log("partner_payout:not_confirmed " + failureLogText(std::current_exception()));
        form->error =
            "Сервер не подтвердил выплату. Заявка сохранена. Проверь соединение и повтори: сумма и номер операции "
            "останутся прежними.";
    }
    if (form->mounted) form->busy = false;
}

QCoro::Task<void> openPartnerPayoutForm(PartnerPayoutOpening opening) {
    // Remembered so that a reload of the page while the form is open can be noticed at the end.
    const std::int64_t counter = opening.loadCounter();
    const std::vector<PartnerPayoutIntent> intents =
        PartnerPayoutIntentStore(opening.client->storage())
            .listUnconfirmedPayoutIntents(opening.pageActorId, opening.partner.id);
    // The form opens only while the page is still there and its account is the one signed in, as
    // the intents were listed for that account.
    if (!opening.pageMounted() || opening.loadCounter() != counter ||
        opening.client->actorId() != opening.pageActorId) {
        co_return;
    }
    std::optional<PartnerPayoutIntent> newest;
    // Takes the first listed intent as the newest, so this relies on the order in which the store
    // lists them.
    if (!intents.empty()) newest = intents.front();
    // Copied into locals so that the submit function holds its own values and no reference to the
    // opening. The form may call it several times, and each call passes fresh copies on.
    const PartnerRentalsApiClient* client = opening.client;
    const std::string actor = opening.pageActorId;
    const std::string partnerId = opening.partner.id;
    // No withdrawal request is passed here, so the amount comes from the stored payout or is typed
    // by the operator.
    auto form = makePartnerPayoutForm(opening.partner.name, opening.points, std::move(newest), std::nullopt,
                                      [client, actor, partnerId](Json body) {
                                          return submitForPageActor(client, actor, partnerId, std::move(body));
                                      });
    form->clock = opening.clock;
    form->log = opening.log;
    const bool confirmed = co_await opening.showForm(form);
    // A form closed without confirmation reloads nothing.
    if (confirmed && opening.reloadWorkspace) {
        try {
            co_await opening.reloadWorkspace();
        } catch (...) {
            // The workspace's own reload shows its failure; the page still reloads.
        }
    }
    // If the page was reloaded in the meantime, its counter has moved on and this reload is left
    // out; otherwise it keeps the same partner selected.
    if (confirmed && opening.pageMounted() && opening.loadCounter() == counter)
        co_await opening.reloadKeepingPartner(partnerId);
}

}  // namespace nurv
