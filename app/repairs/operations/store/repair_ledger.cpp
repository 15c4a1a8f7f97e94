/*
 * Answers two questions about a repair's money from cached rows: how much prepayment is held, and
 * by which methods the paid amount was made up. The split is looked for in a confirmed correction,
 * then in the financial ledger, and last in the repair's own payment method. Each source gives way
 * to the next when it has no usable answer, and no value means the split is unknown. Ids are
 * compared in lower case throughout, so the inner functions rely on receiving a lower-case repair
 * id.
 */
#include "repairs/operations/store/repair_ledger.h"

#include "cache/store/entity_row_projection.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"

#include <cmath>
#include <map>
#include <set>

namespace nurv {

namespace {

// Trims and lower-cases both words and ids, so values read through it can be compared directly.
std::string ledgerText(const Json& object, const char* key) {
    return toLowerText(trimText(payloadMemberText(object, key)));
}

// Two accounts are matched in full and two by prefix, where the text after the colon is ignored.
// The comparison is case-sensitive, and an account outside these four gives no method.
std::optional<std::string> postingMethod(const std::string& account) {
    if (account.starts_with("asset.cash_drawer:")) return "cash";
    if (account == "asset.bank_card_clearing") return "card";
    if (account == "asset.bank_transfer_clearing") return "transfer";
    if (account.starts_with("liability.client_balance:")) return "client_balance";
    return std::nullopt;
}

std::optional<std::vector<PaymentMethodAmount>> confirmedCorrectionSplits(SqliteDatabase& db, std::int64_t revision,
                                                                          const std::string& repairId, Money paid) {
    // The text search only narrows the rows, since the id may occur anywhere in a payload; the
    // loop compares the actual members. The payload is lowered in the query, so an upper-case id
    // would find nothing.
    const std::vector<Json> rows = db.query(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND operation <> "
        "'delete' AND instr(lower(payload_json), ?) > 0 ORDER BY changed_at DESC, cached_at DESC",
        {repairId});
    for (const Json& row : rows) {
        const Json stored = decodeEntityPayload(row);
        const Json command = entityPayloadOrRowFields(stored);
        if (ledgerText(command, "kind") != "repair_financial_correction") continue;
        if (ledgerText(command, "repair_id") != repairId) continue;
        // An operation without a decoded result, or with one for another repair, proves nothing
        // about this repair and is passed over.
        const Json result = decodeOperationResultPayload(stored);
        if (result.empty() || ledgerText(result, "repair_id") != repairId) continue;
        // Only the correction that led to exactly this revision describes the paid amount. One
        // that produced revision 7 is not used for a repair at revision 8.
        if (toIntLenient(result.value("revision", Json()), 0) != revision) continue;
        std::optional<std::vector<PaymentMethodAmount>> splits =
            parsePaymentComposition(result.value("payment_splits", Json()), paid);
        if (splits) return splits;
    }
    return std::nullopt;
}

std::optional<std::vector<PaymentMethodAmount>> ledgerSplits(SqliteDatabase& db, const std::string& repairId,
                                                             Money paid) {
    // The second condition fetches reversals for all repairs, because a reversal is tied to the
    // transaction it cancels and may not mention the repair id.
    const std::vector<Json> rows = db.query(
        "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'financial_transactions' AND "
        "operation <> 'delete' AND (instr(lower(payload_json), ?) > 0 OR instr(payload_json, "
        "'financial_correction_reversal') > 0)",
        {repairId});
    // Reversals are collected in full before being applied, since the query sets no order and a
    // reversal can come before its transaction.
    std::set<std::string> reversed;
    std::vector<std::pair<std::string, Json>> selected;
    for (const Json& row : rows) {
        const Json payload = decodeEntityPayload(row);
        const std::string kind = ledgerText(payload, "command_kind");
        if (kind == "financial_correction_reversal") {
            const std::string of = ledgerText(payload, "reversal_of");
            if (!of.empty()) reversed.insert(of);
            continue;
        }
        const std::string source = ledgerText(payload, "source_type");
        if (ledgerText(payload, "source_id") != repairId) continue;
        const bool payment = kind == "repair_payment" && source == "repair";
        const bool replacement =
            kind == "financial_correction_replacement" &&
            (source == "repair_financial_correction" || source == "repair_payment_method_correction");
        if (!payment && !replacement) continue;
        // The key must have the same form as reversal_of and the postings' transaction_id. A
        // transaction without any id could be matched to neither, so it is dropped.
        std::string key = toLowerText(trimText(jsonTextForm(row.value("entity_id", Json()))));
        if (key.empty()) key = ledgerText(payload, "id");
        if (key.empty()) continue;
        selected.emplace_back(key, payload);
    }
    std::vector<std::pair<std::string, Json>> remaining;
    for (auto& entry : selected) {
        if (!reversed.contains(entry.first)) remaining.push_back(std::move(entry));
    }
    if (remaining.empty()) return std::nullopt;
    // The first surviving transaction whose stored composition parses against the whole paid
    // amount settles the answer; the postings are read only when none does.
    for (const auto& [key, payload] : remaining) {
        const Json metadata = decodeJsonObjectLoose(payload.value("metadata_json", Json()));
        std::optional<std::vector<PaymentMethodAmount>> splits =
            parsePaymentComposition(metadata.value("payment_splits", Json()), paid);
        if (splits) return splits;
    }
    std::set<std::string> ids;
    for (const auto& entry : remaining) ids.insert(entry.first);
    std::set<std::string> seen;
    std::map<std::string, Money> totals;
    const std::vector<Json> postings = db.query(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'financial_postings' AND operation <> "
        "'delete'");
    for (const Json& row : postings) {
        const Json posting = decodeEntityPayload(row);
        const std::string transaction = ledgerText(posting, "transaction_id");
        if (!ids.contains(transaction)) continue;
        // Noted before the side is checked, so a transaction counts as seen even if only its
        // credit postings are cached.
        seen.insert(transaction);
        // Only debits are summed, as they show where the money arrived; adding the credits of the
        // same transaction would count it twice.
        if (ledgerText(posting, "side") != "debit") continue;
        const std::optional<std::string> method = postingMethod(trimText(payloadMemberText(posting, "account_code")));
        const std::optional<Money> amount = parseExactMoney(posting.value("amount", Json()));
        // One debit with an unknown account or an unusable amount makes the whole split unknown,
        // because leaving it out would give a wrong composition.
        if (!method || !amount || !amount->isPositive()) return std::nullopt;
        totals[*method] += *amount;
    }
    // If a transaction has no cached postings, the totals would miss its share, so no split is
    // given.
    if (seen.size() != ids.size()) return std::nullopt;
    // The totals take the form of a stored composition, for example cash 3000 and card 2000 for a
    // paid amount of 5000, and go through the same parser.
    Json list = Json::array();
    for (const auto& [method, amount] : totals) {
        list.push_back(Json::object({{"payment_method", method}, {"amount", moneyJsonReal(amount)}}));
    }
    return parsePaymentComposition(list, paid);
}

}  // namespace

Money sumHeldRepairPrepayment(SqliteDatabase& db, const std::string& repairId) {
    // The rows the child read below may return are the repair's rows on the
    // parent column and rows not yet derived; a prepayment row among them
    // names "repair_prepayment" in its text. Without one the sum is 0, and
    // the repair's other cash rows are never decoded.
    // Two arms, so that each finds its rows on its own index.
    if (!db.queryOne("SELECT 1 FROM next_entity_cache WHERE entity_type = 'cash_operations' AND operation <> "
                     "'delete' AND parent_id = ? AND instr(payload_json, 'repair_prepayment') > 0 UNION ALL SELECT 1 "
                     "FROM next_entity_cache WHERE entity_type = 'cash_operations' AND operation <> 'delete' AND "
                     "timeline_projection_version < ? AND instr(payload_json, 'repair_prepayment') > 0 LIMIT 1",
                     {trimText(repairId), kTimelineProjectionVersion})) {
        return Money();
    }
    // Each stored amount is read once to the kopeck (an unreadable one as 0).
    Money sum;
    for (const Json& row : loadLiveChildRows(db, "cash_operations", "entity_id", repairId)) {
        const Json payload = decodeEntityPayload(row);
        if (trimText(payloadMemberText(payload, "entity_type")) != "repair_prepayment") continue;
        // A row may still be live in the cache while its payload is marked as deleted; it is not
        // counted.
        if (!trimText(payloadMemberText(payload, "deleted_at")).empty()) continue;
        Money amount = parseExactMoney(payload.value("amount", Json())).value_or(Money());
        // The direction comes from the type alone, so the stored sign is removed first. An expense
        // of 500 or of -500 lowers the sum by 500: 3000 received and 500 returned leave 2500.
        if (amount.isNegative()) amount = -amount;
        sum += ledgerText(payload, "type") == "expense" ? -amount : amount;
    }
    return sum;
}

Money loadHeldRepairPrepayment(BusinessOperationStore& store, const std::string& repairId) {
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    // Brings the id to the lower-case form that the ledger comparisons use.
    return sumHeldRepairPrepayment(*db, toLowerText(trimText(repairId)));
}

std::optional<std::vector<PaymentMethodAmount>> resolveRepairPaymentSplits(SqliteDatabase& db, std::int64_t revision,
                                                                           const std::string& paymentMethod,
                                                                           const std::string& repairId,
                                                                           Money paidAmount) {
    const std::string id = requireServerUuid(std::optional<std::string>(repairId), "repair");
    const Money paid = requireNonNegativeRounded("repair paid amount", paidAmount);
    // An empty list means that nothing was paid and there is nothing to split; no value means that
    // money was paid but its split is not known.
    if (!paid.isPositive()) return std::vector<PaymentMethodAmount>{};
    if (auto splits = confirmedCorrectionSplits(db, revision, id, paid)) return splits;
    if (auto splits = ledgerSplits(db, id, paid)) return splits;
    const std::string method = toLowerText(trimText(paymentMethod));
    // "mixed" says that several methods were used but not how much by each, so it cannot stand in
    // for a split.
    if (method.empty() || method == "mixed") return std::nullopt;
    // A method the normalizer refuses becomes an unknown split instead of an error for the caller.
    try {
        return std::vector<PaymentMethodAmount>{{normalizeSettlementPaymentMethod(method), paid}};
    } catch (const StateError&) {
        return std::nullopt;
    }
}

// Opens the database itself; code that already holds a connection, such as a transaction body, can
// call the overload above.
std::optional<std::vector<PaymentMethodAmount>> resolveRepairPaymentSplits(BusinessOperationStore& store,
                                                                           std::int64_t revision,
                                                                           const std::string& paymentMethod,
                                                                           const std::string& repairId,
                                                                           Money paidAmount) {
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    return resolveRepairPaymentSplits(*db, revision, paymentMethod, repairId, paidAmount);
}

}  // namespace nurv
