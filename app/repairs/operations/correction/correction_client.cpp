/*
 * Brings the client's balance and bonus balance in line with a corrected repair.
 * applyCorrectionToClient checks the balance change first, then asks resolveRepairCashback what
 * the repair has credited so far and moves the bonus balance by the difference from the new
 * target. The credited cashback is looked for in stored operations and, failing that, in the
 * financial transactions. If it stays unknown, the bonus balance is left as it is and the client
 * is flagged for reconciliation. The checks that can refuse the correction come before the single
 * write of the client row.
 */
#include "repairs/operations/correction/correction_client.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/correction/correction_money.h"
#include "repairs/operations/store/repair_ledger.h"
#include "repairs/operations/store/repair_rows.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace nurv {

namespace {

std::string cashbackText(const Json& object, const char* key) {
    return toLowerText(trimText(payloadMemberText(object, key)));
}

// Keeps a blank value apart from a real 0: blank or non-finite means unknown, while 0 is a known
// cashback of nothing.
std::optional<double> finiteValue(const Json& value) {
    if (trimText(jsonTextForm(value)).empty()) return std::nullopt;
    const double number = toDoubleLenient(value);
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

bool hasClubCard(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string t = toLowerText(trimText(value.get<std::string>()));
        return t == "1" || t == "true" || t == "yes" || t == "да";
    }
    return false;
}

std::string balanceNumberText(double value) {
    if (value == std::floor(value)) return std::to_string(static_cast<long long>(value));
    return fixedPointText(value, 3);
}

// Expects repairId trimmed and in lower case, because it is compared with values that cashbackText
// has already folded.
std::optional<Money> ledgerCashback(SqliteDatabase& tx, const std::string& repairId) {
    const std::vector<Json> rows = tx.query(
        "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'financial_transactions' AND "
        "operation <> 'delete'");
    // Reversals are collected first and applied after the loop, since the query has no order and a
    // reversal may come before the transaction it cancels.
    std::set<std::string> reversed;
    std::map<std::string, Json> matches;
    for (const Json& row : rows) {
        const Json payload = decodeEntityPayload(row);
        if (cashbackText(payload, "command_kind") == "financial_correction_reversal") {
            const std::string of = cashbackText(payload, "reversal_of");
            if (!of.empty()) reversed.insert(of);
            continue;
        }
        // The snapshot inside the metadata wins; the one stored directly on the transaction is
        // used only when that is empty.
        Json snapshot = decodeJsonObjectLoose(
            decodeJsonObjectLoose(payload.value("metadata_json", Json())).value("source_snapshot", Json()));
        if (snapshot.empty()) snapshot = decodeJsonObjectLoose(payload.value("source_snapshot", Json()));
        const std::string source = cashbackText(payload, "source_type");
        const bool correction =
            source == "repair_cashback_correction" && cashbackText(payload, "source_id") == repairId;
        const bool cashback = source == "repair_cashback" && cashbackText(snapshot, "repair_id") == repairId;
        if (!correction && !cashback) continue;
        std::string key = trimText(jsonTextForm(row.value("entity_id", Json())));
        if (key.empty()) key = trimText(payloadMemberText(payload, "id"));
        // The marker lives only in this in-memory copy and tells the code below which field holds
        // the amount: cashback_after for a correction, amount for an issue.
        snapshot["__correction"] = correction;
        matches[toLowerText(key)] = snapshot;
    }
    for (const std::string& id : reversed) matches.erase(id);
    // Exactly one transaction must survive. With an issue credit and a correction credit both
    // unreversed there is no telling which one counts, so the answer is unknown; once the issue
    // credit is reversed, the correction's value is used.
    if (matches.size() != 1) return std::nullopt;
    const Json& snapshot = matches.begin()->second;
    const std::optional<double> value =
        finiteValue(snapshot.value(snapshot.at("__correction").get<bool>() ? "cashback_after" : "amount", Json()));
    if (!value) return std::nullopt;
    const Money amount = Money::fromRoubles(*value);
    if (amount.isNegative()) return std::nullopt;
    return amount;
}

}  // namespace

std::optional<Money> resolveRepairCashback(SqliteDatabase& tx, const std::string& repairId) {
    const std::string id = toLowerText(trimText(repairId));
    // The substring search only narrows the rows, as the id may occur anywhere in the payload; the
    // repair_id comparisons in the loop decide.
    const std::vector<Json> rows = tx.query(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND operation <> "
        "'delete' AND instr(lower(payload_json), ?) > 0 ORDER BY changed_at DESC, cached_at DESC",
        {id});
    std::optional<std::pair<std::int64_t, Money>> pick;
    std::optional<Money> issue;
    for (const Json& row : rows) {
        const Json stored = decodeEntityPayload(row);
        const Json command = entityPayloadOrRowFields(stored);
        if (cashbackText(command, "repair_id") != id) continue;
        const Json result = decodeOperationResultPayload(stored);
        if (result.empty() || cashbackText(result, "repair_id") != id) continue;
        std::string kind = cashbackText(command, "kind");
        if (kind.empty()) kind = cashbackText(result, "kind");
        if (kind == "repair_financial_correction") {
            const std::optional<double> value = finiteValue(result.value("cashback_after", Json()));
            if (!value || Money::fromRoubles(*value).isNegative()) continue;
            const std::int64_t revision = toIntLenient(result.value("revision", Json()), 0);
            // Corrections compete by revision and not by row order: of revisions 5 and 7 the value
            // of 7 is taken, even if 5 was changed later. A missing revision counts as 0.
            if (!pick || revision >= pick->first) pick = std::make_pair(revision, Money::fromRoubles(*value));
        } else if (kind == "repair_issue" && !issue) {
            // Rows come newest first, so the first issue with a usable cashback is kept and older
            // ones are ignored.
            const std::optional<double> value = finiteValue(result.value("cashback", Json()));
            if (value && !Money::fromRoubles(*value).isNegative()) issue = Money::fromRoubles(*value);
        }
    }
    if (pick) return pick->second;
    if (issue) return issue;
    return ledgerCashback(tx, id);
}

void applyCorrectionToClient(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& c,
                             const std::string& clientId, Money balanceChange, const std::string& paymentStatus) {
    const bool balanceMoves = !balanceChange.isZero();
    // A missing client, or one not in the cache, only matters when the balance has to move;
    // otherwise the correction goes on without touching a client.
    if (clientId.empty()) {
        if (balanceMoves) throw StateError("Для оплаты с баланса у ремонта должен быть выбран клиент.");
        return;
    }
    const std::optional<Json> row = findEntityCacheRow(tx, "clients", clientId);
    if (!row) {
        if (balanceMoves) {
            throw StateError(
                "Карточка клиента недоступна локально. Синхронизируйте данные перед корректировкой оплаты с баланса.");
        }
        return;
    }
    Json payload = decodeEntityPayload(*row);
    const Money balance = requireNonNegativeMoneyAmount(payload.value("balance", Json()), "client balance");
    const Money newBalance = balance + balanceChange;
    // With a balance of 300 and a change of -500 the result would be -200, so the correction is
    // refused and the message names 300 available and 500 required.
    if (newBalance.isNegative()) {
        throw StateError("На балансе клиента недостаточно средств для этой корректировки: доступно " +
                         balanceNumberText(balance.roubles()) + ", требуется " +
                         balanceNumberText((-balanceChange).roubles()) + ".");
    }
    const std::optional<Money> current = resolveRepairCashback(tx, c.repairId);
    const Money target =
        correctionTargetCashback(c.services, hasClubCard(payload.value("club_card", Json())), paymentStatus);
    // Only the difference is booked: services of 5000 give a target of 500, and with 300 already
    // credited the bonus balance rises by 200. An unknown current cashback gives no change, since
    // the full target could credit the same repair twice.
    const Money bonusChange = current ? target - *current : Money();
    const double bonus = toDoubleLenient(payload.value("bonus_balance", Json()));
    if (!std::isfinite(bonus)) {
        throw StateError(
            "Локальный бонусный баланс клиента повреждён. Синхронизируйте карточку клиента и повторите корректировку.");
    }
    // An unknown cashback must not return here even when no amount moves, because the
    // reconciliation flag below still has to be stored.
    if (!balanceMoves && bonusChange.isZero() && current) return;
    const std::int64_t revision = maxRevision(*row, payload) + 1;
    payload["balance"] = newBalance.isNegative() ? Json(0.0) : moneyJsonReal(newBalance);
    payload["bonus_balance"] = moneyJsonReal(Money::fromRoubles(bonus) + bonusChange);
    payload["bonus_balance_reconciliation_required"] = !current.has_value();
    // Names the operation whose bonus effect is unsettled, and is cleared to null once the
    // cashback is known.
    payload["bonus_balance_reconciliation_operation_id"] = current ? Json() : Json(c.operationId);
    payload["updated_at"] = c.at;
    payload["revision"] = revision;
    // The client row is written with an empty point id, unlike the cash and part rows, which carry
    // one.
    upsertProjectedEntityRow(cache, tx, clientId, "clients", c.at, payload, std::string(), revision);
}

}  // namespace nurv
