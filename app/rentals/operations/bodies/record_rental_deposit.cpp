/*
 * Builds the cash journal row for a rental deposit and writes it through the given transaction.
 * RentalDepositCash is the state the two functions share: on a close, setResolvedRentalDeposit
 * fills its direction and deposit from the stored rental and the resolution, and
 * recordRentalDeposit reads them afterwards, so the setter has to run first. A deposit that needs
 * no cash row ends in a quiet return, not an error.
 */
#include "rentals/operations/bodies/record_rental_deposit.h"

#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

namespace nurv {

void recordRentalDeposit(EntityCacheStore& cache, SqliteDatabase& tx, const RentalDepositCash& cash) {
    if (!cash.deposit || !cash.deposit->is_object()) return;
    if (cash.direction != "receive" && cash.direction != "return") return;
    const Json& deposit = *cash.deposit;
    // The method code is required before the cash test, and the amount is read only after it, so a
    // card deposit returns with its amount unread.
    const std::string method = requireRentalPaymentMethodCode(jsonTextForm(deposit.value("payment_method", Json())));
    if (method != "cash") return;
    const Money amount = requireNonNegativeMoneyAmount(deposit.value("amount", Json()), "rental deposit");
    if (!amount.isPositive()) return;
    // The id depends only on the operation id and the direction: repeating an operation yields the
    // same id, while a receive and a return within one operation get different ones. The absence
    // check below relies on this.
    const std::string id = deriveNameBasedUuid(cash.operationId, "rental-deposit-cash:" + cash.direction);
    requireEntityAbsent(tx, "cash_operations", id);
    // The cash journal counts a row for the local calendar day, as the other
    // cash rows of an operation do.
    const std::optional<Instant> at = Instant::parseIso8601(cash.occurredAt);
    Json row = Json::object();
    row["id"] = id;
    row["shift_id"] = cash.shiftId ? Json(*cash.shiftId) : Json(nullptr);
    row["point_id"] = cash.pointId;
    row["employee_id"] = cash.employeeId;
    row["employee_local_id"] = cash.employee.id;
    row["employee_name"] = cash.employee.name;
    row["actor_name"] = cashActorName(cash.login);
    row["type"] = cash.direction == "receive" ? "rental_deposit_receive" : "rental_deposit_return";
    row["category"] = "Rental deposit";
    row["amount"] = moneyJsonReal(amount);
    // At UTC+3, 22:30 UTC counts for the next day. A time that does not parse leaves the date
    // empty.
    row["date"] = at ? formatDateYmd(at->toLocal()) : std::string();
    row["occurred_at"] = cash.occurredAt;
    row["payment_method"] = "cash";
    row["payment_type_display"] = "cash";
    row["comment"] = trimText(jsonTextForm(deposit.value("reason", Json())));
    row["entity_type"] = "rental_deposit";
    row["entity_id"] = deriveNameBasedUuid(cash.operationId, "rental-deposit-event:" + cash.direction);
    row["client_id"] = cash.clientId;
    row["rental_id"] = cash.rentalId;
    row["original_amount"] = moneyJsonReal(amount);
    row["final_amount"] = moneyJsonReal(amount);
    row["created_at"] = cash.occurredAt;
    row["updated_at"] = cash.occurredAt;
    row["revision"] = 1;
    upsertProjectedEntityRow(cache, tx, id, "cash_operations", cash.occurredAt, row, cash.pointId, 1);
}

void setResolvedRentalDeposit(RentalDepositCash& cash, const Json& storedRental,
                              const std::optional<Json>& resolution) {
    // Assigned before the early return, so a call without a resolution clears an older direction;
    // recordRentalDeposit then writes nothing, as it does for an action other than receive or
    // return.
    cash.direction = resolution ? resolution->at("action").get<std::string>() : std::string();
    if (!resolution) return;
    Json deposit = Json::object();
    deposit["amount"] = moneyJsonReal(
        requireNonNegativeMoneyAmount(storedRental.value("deposit_amount", Json()), "stored rental deposit"));
    // Presence decides here, not content: a payment_method that is present but null still wins
    // over the stored deposit_method.
    deposit["payment_method"] = resolution->contains("payment_method") ? resolution->at("payment_method")
                                                                       : storedRental.value("deposit_method", Json());
    deposit["reason"] = resolution->value("reason", Json());
    cash.deposit = deposit;
}

}  // namespace nurv
