/*
 * Rebuilds the state of a salary payout from the local cache and stages a command that
 * redistributes its sum between cash and card. The loader runs twice: once to fill the dialog, and
 * again inside the staging transaction, so that the command is checked against the rows as they
 * are at that moment. In between, the dialog check validates the typed texts, and the staging
 * repeats such checks on the values it is given. Both database paths call
 * ensureEntityCacheAndOutboxTables before their first query. The linked cash rows are only read
 * here.
 */
#include "cash/shifts/corrections/salary_payout_correction.h"

#include "cache/store/entity_cache_schema.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/corrections/correction_amount_text.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Trimmed, lower-cased text of a member, so that ids, kinds and statuses compare without regard to
// case or padding. An absent key and a non-object both read as empty.
std::string payoutMember(const Json& payload, const char* key) {
    if (!payload.is_object() || !payload.contains(key)) return std::string();
    return toLowerText(trimText(jsonTextForm(payload.at(key))));
}

// Throws on a payload that is not an object, so one malformed row among those scanned stops the
// whole load or staging instead of being passed over.
Json payoutPayload(const Json& row) {
    Json payload = decodeEntityPayload(row);
    if (!payload.is_object()) throw FormatError("Invalid entity payload");
    return payload;
}

// The fingerprint of a command with every number read as a real, so that
// 1000 and 1000.0 are the same command.
std::string payoutCommandFingerprint(const Json& payload) { return sha256HexOfText(encodeJsonTextCanonical(payload)); }

// A key that holds null counts as missing and the search goes on. The second object is asked
// twice, first under bKey and then under cKey; the result is null when none of the three has a
// value.
Json payoutFirstPresent(const Json& a, const char* aKey, const Json& b, const char* bKey, const char* cKey) {
    for (const auto& [object, key] : {std::pair{&a, aKey}, std::pair{&b, bKey}, std::pair{&b, cKey}}) {
        if (object->is_object() && object->contains(key) && !object->at(key).is_null()) return object->at(key);
    }
    return Json();
}

}  // namespace

std::map<std::string, Money> salaryPayoutSplitsOf(const SalaryPayoutMethodChoice& choice) {
    std::map<std::string, Money> splits;
    if (choice.cash.isPositive()) splits["cash"] = choice.cash;
    if (choice.card.isPositive()) splits["card"] = choice.card;
    return splits;
}

SalaryPayoutCorrectionSource loadSalaryPayoutCorrectionSource(SqliteDatabase& db, const std::string& payoutId) {
    // A row whose operation is delete counts as gone and ends in the same refusal as an unknown
    // id.
    const std::vector<Json> payouts = db.query(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? AND "
        "operation <> 'delete' LIMIT 1",
        {payoutId});
    if (payouts.empty()) throw StateError("Исходная выплата зарплаты не найдена.");
    const Json stored = payoutPayload(payouts.front());
    const Json command = entityPayloadOrRowFields(stored);
    if (payoutMember(command, "kind") != "salary_payout")
        throw StateError("Выбранная кассовая запись не является выплатой зарплаты.");
    // The status is read from the stored payload itself, while the kind and the ids come from the
    // command taken out of it.
    if (payoutMember(stored, "status") == "pending")
        throw StateError("Сначала дождитесь подтверждения исходной выплаты сервером.");
    SalaryPayoutCorrectionSource source;
    source.pointId = requireServerUuid(command.value("point_id", Json()), "point");
    source.employeeId = requireServerUuid(command.value("employee_id", Json()), "salary payout employee");

    // The link to the payout lives inside payload_json, so the live cash rows are scanned and
    // matched in code. The payload side is lower-cased and payoutId is compared as it comes, so it
    // has to be lower-case already.
    for (const Json& row :
         db.query("SELECT entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type = "
                  "'cash_operations' AND operation <> 'delete' ORDER BY rowid")) {
        const Json payload = payoutPayload(row);
        if (payoutMember(payload, "entity_type") != "salary_payout" || payoutMember(payload, "entity_id") != payoutId)
            continue;
        // The column is the first source of the id; the payload's own id stands in only when the
        // column gives an empty text.
        std::string id = toLowerText(trimText(jsonTextForm(row.value("entity_id", Json()))));
        if (id.empty()) id = payoutMember(payload, "id");
        if (!isLowercaseUuidText(id)) throw StateError("salary payout cash row must have a valid server UUID.");
        const std::string method = normaliseSalePaymentMethod(jsonTextForm(payload.value("payment_method", Json())));
        // The command knows two methods only. One linked row with any other method refuses the
        // whole payout, because leaving it out would make the parts fall short of the total.
        if (method != "cash" && method != "card")
            throw StateError("Выплата содержит неподдерживаемый способ выдачи. Обновите кассу.");
        const Money amount =
            requireNonNegativeMoneyAmount(payload.value("amount", Json()), "salary payout cash amount");
        if (!amount.isPositive()) throw StateError("Выплата содержит некорректную кассовую сумму. Обновите кассу.");
        // The revision is kept both in the column and in the payload, and the larger one counts: 3
        // and 2 give 3.
        const std::int64_t revision =
            std::max(toIntLenient(row.value("revision", Json())), toIntLenient(payload.value("revision", Json())));
        if (revision < 1) throw StateError("У кассовой строки выплаты нет корректной ревизии. Обновите кассу.");
        // Point and employee come from the payout's command, so a row that is linked to the payout
        // but booked to another point or employee refuses the load.
        if (payoutMember(payload, "point_id") != source.pointId ||
            payoutMember(payload, "employee_id") != source.employeeId) {
            throw StateError("Кассовые строки выплаты расходятся с серверным расчётом. Обновите кассу.");
        }
        // The first non-empty name in rowid order wins.
        if (source.employeeName.empty())
            source.employeeName = trimText(jsonTextForm(payload.value("employee_name", Json())));
        // Several rows of one method add up: cash rows of 300 and 200 with a card row of 500 give
        // cash 500, card 500 and a total of 1000. The rows are also kept one by one, because the
        // command lists each with its revision.
        Money& sum = method == "cash" ? source.cash : source.card;
        sum += amount;
        source.expectedCashRows.push_back({id, revision, method, amount});
    }
    if (source.expectedCashRows.empty())
        throw StateError("Кассовые строки выплаты не найдены. Нажмите «Обновить» и повторите.");
    // The rows go into the command as an array, where order matters for the hash. Sorting by id
    // makes the same set of rows give the same array whatever their order in the cache.
    std::sort(source.expectedCashRows.begin(), source.expectedCashRows.end(),
              [](const SalaryPayoutCashRow& a, const SalaryPayoutCashRow& b) { return a.id < b.id; });
    source.total = source.cash + source.card;
    const Json result = decodeOperationResultPayload(stored);
    // The amount recorded in the result goes before the command's own fields. If 1000 was
    // requested and the result says 800 was paid, the cash rows must add up to 800.
    const Money paid = requireNonNegativeMoneyAmount(
        payoutFirstPresent(result, "paid_amount", command, "requested_amount", "paid_amount"), "salary payout amount");
    if (source.total != paid)
        throw StateError("Кассовые строки выплаты не совпадают с её общей суммой. Обновите кассу.");
    return source;
}

// What this returns is a snapshot for the dialog and may be outdated by the time the user saves,
// which is why the staging loads the rows again. The right is checked before the database is
// opened.
SalaryPayoutCorrectionSource prepareSalaryPayoutCorrection(BusinessOperationStore& store, const LoginRecord* login,
                                                           const CashOperationRecord& row) {
    if (!isSuperAdminLogin(login)) throw StateError(kPayoutSuperAdminOnlyMessage);
    const std::string payoutId = requireServerUuid(row.entity_id, "salary payout");
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    ensureEntityCacheAndOutboxTables(*db);
    return loadSalaryPayoutCorrectionSource(*db, payoutId);
}

// One unreadable field zeroes the whole sum, so "500" beside an unreadable text gives 0 and not
// 500. The sign is not checked here, only in checkSalaryPayoutMethodInput.
Money salaryPayoutEnteredSum(const std::string& cashText, const std::string& cardText) {
    const std::optional<Money> cash = parseCorrectionAmountText(cashText);
    const std::optional<Money> card = parseCorrectionAmountText(cardText);
    if (!cash || !card) return Money();
    return *cash + *card;
}

SalaryPayoutDialogCheck checkSalaryPayoutMethodInput(const SalaryPayoutCorrectionSource& source,
                                                     const std::string& cashText, const std::string& cardText,
                                                     const std::string& reason) {
    SalaryPayoutDialogCheck check;
    const std::optional<Money> cashValue = parseCorrectionAmountText(cashText);
    const std::optional<Money> cardValue = parseCorrectionAmountText(cardText);
    // Negative parts are refused before the sum is compared, because 1200 and -200 would otherwise
    // pass for a total of 1000.
    if (!cashValue || !cardValue || cashValue->isNegative() || cardValue->isNegative()) {
        check.validation = "Укажите корректные суммы наличными и картой.";
        return check;
    }
    const Money cash = *cashValue;
    const Money card = *cardValue;
    // The comparison is exact, with no tolerance: for a total of 1000, the parts 600 and 399.99
    // are refused.
    if (cash + card != source.total) {
        check.validation = "Сумма частей должна быть ровно " + formatRublesExact(source.total) + ".";
        return check;
    }
    if (cash == source.cash && card == source.card) {
        check.validation = "Способ выдачи и распределение суммы не изменились.";
        return check;
    }
    const std::string trimmed = trimText(reason);
    // The length is counted in code points after trimming, so a Cyrillic letter counts as one
    // although it takes two bytes in UTF-8. Exactly 3 and exactly 500 are accepted.
    const std::size_t length = codePointCount(trimmed);
    if (length < 3) {
        check.validation = "Укажите причину изменения способа выдачи (минимум 3 символа).";
        return check;
    }
    if (length > 500) {
        check.validation = "Причина не должна превышать 500 символов.";
        return check;
    }
    check.choice = SalaryPayoutMethodChoice{cash, card, trimmed};
    return check;
}

// The right, the ids, the reason and the splits are checked before the database is opened. What
// depends on the cached payout is checked inside the transaction, next to the staging.
std::string stageSalaryPayoutPaymentCorrection(BusinessOperationStore& store, const LoginRecord* login,
                                               const CashOperationRecord& row, const std::string& operationId,
                                               const std::map<std::string, Money>& splits, const std::string& reason) {
    if (!isSuperAdminLogin(login)) throw StateError(kPayoutSuperAdminOnlyMessage);
    const std::string id =
        requireServerUuid(std::optional<std::string>(operationId), "salary payout payment correction operation");
    const std::string payoutId = requireServerUuid(row.entity_id, "salary payout");
    const std::string trimmed = trimText(reason);
    const std::size_t length = codePointCount(trimmed);
    if (length < 3) throw StateError("Укажите причину изменения способа выплаты.");
    if (length > 500) throw StateError("Причина изменения способа выплаты не должна превышать 500 символов.");
    Money cash;
    Money card;
    // The map's keys are normalised here, so two words for the same method add up into one part. A
    // zero part is skipped before its word is looked at, so an unsupported method with 0 is not
    // refused.
    for (const auto& [word, amount] : splits) {
        if (amount.isNegative()) throw StateError("Некорректная сумма части выплаты зарплаты.");
        if (amount.isZero()) continue;
        const std::string method = normaliseSalePaymentMethod(word);
        if (method != "cash" && method != "card")
            throw StateError("Способ выплаты зарплаты можно изменить только на наличные или карту.");
        Money& sum = method == "cash" ? cash : card;
        sum += amount;
    }
    // Cash always comes before card, so the same distribution gives the same array however the map
    // was keyed.
    Json paymentSplits = Json::array();
    if (cash.isPositive()) paymentSplits.push_back({{"payment_method", "cash"}, {"amount", moneyJsonReal(cash)}});
    if (card.isPositive()) paymentSplits.push_back({{"payment_method", "card"}, {"amount", moneyJsonReal(card)}});
    if (paymentSplits.empty()) throw StateError("Укажите сумму наличными или картой.");

    const std::string occurredAt = store.clock().now().toUtc().toIso8601();
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    ensureEntityCacheAndOutboxTables(*db);
    db->transaction([&] {
        // Loaded inside the transaction, so the sum check, the expected rows and the staged
        // command all rest on one reading of the payout.
        const SalaryPayoutCorrectionSource source = loadSalaryPayoutCorrectionSource(*db, payoutId);
        if (cash + card != source.total)
            throw StateError("Сумма наличными и картой должна точно совпадать с исходной выплатой.");
        if (source.cash == cash && source.card == card) throw StateError(kPayoutSameSplitMessage);
        Json expected = Json::array();
        for (const SalaryPayoutCashRow& cashRow : source.expectedCashRows) {
            expected.push_back({{"id", cashRow.id},
                                {"revision", cashRow.revision},
                                {"payment_method", cashRow.paymentMethod},
                                {"amount", moneyJsonReal(cashRow.amount)}});
        }
        Json payload = Json::object();
        payload["id"] = id;
        payload["kind"] = "salary_payout_payment_correction";
        payload["contract_version"] = "salary_payout_payment_correction.v1";
        payload["salary_payout_id"] = payoutId;
        payload["point_id"] = source.pointId;
        payload["employee_id"] = source.employeeId;
        payload["reason"] = trimmed;
        payload["payment_splits"] = paymentSplits;
        payload["expected_cash_rows"] = expected;
        payload["occurred_at"] = occurredAt;

        // This lookup has no filter on operation, unlike the others here: a row marked as deleted
        // still occupies its id.
        const std::vector<Json> earlier = db->query(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? "
            "LIMIT 1",
            {id});
        if (!earlier.empty()) {
            const Json stored = payoutPayload(earlier.front());
            std::string fingerprint = payoutMember(stored, "command_fingerprint");
            if (fingerprint.empty()) fingerprint = payoutMember(stored, "request_hash");
            if (!fingerprint.empty() && fingerprint == canonicalJsonSha256(payload) &&
                payoutCommandFingerprint(entityPayloadOrRowFields(stored)) == payoutCommandFingerprint(payload)) {
                // Leaves only the lambda; the function still returns the id, as it does after a
                // fresh staging.
                return;
            }
            throw StateError("Идентификатор операции изменения способа выплаты уже использован с другими данными.");
        }
        // A payout may have one pending method change at a time. The scan looks for one under any
        // other operation id, since the caller's own id was dealt with above.
        for (const Json& other :
             db->query("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                       "operation <> 'delete'")) {
            const Json otherStored = payoutPayload(other);
            const std::string status = payoutMember(otherStored, "status");
            // command_status is consulted only when status is empty, so a row with another status
            // does not count as pending whatever its command_status says.
            const bool pending =
                status == "pending" || (status.empty() && payoutMember(otherStored, "command_status") == "pending");
            if (!pending) continue;
            const Json otherCommand = entityPayloadOrRowFields(otherStored);
            if (payoutMember(otherCommand, "kind") == "salary_payout_payment_correction" &&
                payoutMember(otherCommand, "salary_payout_id") == payoutId) {
                throw StateError("Изменение способа этой выплаты уже ожидает подтверждения сервера.");
            }
        }
        // The fresh UUID is a second identifier beside the operation id; the lookup for an earlier
        // command above goes by id alone.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), occurredAt, id, payload, source.pointId);
    });
    return id;
}

}  // namespace nurv
