#include "rentals/screens/submission/create_rental_from_form.h"

#include "core/async/async_time.h"
#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/promotions/cancel_contract_intent_and_release_promotion.h"
#include "rentals/operations/rules/format_amount_trimmed.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/screens/signing/ensure_rental_contract_signed.h"
#include "session/records/role_words.h"

#include <QDateTime>

#include <cstdio>
#include <exception>
#include <utility>

namespace nurv {

namespace {

std::string serverIdOf(const InventoryItemRecord& item) { return trimText(item.local_ref.value_or(std::string())); }

struct CommonValues {
    std::int64_t minutes = 0;
    std::int64_t hours = 0;
    bool halfHour = false;
    std::int64_t days = 1;
};

CommonValues commonValues(const NewRentalSubmission& s) {
    CommonValues v;
    v.minutes = rentalDurationMinutes(s.days, s.half_hours, s.hours, s.tariff_kind);
    v.hours = std::max<std::int64_t>(s.hours, 0);
    v.halfHour = s.half_hours >= 1;
    v.days = std::max<std::int64_t>(s.days, 1);
    return v;
}

// The lists and the status line after a stored rental. Not awaited: the
// reload may wait on the server (the point's drawer), while the form closes
// once the rental is stored and queued; the outbox delivers it later.
void reloadAfterRentalStored(NewRentalShell* shell, std::string status) {
    PostCommitRefreshSteps steps;
    steps.reload = [shell] { return shell->reloadWorkspaceData(); };
    steps.notice = [shell](const std::string& text) { shell->postStatus(text); };
    steps.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    startRefreshAfterCommit(std::move(steps), "rental_create", std::move(status));
}

// T1 to T7 after a rental was created from the form.
void finishFormTail(NewRentalShell* shell, const NewRentalSubmission& s, const CommonValues& v, std::string status) {
    NewRentalFormTail tail;
    tail.client = s.client;
    tail.durationText = rentalDurationFieldText(v.hours, v.halfHour);
    tail.priceText = formatAmountTrimmed(rentalItemsTotal(&s.client, v.minutes, s.items, s.tariff_kind, s.club_card));
    tail.clearPaymentMethod = true;
    shell->applyNewRentalFormTail(std::move(tail));
    selectPointAfterRental(*shell, s.point);
    reloadAfterRentalStored(shell, std::move(status));
}

QCoro::Task<void> createLegacyRental(NewRentalShell* shell, NewRentalSubmission s,
                                     std::optional<EmployeeRecord> responsible, RentalCreationOutcome* outcome) {
    const CommonValues v = commonValues(s);
    Clock& clock = shell->clock();
    const std::string deviceId = shell->legacyDeviceId();
    const std::string groupId = legacyRentalGroupId(clock.now(), s.items.size(), deviceId);
    for (const InventoryItemRecord& item : s.items) {
        PendingLegacyRentalInputs in;
        in.client = s.client;
        in.days = v.days;
        in.deviceId = deviceId;
        if (responsible) in.employeeId = responsible->id;
        in.groupId = groupId;
        in.price = computeRentalItemPrice(&s.client, v.minutes, item, s.tariff_kind, s.club_card);
        in.halfHour = v.halfHour;
        in.clubCard = s.club_card;
        in.hours = v.hours;
        in.bike = item;
        in.paymentStatus = s.payment_status;
        in.paymentMethod = s.payment_method;
        in.pointName = s.point ? s.point->name : item.point_name;
        in.start = s.start;
        in.tariffKind = s.tariff_kind;
        insertPendingLegacyRental(shell->legacyRentalCache(), shell->mainDatabase(), clock, in);
        shell->markProtectedActionApplied();
    }
    const std::size_t n = s.items.size();
    std::string status = n == 1 ? std::string("Прокат создан локально и поставлен в очередь")
                                : "Создано прокатов: " + std::to_string(n) + ". Общая выдача поставлена в очередь";
    finishFormTail(shell, s, v, std::move(status));
    outcome->created = true;
    co_return;
}

// Step 5: a contract this client signed earlier, and leftovers of this form.
// True when the creation ends here.
QCoro::Task<bool> settleEarlierContracts(NewRentalShell* shell, NewRentalSubmission s, std::string clientId,
                                         std::string rentalId, RentalCreationOutcome* outcome) {
    const std::string actor = shell->currentActorId();
    const LoginRecord* login = shell->loginRecord();
    if (actor.empty() || (login != nullptr && toLowerText(trimText(login->role)) == "partner")) co_return false;
    RentalContractIntentStore& intents = shell->contractIntents();
    if (std::optional<RentalContractIntent> signedIntent =
            intents.findSignedRentalCreateIntentForClient(actor, clientId)) {
        const std::optional<bool> useSigned = co_await showSignedContractOffer(shell, *signedIntent);
        if (!useSigned || !shell->viewShown()) co_return true;
        if (*useSigned) {
            const std::optional<std::string> operationId = co_await ensureRentalContractSigned(shell, *signedIntent);
            if (!operationId) {
                shell->postStatus("Подписанный договор сохранён. Прокат по нему ещё не оформлен.");
                co_return true;
            }
            shell->markProtectedActionApplied();
            NewRentalFormTail tail;
            tail.client = s.client;
            shell->applyNewRentalFormTail(std::move(tail));
            selectPointAfterRental(*shell, s.point);
            reloadAfterRentalStored(shell, "Прокат оформлен по подписанному договору и ожидает синхронизации.");
            outcome->created = true;
            outcome->operationId = operationId;
            co_return true;
        }
        co_await cancelContractIntentAndReleasePromotion(&shell->contractClient(), &shell->promotionService(),
                                                         *signedIntent);
    }
    if (std::optional<RentalContractIntent> open = intents.findOpenRentalCreateIntent(actor, rentalId)) {
        if (!open->offer || !isContractSignedOrApplied(*open->offer)) {
            co_await cancelContractIntentAndReleasePromotion(&shell->contractClient(), &shell->promotionService(),
                                                             *open);
        }
    }
    co_return false;
}

// A promotion's amount as the server states it, to the kopeck (a number or
// a decimal text, read without the process's locale); refused when it is no
// amount or past the bound of money.
Money promotionMoneyOf(const Json& value, const char* what) {
    const std::optional<Money> amount = parseExactMoney(value);
    if (!amount) throw StateError(std::string("Сервер вернул некорректную сумму промокода: ") + what + ".");
    return *amount;
}

QCoro::Task<void> reverseTakenCard(NewRentalShell* shell, std::optional<std::string> cardOperation) {
    if (cardOperation) co_await shell->registerPort().reverseCardPaymentAfterFailure(cardOperation);
}

QCoro::Task<void> createNextRental(NewRentalShell* shell, NewRentalSubmission s,
                                   std::optional<EmployeeRecord> responsible, RentalCreationOutcome* outcome) {
    const CommonValues v = commonValues(s);
    const RentalResponsibleResolution resolution =
        co_await resolveRentalResponsible(shell->responsibleContext(), "создать прокат", s.point, responsible);
    const std::string clientId = trimText(s.client.local_client_id.value_or(std::string()));
    if (clientId.empty()) throw StateError("Клиент не имеет UUID нового API. Нажмите «Синх».");

    std::vector<Money> prices;
    for (const InventoryItemRecord& item : s.items) {
        prices.push_back(computeRentalItemPrice(&s.client, v.minutes, item, s.tariff_kind, s.club_card));
    }
    Money total = rentalItemsTotal(&s.client, v.minutes, s.items, s.tariff_kind, s.club_card);
    std::vector<Money> allocated = allocateRentalPaymentOverItems(prices, total);
    const std::string rentalId =
        s.rental_id && !trimText(*s.rental_id).empty() ? trimText(*s.rental_id) : generateUuidV4();

    if (co_await settleEarlierContracts(shell, s, clientId, rentalId, outcome)) co_return;

    std::vector<std::string> itemIds;
    for (const InventoryItemRecord& item : s.items) itemIds.push_back(deriveRentalItemId(rentalId, serverIdOf(item)));

    Json candidates = Json::array();
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const InventoryItemRecord& item = s.items[i];
        if (trimText(item.partner_id.value_or(std::string())).empty() || equipmentParentOf(s, i)) continue;
        const std::string number = item.inventory_number ? std::to_string(*item.inventory_number) : std::string();
        candidates.push_back(Json::object({{"item_id", itemIds[i]}, {"label", item.name + " · № " + number}}));
    }
    const std::optional<Json> readings =
        co_await collectOdometerReadings(shell->odometerContext(), std::move(candidates), false);
    if (!readings) co_return;

    std::optional<Json> reservation;
    RentalPromotionsService& promotions = shell->promotionService();
    if (!s.promo_code.empty()) {
        if (s.client.local_state.rfind("pending", 0) == 0) {
            const BusinessOutboxPushLimits limits;
            const std::string timeout =
                "Клиент ещё не отправлен на сервер: синхронизация не уложилась в 8 секунд. Повторите оформление "
                "проката.";
            QCoro::Task<void> push = shell->pushBusinessOutbox(limits);
            co_await withDeadline(&shell->clock(), std::chrono::seconds(8), std::move(push), timeout);
        }
        co_await promotions.requireNoUnfinishedPromoReservation(clientId, s.promo_code, rentalId);
        const std::string reservationId =
            s.reservation_id && !trimText(*s.reservation_id).empty() ? trimText(*s.reservation_id) : generateUuidV4();
        std::vector<PromoReservationItem> items;
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const std::string bikeId = serverIdOf(s.items[i]);
            if (bikeId.empty()) {
                throw StateError("«" + s.items[i].name + "» не имеет UUID нового API. Нажмите «Синх».");
            }
            items.push_back(PromoReservationItem{itemIds[i], bikeId, allocated[i]});
        }
        const std::string pointServerId = trimText(resolution.point.external_id.value_or(std::string()));
        const Json reserved = co_await promotions.reserveRentalPromotion(
            clientId, s.promo_code, reservationId, std::move(items), shell->clock().now(), pointServerId, rentalId);
        total = promotionMoneyOf(payloadMember(reserved, "net_amount"), "net_amount");
        const Json& reservedItems = payloadMember(reserved, "items");
        for (std::size_t i = 0; i < itemIds.size(); ++i) {
            const Json* found = nullptr;
            if (reservedItems.is_array()) {
                for (const Json& entry : reservedItems) {
                    if (payloadMemberText(entry, "item_id") == itemIds[i]) {
                        found = &entry;
                        break;
                    }
                }
            }
            if (found == nullptr) throw StateError("Сервер не вернул цену позиции " + itemIds[i] + " по промокоду.");
            allocated[i] = promotionMoneyOf(payloadMember(*found, "price"), "price");
        }
        reservation = reserved;
        if (!shell->viewShown()) co_return;
        const std::optional<bool> confirmed = co_await shell->showPromoConfirmation(promoConfirmationDialog(reserved));
        if (!confirmed || !*confirmed) {
            co_await promotions.releasePromoReservation(payloadMemberText(reserved, "reservation_id"), rentalId);
            shell->postStatus("Оформление проката отменено; резерв промокода освобождён.");
            co_return;
        }
    }

    const RentalPaymentPlan plan =
        planRentalPaymentChange(std::nullopt, s.payment_method, isPaidPaymentStatus(s.payment_status), Money(), total);
    RentalRegisterPort& kassa = shell->registerPort();
    const std::optional<KassaBinding> binding = kassa.findKassaBindingForPoint(resolution.point);
    const std::optional<std::string> contact = s.client.phone;
    const RentalKassaPaymentRequest cardRequest{"card",      "rental", rentalId, "rental", "Оплата проката картой",
                                                plan.amount, contact};
    const bool cardPlanned = binding && plan.method == std::string("card") && plan.amount.kopecks() >= 1;
    const bool signatureRequired = requiresSignatureForItems(shell->contractRules(), s.items);

    std::optional<std::string> cardOperation;
    if (cardPlanned && !signatureRequired) {
        cardOperation = co_await kassa.payByCardThroughKassa(*binding, cardRequest);
        if (!cardOperation) {
            if (reservation) {
                co_await promotions.releasePromoReservation(payloadMemberText(*reservation, "reservation_id"),
                                                            rentalId);
            }
            shell->postStatus("Оплата картой не прошла — прокат не создан.");
            co_return;
        }
    }

    RentalCreateInputs in;
    in.login = shell->loginRecord();
    in.shiftlessPermitted = isAdministratorLogin(in.login);
    in.cashEntries = rentalPaymentCashEntries(plan, "Оплата проката");
    in.clientId = clientId;
    in.clubCardApplied = s.club_card;
    in.paidHours = rentalDurationHours(v.minutes);
    in.tariffType = normalizeTariffKind(s.tariff_kind);
    in.start = s.start;
    in.plannedEnd = s.start + std::chrono::minutes(v.minutes);
    in.shift = resolution.shift;
    in.employee = resolution.responsible;
    in.rentalId = rentalId;
    in.promotion = reservation;
    in.point = resolution.point;
    if (readings->is_array() && !readings->empty()) in.odometerReadings = *readings;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const InventoryItemRecord& item = s.items[i];
        in.items.push_back(RentalItemPriceLine{itemIds[i], serverIdOf(item), allocated[i], item.revision,
                                               equipmentParentOf(s, i), item.equipment_ordinal});
    }
    if (s.deposit_amount.isPositive()) in.deposit = RentalDepositInput{s.deposit_amount, s.deposit_method};
    in.contractRules = shell->contractRules();

    std::optional<std::string> operationId;
    bool storedThroughSigning = false;
    std::optional<RentalContractIntent> waiting;
    std::exception_ptr failure;
    try {
        operationId = co_await buildRentalCreateOperation(&shell->operationStore(), in);
    } catch (const RentalOperationResult& result) {
        waiting = result.intent();
    } catch (...) {
        failure = std::current_exception();
    }
    if (waiting) {
        try {
            operationId = co_await ensureRentalContractSigned(shell, *waiting, cardOperation.has_value());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && !operationId) {
            co_await reverseTakenCard(shell, cardOperation);
            shell->postStatus("Заявка сохранена. Договор ещё не оформлен; техника и оплата не выданы.");
            co_return;
        }
        storedThroughSigning = true;
    }
    if (failure) {
        co_await reverseTakenCard(shell, cardOperation);
        std::rethrow_exception(failure);
    }
    shell->markProtectedActionApplied();

    if (cardOperation) {
        if (!cardOperation->empty()) kassa.showKassaOperationStatus(*cardOperation);
    } else if (!storedThroughSigning) {
        if (!cardPlanned) {
            const std::optional<std::string> receipt = kassa.buildKassaCashPayment(
                binding, RentalKassaPaymentRequest{plan.method.value_or(std::string()), "rental", rentalId, "rental",
                                                   "", plan.amount, contact});
            if (receipt) kassa.showKassaOperationStatus(*receipt);
        } else {
            const std::optional<std::string> paid = co_await kassa.payByCardThroughKassa(*binding, cardRequest);
            if (paid && !paid->empty()) {
                kassa.showKassaOperationStatus(*paid);
            } else if (!paid && shell->viewShown()) {
                const std::exception_ptr manual =
                    std::make_exception_ptr(StateError("Примите оплату проката на терминале вручную и пробейте чек."));
                co_await shell->showOperationError("Прокат создан, оплата картой не прошла", manual);
            }
        }
    }

    const std::size_t n = s.items.size();
    std::string status = n == 1 ? std::string("Прокат создан в очереди нового API")
                                : "Создан групповой прокат в очереди нового API: " +
                                      russianCount(static_cast<long long>(n), "велосипед", "велосипеда", "велосипедов");
    finishFormTail(shell, s, v, std::move(status));
    outcome->created = true;
    outcome->operationId = operationId;
}

}  // namespace

SignedContractOfferContent signedContractOfferContent(const RentalContractIntent& intent) {
    std::optional<Instant> time;
    if (intent.offer && intent.offer->receipt) {
        const std::string accepted = payloadMemberText(*intent.offer->receipt, "accepted_at");
        if (!accepted.empty()) time = Instant::parseIso8601(accepted);
    }
    if (!time) time = intent.occurred_at;
    std::string summary;
    if (time) {
        summary = toStdString(time->toQDateTime().toLocalTime().toString(QStringLiteral("dd.MM HH:mm")));
    }
    if (const std::optional<Money> amount = contractIntentTotalAmount(intent)) {
        if (!summary.empty()) summary += " · ";
        summary += formatRublesExact(*amount);
    }
    SignedContractOfferContent content;
    content.title = "Клиент уже подписал договор";
    content.text = "Договор подписан" + (summary.empty() ? std::string() : " (" + summary + ")") +
                   ", а прокат по нему ещё не оформлен.\n\nОформить прокат по подписанному договору? Его условия "
                   "клиент уже принял, повторно подписывать не нужно.\n\nЕсли выбрать новый договор, подписанный "
                   "будет отменён, и клиенту придётся подписать новый.";
    content.newContractLabel = "Новый договор";
    content.useSignedLabel = "Оформить по подписанному";
    return content;
}

QCoro::Task<std::optional<bool>> showSignedContractOffer(NewRentalShell* shell, RentalContractIntent intent) {
    co_return co_await shell->showSignedContractOffer(signedContractOfferContent(intent));
}

// A rental at the point on screen keeps its screen; one at another point
// makes that point the workspace's.
void selectPointAfterRental(NewRentalShell& shell, const std::optional<RentalPoint>& point) {
    if (!point || !shell.isPointInUserScope(*point)) return;
    if (shell.rememberSelectedPoint(*point, trimText(point->external_id.value_or(std::string()))))
        shell.raisePointChangeCounter();
}

QCoro::Task<void> createRentalFromForm(NewRentalShell* shell, NewRentalSubmission submission,
                                       std::optional<EmployeeRecord> responsible, RentalCreationOutcome* outcome) {
    if (shell->backendKind() == BackendKind::legacy) {
        co_await createLegacyRental(shell, std::move(submission), std::move(responsible), outcome);
    } else {
        co_await createNextRental(shell, std::move(submission), std::move(responsible), outcome);
    }
}

}  // namespace nurv
