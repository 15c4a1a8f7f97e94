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

[[noreturn]] void payoutHistoryCorrupt() { raiseCashPayoutIntentError("cash_payout_intent_corrupt"); }

const std::string& payoutHistoryText(const Json& row, const char* column) {
    const auto found = row.find(column);
    if (found == row.end() || !found->is_string()) payoutHistoryCorrupt();
    return found->get_ref<const std::string&>();
}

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
    if (encodeCanonicalJson(signedPayloadEnvelopeToJson(permit)) != permitJson) payoutHistoryCorrupt();

    const std::string& intentJson = payoutHistoryText(row, "intent_json");
    const Json intent = Json::parse(intentJson);
    if (!intent.is_object() || encodeCanonicalJson(intent) != intentJson) payoutHistoryCorrupt();

    const Json payload = permit.payload();
    for (const char* column : {"organization_id", "receive_event_id", "permit_id"}) {
        const auto field = payload.find(column);
        if (field == payload.end() || !field->is_string() || *field != payoutHistoryText(row, column)) {
            payoutHistoryCorrupt();
        }
    }

    const std::string& permitSha256 = payoutHistoryText(row, "permit_sha256");
    if (permitSha256 != cashPayoutPermitSha256(permit)) payoutHistoryCorrupt();
    requireCashPayoutTextHash(permitJson, permitSha256);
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
    if (payoutHistoryText(row, "verified_at") != reservedText) payoutHistoryCorrupt();

    if (reservedAt < cashPayoutPermitIssuedAt(permit) || !(reservedAt < cashPayoutPermitPrepareBefore(permit))) {
        payoutHistoryCorrupt();
    }
    if ((confirmedAt && *confirmedAt < reservedAt) || (attentionAt && *attentionAt < reservedAt)) {
        payoutHistoryCorrupt();
    }
    const std::optional<std::string> attentionCode = payoutHistoryOptionalText(row, "attention_code");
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
        payoutHistoryCorrupt();
    }
}

std::optional<CashPayoutCheckpoint> computePayoutHistoryCheckpoint(SqliteDatabase& db,
                                                                   const std::optional<Json>& extraRow) {
    checkCashPayoutIntentSchema(db);
    std::vector<Json> rows = db.query("SELECT * FROM nurv_v3_cash_payout_intents");
    if (extraRow) rows.push_back(*extraRow);
    // Code unit order of the texts; a row without a text id sorts first
    // and is then refused as corrupt.
    auto operationIdOf = [](const Json& row) -> std::string {
        const auto found = row.is_object() ? row.find("operation_id") : row.end();
        return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Json& a, const Json& b) { return operationIdOf(a) < operationIdOf(b); });
    if (rows.empty()) return std::nullopt;

    std::set<std::string> operations;
    std::set<std::string> permits;
    std::set<std::string> receiveEvents;
    for (const Json& row : rows) {
        const CashPayoutIntentRecord record = readCashPayoutIntentRow(row);
        const bool fresh = operations.insert(record.operationId).second &&
                           permits.insert(cashPayoutPermitId(record.permit)).second &&
                           receiveEvents
                               .insert(cashPayoutPermitOrganizationId(record.permit) + "/" +
                                       record.permit.payload().at("receive_event_id").get<std::string>())
                               .second;
        if (!fresh) raiseCashPayoutIntentError("cash_payout_attention_required");
    }
    Json document = Json::object();
    document["format"] = kCashPayoutCheckpointFormat;
    document["intents"] = Json(rows);
    return CashPayoutCheckpoint(static_cast<std::int64_t>(rows.size()), sha256HexOfText(encodeCanonicalJson(document)));
}

void checkPayoutHistoryCheckpoint(SqliteDatabase& db, const ClientPilotRuntimeBinding& binding) {
    const std::optional<CashPayoutCheckpoint> history = computePayoutHistoryCheckpoint(db);
    const std::optional<CashPayoutCheckpoint>& bound = binding.fields().cashPayoutCheckpoint;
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
    history.hasHistory = emptyPayoutHistoryOnly().hasHistory;
    return history;
}

}  // namespace nurv
