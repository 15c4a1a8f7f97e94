/*
 * Builds one page of payouts that have an intent but no stored close, newest first. The host-level
 * coroutine captures the host's state, loads the binding and hands a read to the local runner;
 * inside that read the entries are filtered, checked against the closes, sorted and cut to a page.
 * Authority is checked before, during and after the read, and the page is returned only if all of
 * these agree. A payout whose close contradicts it fails the whole page instead of being left out.
 */
#include "commands/observations/payout_history_page.h"

#include "commands/coordinator/rental_close_history.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_problem.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/proofs/cash_payout_permit.h"
#include "commands/proofs/proof_values.h"
#include "commands/scopes/authority_digests.h"
#include "commands/storage/runtime_binding_storage.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

[[noreturn]] void historyRefuse(const char* code, const char* message) { throw RentalWorkspaceProblem(code, message); }

class UnavailableLocalReadRunner final : public LocalReadRunner {
public:
    QCoro::Task<void> runLocalRead(RuntimeReadScope, LocalPilotRead) override {
        throw RentalWorkspaceProblem("runtime_read_unavailable", "NURV v3 local read model is unavailable.");
        // Never reached, but its presence makes this function a coroutine. The exception is
        // therefore stored in the task and appears when the read is awaited, not at the call.
        co_return;
    }
};

// A stored close of the payout's operation agrees with the intent: actor,
// rental, close time and the payout's permit and intent digests.
bool historyCloseAgrees(const CommandEnvelope& close, const CashPayoutIntentRecord& intent) {
    const Json permit = intent.permit.payload();
    const Json& payload = close.payload();
    const Json* payout = findMember(payload, "cash_payout");
    // The digest covers the canonical encoding of the whole signed envelope, so the order in which
    // members were stored does not affect the comparison.
    const std::string permitSha256 = sha256HexOfText(encodeCanonicalJson(signedPayloadEnvelopeToJson(intent.permit)));
    // An intent without a confirmation time never agrees with a close, because a close implies a
    // confirmed payout at exactly its own time.
    return close.actorUserId() == permit.value("actor_user_id", "") &&
           memberIsText(payload, "rental_id", permitRentalId(intent.permit)) && intent.confirmedAt &&
           *intent.confirmedAt == close.occurredAt() && payout &&
           memberIsText(*payout, "permit_sha256", permitSha256) &&
           memberIsText(*payout, "intent_sha256", intent.intentSha256);
}

// Empty means that no close is stored for the operation. A row that cannot be parsed raises
// instead, since returning empty would show the payout as still open.
std::optional<CommandEnvelope> historyStoredClose(SqliteDatabase& db, const std::string& operationId) {
    const std::optional<Json> row =
        db.queryOne("SELECT envelope_json FROM nurv_v3_commands WHERE operation_id=?", {operationId});
    if (!row) return std::nullopt;
    try {
        return parseCommandEnvelope(Json::parse(row->at("envelope_json").get<std::string>()));
    } catch (const std::exception&) {
        raisePilotProblem("cash_payout_history_identity_mismatch", "Payout and close history differ.");
    }
}

}  // namespace

std::shared_ptr<LocalReadRunner> unavailableLocalReadRunner() { return std::make_shared<UnavailableLocalReadRunner>(); }

std::vector<PayoutHistoryEntry> readPayoutHistoryEntries(const ClientPilotDatabase& holder, SqliteDatabase& db,
                                                         const ClientPilotRuntimeBinding& binding,
                                                         const LocalReadModelScope& scope,
                                                         const std::optional<std::string>& beforeOperationId,
                                                         const ClientContractSettings& settings) {
    const ClientPilotBootstrap& authority = binding.fields().finalBootstrap;
    // The scope comes from the runner and the binding from the caller, so they are compared before
    // any row is read.
    if (scope.organizationId != authority.organizationId || scope.pointId != authority.pointId) {
        historyRefuse("cash_payout_history_authority_changed", "Payout history scope changed.");
    }
    if (beforeOperationId && !isLowercaseUuidText(*beforeOperationId)) {
        throw ArgumentError("beforeOperationId must be a lowercase UUID");
    }
    RuntimeBindingStorageOptions options;
    options.settings = settings;
    options.payoutHistory = cashPayoutHistoryCheck();
    // Compares the encoded binding held in this database with the caller's, so a binding replaced
    // since the caller loaded it stops the read before any payout is listed.
    if (requireRuntimeBindingForMutation(holder, db, options) != encodeRuntimeBindingDocument(binding)) {
        raisePilotProblem("runtime_binding_changed", "Payout history authority changed.");
    }

    std::vector<PayoutHistoryEntry> entries;
    for (const Json& row :
         db.query("SELECT * FROM nurv_v3_cash_payout_intents WHERE organization_id=?", {authority.organizationId})) {
        const CashPayoutIntentRecord intent = readCashPayoutIntentRow(row);
        const Json permit = intent.permit.payload();
        // The query narrows by organization only. Device, point and user are taken from the
        // permit's payload, and payouts of others are skipped without error.
        if (permit.value("device_id", "") != authority.deviceId || permit.value("point_id", "") != authority.pointId ||
            permit.value("actor_user_id", "") != authority.userId) {
            continue;
        }
        // A close that agrees settles the payout, which then needs no attention and is left out.
        // One that disagrees raises, because neither record could then be relied on for the list.
        if (const std::optional<CommandEnvelope> close = historyStoredClose(db, intent.operationId)) {
            if (!historyCloseAgrees(*close, intent)) {
                raisePilotProblem("cash_payout_history_identity_mismatch", "Payout and close history differ.");
            }
            continue;
        }
        PayoutHistoryEntry entry;
        entry.operationId = intent.operationId;
        entry.rentalId = permitRentalId(intent.permit);
        entry.amountKopecks = permitAmountKopecks(intent.permit);
        entry.preparedAt = intent.reservedAt;
        entry.confirmedAt = intent.confirmedAt;
        // Without a close, the confirmation time alone decides the status: present means the
        // confirmation was recorded, absent means the payout still awaits reconciliation.
        entry.status = intent.confirmedAt ? NurvV3CashPayoutAttentionState::confirmationRecorded
                                          : NurvV3CashPayoutAttentionState::awaitingReconciliation;
        entries.push_back(std::move(entry));
    }
    // Newest first, with equal times ordered by descending operation id. The tie-break gives
    // payouts prepared at the same instant a fixed order, without which a cursor could skip or
    // repeat entries between pages.
    std::sort(entries.begin(), entries.end(), [](const PayoutHistoryEntry& a, const PayoutHistoryEntry& b) {
        if (a.preparedAt != b.preparedAt) return b.preparedAt < a.preparedAt;
        return a.operationId > b.operationId;
    });
    auto first = entries.begin();
    if (beforeOperationId) {
        // The cursor is the last entry already seen, so the page starts behind it: with E1, E2, E3
        // and cursor E2 it holds E3, and with cursor E3 it is empty. A payout closed since the
        // previous page is no longer in the list, and its id is refused as a cursor.
        first = std::find_if(entries.begin(), entries.end(),
                             [&](const PayoutHistoryEntry& e) { return e.operationId == *beforeOperationId; });
        if (first == entries.end()) {
            historyRefuse("cash_payout_history_cursor_invalid", "Cursor does not belong to visible payout attention.");
        }
        ++first;
    }
    // Limits the step to what remains, since moving an iterator past the end is undefined.
    const std::size_t left = static_cast<std::size_t>(entries.end() - first);
    return std::vector<PayoutHistoryEntry>(first,
                                           first + static_cast<std::ptrdiff_t>(std::min(left, kPayoutHistoryPageSize)));
}

QCoro::Task<std::vector<PayoutHistoryEntry>> readPayoutHistoryPage(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                                   std::shared_ptr<LocalReadRunner> runner,
                                                                   std::optional<std::string> beforeOperationId) {
    // Taken before the first suspension. A session change while the binding loads is then noticed
    // by the scope check below, which compares this start state with the host's current one.
    const RuntimeReadHostState start = runtimeReadHostStateOf(*host);
    const std::optional<ClientPilotRuntimeBinding> binding = co_await host->loadRuntimeBindingForUse();
    if (!binding || !grantAllowsProtectedRentalRead(binding->fields().grant)) {
        historyRefuse("cash_payout_history_authority_unavailable",
                      "Protected payout history authority is unavailable.");
    }
    RuntimeReadCapture capture;
    capture.deviceId = binding->fields().grant.deviceId;
    capture.organizationId = binding->fields().grant.organizationId;
    capture.contextEpoch = start.contextEpoch;
    capture.lifecycleGeneration = start.lifecycleGeneration;
    ensureRuntimeReadScopeCurrent(runtimeReadHostStateOf(*host), capture);

    // The read callback returns nothing, so the page leaves through a shared holder that both the
    // callback and this coroutine own. The binding, cursor and settings are copied into the
    // callback for the same independence from this frame.
    auto page = std::make_shared<std::vector<PayoutHistoryEntry>>();
    LocalPilotRead read = [page, bound = *binding, cursor = beforeOperationId, settings = host->inputs().settings](
                              const ClientPilotDatabase& holder, SqliteDatabase& db, const LocalReadModelScope& scope) {
        *page = readPayoutHistoryEntries(holder, db, bound, scope, cursor, settings);
    };
    co_await runner->runLocalRead(runtimeReadScopeOf(*binding), std::move(read));

    // The authority may have changed while the read was running, so the binding is loaded again
    // and compared by digest, and the host state is checked once more. A mismatch discards the
    // page already read.
    const std::optional<ClientPilotRuntimeBinding> again = co_await host->loadRuntimeBindingForUse();
    if (!again || clientDirectoryAuthorityDigest(*again) != clientDirectoryAuthorityDigest(*binding)) {
        historyRefuse("cash_payout_history_authority_changed", "Payout history authority changed during read.");
    }
    ensureRuntimeReadScopeCurrent(runtimeReadHostStateOf(*host), capture);
    co_return std::move(*page);
}

}  // namespace nurv
