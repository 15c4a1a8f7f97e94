/*
 * Reduces the cash payout intent table to a row count and one SHA-256 digest, and compares them
 * with the checkpoint in a runtime binding. computePayoutHistoryCheckpoint checks the schema,
 * sorts the rows, proves each through readCashPayoutIntentRow and appends its canonical JSON to a
 * single text that is digested last. The row helpers report a defect by throwing, and
 * readCashPayoutIntentRow folds those exceptions into one error code. cashPayoutHistoryCheck packs
 * the comparison into the options with which a stored binding is read.
 */
#include "commands/host/runtime/payout_history_checkpoint.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/database/pilot_schema_checks.h"
#include "commands/proofs/cash_payout_intent_checks.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace nurv {
namespace {

// The helpers below use a value right after the test that calls this, so it must throw and never
// return.
[[noreturn]] void payoutHistoryCorrupt() { raiseCashPayoutIntentError("cash_payout_intent_corrupt"); }

// The result refers into `row`, so the row must outlive it. A missing column and a null are both
// corrupt here.
const std::string& payoutHistoryText(const Json& row, const char* column) {
    const auto found = row.find(column);
    if (found == row.end() || !found->is_string()) payoutHistoryCorrupt();
    return found->get_ref<const std::string&>();
}

// A missing column reads like a null one; a value of another type is corrupt, not absent.
std::optional<std::string> payoutHistoryOptionalText(const Json& row, const char* column) {
    const auto found = row.find(column);
    if (found == row.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) payoutHistoryCorrupt();
    return found->get<std::string>();
}

std::optional<Instant> payoutHistoryOptionalTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return requireCashPayoutUtcTime(*text);
}

CashPayoutIntentRecord payoutHistoryReadRow(const Json& row) {
    if (!row.is_object()) payoutHistoryCorrupt();
    const std::string& permitJson = payoutHistoryText(row, "permit_json");
    const SignedPayloadEnvelope permit = readCashPayoutPermit(Json::parse(permitJson));
    // Encoding the parsed permit again must give the stored text byte for byte, so a single added
    // space is refused. The digest check further down relies on this.
    if (encodeCanonicalJson(signedPayloadEnvelopeToJson(permit)) != permitJson) payoutHistoryCorrupt();

    const std::string& intentJson = payoutHistoryText(row, "intent_json");
    const Json intent = Json::parse(intentJson);
    if (!intent.is_object() || encodeCanonicalJson(intent) != intentJson) payoutHistoryCorrupt();

    const Json payload = permit.payload();
    // Ties the plain columns to the signed payload, so a row whose permit_id column alone was
    // changed is refused. The duplicate test in computePayoutHistoryCheckpoint can then use the
    // columns without reading the permit again.
    for (const char* column : {"organization_id", "receive_event_id", "permit_id"}) {
        const auto field = payload.find(column);
        if (field == payload.end() || !field->is_string() || *field != payoutHistoryText(row, column)) {
            payoutHistoryCorrupt();
        }
    }

    // The permit text is the permit's canonical form, so the digest of the
    // text is the permit's digest.
    requireCashPayoutTextHash(permitJson, payoutHistoryText(row, "permit_sha256"));
    const std::string& intentSha256 = payoutHistoryText(row, "intent_sha256");
    requireCashPayoutTextHash(intentJson, intentSha256);

    const std::string& operationId = payoutHistoryText(row, "operation_id");
    requireCashPayoutUuid(operationId);

    const std::string& reservedText = payoutHistoryText(row, "reserved_at");
    const Instant reservedAt = requireCashPayoutUtcTime(reservedText);
    const std::optional<Instant> confirmedAt =
        payoutHistoryOptionalTime(payoutHistoryOptionalText(row, "confirmed_at"));
    const std::optional<std::string> attentionText = payoutHistoryOptionalText(row, "attention_at");
    const std::optional<Instant> attentionAt = payoutHistoryOptionalTime(attentionText);
    // Compared as text, not as a time: the same instant written in another form is refused.
    if (payoutHistoryText(row, "verified_at") != reservedText) payoutHistoryCorrupt();

    // The reservation must lie in a window closed at its start and open at its end: with issued_at
    // 10:00 and prepare_before 10:05, a reservation at 10:00 passes and one at 10:05 is corrupt.
    if (reservedAt < parseCashPayoutPermitTime(payload.at("issued_at")) ||
        !(reservedAt < parseCashPayoutPermitTime(payload.at("prepare_before")))) {
        payoutHistoryCorrupt();
    }
    // Each of the two times may equal reserved_at but not come before it; an absent time passes.
    if ((confirmedAt && *confirmedAt < reservedAt) || (attentionAt && *attentionAt < reservedAt)) {
        payoutHistoryCorrupt();
    }
    const std::optional<std::string> attentionCode = payoutHistoryOptionalText(row, "attention_code");
    // The attention time and its code come together or not at all.
    if (attentionText.has_value() != attentionCode.has_value()) payoutHistoryCorrupt();
    if (attentionCode && !isSealReasonCode(*attentionCode)) payoutHistoryCorrupt();

    return CashPayoutIntentRecord{operationId, permit,      intentJson,  intentSha256,
                                  reservedAt,  confirmedAt, attentionAt, attentionCode};
}

}  // namespace

CashPayoutIntentRecord readCashPayoutIntentRow(const Json& row) {
    try {
        return payoutHistoryReadRow(row);
    } catch (const std::exception&) {
        // Failures of another kind, such as a JSON parse error or the throw of `at` for a payload
        // without issued_at, also leave as the one corrupt code.
        payoutHistoryCorrupt();
    }
}

std::optional<CashPayoutCheckpoint> computePayoutHistoryCheckpoint(SqliteDatabase& db,
                                                                   const std::optional<Json>& extraRow) {
    checkCashPayoutIntentSchema(db);
    std::vector<Json> rows = db.query("SELECT * FROM nurv_v3_cash_payout_intents");
    // Added before the empty test and the sort, so the extra row passes the same proofs and
    // duplicate tests as stored ones. With an empty table it gives a checkpoint of count 1.
    if (extraRow) rows.push_back(*extraRow);
    // No rows means no checkpoint, not the digest of an empty list; checkPayoutHistoryCheckpoint
    // relies on this to accept a binding that carries none.
    if (rows.empty()) return std::nullopt;
    // Code unit order of the texts; a row without a text id sorts first
    // and is then refused as corrupt.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Json& row = rows[index];
        // Both branches yield an iterator of this same row, so the comparison with row.end() also
        // holds for a row that is not an object.
        const auto found = row.is_object() ? row.find("operation_id") : row.end();
        order.emplace_back(found != row.end() && found->is_string() ? found->get<std::string>() : std::string(), index);
    }
    // The SELECT names no order, so the digest would otherwise depend on how SQLite returns the
    // rows. Ids read as c, a, b are digested as a, b, c.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::set<std::string> operations;
    std::set<std::string> permits;
    std::set<std::string> receiveEvents;
    // The canonical text of {"format", "intents"}: its two keys in order,
    // the rows' own canonical texts in between.
    std::string document = std::string("{\"format\":\"") + kCashPayoutCheckpointFormat + "\",\"intents\":[";
    for (std::size_t position = 0; position < order.size(); ++position) {
        const Json& row = rows[order[position].second];
        const CashPayoutIntentRecord record = readCashPayoutIntentRow(row);
        // The row's identity columns equal its permit's, as the row check proved.
        const bool fresh = operations.insert(record.operationId).second &&
                           permits.insert(row.at("permit_id").get<std::string>()).second &&
                           receiveEvents
                               .insert(row.at("organization_id").get<std::string>() + "/" +
                                       row.at("receive_event_id").get<std::string>())
                               .second;
        // The chain above stops at the first repeat and leaves the later sets unfilled, which does
        // not matter because the computation ends here.
        if (!fresh) raiseCashPayoutIntentError("cash_payout_attention_required");
        if (position > 0) document += ',';
        // The whole row is encoded, including columns the row check does not read, so a change in
        // any column changes the digest. Rows A and B give "intents":[A,B].
        document += encodeCanonicalJson(row);
    }
    document += "]}";
    return CashPayoutCheckpoint(static_cast<std::int64_t>(rows.size()), sha256HexOfText(document));
}

void checkPayoutHistoryCheckpoint(SqliteDatabase& db, const ClientPilotRuntimeBinding& binding) {
    const std::optional<CashPayoutCheckpoint> history = computePayoutHistoryCheckpoint(db);
    const std::optional<CashPayoutCheckpoint>& bound = binding.fields().cashPayoutCheckpoint;
    // Without a bound checkpoint a single row in the table is already a mismatch.
    const bool agrees = bound ? cashPayoutCheckpointEquals(*bound, history) : !history.has_value();
    if (!agrees) {
        throw NurvV3PilotDatabaseException(
            "cash_payout_checkpoint_mismatch",
            "Payout history differs from protected intent checkpoint; do not pay again.");
    }
}

RuntimeBindingPayoutHistory cashPayoutHistoryCheck() {
    RuntimeBindingPayoutHistory history;
    history.check = [](SqliteDatabase& db, const ClientPilotRuntimeBinding& binding) {
        checkPayoutHistoryCheckpoint(db, binding);
    };
    // Only `check` is defined here; `hasHistory` is the one emptyPayoutHistoryOnly supplies.
    history.hasHistory = emptyPayoutHistoryOnly().hasHistory;
    return history;
}

}  // namespace nurv
