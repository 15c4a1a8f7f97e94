#include "clients/debts/client_debt_creation.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/last_rental_bike.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/records/role_words.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace nurv {

std::optional<std::string> clientDebtAmountRefusal(const std::string& amountText) {
    return typedPositiveMoneyRefusal(amountText, "Укажите сумму долга больше нуля.");
}

std::optional<std::string> clientDebtReasonRefusal(const std::string& reasonText) {
    if (trimText(reasonText).empty()) return std::string("Укажите причину долга.");
    return std::nullopt;
}

ClientDebtForm readClientDebtForm(const std::string& amountText, const std::string& reasonText,
                                  const ClientRecord& client) {
    if (std::optional<std::string> refusal = clientDebtAmountRefusal(amountText)) throw StateError(*refusal);
    const Money amount = *readTypedAmount(amountText);
    if (std::optional<std::string> refusal = clientDebtReasonRefusal(reasonText)) throw StateError(*refusal);
    const std::string reason = trimText(reasonText);
    const std::string clientId = trimText(client.local_client_id.value_or(std::string()));
    if (clientId.empty()) throw StateError("Карточка клиента ещё не синхронизирована. Нажмите «Синх» и повторите.");
    return ClientDebtForm{amount, reason, clientId};
}

std::string createClientDebt(BusinessOperationStore& store, const ClientDebtInputs& in) {
    if (!isAdministratorLogin(in.login)) throw StateError("Только администратор может начислить долг клиенту.");
    const std::string clientId = requireServerUuid(std::optional<std::string>(in.clientId), "client");
    const Money amount = requireNonNegativeRounded("client debt amount", in.amount);
    if (!amount.isPositive()) throw StateError("Сумма долга должна быть больше нуля.");
    const std::string reason = trimText(in.reason);
    if (reason.empty() || codePointCount(reason) > 1000)
        throw StateError("Укажите причину долга (не более 1000 символов).");
    const Instant now = store.clock().now().toUtc();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, now, in.point, in.shift, store.clock());
    const RentalCommandScope scope = shift ? checkRentalCommandScope(in.login, in.employee, in.point, *shift)
                                           : closeWithoutShiftScope(in.login, true, in.employee, in.point);
    const std::string operationId = newBusinessOperationUuid();
    const std::string eventId = newBusinessOperationUuid();
    const std::string debtId = deriveNameBasedUuid(operationId, "client-debt");
    const std::string at = now.toIso8601();
    std::optional<std::string> inventoryId;
    if (in.inventoryId && !trimText(*in.inventoryId).empty())
        inventoryId = requireServerUuid(in.inventoryId, "inventory");

    Json command = Json::object();
    command["id"] = operationId;
    command["kind"] = "client_debt_create";
    command["point_id"] = scope.point_id;
    command["shift_id"] = scope.shift_id ? Json(*scope.shift_id) : Json(nullptr);
    command["employee_id"] = scope.employee_id;
    command["occurred_at"] = at;
    command["client_id"] = clientId;
    command["amount"] = moneyJsonReal(amount);
    command["reason"] = reason;
    if (inventoryId) command["inventory_id"] = *inventoryId;
    command["cash_entries"] = Json::array();

    Json debt = Json::object();
    debt["id"] = debtId;
    debt["client_id"] = clientId;
    debt["point_id"] = scope.point_id;
    debt["employee_id"] = scope.employee_id;
    debt["source_type"] = "manual_damage";
    debt["source_id"] = operationId;
    debt["rental_id"] = nullptr;
    debt["repair_id"] = nullptr;
    debt["inventory_id"] = inventoryId ? Json(*inventoryId) : Json(nullptr);
    debt["amount"] = moneyJsonReal(amount);
    debt["outstanding_amount"] = moneyJsonReal(amount);
    debt["reason"] = reason;
    debt["status"] = "open";
    debt["occurred_at"] = at;
    debt["revision"] = 1;

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        requireLiveEntityCacheRow(*db, "clients", clientId);
        upsertProjectedEntityRow(store.entityCache(), *db, debtId, "client_debts", at, debt, scope.point_id, 1);
        store.stageBusinessOperation(*db, eventId, at, operationId, command, scope.point_id);
    });
    return operationId;
}

std::vector<InventoryItemRecord> clientDebtInventoryChoices(const ClientRecord& client,
                                                            const std::vector<RentalRecord>& rentals,
                                                            const std::vector<InventoryItemRecord>& bikes) {
    std::vector<InventoryItemRecord> choices;
    for (const InventoryItemRecord& bike : bikes) {
        for (const RentalRecord& rental : rentals) {
            if (rentalBelongsToClient(client, rental) && rentalIsForBike(rental, bike)) {
                choices.push_back(bike);
                break;
            }
        }
    }
    return choices;
}

std::string clientDebtAddedNotice(Money amount) { return "Долг " + formatRublesExact(amount) + " добавлен клиенту"; }

}  // namespace nurv
