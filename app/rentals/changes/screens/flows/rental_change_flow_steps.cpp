/*
 * Gives the flows that change a rental their common lookups and money rules. Cached rows are read
 * with deleted ones left out, and a missing rental or an unreadable amount raises an error instead
 * of passing as empty or zero. Prices and clients are more forgiving: they fall back to what the
 * rental row itself stores. The functions keep no state of their own; they work on the shell,
 * cache or database passed in.
 */
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/records/values/payload_values.h"
#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/actions/rental_item_row_pieces.h"
#include "rentals/changes/close/rental_close_group.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

std::string rowDigits(const std::string& phone) { return digitsOnly(phone); }

}  // namespace

RentalEditSelection loadRentalEditSelection(EntityCacheStore& cache, const std::string& rentalId) {
    const std::string id = toLowerText(trimText(rentalId));
    // A blank id skips the lookup and ends in the same "not found" error as an unknown one.
    const std::optional<CachedEntityRecord> rental =
        id.empty() ? std::nullopt : cache.findCachedEntityById("rentals", id);
    if (!rental || rental->operation == "delete" || !isLiveRow(*rental)) {
        throw StateError("Прокат не найден в локальном кэше. Нажмите «Синх».");
    }
    RentalEditSelection selection;
    selection.rental = *rental;
    selection.payload = rental->payload;
    // The revision is held both on the row and in its payload, and the higher one wins: 4 on the
    // row and 6 in the payload give 6.
    selection.revision = std::max(rental->revision, toIntLenient(rental->payload.value("revision", Json())));
    for (CachedEntityRecord& item : loadCachedChildRows(cache, "rental_items", {id})) {
        if (isLiveRow(item) && item.operation != "delete") selection.items.push_back(std::move(item));
    }
    // A rental without live items is treated as an incomplete cache, so callers can count on at
    // least one item.
    if (selection.items.empty()) throw StateError("У проката нет позиций в локальном кэше. Нажмите «Синх».");
    return selection;
}

std::vector<RentalRecord> loadCachedRentalItems(RentalChangeShell& shell, const std::string& rentalId) {
    const std::string id = toLowerText(trimText(rentalId));
    if (id.empty()) return {};
    std::vector<RentalRecord> rows = shell.cachedRentalRecords(id);
    // The stable sort keeps rows that compare equal in the order the shell gave them.
    std::stable_sort(rows.begin(), rows.end(), compareRentalItemsOpenFirst);
    return rows;
}

Money sumEarlierRentalRefunds(SqliteDatabase& db, const std::string& rentalId) {
    Money sum;
    for (const Json& row : loadLiveRentalRefundRows(db, rentalId)) {
        const Json payload = decodeEntityPayload(row);
        // Each amount is turned into Money before it is added, so the sum is not built from
        // floating-point numbers. A bad amount stops the sum; skipping it would make the earlier
        // refunds look smaller.
        sum +=
            Money::fromRoubles(requireCachedNonNegativeNumber(payload.value("amount", Json()), "Возврат по прокату"));
    }
    return sum;
}

ClientRecord findClientForRental(const std::vector<ClientRecord>& clients, const RentalRecord& row) {
    // An id that is not among the loaded clients does not end the search; the phone is tried next.
    if (row.client_id) {
        for (const ClientRecord& client : clients)
            if (client.id == *row.client_id) return client;
    }
    const std::string digits = rowDigits(row.client_phone);
    if (!digits.empty()) {
        for (const ClientRecord& client : clients) {
            // The normalised phone is preferred, and the one typed in is used only when that is
            // empty.
            const std::string own = rowDigits(client.phone_normalized.empty() ? client.phone : client.phone_normalized);
            // Every string ends with an empty one, so without this check a client with no phone
            // would match any row.
            if (own.empty()) continue;
            // Tested both ways because either side may lack the country code: 9001234567 matches
            // 79001234567. The first match in list order is taken.
            if (own.ends_with(digits) || digits.ends_with(own)) return client;
        }
    }
    ClientRecord made;
    made.last_name = row.client_name;
    made.phone = row.client_phone;
    return made;
}

Money currentRentalItemPrice(RentalChangeShell& shell, const RentalRecord& row, const Instant& now) {
    const std::string bikeId = toLowerText(trimText(row.local_inventory_id.value_or(std::string())));
    std::optional<InventoryItemRecord> bike;
    for (const InventoryItemRecord& item : shell.workspaceBikes()) {
        if (toLowerText(trimText(item.local_ref.value_or(std::string()))) == bikeId) bike = item;
    }
    // Without the bike there is no tariff to price by, so the stored price stands, raised to zero
    // if it is negative.
    if (!bike) return std::max(row.price, Money());
    // The tariff saved with the rental replaces the bike's present one, so a later tariff change
    // does not alter a running rental. `bike` is a copy, so the workspace list is untouched.
    if (row.pricing_snapshot) bike->pricing_snapshot = row.pricing_snapshot;
    const std::vector<ClientRecord> clients = shell.loadedClients();
    const ClientRecord client = findClientForRental(clients, row);
    try {
        // A rental closed within its first minute, or with a start later than `now`, is priced as
        // one minute.
        const std::int64_t minutes = std::max<std::int64_t>(elapsedRentalMinutes(row, now), 1);
        const Money price = computeRentalItemPrice(&client, minutes, *bike, row.tariff_type, row.has_card);
        // The discount is worked out for the new price from the stored price and stored discount,
        // with negative stored values taken as zero.
        const Money discount =
            promotionDiscountForPrice(price, std::max(row.price, Money()), std::max(row.promotion_discount, Money()));
        return subtractRentalDiscount(price, discount);
    } catch (const StateError&) {
        // Only a StateError leads here; other exceptions pass on to the caller.
        return std::max(row.price, Money());
    }
}

QCoro::Task<RentalResponsibleResolution> resolveRentalCloseScope(RentalChangeShell* shell,
                                                                 std::optional<RentalPoint> point,
                                                                 std::optional<EmployeeRecord> employee) {
    const RentalResponsibleContext* context = shell->responsibleContext();
    // Only administrators continue below; for anyone else the shared resolution decides point,
    // employee and shift.
    if (!isAdministratorLogin(shell->loginRecord())) {
        co_return co_await resolveRentalResponsible(context, "закрыть прокат", std::move(point), std::move(employee));
    }
    if (!point || trimText(point->external_id.value_or(std::string())).empty()) {
        throw StateError("Выберите точку, чтобы закрыть прокат.");
    }
    std::optional<EmployeeRecord> responsible = employee;
    // The rental's own employee comes first, and the signed-in user's record is only a fallback.
    // The lookup is an optional callback, so it is tested before the call.
    if (!responsible && context->findEmployeeForCurrentUser) responsible = context->findEmployeeForCurrentUser();
    if (!responsible || trimText(responsible->local_ref.value_or(std::string())).empty()) {
        throw StateError("У проката не найден ответственный сотрудник с UUID нового API.");
    }
    RentalResponsibleResolution resolution;
    resolution.point = *point;
    resolution.responsible = *responsible;
    // No check follows, so an administrator's close goes on even when the point has no usable
    // shift.
    resolution.shift = findUsableShiftAtPoint(*context, shell->activeShiftAt(*point), *point);
    co_return resolution;
}

Json listOdometerItems(const std::vector<CachedEntityRecord>& items, const std::vector<InventoryItemRecord>& bikes) {
    return buildOdometerReadingRequests(items, bikes);
}

RentalCollectAmount computeRentalCollectAmount(const Json& rental, const std::string& paymentType, bool collectNow,
                                               Money total, bool sendToDebt) {
    if (total.isNegative()) throw StateError("Сумма проката некорректна.");
    const Json paidValue = rental.value("paid_amount", Json());
    // A missing paid amount means nothing was paid yet; a present one must convert exactly to
    // Money or the close is refused.
    const std::optional<Money> paid = paidValue.is_null() ? Money() : exactMoneyOf(toDoubleLenient(paidValue));
    if (!paid || paid->isNegative()) throw StateError("Сохранённая сумма оплаты некорректна.");
    // With 500 paid and a new total of 300 the close stops here, because the difference has to go
    // out as a refund.
    if (*paid > total) {
        throw StateError("Сумма уже принятой оплаты больше новой суммы. Оформите возврат, а не переписывайте оплату.");
    }
    // It cannot be negative after the check above: a total of 1000 with 400 paid leaves 600 to
    // collect.
    const Money rest = total - *paid;
    const std::string stored = toLowerText(trimText(jsonTextForm(rental.value("payment_method", Json()))));
    if (collectNow) {
        if (rest.isPositive()) {
            const std::string code = paymentMethodCode(paymentType, "");
            if (code.empty()) throw StateError("Для проката доступны только наличные, карта или перевод.");
            return {rest, code};
        }
        const std::string code = paymentMethodCode(paymentType, "");
        // Nothing is left to collect. With no stored method, a mixed one or an unrecognised
        // requested one there is nothing to compare, so the stored payment stays as it is.
        if (stored.empty() || stored == "mixed" || code.empty()) return {};
        // A stored word ("Наличные") names the method as its code does.
        if (code == requireRentalPaymentMethod(stored)) return {};
        // For example, a rental fully paid in cash cannot be closed as paid by card, since that
        // would rewrite a payment already taken.
        throw StateError("Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором.");
    }
    // Nothing is to be collected now. That is accepted when nothing was paid or the rest goes to
    // debt; 300 already paid without the debt choice ends in the error below.
    if (!paid->isPositive() || sendToDebt) return {};
    throw StateError("Уже принятую оплату нельзя отменить редактированием проката.");
}

void startRefreshAfterCommit(RentalChangeShell* shell, std::string tag, std::string message) {
    // The steps hold the plain `shell` pointer and run on after this function returns, so the
    // shell must outlive the refresh.
    PostCommitRefreshSteps steps;
    steps.reload = [shell] { return shell->reloadWorkspaceData(); };
    steps.notice = [shell](const std::string& text) { shell->postStatus(text); };
    steps.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    nurv::startRefreshAfterCommit(std::move(steps), std::move(tag), std::move(message));
}

std::optional<EmployeeRecord> findLoadedEmployee(RentalChangeShell& shell, const std::optional<std::int64_t>& id) {
    if (!id) return std::nullopt;
    for (const EmployeeRecord& employee : shell.loadedEmployees())
        if (employee.id == *id) return employee;
    // An employee who is not loaded gives the same answer as no id, which lets the close scope
    // fall back to the administrator's own record.
    return std::nullopt;
}

}  // namespace nurv
