#include "rentals/screens/signing/ensure_rental_contract_signed.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/signed_intents/operations_from_signed_intents.h"
#include "rentals/operations/store/payload_member.h"
#include "session/records/role_words.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

const char* const kUnavailable = "Заявка недоступна текущему сотруднику.";
const char* const kMissingContext = "Обнови локальные данные точки, сотрудника и смены перед оформлением.";

bool isPartnerLogin(const LoginRecord* login) {
    return login != nullptr && toLowerText(trimText(login->role)) == "partner";
}

std::optional<ClientRecord> intentClient(RentalSigningShell& shell, const RentalContractIntent& intent) {
    std::string clientId = trimText(payloadMemberText(intent.payload, "client_id"));
    if (payloadMember(intent.payload, "client_id").is_null()) {
        clientId = trimText(payloadMemberText(intent.projection, "client_id"));
    }
    if (clientId.empty()) return std::nullopt;
    for (const ClientRecord& client : shell.loadedClients()) {
        if (client.local_client_id && *client.local_client_id == clientId) return client;
    }
    return std::nullopt;
}

// The sum of the cash entries paid exactly by the method, each read to the
// kopeck.
Money cashEntriesSum(const Json& payload, const char* method) {
    Money sum;
    const Json& entries = payloadMember(payload, "cash_entries");
    if (!entries.is_array()) return sum;
    for (const Json& entry : entries) {
        if (!entry.is_object()) continue;
        const Json& amount = payloadMember(entry, "amount");
        if (!amount.is_number()) continue;
        const Json& paidBy = payloadMember(entry, "payment_method");
        if (!paidBy.is_string() || paidBy.get<std::string>() != method) continue;
        if (const std::optional<Money> part = parseExactMoney(amount)) sum += *part;
    }
    return sum;
}

QCoro::Task<std::optional<std::string>> recordSignedRentalCreate(RentalSigningShell* shell, RentalContractIntent intent,
                                                                 RentalPoint point, EmployeeRecord employee,
                                                                 std::optional<EmployeeShiftRecord> shift,
                                                                 bool skipRegisterPayments) {
    RentalRegisterPort& kassa = shell->registerPort();
    const std::optional<KassaBinding> binding =
        skipRegisterPayments ? std::nullopt : kassa.findKassaBindingForPoint(point);
    const Money cardSum = cashEntriesSum(intent.payload, "card");
    const Money cashSum = cashEntriesSum(intent.payload, "cash");
    const std::optional<ClientRecord> client = intentClient(*shell, intent);
    const std::optional<std::string> contact = client ? std::optional(client->phone) : std::nullopt;
    const std::string rentalId = intent.rental_id;

    std::optional<std::string> cardOperation;
    if (binding && cardSum.isPositive()) {
        const RentalKassaPaymentRequest card{"card",  "rental", rentalId, "rental", "Оплата проката картой",
                                             cardSum, contact};
        cardOperation = co_await kassa.payByCardThroughKassa(*binding, card);
        if (!cardOperation) co_return std::nullopt;
    }
    std::string operationId;
    std::exception_ptr failure;
    try {
        operationId = co_await createRentalFromSignedIntent(&shell->operationStore(), shell->loginRecord(),
                                                            isAdministratorLogin(shell->loginRecord()), employee,
                                                            intent, point, shift, shell->contractRules());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (cardOperation) co_await kassa.reverseCardPaymentAfterFailure(cardOperation);
        std::rethrow_exception(failure);
    }
    if (cardOperation) {
        if (!cardOperation->empty()) kassa.showKassaOperationStatus(*cardOperation);
    } else if (!skipRegisterPayments) {
        const std::optional<std::string> receipt = kassa.buildKassaCashPayment(
            binding, RentalKassaPaymentRequest{"cash", "rental", rentalId, "rental", "", cashSum, contact});
        if (receipt) kassa.showKassaOperationStatus(*receipt);
    }
    co_return operationId;
}

}  // namespace

std::string contractIntentClientName(RentalSigningShell& shell, const RentalContractIntent& intent) {
    const std::optional<ClientRecord> client = intentClient(shell, intent);
    return client ? clientDisplayName(*client) : std::string("Клиент из сохранённой заявки");
}

QCoro::Task<std::optional<std::string>> ensureRentalContractSigned(
    RentalSigningShell* shell, RentalContractIntent intent, bool skipRegisterPayments,
    std::optional<ClientDebtPaymentInputs> closeDebtPayment) {
    const std::string actor = shell->currentActorId();
    const LoginRecord* login = shell->loginRecord();
    if (actor != intent.actor_id || login == nullptr || isPartnerLogin(login)) throw StateError(kUnavailable);

    RentalContractIntent current = shell->contractIntents().loadContractIntent(intent.intent_id, actor);
    if (!shell->viewShown() || shell->currentActorId() != actor) co_return std::nullopt;

    RentalContractSigningDialog dialog = buildRentalContractSigningDialog(
        &shell->contractClient(), current, contractIntentClientName(*shell, current), &shell->clock());
    const std::optional<RentalContractSigningModel> model = co_await shell->showContractSigningDialog(dialog);
    if (!model || !shell->viewShown() || shell->currentActorId() != actor || shell->loginRecord() == nullptr) {
        co_return std::nullopt;
    }

    const RentalContractIntent signedIntent = shell->contractIntents().loadContractIntent(intent.intent_id, actor);
    if (!signedIntent.offer || !isContractSignedOrApplied(*signedIntent.offer) ||
        signedIntent.offer->document_sha256 != model->document_sha256) {
        throw StateError("Подпись договора не подтверждена.");
    }

    const Json& payload = signedIntent.payload;
    const std::string pointId = payloadMemberText(payload, "point_id");
    const std::string employeeId = payloadMemberText(payload, "employee_id");
    std::optional<RentalPoint> point;
    for (const RentalPoint& p : shell->loadedPoints()) {
        if (p.external_id && *p.external_id == pointId) {
            point = p;
            break;
        }
    }
    std::optional<EmployeeRecord> employee;
    for (const EmployeeRecord& e : shell->loadedEmployees()) {
        if (e.local_ref && *e.local_ref == employeeId) {
            employee = e;
            break;
        }
    }
    std::optional<EmployeeShiftRecord> shift;
    const Json& shiftId = payloadMember(payload, "shift_id");
    bool shiftMissing = false;
    if (!shiftId.is_null()) {
        shiftMissing = true;
        for (const EmployeeShiftRecord& s : shell->loadedCashShifts()) {
            if (s.local_shift_id && *s.local_shift_id == jsonTextForm(shiftId)) {
                shift = s;
                shiftMissing = false;
                break;
            }
        }
    }
    if (!point || !employee || shiftMissing) throw StateError(kMissingContext);

    const std::string& kind = signedIntent.kind;
    BusinessOperationStore* store = &shell->operationStore();
    if (kind == "rental_update" || kind == "rental_close") {
        co_return co_await buildOperationFromSignedIntent(store, login, *employee, signedIntent, *point, shift,
                                                          std::move(closeDebtPayment));
    }
    if (kind == "rental_admin_correction") {
        co_return co_await correctRentalFromSignedIntent(store, login, *employee, signedIntent, *point, shift);
    }
    if (kind == "booking_activate") {
        const std::string bookingId = payloadMemberText(payload, "booking_id");
        for (const BookingRecord& booking : shell->loadedBookings()) {
            if (booking.local_booking_id && *booking.local_booking_id == bookingId) {
                co_return co_await activateBookingFromSignedIntent(store, login, booking, *employee, signedIntent,
                                                                   *point, shift, shell->contractRules());
            }
        }
        throw StateError("Обнови локальные данные брони перед выдачей.");
    }
    co_return co_await recordSignedRentalCreate(shell, signedIntent, *point, *employee, shift, skipRegisterPayments);
}

}  // namespace nurv
