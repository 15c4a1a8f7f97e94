/*
 * Finds out by which methods a paid amount was received, reading cached operations and ledger rows
 * from SQLite. The public function checks the id and the amount, then tries the correction
 * commands, the ledger transactions with their postings, and at last the stored method text,
 * stopping at the first source that answers. In the first two a composition has to parse against
 * the paid amount, and doubt gives nullopt rather than a partial list. Ids and kinds in payloads
 * are trimmed and lowered before they are compared, so the ones passed in must already be lower
 * case.
 */
#include "rentals/changes/corrections/accepted_payment_splits.h"

#include "cache/store/entity_row_projection.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"

#include <algorithm>
#include <map>
#include <set>

namespace nurv {

namespace {

// The heads of the two arms of each ledger read, each on its own index:
// without statistics the planner would take the version index for the
// derived arm too and walk every row of the type.
constexpr const char* kAcceptedByParent =
    "FROM next_entity_cache INDEXED BY idx_next_timeline_parent WHERE entity_type = ";
constexpr const char* kAcceptedUnderived =
    "FROM next_entity_cache INDEXED BY idx_next_timeline_projection_backfill WHERE entity_type = ";

std::string acceptedLedgerText(const Json& object, const char* key) {
    return toLowerText(trimText(payloadMemberText(object, key)));
}

std::string acceptedLedgerText(const Json& object, const std::string& key) {
    return acceptedLedgerText(object, key.c_str());
}

// The accounts ending in a colon are prefixes, so whatever follows the colon is accepted; the two
// clearing accounts must match whole. The caller trims the code but does not lower it, so the
// match is case-sensitive.
std::optional<std::string> acceptedPostingMethod(const std::string& account) {
    if (account.starts_with("asset.cash_drawer:")) return "cash";
    if (account == "asset.bank_card_clearing") return "card";
    if (account == "asset.bank_transfer_clearing") return "transfer";
    if (account.starts_with("liability.client_balance:")) return "client_balance";
    return std::nullopt;
}

// Goes through the correction commands from the newest change down and returns the first whose
// kind, id and revision agree. The text search in the SQL only narrows the rows, since instr would
// also find the id in an unrelated member.
std::optional<std::vector<PaymentMethodAmount>> acceptedCorrectionSplits(SqliteDatabase& db,
                                                                         const AcceptedPaymentSources& sources,
                                                                         std::int64_t revision, const std::string& id,
                                                                         Money paid) {
    // Derived rows by their parent on its index, rows not derived yet by
    // their text; every candidate is checked exactly after decoding.
    const std::vector<Json> rows = db.query(
        std::string("SELECT payload_json, changed_at, cached_at ") + kAcceptedByParent +
            "'business_operations' AND operation <> 'delete' AND parent_id = ?1 AND timeline_projection_version >= ?3 "
            "AND instr(payload_json, ?2) > 0 UNION ALL SELECT payload_json, changed_at, cached_at " +
            kAcceptedUnderived +
            "'business_operations' AND operation <> 'delete' AND timeline_projection_version < ?3 AND "
            "instr(lower(payload_json), ?1) > 0 AND instr(payload_json, ?2) > 0 ORDER BY changed_at DESC, cached_at "
            "DESC",
        {id, sources.correctionKind, kLedgerTimelineProjectionVersion});
    for (const Json& row : rows) {
        const Json stored = decodeEntityPayload(row);
        const Json command = entityPayloadOrRowFields(stored);
        if (acceptedLedgerText(command, "kind") != sources.correctionKind) continue;
        if (acceptedLedgerText(command, sources.idKey) != id) continue;
        // Only a command with a stored result for the same id counts, because the revision and the
        // splits are read from that result and not from the request.
        const Json result = decodeOperationResultPayload(stored);
        if (result.empty() || acceptedLedgerText(result, sources.idKey) != id) continue;
        if (toIntLenient(result.value("revision", Json()), 0) != revision) continue;
        std::optional<std::vector<PaymentMethodAmount>> splits =
            parsePaymentComposition(result.value("payment_splits", Json()), paid);
        // A composition that does not parse does not end the search: an older row at the same
        // revision may still answer.
        if (splits) return splits;
    }
    return std::nullopt;
}

// Works in a fixed order: collect the transactions of the id, take out the reversed ones, try the
// split metadata, then add up the debit postings. The set of reversals must be filled before the
// filter runs, or money already taken back would be counted.
std::optional<std::vector<PaymentMethodAmount>> acceptedLedgerSplits(SqliteDatabase& db,
                                                                     const AcceptedPaymentSources& sources,
                                                                     const std::string& id, Money paid) {
    // The transactions derived under the id, and every transaction not
    // derived yet that names the id or is a reversal.
    const std::vector<Json> rows = db.query(
        std::string("SELECT entity_id, payload_json ") + kAcceptedByParent +
            "'financial_transactions' AND operation <> 'delete' AND parent_id = ?1 AND timeline_projection_version >= "
            "?2 UNION ALL SELECT entity_id, payload_json " +
            kAcceptedUnderived +
            "'financial_transactions' AND operation <> 'delete' AND timeline_projection_version < ?2 AND "
            "(instr(lower(payload_json), ?1) > 0 OR instr(payload_json, 'financial_correction_reversal') > 0)",
        {id, kLedgerTimelineProjectionVersion});
    std::set<std::string> reversed;
    // Returns true for a reversal even when it has no reversal_of, so that the loop below does not
    // go on to weigh it as a payment.
    const auto noteReversal = [&reversed](const Json& payload) {
        if (acceptedLedgerText(payload, "command_kind") != "financial_correction_reversal") return false;
        const std::string of = acceptedLedgerText(payload, "reversal_of");
        if (!of.empty()) reversed.insert(of);
        return true;
    };
    std::vector<std::pair<std::string, Json>> selected;
    for (const Json& row : rows) {
        const Json payload = decodeEntityPayload(row);
        if (noteReversal(payload)) continue;
        const std::string kind = acceptedLedgerText(payload, "command_kind");
        const std::string source = acceptedLedgerText(payload, "source_type");
        if (acceptedLedgerText(payload, "source_id") != id) continue;
        const bool payment = kind == sources.paymentKind && source == sources.paymentSourceType;
        const bool replacement = kind == "financial_correction_replacement" &&
                                 std::find(sources.replacementSourceTypes.begin(), sources.replacementSourceTypes.end(),
                                           source) != sources.replacementSourceTypes.end();
        if (!payment && !replacement) continue;
        // This key is matched against reversal_of and transaction_id, which are lowered too. A
        // transaction with no id in the row or the payload is left out, as neither its reversal
        // nor its postings could be tied to it.
        std::string key = toLowerText(trimText(jsonTextForm(row.value("entity_id", Json()))));
        if (key.empty()) key = acceptedLedgerText(payload, "id");
        if (key.empty()) continue;
        selected.emplace_back(key, payload);
    }
    // A derived reversal sits under the transaction it reverses.
    Json selectedIds = Json::array();
    for (const auto& entry : selected) selectedIds.push_back(entry.first);
    if (!selected.empty()) {
        // The ids are bound as one JSON array, which json_each turns back into rows, so the
        // statement text stays the same for any number of them.
        const std::vector<Json> reversals =
            db.query(std::string("SELECT payload_json ") + kAcceptedByParent +
                         "'financial_transactions' AND operation <> 'delete' AND parent_id IN (SELECT value FROM "
                         "json_each(?)) AND timeline_projection_version >= ?",
                     {selectedIds.dump(), kLedgerTimelineProjectionVersion});
        for (const Json& row : reversals) {
            noteReversal(decodeEntityPayload(row));
        }
    }
    std::vector<std::pair<std::string, Json>> remaining;
    for (auto& entry : selected) {
        if (!reversed.contains(entry.first)) remaining.push_back(std::move(entry));
    }
    if (remaining.empty()) return std::nullopt;
    // One transaction whose metadata parses against the full paid amount settles the answer.
    // Metadata is not merged across transactions; without such a match the postings decide.
    for (const auto& [key, payload] : remaining) {
        const Json metadata = decodeJsonObjectLoose(payload.value("metadata_json", Json()));
        std::optional<std::vector<PaymentMethodAmount>> splits =
            parsePaymentComposition(metadata.value("payment_splits", Json()), paid);
        if (splits) return splits;
    }
    // The ids are made unique because the check after the postings compares the size of this set
    // with the transactions seen there. A row read twice would otherwise make that check fail.
    std::set<std::string> ids;
    Json idList = Json::array();
    for (const auto& entry : remaining) {
        if (ids.insert(entry.first).second) idList.push_back(entry.first);
    }
    // Only the postings under one of the kept transactions are read, and
    // those not derived yet that name one.
    const std::vector<Json> postings = db.query(
        std::string("SELECT payload_json ") + kAcceptedByParent +
            "'financial_postings' AND operation <> 'delete' AND parent_id IN (SELECT value FROM json_each(?1)) AND "
            "timeline_projection_version >= ?2 UNION ALL SELECT payload_json " +
            kAcceptedUnderived +
            "'financial_postings' AND operation <> 'delete' AND timeline_projection_version < ?2 AND EXISTS (SELECT 1 "
            "FROM json_each(?1) AS wanted WHERE instr(lower(payload_json), wanted.value) > 0)",
        {idList.dump(), kLedgerTimelineProjectionVersion});
    std::set<std::string> seen;
    std::map<std::string, Money> totals;
    for (const Json& row : postings) {
        const Json posting = decodeEntityPayload(row);
        const std::string transaction = acceptedLedgerText(posting, "transaction_id");
        if (!ids.contains(transaction)) continue;
        // Noted before the side is checked, so a transaction with only credit postings still
        // counts as seen.
        seen.insert(transaction);
        if (acceptedLedgerText(posting, "side") != "debit") continue;
        const std::optional<std::string> method =
            acceptedPostingMethod(trimText(payloadMemberText(posting, "account_code")));
        const std::optional<Money> amount = parseExactMoney(posting.value("amount", Json()));
        // One debit with an unknown account or an amount that is not positive drops the whole
        // answer, since the other lines would no longer show where all the money went.
        if (!method || !amount || !amount->isPositive()) return std::nullopt;
        // Debits of 300 and 200 on two cash drawers and 100 on asset.bank_card_clearing become
        // cash 500 and card 100.
        totals[*method] += *amount;
    }
    // A kept transaction without a single posting leaves part of the money unexplained, so the
    // totals are not used.
    if (seen.size() != ids.size()) return std::nullopt;
    Json list = Json::array();
    for (const auto& [method, amount] : totals) {
        list.push_back(Json::object({{"payment_method", method}, {"amount", moneyJsonReal(amount)}}));
    }
    return parsePaymentComposition(list, paid);
}

}  // namespace

std::optional<std::vector<PaymentMethodAmount>> loadConfirmedRentalPaymentSplits(
    SqliteDatabase& db, const AcceptedPaymentSources& sources, std::int64_t revision, const std::string& paymentMethod,
    const std::string& id, Money paidAmount) {
    const std::string key = requireServerUuid(std::optional<std::string>(id), sources.idLabel);
    const Money paid = requireNonNegativeRounded(sources.paidLabel, paidAmount);
    // The empty list is a confirmed answer, nothing was paid, while nullopt means that the split
    // is unknown. Callers have to keep the two apart.
    if (!paid.isPositive()) return std::vector<PaymentMethodAmount>{};
    if (auto splits = acceptedCorrectionSplits(db, sources, revision, key, paid)) return splits;
    if (auto splits = acceptedLedgerSplits(db, sources, key, paid)) return splits;
    const std::string method = toLowerText(trimText(paymentMethod));
    // "mixed" says that several methods were used but not how much went to each, so it cannot
    // become a single line.
    if (method.empty() || method == "mixed") return std::nullopt;
    // A method refused with a StateError ends as nullopt; other exceptions pass through to the
    // caller.
    try {
        return std::vector<PaymentMethodAmount>{{normalizeSettlementPaymentMethod(method), paid}};
    } catch (const StateError&) {
        return std::nullopt;
    }
}

}  // namespace nurv
