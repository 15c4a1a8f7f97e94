/*
 * Corrects the amount or payout method of a payroll advance in the entity cache and stages the
 * command that reports it. Loading yields a source, the values of the advance and its cash row
 * once they are found to agree; the dialog check tests typed input against that source. Staging
 * repeats the checks, loads the source itself, builds the payload and hands stageCashCommand a
 * projection. The projection reads the source once more and changes rows only if it still equals
 * the one behind the payload. Advance and own cash row must leave with the same revision, or the
 * next load refuses them.
 */
#include "cash/shifts/corrections/payroll_advance_correction.h"

#include "cache/store/cached_shift_status.h"
#include "cache/store/mark_entity_cache_row_deleted.h"
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/corrections/correction_amount_text.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"
#include "core/records/advance_correction_rows.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nurv {

namespace {

// In kopecks: 999 999 999 999 is 9 999 999 999,99 roubles, the upper bound quoted by the messages
// of both the dialog check and the staging. Change all three together.
constexpr Money kMaxAdvanceAmount = Money::fromKopecks(999'999'999'999);

std::string advanceLower(const std::string& text) { return toLowerText(trimText(text)); }

// A payload that is no object and a missing key both give empty text, so callers test for absence
// with empty().
std::string advanceMember(const Json& payload, const char* key) {
    if (!payload.is_object() || !payload.contains(key)) return std::string();
    return trimText(jsonTextForm(payload.at(key)));
}

std::string advanceLowerMember(const Json& payload, const char* key) {
    return toLowerText(advanceMember(payload, key));
}

struct AdvanceCachedRow {
    std::int64_t revision = 0;
    Json payload = Json::object();
};

// The entity's row unless it is missing or deleted.
std::optional<AdvanceCachedRow> advanceLiveRow(SqliteDatabase& db, const char* entityType,
                                               const std::string& entityId) {
    // A row whose operation is "delete" is a tombstone and counts as no row at all.
    const std::vector<Json> rows = db.query(
        "SELECT revision, operation, payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? "
        "LIMIT 1",
        {std::string(entityType), entityId});
    if (rows.empty() || advanceLower(jsonTextForm(rows.front().value("operation", Json()))) == "delete")
        return std::nullopt;
    AdvanceCachedRow row;
    row.revision = toIntLenient(rows.front().value("revision", Json()));
    row.payload = decodeEntityPayload(rows.front());
    // A damaged payload throws instead of returning none, so it is not reported to the user as an
    // advance that was not found.
    if (!row.payload.is_object()) throw FormatError("Invalid entity payload");
    return row;
}

// The revision stands both in the column and in the payload, and the larger one counts: column 3
// with payload 4 gives 4.
std::int64_t advanceRowRevision(const AdvanceCachedRow& row) {
    return std::max(row.revision, toIntLenient(row.payload.value("revision", Json())));
}

// The stored amount; 0 when it does not read as money.
Money advanceAmount(const Json& payload) { return parseExactMoney(payload.value("amount", Json())).value_or(Money()); }

std::string advanceRowMethod(const Json& payload) {
    return advanceLower(normalizeSalePaymentMethod(payload.value("payment_method", Json())));
}

// The advance's own cash row, then the live rows its earlier corrections
// booked (kept_shift_payments' rule moved their money to later shifts),
// each with its cached row for a rewrite.
struct AdvanceRows {
    // Index 0 is the advance's own row, which has no entry in `cached`; so rows[i] belongs to
    // cached[i - 1] for i from 1 on.
    std::vector<AdvanceCashRow> rows;
    std::vector<Json> cached;  // from the second row on: next_entity_cache rows
};

// Whether the shift is open is looked up at the time of the call, so a list built earlier can be
// out of date once a shift closes.
AdvanceCashRow advanceCashRowOf(SqliteDatabase& db, const std::string& id, const Json& payload) {
    const std::string shiftId = advanceMember(payload, "shift_id");
    return {id,
            shiftId,
            isCachedShiftOpen(db, shiftId),
            advanceLowerMember(payload, "type"),
            advanceRowMethod(payload),
            advanceAmount(payload)};
}

AdvanceRows advanceRowsOf(SqliteDatabase& db, const std::string& advanceId, const std::string& cashOperationId,
                          const Json& own) {
    AdvanceRows result;
    result.rows.push_back(advanceCashRowOf(db, cashOperationId, own));
    // The advance's own cash row carries the same entity_id and is already in the list; the test
    // of the kind keeps it from being counted twice.
    for (Json& row : loadLiveChildRows(db, "cash_operations", "entity_id", advanceId)) {
        const Json payload = decodeEntityPayload(row);
        if (advanceLowerMember(payload, "entity_type") != kAdvanceCorrectionRowKind) continue;
        // Two different ids share a name here: entity_id of the cache row is the cash row's id,
        // while entity_id inside the payload is the advance's.
        result.rows.push_back(
            advanceCashRowOf(db, advanceLower(jsonTextForm(row.value("entity_id", Json()))), payload));
        // Moved only after its id has been read above, and pushed in step with `rows` to keep the
        // index pairing.
        result.cached.push_back(std::move(row));
    }
    return result;
}

// A row the correction books in the open shift for the advance, made from
// its own row; the caller sets its money.
Json advanceCorrectionRow(Json own, const std::string& advanceId, const std::optional<std::string>& shiftId,
                          const std::string& reason, const std::string& now) {
    // These members describe the own row's history and state and must not be inherited by a new
    // row; `date` is set again below.
    for (const char* key : {"corrections", "status", "operation_id", "date", "local_pending"}) own.erase(key);
    // Without an open shift the new row gets a null shift_id, not an empty text.
    own["shift_id"] = shiftId ? Json(*shiftId) : Json();
    own["entity_type"] = kAdvanceCorrectionRowKind;
    own["entity_id"] = advanceId;
    own["comment"] = reason;
    own["occurred_at"] = now;
    own["created_at"] = now;
    own["revision"] = 1;
    // The day is the local one: 22:30 UTC on the 31st is already the 1st at UTC+3. If `now` does
    // not parse, the row stays without a date.
    if (const std::optional<Instant> at = Instant::parseIso8601(now)) own["date"] = formatDateYmd(at->toLocal());
    return own;
}

// Compares the values the command is built on. Employee name and comment are left out, so a change
// in just those does not refuse a correction.
bool sameAdvanceSource(const PayrollAdvanceCorrectionSource& a, const PayrollAdvanceCorrectionSource& b) {
    return a.revision == b.revision && a.pointId == b.pointId && a.recipientEmployeeId == b.recipientEmployeeId &&
           a.amount == b.amount && a.paymentMethod == b.paymentMethod;
}

// The employee on whose behalf the correction is made, or none, in which case the payload has no
// actor_employee_id. A login bound to no employee may not name one, and a bound login may name
// just its own.
std::optional<std::string> advanceActingEmployeeId(const PayrollAdvanceCorrectionInput& input) {
    const std::optional<std::int64_t> bound = input.login ? input.login->employeeId : std::nullopt;
    if (!bound) {
        if (input.employee)
            throw StateError("Нельзя выбрать произвольного сотрудника от имени непривязанного администратора.");
        return std::nullopt;
    }
    if (!input.employee) return std::nullopt;
    if (input.employee->id != *bound)
        throw StateError("Нельзя выбрать произвольного сотрудника вместо привязки текущего аккаунта.");
    const std::string serverId = advanceLower(input.employee->local_ref.value_or(""));
    // A reference that is no server UUID is left out of the command; it does not stop the
    // correction.
    if (!isLowercaseUuidText(serverId)) return std::nullopt;
    return serverId;
}

struct AdvanceIds {
    std::string advanceId;
    std::string cashOperationId;
};

// Takes both ids from the selected row: entity_id is the advance, local_expense_id the cash row.
// Each has to be a server UUID, so a row that has no such id yet cannot be corrected.
AdvanceIds requireAdvanceRowIds(const CashOperationRecord& row) {
    AdvanceIds ids;
    ids.advanceId = requireServerUuidRu(row.entity_id.value_or(""), "advance id");
    ids.cashOperationId = requireServerUuidRu(row.local_expense_id.value_or(""), "advance cash operation id");
    if (!isAdvanceEntityType(row.entity_type.value_or("")))
        throw StateError("Выбранная кассовая строка не является серверным авансом.");
    return ids;
}

// A repeat of a command staged earlier under this id: the same advance,
// amount, method and reason stage nothing; anything else is refused.
bool advanceAlreadyStaged(SqliteDatabase& db, const std::string& operationId, const std::string& advanceId,
                          Money amount, const std::string& method, const std::string& reason) {
    const std::optional<AdvanceCachedRow> stored = advanceLiveRow(db, "business_operations", operationId);
    // Nothing live under this id means a first attempt, and the caller goes on to stage it.
    if (!stored) return false;
    const Json command = entityPayloadOrRowFields(stored->payload);
    // Only what the user chose is compared. Revision, time and drawer figures may differ between
    // two attempts at the same correction.
    if (advanceLowerMember(command, "kind") == "payroll_advance_correction" &&
        advanceLowerMember(command, "advance_id") == advanceId && advanceAmount(command) == amount &&
        advanceLowerMember(command, "payment_method") == method && advanceMember(command, "reason") == reason) {
        return true;
    }
    throw StateError(kCashOperationIdReusedMessage);
}

}  // namespace

// Blanks and letter case are ignored, so callers may pass the stored text as it is.
bool isAdvanceEntityType(const std::string& entityType) {
    const std::string t = advanceLower(entityType);
    return t == "payroll_advance" || t == "salary_advance" || t == "employee_advance";
}

// How much more cash leaves the drawer than before; negative when cash comes back. Cash 1000 to
// cash 1500 gives +500, cash 1000 to card 1000 gives -1000, card to transfer gives 0 whatever the
// amounts. The source's method is compared as it stands because the reader stores it in lower
// case.
Money advanceCashDelta(const PayrollAdvanceCorrectionSource& source, const std::string& method, Money amount) {
    const Money before = source.paymentMethod == "cash" ? source.amount : Money();
    const Money after = advanceLower(method) == "cash" ? amount : Money();
    return after - before;
}

// Decides whether staging demands a drawer snapshot or refuses one.
bool advanceCashPartChanges(Money delta) { return !delta.isZero(); }

// An unknown method comes back trimmed but with its own letter case.
std::string advanceMethodLabel(const std::string& method) {
    const std::string m = advanceLower(method);
    if (m == "cash") return "Наличные";
    if (m == "card") return "Карта";
    if (m == "transfer") return "Перевод";
    return trimText(method);
}

// The role and the two edit rights are separate conditions: an administrator who lacks either
// right is still refused.
void requireAdvanceCorrectionRights(const LoginRecord* login, bool cashEdit, bool payrollEdit) {
    if (!isAdministratorLogin(login)) throw StateError("Корректировать серверный аванс может только администратор.");
    if (!cashEdit || !payrollEdit)
        throw StateError("Для корректировки аванса нужны права редактирования кассы и зарплаты.");
}

// Reads the advance and its cash row and throws StateError unless they tell the same story.
// Staging relies on it twice, for the values of the payload and again inside the projection, so a
// check added here guards both moments.
PayrollAdvanceCorrectionSource readPayrollAdvanceCorrectionSource(SqliteDatabase& db, const std::string& advanceId,
                                                                  const std::string& cashOperationId) {
    const std::optional<AdvanceCachedRow> advance = advanceLiveRow(db, "payroll_advances", advanceId);
    if (!advance) throw StateError("Исходный серверный аванс не найден.");
    std::optional<AdvanceCachedRow> cash = advanceLiveRow(db, "cash_operations", cashOperationId);
    // The cash row may be cached under either of two entity types; the second is tried only when
    // the first has no live row.
    if (!cash) cash = advanceLiveRow(db, "cash/operations", cashOperationId);
    if (!cash) throw StateError("Связанная кассовая строка аванса не найдена.");
    const Json& a = advance->payload;
    const Json& c = cash->payload;
    const bool localPending =
        a.contains("local_pending") && a.at("local_pending").is_boolean() && a.at("local_pending").get<bool>();
    // The projection below writes pending_correction_operation_id, so a second correction is
    // refused for as long as that member is filled.
    if (localPending || !advanceMember(a, "pending_correction_operation_id").empty())
        throw StateError("Сначала дождитесь подтверждения предыдущей операции с авансом.");
    // The operation that created the advance is looked up under the advance's own id. Only the
    // status "pending" blocks; a missing operation or another status passes.
    if (const std::optional<AdvanceCachedRow> creating = advanceLiveRow(db, "business_operations", advanceId)) {
        if (advanceLowerMember(creating->payload, "status") == "pending")
            throw StateError("Сначала дождитесь подтверждения исходного аванса сервером.");
    }
    // The cash row must point back at this advance and be an expense; an income row cannot be the
    // payout of an advance.
    if (!isAdvanceEntityType(advanceMember(c, "entity_type")) || advanceLowerMember(c, "entity_id") != advanceId ||
        advanceLowerMember(c, "type") != "expense") {
        throw StateError("Кассовая строка не связана с выбранным серверным авансом.");
    }
    const std::string point = requireServerUuidRu(a.value("point_id", Json()), "advance point id");
    if (point != requireServerUuidRu(c.value("point_id", Json()), "cash operation point id"))
        throw StateError("Точка аванса и кассовой строки не совпадает.");
    // The advance may name its recipient in recipient_employee_id; employee_id counts only when
    // that is empty. The cash row is compared by its employee_id.
    const Json recipientValue = advanceMember(a, "recipient_employee_id").empty()
                                    ? a.value("employee_id", Json())
                                    : a.value("recipient_employee_id", Json());
    const std::string recipient = requireServerUuidRu(recipientValue, "advance recipient employee id");
    if (recipient != requireServerUuidRu(c.value("employee_id", Json()), "cash operation employee id"))
        throw StateError("Получатель аванса и кассовой строки не совпадает.");
    // Called for its check alone: the id must be a valid one, but the source does not carry it.
    requireServerUuidRu(a.value("financial_transaction_id", Json()), "advance financial transaction id");
    const std::int64_t revision = advanceRowRevision(*advance);
    // Both rows carry one revision, which the projection raises together; a difference means that
    // one of them was updated without the other.
    if (revision <= 0 || revision != advanceRowRevision(*cash))
        throw StateError("Ревизии аванса и кассовой строки расходятся. Обновите данные.");
    // The row and what earlier corrections booked for the advance in later
    // shifts pay out the advance, all of it by its method.
    std::int64_t paidOut = 0;
    std::int64_t paidByMethod = 0;
    const std::string method = advanceRowMethod(a);
    // Totals the outflow over all rows of the advance. Take 1000 paid in cash in a closed shift
    // and later raised to 1500: own row 1000 plus a later cash row of 500 give 1500 for cash,
    // equal to the advance's amount.
    for (const auto& [rowMethod, kopecks] :
         advanceOutflowByMethod(advanceRowsOf(db, advanceId, cashOperationId, c).rows)) {
        paidOut = addKopecks(paidOut, kopecks);
        if (rowMethod == method) paidByMethod = kopecks;
    }
    const Money amount = advanceAmount(a);
    // An amount that does not read as money has become 0 and is refused here too.
    if (!amount.isPositive() || amount.kopecks() != paidOut)
        throw StateError("Сумма аванса и связанной кассовой строки расходится.");
    // The whole outflow must lie on the advance's method. With method card, 600 by card and 400 in
    // cash give 600 against 1000 and are refused, even though the sum fits the amount.
    if ((method != "cash" && method != "card" && method != "transfer") || paidByMethod != paidOut)
        throw StateError("Способ выдачи аванса и кассовой строки расходится.");
    const std::string occurredAt =
        advanceMember(a, "occurred_at").empty() ? advanceMember(c, "occurred_at") : advanceMember(a, "occurred_at");
    // The date is required but not returned; the advance's own is preferred to the cash row's.
    if (!Instant::parseIso8601(occurredAt)) throw StateError("У исходного аванса отсутствует серверная дата.");

    PayrollAdvanceCorrectionSource source;
    source.revision = revision;
    source.pointId = point;
    source.recipientEmployeeId = recipient;
    // The name is taken from the cash row first, while the comment further down is taken from the
    // advance first.
    source.employeeName = advanceMember(c, "employee_name").empty() ? advanceMember(a, "employee_name")
                                                                    : advanceMember(c, "employee_name");
    source.amount = amount;
    source.paymentMethod = method;
    source.comment = advanceMember(a, "comment").empty() ? advanceMember(c, "comment") : advanceMember(a, "comment");
    return source;
}

// Rights and ids are checked before the cache is touched. The reads share one transaction, so
// advance, cash row and later rows are seen in a single state.
PayrollAdvanceCorrectionSource loadPayrollAdvanceCorrectionSource(BusinessOperationStore& store,
                                                                  const LoginRecord* login, bool cashEdit,
                                                                  bool payrollEdit, const CashOperationRecord& row) {
    requireAdvanceCorrectionRights(login, cashEdit, payrollEdit);
    const AdvanceIds ids = requireAdvanceRowIds(row);
    return store.entityCache().runEntityCacheTransaction(
        [&](SqliteDatabase& db) { return readPayrollAdvanceCorrectionSource(db, ids.advanceId, ids.cashOperationId); });
}

// Fills either `validation` with the first problem found or `choice` with the cleaned values. It
// is a test for the dialog; staging does not rely on it and checks its own input.
PayrollAdvanceDialogCheck checkPayrollAdvanceCorrectionInput(const PayrollAdvanceCorrectionSource& source,
                                                             const std::string& amountText, const std::string& method,
                                                             const std::string& reason) {
    PayrollAdvanceDialogCheck check;
    const std::optional<Money> amount = parseCorrectionAmountText(amountText);
    if (!amount || !amount->isPositive() || *amount > kMaxAdvanceAmount) {
        check.validation = "Укажите сумму от 0,01 до 9 999 999 999,99.";
        return check;
    }
    const Money rounded = *amount;
    const std::string chosen = advanceLower(method);
    // Amount and method must both be equal to count as unchanged; a new method at the same amount
    // is a correction.
    if (rounded == source.amount && chosen == source.paymentMethod) {
        check.validation = kAdvanceUnchangedMessage;
        return check;
    }
    const std::string trimmed = trimText(reason);
    // Counts code points, not bytes: "три" is 3 and passes, though it takes 6 bytes in UTF-8.
    const std::size_t length = codePointCount(trimmed);
    if (length < 3 || length > 500) {
        check.validation = "Укажите причину изменения от 3 до 500 символов.";
        return check;
    }
    check.choice = PayrollAdvanceCorrectionChoice{rounded, chosen, trimmed};
    return check;
}

// Order matters here: checks of the input, then the search for a repeat, then the source, the
// drawer and the payload. Cached rows are changed by the projection handed over at the end, so a
// refusal before that leaves them as they were.
StagedCashCommand stagePayrollAdvanceCorrection(BusinessOperationStore& store,
                                                const PayrollAdvanceCorrectionInput& input) {
    requireAdvanceCorrectionRights(input.login, input.cashEdit, input.payrollEdit);
    const std::string operationId = requireServerUuidRu(input.operationId, "payroll advance correction operation id");
    const AdvanceIds ids = requireAdvanceRowIds(input.row);
    const std::optional<std::string> actor = advanceActingEmployeeId(input);
    const Money amount = input.amount;
    if (!amount.isPositive() || amount > kMaxAdvanceAmount)
        throw StateError("Сумма аванса должна быть от 0,01 до 9 999 999 999,99.");
    // Normalized first, so that a payment word as well as a code can lead to one of the three
    // accepted methods.
    const std::string method = advanceLower(normalizeSalePaymentMethod(Json(input.paymentMethod)));
    if (method != "cash" && method != "card" && method != "transfer")
        throw StateError("Способ выдачи аванса должен быть: наличные, карта или перевод.");
    const std::string reason = trimText(input.reason);
    const std::size_t reasonLength = codePointCount(reason);
    if (reasonLength < 3 || reasonLength > 500)
        throw StateError("Причина изменения аванса должна содержать от 3 до 500 символов.");
    const std::string occurredAt = store.clock().now().toUtc().toIso8601();

    {
        // The repeat must be recognized before the source is loaded: the first attempt left its
        // pending mark on the advance, and the load would refuse the retry because of it. The
        // block drops this handle before the load begins its own transaction.
        const std::shared_ptr<SqliteDatabase> db = store.entityCache().openPrepared();
        if (advanceAlreadyStaged(*db, operationId, ids.advanceId, amount, method, reason))
            return StagedCashCommand{operationId, "payroll_advance_correction", std::nullopt, true};
    }
    const PayrollAdvanceCorrectionSource source =
        loadPayrollAdvanceCorrectionSource(store, input.login, input.cashEdit, input.payrollEdit, input.row);
    // Compared again with the source just loaded, since the advance may have changed after the
    // dialog was opened.
    if (amount == source.amount && method == source.paymentMethod) throw StateError(kAdvanceUnchangedMessage);
    const Money delta = advanceCashDelta(source, method, amount);
    const bool cashChanges = advanceCashPartChanges(delta);
    std::optional<CashDrawerSnapshot> moved;
    if (cashChanges) {
        if (!input.drawer) throw StateError("Изменение наличной части аванса требует актуальный снимок кассы.");
        requireFreshCashDrawerSnapshot(*input.drawer, source.pointId);
        if (!input.drawer->initialized) throw StateError("Касса точки ещё не инициализирована.");
        // A positive delta takes cash out: with 300 in the drawer and a delta of 500 the result is
        // -200, refused for everyone but a super administrator. A negative delta adds to the
        // drawer.
        const Money after = input.drawer->current_amount - delta;
        if (!isSuperAdminLogin(input.login) && after.isNegative()) throw StateError(kAdvanceInsufficientCashMessage);
        // The snapshot is copied whole and just its amount is replaced; it is saved later, by the
        // projection.
        moved = *input.drawer;
        moved->current_amount = after;
    } else if (input.drawer) {
        // A caller has to work out first whether the cash part changes and pass a snapshot in that
        // case alone.
        throw StateError("Снимок кассы не должен передаваться, если наличный отток не меняется.");
    }

    Json payload = Json::object();
    payload["id"] = operationId;
    payload["operation_id"] = operationId;
    payload["kind"] = "payroll_advance_correction";
    payload["contract_version"] = "payroll_advance_correction.v1";
    payload["advance_id"] = ids.advanceId;
    // The revision the correction starts from, not the raised one that the projection writes.
    payload["expected_revision"] = source.revision;
    payload["point_id"] = source.pointId;
    // employee_id is the recipient of the advance; the person making the correction goes into
    // actor_employee_id, if known.
    payload["employee_id"] = source.recipientEmployeeId;
    if (actor) payload["actor_employee_id"] = *actor;
    payload["occurred_at"] = occurredAt;
    payload["amount"] = moneyJsonNumber(amount);
    payload["payment_method"] = method;
    payload["reason"] = reason;
    if (cashChanges) {
        payload["observed_drawer_version"] = *input.drawer->drawer_version;
        payload["observed_drawer_hash"] = *input.drawer->drawer_hash;
        // The amount seen before the correction, not the reduced or raised one kept in `moved`.
        payload["observed_expected_amount"] = moneyJsonNumber(input.drawer->current_amount);
    }

    CashCommandStaging staging;
    staging.payload = std::move(payload);
    staging.kind = "payroll_advance_correction";
    staging.operationId = operationId;
    staging.pointId = source.pointId;
    staging.summary = "Коррекция аванса · " + source.employeeName + " · " + formatRublesExact(amount) + " · " +
                      advanceMethodLabel(method);
    staging.requiresDrawer = cashChanges;
    // Captured as a pointer, so the store must outlive the projection; the other captures are
    // copies and do not depend on this function's locals.
    EntityCacheStore* cache = &store.entityCache();
    staging.projection = [cache, ids, source, amount, method, reason, operationId, moved](SqliteDatabase& db,
                                                                                          const std::string& now) {
        // Rows may have changed since the load above. Reading them through the projection's own
        // database handle and comparing stops a payload built on old values from being applied.
        const PayrollAdvanceCorrectionSource current =
            readPayrollAdvanceCorrectionSource(db, ids.advanceId, ids.cashOperationId);
        if (!sameAdvanceSource(current, source))
            throw StateError("Аванс уже изменился. Обновите кассу и повторите корректировку.");
        // The source holds only selected values; the full payloads are needed here so that members
        // this code does not know survive the rewrite.
        std::optional<AdvanceCachedRow> advance = advanceLiveRow(db, "payroll_advances", ids.advanceId);
        std::optional<AdvanceCachedRow> cashRow = advanceLiveRow(db, "cash_operations", ids.cashOperationId);
        if (!advance || !cashRow) throw StateError("Связанные строки аванса больше не найдены.");
        const std::int64_t revision = source.revision + 1;
        // A row of a shift no longer open keeps its money; the point's open
        // shift gets the difference (core/records/advance_correction_rows.h).
        const AdvanceRows rows = advanceRowsOf(db, ids.advanceId, ids.cashOperationId, cashRow->payload);
        // With no open shift at the point, the plan receives an empty id and a new row a null one.
        const std::optional<std::string> shiftId = cachedOpenShiftOfPoint(db, source.pointId);
        // Ids of new rows are derived from the operation id and a name, so the same operation and
        // name give the same id again.
        const AdvanceCorrectionRows plan =
            advanceCorrectionRows(rows.rows, shiftId.value_or(std::string()), method, amount,
                                  [&](const std::string& name) { return deriveNameBasedUuid(operationId, name); });
        // Both payloads are stamped before anything is written, so the pair stays equal in
        // revision and is marked as waiting for this operation.
        for (Json* payload : {&advance->payload, &cashRow->payload}) {
            (*payload)["updated_at"] = now;
            (*payload)["revision"] = revision;
            (*payload)["pending_correction_operation_id"] = operationId;
        }
        advance->payload["amount"] = moneyJsonNumber(amount);
        advance->payload["payment_method"] = method;
        cache->upsertEntityCacheRow(db, now, ids.advanceId, "payroll_advances", advance->payload, revision);
        // Starts at 1 because the own row is not deleted here; cached[i - 1] is the cache row that
        // belongs to rows[i].
        for (std::size_t i = 1; i < rows.rows.size(); ++i) {
            if (std::find(plan.deleted.begin(), plan.deleted.end(), rows.rows[i].id) != plan.deleted.end())
                markEntityCacheRowDeleted(*cache, db, now, source.pointId, rows.cached[i - 1]);
        }
        // Copied after the stamping, so rows made from it inherit the pending operation id and the
        // update time; advanceCorrectionRow sets their revision back to 1.
        const Json own = cashRow->payload;
        // A kept row has the same money but is still written, for its new revision and pending
        // mark. Otherwise it would lag behind the advance, and the next load would refuse the
        // pair.
        if (plan.ownRowKept)
            cache->upsertEntityCacheRow(db, now, ids.cashOperationId, "cash_operations", cashRow->payload, revision);
        for (const AdvanceRowWrite& write : plan.writes) {
            // A write under the own row's id rewrites that row in place at the raised revision;
            // any other id is a row built from the copy, with revision 1.
            const bool inPlace = write.id == ids.cashOperationId;
            Json row = inPlace ? cashRow->payload : advanceCorrectionRow(own, ids.advanceId, shiftId, reason, now);
            row["id"] = write.id;
            // Type, amount and method come from the plan, not from the advance, because a single
            // row may carry only a part or a reversal of the payout.
            row["type"] = write.type;
            row["amount"] = moneyJsonNumber(write.amount);
            row["payment_method"] = write.method;
            row["payment_type_display"] = advanceMethodLabel(write.method);
            cache->upsertEntityCacheRow(db, now, write.id, "cash_operations", row, inPlace ? revision : 1);
        }
        // Saved along with the rows and only when cash moves, so the drawer's amount and the cash
        // rows change in the same projection.
        if (moved) saveAuthoritativeDrawerSnapshot(db, *moved, operationId);
    };
    return stageCashCommand(store, std::move(staging));
}

}  // namespace nurv
