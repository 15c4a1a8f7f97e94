/*
 * Turns an advance of pay into one cash command and supplies the limit decision and texts around
 * it. stagePayrollAdvanceCommand validates the input, builds the payload and the local rows, and
 * gives stageCashCommand a callback that runs projectPayrollAdvance inside the transaction.
 * recordPayrollAdvance runs staging and then confirmation as two injected steps. One operation id
 * links it all: it is the id of the command and of the advance, and the source of the cash row's
 * id. Staging does not compare the amount with the payable sum, so the caller has to apply
 * advanceLimitDecision beforehand.
 */
#include "staff/payroll/payroll_advance_command.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "staff/payroll/payroll_calculation.h"

#include <cmath>
#include <utility>

namespace nurv {

namespace {

// 999,999,999,999 kopecks are 9,999,999,999.99 rubles; exactly that sum still passes the check in
// staging.
constexpr Money kLargestAdvance = Money::fromKopecks(999'999'999'999);

// Rows marked 'delete' do not count, so an id held only by such a row is free for a projection.
bool liveRowExists(SqliteDatabase& tx, const char* entityType, const std::string& id) {
    return !tx.query(
                  "SELECT 1 FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? AND operation <> "
                  "'delete' LIMIT 1",
                  {std::string(entityType), id})
                .empty();
}

std::string advanceLowerTrimmed(const std::string& text) { return toLowerText(trimText(text)); }

}  // namespace

PayrollAdvanceIdentity newPayrollAdvanceIdentity(Instant occurredLocal) {
    return PayrollAdvanceIdentity{generateUuidV4(), occurredLocal.toUtc()};
}

// The same operation id gives the same cash row id each time, which is what lets
// projectPayrollAdvance notice a repeated projection. The label is part of the derivation:
// changing it would give existing operations a different cash id.
std::string payrollAdvanceCashOperationId(const std::string& operationId) {
    return deriveNameBasedUuid(operationId, "payroll_advance:cash_operation");
}

std::vector<EmployeeRecord> advanceEligibleEmployees(const std::vector<EmployeeRecord>& activeEmployees,
                                                     bool canPaySalaryFromCash) {
    return canPaySalaryFromCash ? activeEmployees : std::vector<EmployeeRecord>{};
}

// Expects the lower-case method word that staging has already checked; any other word, an empty
// one included, reads as cash.
std::string advancePaymentDisplay(const std::string& method) {
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return "Наличные";
}

StagedCashCommand stagePayrollAdvanceCommand(BusinessOperationStore& store, const PayrollAdvanceStagingInput& input) {
    // Comes first because the login pointer is dereferenced further down, for the employee link
    // and for the actor's name.
    if (!input.login) throw StateError("Для аванса нужно войти в учётную запись.");
    if (!input.mayCreateCash || !input.mayCreatePayroll)
        throw StateError("Для аванса нужны права «Создание» в разделах «Касса» и «Зарплата».");
    if (!input.pointInScope) throw StateError("Точка «" + input.point.name + "» недоступна этой учётной записи.");
    const std::string pointId = requireServerUuidRu(input.point.external_id.value_or(""), "point id");
    const std::string operationId = requireServerUuidRu(input.operationId, "operation id");
    const std::string recipientId =
        requireServerUuidRu(input.recipient.local_ref.value_or(""), "recipient employee id");

    std::optional<std::string> actorId =
        input.actor ? trimmedLowerOrNull(Json(input.actor->local_ref.value_or(""))) : std::nullopt;
    // The login and the actor must agree. A login without an employee may not name an actor, and a
    // login with one needs an actor carrying that same local id. When neither is present the
    // advance goes on with a null actor_employee_id.
    if (!input.login->employeeId && input.actor) {
        throw StateError(
            "Учётная запись не привязана к сотруднику, а аванс оформляется от имени другого сотрудника. Привяжите "
            "учётную запись в «Команде».");
    }
    if (input.login->employeeId && (!input.actor || input.actor->id != *input.login->employeeId)) {
        throw StateError(
            "Сотрудник, привязанный к учётной записи, не найден на этом компьютере. Нажмите синхронизацию (F5) и "
            "повторите.");
    }
    // Checked only when present, since a missing actor id is allowed and is written as JSON null.
    if (actorId) actorId = requireServerUuidRu(*actorId, "actor employee id");

    const Money amount = input.amount;
    if (!amount.isPositive() || amount > kLargestAdvance) throw StateError("Укажите сумму аванса больше нуля.");
    // The user's wording is first normalised and then lowered and trimmed, so everything below can
    // compare with three exact words. An unknown method is refused here, before
    // advancePaymentDisplay could show it as cash.
    const std::string method = advanceLowerTrimmed(normalizeSalePaymentMethod(Json(input.paymentTypeText)));
    if (method != "cash" && method != "card" && method != "transfer")
        throw StateError("Способ выдачи аванса: наличные, карта или перевод.");
    const std::string comment = trimText(input.comment);
    // Counts UTF-16 units of the trimmed text: a Cyrillic letter takes one, while an emoji outside
    // the basic plane takes two. A comment of exactly 500 units passes.
    if (utf16Length(comment) > 500) throw StateError("Комментарий к авансу длиннее 500 символов.");
    std::optional<std::string> reason;
    // A blank reason is treated as no override at all, so it neither needs the super-administrator
    // role nor reaches the payload.
    if (input.overrideReason && !trimText(*input.overrideReason).empty()) {
        // A limit override is never silent and never anyone else's.
        if (!input.superAdministrator) throw StateError("Превысить «К выплате» может только суперадминистратор.");
        reason = trimText(*input.overrideReason);
    }

    const bool cash = method == "cash";
    // A drawer snapshot is required for cash and forbidden otherwise. The later cash blocks rely
    // on this when they dereference input.drawer without testing it again.
    if (cash) {
        if (!input.drawer) {
            throw StateError("Нет данных кассы точки «" + input.point.name +
                             "» с сервера. Для наличного аванса нужна связь: проверьте интернет и повторите.");
        }
        // The snapshot is checked for freshness and for this point before its balance is used for
        // anything.
        requireFreshCashDrawerSnapshot(*input.drawer, pointId);
        if (!input.drawer->initialized) {
            throw StateError("Касса точки «" + input.point.name +
                             "» ещё не начата: откройте смену или задайте начальный остаток.");
        }
        // An advance may empty the drawer: with 5,000 in it, 5,000 passes and 5,000.01 is refused.
        if (amount > input.drawer->current_amount) {
            throw StateError("В кассе точки «" + input.point.name + "» по данным сервера " +
                             formatRublesExact(input.drawer->current_amount) + ", а аванс " +
                             formatRublesExact(amount) +
                             ". Выберите точку, где есть наличные, или сначала "
                             "сверьте "
                             "кассу "
                             "(корректировка "
                             "наличных).");
        }
    } else if (input.drawer) {
        throw StateError("A non-cash advance must not use a cash drawer snapshot.");
    }

    // One UTC string serves the payload, the advance and the cash row, so the three records cannot
    // disagree about the moment.
    const std::string occurredAt = input.occurredAt.toUtc().toIso8601();
    const Json actor = actorId ? Json(*actorId) : Json();
    Json payload = Json::object();
    // The command id doubles as the operation id here, and the same value becomes the id of the
    // local advance below.
    payload["id"] = operationId;
    payload["operation_id"] = operationId;
    payload["kind"] = "payroll_advance";
    payload["recipient_employee_id"] = recipientId;
    payload["actor_employee_id"] = actor;
    payload["point_id"] = pointId;
    payload["shift_id"] = Json();
    payload["occurred_at"] = occurredAt;
    payload["amount"] = moneyJsonNumber(amount);
    payload["payment_method"] = method;
    if (!comment.empty()) payload["comment"] = comment;
    if (reason) payload["limit_override_reason"] = *reason;
    if (cash) {
        // These describe the drawer as it was seen before the advance. With 10,000 in the drawer
        // and an advance of 3,000, observed_expected_amount is 10,000, while the lowered snapshot
        // built later holds 7,000.
        payload["observed_drawer_version"] = *input.drawer->drawer_version;
        payload["observed_drawer_hash"] = *input.drawer->drawer_hash;
        payload["observed_expected_amount"] = moneyJsonNumber(input.drawer->current_amount);
    }

    PayrollAdvanceProjection projection;
    projection.operationId = operationId;
    projection.cashOperationId = payrollAdvanceCashOperationId(operationId);
    Json& advance = projection.advance;
    advance["id"] = operationId;
    advance["financial_transaction_id"] = operationId;
    advance["recipient_employee_id"] = recipientId;
    advance["actor_employee_id"] = actor;
    advance["point_id"] = pointId;
    advance["shift_id"] = Json();
    advance["occurred_at"] = occurredAt;
    // Null only until projectPayrollAdvance fills it: the recording time is handed to the
    // projection callback and is not known here. The same goes for created_at and updated_at of
    // the cash row.
    advance["recorded_at"] = Json();
    advance["amount"] = moneyJsonNumber(amount);
    advance["payment_method"] = method;
    advance["comment"] = comment.empty() ? Json() : Json(comment);
    advance["local_pending"] = true;
    advance["revision"] = 1;
    const std::string employeeName = input.recipient.name;
    // The full name only decides by being blank or not; when it is not blank it is used as it
    // stands, and otherwise the login word is shown.
    const std::string actorName = trimText(input.login->fullName).empty() ? input.login->login : input.login->fullName;
    Json& row = projection.cashRow;
    row["id"] = projection.cashOperationId;
    row["shift_id"] = Json();
    row["point_id"] = pointId;
    // employee_id carries the recipient's checked server id and employee_local_id the id on this
    // computer; they are different values and not interchangeable.
    row["employee_id"] = recipientId;
    row["employee_local_id"] = input.recipient.id;
    row["employee_name"] = employeeName;
    row["actor_employee_id"] = actor;
    row["actor_name"] = actorName;
    row["type"] = "expense";
    row["category"] = "Аванс";
    row["amount"] = moneyJsonNumber(amount);
    // The local calendar day, while occurred_at stays in UTC. At UTC+3, an advance at 22:30 UTC on
    // 10 January gets the date 11 January.
    row["date"] = formatDateYmd(input.occurredAt.toLocal());
    row["occurred_at"] = occurredAt;
    row["payment_method"] = method;
    row["payment_type_display"] = advancePaymentDisplay(method);
    row["comment"] = comment.empty() ? "Аванс: " + employeeName : comment;
    row["entity_type"] = "payroll_advance";
    row["entity_id"] = operationId;
    row["created_at"] = Json();
    row["updated_at"] = Json();
    row["revision"] = 1;
    if (cash) {
        // Works on a copy, so the caller's snapshot and the observed values in the payload keep
        // the balance from before the advance. Left unset for card and transfer, which makes the
        // projection skip the drawer.
        CashDrawerSnapshot lowered = *input.drawer;
        lowered.current_amount = lowered.current_amount - amount;
        lowered.point_id = pointId;
        projection.lowered = lowered;
    }

    CashCommandStaging staging;
    staging.payload = std::move(payload);
    staging.kind = "payroll_advance";
    staging.operationId = operationId;
    staging.pointId = pointId;
    staging.summary =
        "Аванс · " + employeeName + " · " + formatRublesExact(amount) + " · " + advancePaymentDisplay(method);
    staging.requiresDrawer = cash;
    EntityCacheStore* cache = &store.entityCache();
    // The projection is captured by value, so it does not depend on this function's locals. The
    // cache is a plain pointer into the store, which therefore has to outlive the callback.
    staging.projection = [cache, projection](SqliteDatabase& tx, const std::string& recordedAt) {
        projectPayrollAdvance(*cache, tx, recordedAt, projection);
    };
    return stageCashCommand(store, std::move(staging));
}

void projectPayrollAdvance(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& recordedAt,
                           const PayrollAdvanceProjection& projection) {
    // Both ids are tested before the first write, so a collision on either leaves neither row
    // written by this call.
    if (liveRowExists(tx, "cash_operations", projection.cashOperationId) ||
        liveRowExists(tx, "payroll_advances", projection.operationId)) {
        throw StateError("A deterministic payroll advance projection id is already in use.");
    }
    // The projection is const, so the times are filled into copies. Both rows receive the same
    // recordedAt.
    Json advance = projection.advance;
    advance["recorded_at"] = recordedAt;
    cache.upsertEntityCacheRow(tx, recordedAt, projection.operationId, "payroll_advances", advance, 1);
    Json row = projection.cashRow;
    row["created_at"] = recordedAt;
    row["updated_at"] = recordedAt;
    cache.upsertEntityCacheRow(tx, recordedAt, projection.cashOperationId, "cash_operations", row, 1);
    // The operation id goes along with the lowered balance, tying the snapshot to the advance that
    // caused it.
    if (projection.lowered) saveAuthoritativeDrawerSnapshot(tx, *projection.lowered, projection.operationId);
}

QCoro::Task<PayrollAdvanceOutcome> recordPayrollAdvance(PayrollAdvanceIdentity identity, PayrollAdvanceStage stage,
                                                        PayrollAdvanceConfirm confirm) {
    PayrollAdvanceOutcome outcome;
    // Staging must finish before confirmation begins. If it throws, the error leaves this function
    // and nothing is confirmed.
    outcome.staged = co_await stage(identity.operationId, identity.occurredAt);
    // Confirmation works with the identity made by the caller, so a staged command with another id
    // or kind must not go on to it.
    if (outcome.staged.operationId != identity.operationId || outcome.staged.kind != "payroll_advance")
        throw StateError("Payroll advance repository returned another command identity.");
    // A failed confirmation is kept as data and not rethrown: the command is already staged, and
    // the caller must be able to tell this from an advance that was never recorded.
    try {
        co_await confirm();
        outcome.confirmed = true;
    } catch (...) {
        outcome.confirmationError = std::current_exception();
    }
    co_return outcome;
}

// Leaves both fields empty when the advance may go ahead. With 5,000 available, 5,000 passes;
// 5,000.01 gives a super-administrator overridePrompt and anyone else refusal.
AdvanceLimitDecision advanceLimitDecision(std::optional<Money> available, bool needsReview, bool superAdministrator,
                                          const std::string& monthKey, Money amount) {
    AdvanceLimitDecision decision;
    // No known sum is a refusal even for a super-administrator, since there is nothing to measure
    // an override against.
    if (!available) {
        decision.refusal =
            "Аванс выдаётся только при связи с сервером: нужно проверить «К выплате» сотрудника. Проверьте интернет "
            "и повторите.";
        return decision;
    }
    // While the calculation needs review its sum is not trusted as a limit, and the reason text
    // below leaves the figure out.
    const Money limit = needsReview ? Money() : *available;
    if (!(amount > limit)) return decision;
    const std::string month = payrollMonthLabel(monthKey);
    const std::string reason =
        needsReview ? "Расчёт зарплаты за " + month + " требует проверки, «К выплате» пока не определено."
                    : "Аванс больше суммы «К выплате»: доступно " + formatRublesExact(limit) + " за " + month + ".";
    if (superAdministrator) {
        decision.overridePrompt =
            reason + " Суперадминистратор может выдать больше — укажите причину, она попадёт в журнал.";
    } else {
        decision.refusal = "Аванс не выдан. " + reason;
    }
    return decision;
}

std::string advancePayableLine(const std::optional<std::pair<Money, bool>>& payable, const std::string& monthKey) {
    if (!payable) return "Нет связи с сервером: аванс выдаётся только при связи.";
    const std::string month = payrollMonthLabel(monthKey);
    // The review flag is tested before the sum is shown, matching advanceLimitDecision, which also
    // disregards the sum in that case.
    if (payable->second)
        return "Расчёт зарплаты за " + month + " требует проверки: аванс только по решению суперадминистратора.";
    return "К выплате за " + month + ": " + formatRublesExact(payable->first) + " — аванс не больше этой суммы.";
}

std::string advancePointCashLine(const std::optional<CashDrawerSnapshot>& drawer, bool failed, bool waiting,
                                 const std::string& pointName) {
    // Waiting wins over the other arguments, so a failure or a drawer passed along with it is not
    // shown while a request is running.
    if (waiting) return "Касса точки «" + pointName + "»: проверяю на сервере…";
    if (failed || !drawer)
        return "Не удалось получить кассу точки «" + pointName + "» с сервера. Для наличного аванса нужна связь.";
    if (!drawer->initialized) return "Касса точки «" + pointName + "» ещё не начата.";
    return "В кассе точки «" + pointName + "» по данным сервера: " + formatRublesExact(drawer->current_amount);
}

std::string advanceSubmitFailureText(const std::string& statusNow, const std::string& statusBefore) {
    const std::string now = trimText(statusNow);
    // A status equal to the one from before the submit cannot be told apart from an old message,
    // so the general text is used. Both sides are trimmed, so a difference in outer spaces does
    // not count as news.
    if (!now.empty() && now != trimText(statusBefore)) return now;
    return "Аванс не проведён. Нажмите синхронизацию (F5) и повторите; если не получится — откройте «Управление → "
           "Диагностика».";
}

}  // namespace nurv
