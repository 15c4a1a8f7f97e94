#include "cash/shifts/corrections/cash_operation_correction.h"

#include "cache/store/cached_shift_status.h"
#include "cache/store/entity_cache_schema.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/canonical_json.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

constexpr const char* kCashOperations = "cash_operations";

std::string memberKey(const Json& payload, const char* key) {
    if (!payload.is_object() || !payload.contains(key)) return std::string();
    return toLowerText(trimText(jsonTextForm(payload.at(key))));
}

// The row's amount as stored; 0 when it does not read as money.
Money storedAmount(const Json& payload) {
    return parseExactMoney(payload.is_object() ? payload.value("amount", Json()) : Json()).value_or(Money());
}

bool usableAmount(Money amount) { return amount.isPositive(); }

Json nullableText(const std::string& text) { return text.empty() ? Json() : Json(text); }

std::string actorName(const LoginRecord* login) {
    if (!login) return std::string();
    const std::string full = trimText(login->fullName);
    return full.empty() ? trimText(login->login) : full;
}

Json decodedPayload(const Json& row) {
    Json payload = decodeEntityPayload(row);
    if (!payload.is_object()) throw FormatError("Invalid entity payload");
    return payload;
}

// The payload of a stored correction row as it was staged.
Json stagedPayload(const Json& row) { return entityPayloadOrRowFields(decodedPayload(row)); }

}  // namespace

std::string normalizeCorrectionReason(const std::string& reason) { return joinTexts(splitAtWhiteSpace(reason), " "); }

bool isCorrectionReasonValid(const std::string& normalizedReason) {
    const std::size_t length = codePointCount(normalizedReason);
    return length >= 3 && length <= 500;
}

std::string normalizeCorrectionPaymentMethod(const std::string& method) {
    const std::string t = toLowerText(trimText(method));
    if (t == "cash" || t.find("нал") != std::string::npos) return "cash";
    if (t == "card" || t.find("карт") != std::string::npos) return "card";
    if (t == "transfer" || t.find("перев") != std::string::npos) return "transfer";
    if (t == "online" || t.find("онлайн") != std::string::npos) return "online";
    return t;
}

std::string paymentMethodDisplayText(const std::string& code) {
    const std::string t = toLowerText(trimText(code));
    if (t == "cash") return "Наличные";
    if (t == "card") return "Карта";
    if (t == "transfer") return "Перевод";
    if (t == "online") return "Онлайн";
    return trimText(code);
}

void requireCorrectableCashRow(const Json& row) {
    if (memberKey(row, "id").empty()) throw StateError("У кассовой операции нет корректного идентификатора.");
    if (!memberKey(row, "entity_id").empty() || !memberKey(row, "entity_type").empty()) {
        throw StateError(
            "Эта строка создана другим процессом. Исправьте исходную операцию в прокате, ремонте, магазине или "
            "зарплате.");
    }
    if (!usableAmount(storedAmount(row))) throw StateError("У кассовой операции некорректная сумма.");
}

std::vector<Json> listCashOperationCorrections(SqliteDatabase& db, const std::string& cashOperationId) {
    const std::string id = toLowerText(trimText(cashOperationId));
    std::vector<Json> corrections;
    for (const Json& row :
         db.query("SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND operation <> ?",
                  {"business_operations", "delete"})) {
        Json payload = stagedPayload(row);
        if (!payload.is_object()) continue;
        if (memberKey(payload, "kind") != "cash_operation_correction") continue;
        if (memberKey(payload, "cash_operation_id") != id) continue;
        corrections.push_back(std::move(payload));
    }
    std::stable_sort(corrections.begin(), corrections.end(), [](const Json& a, const Json& b) {
        const auto at = [](const Json& p) {
            return p.contains("occurred_at") && p.at("occurred_at").is_string() ? p.at("occurred_at").get<std::string>()
                                                                                : std::string();
        };
        return at(a) < at(b);
    });
    return corrections;
}

std::string cashCorrectionReversalId(const std::string& correctionId, const std::string& rowInForceId) {
    return deriveNameBasedUuid(correctionId, "cash-operation-correction:reverse:" + rowInForceId);
}

std::string cashCorrectionReplacementId(const std::string& correctionId) {
    return deriveNameBasedUuid(correctionId, "cash-operation-correction:replacement");
}

CashOperationCorrectionState loadCashOperationCorrectionState(BusinessOperationStore& store, const LoginRecord* login,
                                                              const std::string& cashOperationId) {
    if (!isAdministratorLogin(login)) throw StateError(kCashCorrectionAdminOnlyMessage);
    const std::string id = requireServerUuid(std::optional<std::string>(cashOperationId), "cash operation id");
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    ensureEntityCacheAndOutboxTables(*db);
    const Json row = decodedPayload(requireLiveEntityCacheRow(*db, kCashOperations, id));
    requireCorrectableCashRow(row);
    CashOperationCorrectionState state;
    state.cashOperationId = id;
    state.direction = memberKey(row, "type");
    if (state.direction != "income" && state.direction != "expense")
        throw StateError("Можно исправлять только доходы и расходы.");
    const std::vector<Json> corrections = listCashOperationCorrections(*db, id);
    state.cancelled = !corrections.empty() && memberKey(corrections.back(), "action") == "cancel";
    const Json& source = corrections.empty() ? row : corrections.back();
    if (!state.cancelled) {
        state.currentAmount = storedAmount(source);
        state.currentPaymentMethod = memberKey(source, "payment_method");
    }
    state.expectedRevision = static_cast<std::int64_t>(corrections.size()) + 1;
    const std::string point = memberKey(row, "point_id");
    if (!point.empty()) state.pointId = point;
    return state;
}

namespace {

// A copy of the source row as a correction's row; without a method the
// source's method and its display text stay as stored.
Json projectedRow(Json source, const std::string& id, const std::string& type, Money amount,
                  const std::optional<std::string>& method, const std::string& at, const std::string& comment,
                  const std::string& entityType, const std::string& cashOperationId, Money originalAmount,
                  Money finalAmount, const std::string& actor, const std::string& correctionId) {
    Json row = source.is_object() ? std::move(source) : Json::object();
    row["id"] = id;
    row["type"] = type;
    row["amount"] = moneyJsonNumber(amount);
    if (method) {
        row["payment_method"] = *method;
        row["payment_type_display"] = paymentMethodDisplayText(*method);
    }
    row["created_at"] = at;
    row["updated_at"] = at;
    row["revision"] = 1;
    row["comment"] = comment;
    row["entity_type"] = entityType;
    row["entity_id"] = cashOperationId;
    row["original_amount"] = moneyJsonNumber(originalAmount);
    row["final_amount"] = moneyJsonNumber(finalAmount);
    row["actor_name"] = actor;
    row["optimistic_operation_id"] = correctionId;
    return row;
}

void applyCorrection(BusinessOperationStore& store, SqliteDatabase& tx, const CashOperationCorrectionInput& input,
                     const Json& payload, const std::string& auditPointId, const std::string& at) {
    const std::string& correctionId = payload.at("id").get_ref<const std::string&>();
    if (const std::optional<Json> stored = findLiveEntityCacheRow(tx, "business_operations", correctionId)) {
        if (canonicalJsonSha256(stagedPayload(*stored)) == canonicalJsonSha256(payload)) return;
        throw StateError("Cash correction operation id is already used by another command.");
    }
    const CashOperationCorrectionState& state = input.state;
    const std::string& cashOperationId = state.cashOperationId;
    const Json base = decodedPayload(requireLiveEntityCacheRow(tx, kCashOperations, cashOperationId));
    requireCorrectableCashRow(base);
    const std::string direction = memberKey(base, "type");
    if (direction != state.direction) throw StateError("Направление кассовой операции изменилось. Обновите историю.");
    const std::string basePoint = memberKey(base, "point_id");
    if (!basePoint.empty() && basePoint != auditPointId)
        throw StateError("Кассовая операция относится к другой точке.");
    const std::vector<Json> corrections = listCashOperationCorrections(tx, cashOperationId);
    if (static_cast<std::int64_t>(corrections.size()) + 1 != state.expectedRevision)
        throw StateError(kCashCorrectionStaleMessage);
    if (!corrections.empty() && memberKey(corrections.back(), "action") == "cancel")
        throw StateError(kCashCorrectionAlreadyCancelledMessage);

    std::string inForceId = cashOperationId;
    Json inForce = base;
    if (!corrections.empty()) {
        inForceId = cashCorrectionReplacementId(memberKey(corrections.back(), "id"));
        inForce = decodedPayload(requireLiveEntityCacheRow(tx, kCashOperations, inForceId));
        if (memberKey(inForce, "type") != direction || memberKey(inForce, "point_id") != basePoint)
            throw StateError("Локальная история корректировок кассы повреждена.");
    }
    const Money current = storedAmount(inForce);
    if (!usableAmount(current)) throw StateError("Текущая сумма кассовой операции повреждена.");

    const bool cancel = input.cancel;
    const Money amount = storedAmount(payload);
    const std::string method = cancel ? std::string() : payload.at("payment_method").get<std::string>();
    const std::string reason = payload.at("audit_reason").get<std::string>();
    const std::string actor = actorName(input.login);
    const std::string opposite = direction == "income" ? "expense" : "income";
    EntityCacheStore& cache = store.entityCache();

    // A row of a shift no longer open stays as its till counted it: the
    // correction's rows go to the point's open shift (none: no shift), as
    // the server books them.
    const auto inOpenShift = [&](Json row) {
        const std::string shift = memberKey(row, "shift_id");
        if (!shift.empty() && !isCachedShiftOpen(tx, shift)) {
            const std::optional<std::string> open = cachedOpenShiftOfPoint(tx, basePoint);
            row["shift_id"] = open ? Json(*open) : Json();
        }
        return row;
    };
    const std::string reversalId = cashCorrectionReversalId(correctionId, inForceId);
    const Json reversal = projectedRow(
        inOpenShift(inForce), reversalId, opposite, current, std::nullopt, at, "Отмена предыдущего значения: " + reason,
        "cash_correction_" + direction + "_reversal", cashOperationId, current, amount, actor, correctionId);
    upsertProjectedEntityRow(cache, tx, reversalId, kCashOperations, at, reversal, basePoint, 1);
    if (!cancel) {
        const std::string replacementId = cashCorrectionReplacementId(correctionId);
        const Json replacement = projectedRow(
            inOpenShift(base), replacementId, direction, amount, method, at, "Скорректированная операция: " + reason,
            "cash_correction_" + direction + "_replacement", cashOperationId, current, amount, actor, correctionId);
        upsertProjectedEntityRow(cache, tx, replacementId, kCashOperations, at, replacement, basePoint, 1);
    }
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), at, correctionId, payload, auditPointId);
}

}  // namespace

CashOperationCorrectionResult recordCashOperationCorrection(BusinessOperationStore& store,
                                                            const CashOperationCorrectionInput& input) {
    if (!isAdministratorLogin(input.login)) throw StateError(kCashCorrectionAdminOnlyMessage);
    const CashOperationCorrectionState& state = input.state;
    if (state.cancelled) throw StateError(kCashCorrectionAlreadyCancelledMessage);
    const std::string correctionId =
        requireServerUuid(std::optional<std::string>(input.correctionId), "cash correction operation id");
    const std::string cashOperationId =
        requireServerUuid(std::optional<std::string>(state.cashOperationId), "cash operation id");
    const std::string auditPointId =
        requireServerUuid(std::optional<std::string>(input.auditPointId), "cash correction audit point");
    const std::string reason = normalizeCorrectionReason(input.reason);
    if (!isCorrectionReasonValid(reason)) throw StateError(kCashCorrectionReasonMessage);
    const Money amount = input.cancel ? Money() : input.amount;
    if (!input.cancel && !usableAmount(amount)) throw StateError(kCashCorrectionAmountMessage);
    const std::string method = input.cancel ? std::string() : normalizeCorrectionPaymentMethod(input.paymentMethod);
    if (!input.cancel && method != "cash" && method != "card" && method != "transfer" && method != "online")
        throw StateError(kCashCorrectionMethodMessage);

    const std::string at = store.clock().now().toUtc().toIso8601();
    Json payload = Json::object();
    payload["id"] = correctionId;
    payload["kind"] = "cash_operation_correction";
    payload["contract_version"] = "cash_operation_correction.v1";
    payload["cash_operation_id"] = cashOperationId;
    payload["expected_revision"] = state.expectedRevision;
    payload["point_id"] = auditPointId;
    payload["employee_id"] = Json();
    payload["occurred_at"] = at;
    payload["action"] = input.cancel ? "cancel" : "update";
    payload["amount"] = moneyJsonNumber(amount);
    payload["payment_method"] = nullableText(method);
    payload["audit_reason"] = reason;

    CashOperationCorrectionInput checked = input;
    checked.state.cashOperationId = cashOperationId;
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    ensureEntityCacheAndOutboxTables(*db);
    db->transaction([&] { applyCorrection(store, *db, checked, payload, auditPointId, at); });
    return {correctionId};
}

}  // namespace nurv
