/*
 * Turns the caller's inputs into one checked issue command, hashes it and applies it in a single
 * database transaction. Ids, split, revision, shift and payment are settled before the database is
 * opened, so bad input stops there with nothing written. The command JSON is built last, from the
 * finished fields, because its hash is the fingerprint that later tells a repeat of the issue from
 * a different one. A stored payload is judged against that fingerprint by the replay check at the
 * end.
 */
#include "repairs/operations/issue/repair_issue_command.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "core/records/money_value.h"
#include "core/text/money.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "repairs/operations/issue/apply_repair_issue.h"
#include "repairs/operations/issue/repair_issue_lines.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

constexpr const char* kSplitRefusal = "Разделить оплату можно на два или три способа: наличные, карту и перевод.";

// Amounts that are zero or negative are dropped, and words are trimmed and lower-cased before
// comparison. A repeated word replaces the earlier amount but keeps its place: "Cash" 100 followed
// by " cash " 50 leaves one entry, cash 50. No split and a split with nothing positive both come
// back empty, so the caller must look at the input itself to tell them apart.
RepairPaymentSplit splitEntries(const std::optional<RepairPaymentSplit>& split) {
    RepairPaymentSplit entries;
    if (!split) return entries;
    for (const auto& [word, amount] : *split) {
        if (!amount.isPositive()) continue;
        const std::string key = toLowerText(trimText(word));
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        if (same != entries.end()) {
            same->second = amount;
        } else {
            entries.emplace_back(key, amount);
        }
    }
    return entries;
}

Json nullOr(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }

// Everything placed here feeds the fingerprint, so a changed key, format or default gives the same
// issue a different hash. An absent shift, payment code or line hash is written as null, while an
// absent split or audit reason leaves its key out.
Json commandOf(const RepairIssueCommand& c, const RepairRecord& repair, std::int64_t expectedRevision) {
    Json command = Json::object();
    command["contract_version"] = "repair_issue.v2";
    command["operation_id"] = c.operationId;
    command["repair_id"] = c.repairId;
    command["expected_revision"] = expectedRevision;
    command["point_id"] = c.pointId;
    command["shift_id"] = nullOr(c.shiftId);
    command["employee_id"] = c.employeeId;
    command["payment_method"] = nullOr(c.paymentCode);
    if (!c.split.empty()) {
        Json split = Json::object();
        for (const auto& [method, amount] : c.split) split[method] = formatMoneyTwoDecimals(amount);
        command["payment_split"] = split;
    }
    command["payment_status"] = c.paymentStatus;
    if (c.auditReason) command["audit_reason"] = *c.auditReason;
    command["occurred_at"] = c.at;
    command["line_snapshot_hash"] = nullOr(c.lineSnapshotHash);
    // The repair as the caller held it becomes part of the command: two issues that differ only
    // in, say, the paid amount on that record get different fingerprints.
    Json input = Json::object();
    input["revision"] = repair.revision;
    input["status"] = toLowerText(trimText(repair.status));
    input["payment_status"] = toLowerText(trimText(repair.payment_status));
    input["payment_method"] = toLowerText(trimText(repair.payment_type));
    input["total"] = moneyJsonReal(repair.price);
    input["paid_amount"] = moneyJsonReal(repair.paid_amount);
    command["repair_input"] = input;
    return command;
}

}  // namespace

bool isIssuableRepairStatus(const std::string& status) {
    static const std::array<std::string_view, 15> kIssuable = {
        "active",   "accepted", "created", "in_progress", "in_work",      "new",   "open",  "pending",
        "received", "repair",   "work",    "ready",       "repair_ready", "готов", "готово"};
    // The match is on the whole normalised word, so a status missing from the list is refused even
    // when it merely extends a listed one.
    const std::string code = normalizeCodeText(status);
    return std::find(kIssuable.begin(), kIssuable.end(), code) != kIssuable.end();
}

RepairIssueResult buildRepairIssueCommand(BusinessOperationStore& store, const RepairIssueInputs& inputs) {
    RepairIssueCommand c;
    c.repairId = requireRepairServerId(inputs.repair.local_repair_id, "ремонта");
    c.pointId = requireRepairServerId(inputs.point.external_id, "точки");
    c.operationId = requireServerUuid(std::optional<std::string>(inputs.operationId), "repair issue operation id");
    c.warranty = isWarrantyRepair(inputs.repair);
    c.split = splitEntries(inputs.paymentSplit);
    // Tests the input, not the cleaned entries, so a split that was given but came out empty is
    // refused instead of passing as a single payment. Cash 500 with card 0 leaves one entry and is
    // refused too. No upper bound is needed: words are unique by now and only three are accepted.
    if (inputs.paymentSplit) {
        const bool known = std::all_of(c.split.begin(), c.split.end(), [](const auto& entry) {
            return entry.first == "cash" || entry.first == "card" || entry.first == "transfer";
        });
        if (c.warranty || c.split.size() < 2 || !known) throw RepairIssueRejected(kSplitRefusal);
    }
    if (inputs.expectedRevision < 1) throw StateError("Repair issue expected revision must be positive.");
    // The instant and its text come from the same UTC value. The text enters the fingerprint, so a
    // retry has to carry the original time to count as the same issue.
    c.atInstant = inputs.occurredAt.toUtc();
    c.at = c.atInstant.toIso8601();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(inputs.login, inputs.occurredAt, inputs.point, inputs.shift, store.clock());
    if (shift) {
        // A shift whose local id is missing or blank leaves shiftId unset, and the command then
        // records null, as it does with no shift at all.
        const std::string shiftId = trimText(shift->local_shift_id.value_or(""));
        if (!shiftId.empty()) c.shiftId = shiftId;
    }
    c.employeeId = requireRepairServerId(inputs.master.local_ref, "мастера ремонта");
    // A warranty issue keeps no payment code and stays "unpaid". Otherwise a split is recorded as
    // "mixed" whatever the label says, though the label is still normalised first; without a
    // split, "balance" becomes "client_balance" and other codes pass unchanged.
    if (!c.warranty) {
        const std::string code = normaliseSalePaymentMethod(inputs.paymentLabel);
        if (!c.split.empty()) {
            c.paymentCode = "mixed";
        } else {
            c.paymentCode = code == "balance" ? "client_balance" : code;
        }
    }
    c.paymentStatus = c.warranty ? "unpaid" : "paid";
    c.auditReason = requireRepairAuditReason(inputs.auditReason);
    c.paymentLabel = inputs.paymentLabel;
    // Only the pointer is kept, so the login record must outlive this call.
    c.login = inputs.login;
    c.master = inputs.master;
    c.clientName = trimText(inputs.repair.client_name);
    c.bikeName = trimText(inputs.repair.bike_name);

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    // Has to precede commandOf, which copies this hash into the command and so into the
    // fingerprint.
    c.lineSnapshotHash = repairLineSnapshotHash(*db, c.repairId);
    c.command = commandOf(c, inputs.repair, inputs.expectedRevision);
    c.fingerprint = canonicalJsonSha256(c.command);
    db->transaction([&] {
        // Must run before applyRepairIssue, which may store this very operation; asked afterwards,
        // a first issue would look like a replay and its debt payment would be skipped.
        const bool stored = db->queryOne(
                                  "SELECT 1 FROM next_entity_cache WHERE entity_type = 'business_operations' "
                                  "AND entity_id = ? AND operation <> 'delete' LIMIT 1",
                                  {c.operationId})
                                .has_value();
        applyRepairIssue(store, *db, c);
        // Leaves the lambda only, so the transaction still finishes normally and the result below
        // is returned for a replay as well.
        if (stored || !inputs.debtPayment) return;
        ClientDebtPaymentInputs debt = *inputs.debtPayment;
        // Set on a copy, since the inputs are const; it ties the debt payment to the issue applied
        // just above.
        debt.dependsOnOperationId = c.operationId;
        recordClientDebtPaymentIn(store, *db, debt);
    });
    return RepairIssueResult{c.operationId, c.repairId};
}

// Works in two steps: the stored payload must hash to the fingerprint kept with it, then fourteen
// chosen fields must equal those of this issue. The split and the repair snapshot are not among
// the fourteen, but they are covered through intent_fingerprint, the hash of the whole command.
bool isSameRepairIssueReplay(const Json& storedPayload, const RepairIssueCommand& issue) {
    const Json p = entityPayloadOrRowFields(storedPayload);
    std::string stored = toLowerText(trimText(payloadMemberText(storedPayload, "command_fingerprint")));
    if (stored.empty()) stored = toLowerText(trimText(payloadMemberText(storedPayload, "request_hash")));
    // An empty payload or a missing fingerprint counts as a different issue, never as a match.
    if (!p.is_object() || p.empty() || stored.empty() || stored != canonicalJsonSha256(p)) return false;
    static const std::array<const char*, 14> kKeys = {"contract_version",
                                                      "id",
                                                      "kind",
                                                      "repair_id",
                                                      "expected_revision",
                                                      "point_id",
                                                      "shift_id",
                                                      "employee_id",
                                                      "payment_method",
                                                      "payment_status",
                                                      "audit_reason",
                                                      "occurred_at",
                                                      "line_snapshot_hash",
                                                      "intent_fingerprint"};
    Json x = Json::object();
    // Must stay equal to the version written by commandOf.
    x["contract_version"] = "repair_issue.v2";
    x["id"] = issue.operationId;
    x["kind"] = "repair_issue";
    x["repair_id"] = issue.repairId;
    // The revision has no field of its own in the struct, so the command must already be built
    // when this runs.
    x["expected_revision"] = issue.command.at("expected_revision");
    x["point_id"] = issue.pointId;
    x["shift_id"] = nullOr(issue.shiftId);
    x["employee_id"] = issue.employeeId;
    x["payment_method"] = nullOr(issue.paymentCode);
    x["payment_status"] = issue.paymentStatus;
    x["audit_reason"] = nullOr(issue.auditReason);
    x["occurred_at"] = issue.at;
    x["line_snapshot_hash"] = nullOr(issue.lineSnapshotHash);
    x["intent_fingerprint"] = issue.fingerprint;
    Json y = Json::object();
    for (const char* key : kKeys) y[key] = payloadMember(p, key);
    // Both sides go through the same encoder, so they are compared as canonical text.
    return encodeJsonTextCanonical(y) == encodeJsonTextCanonical(x);
}

}  // namespace nurv
