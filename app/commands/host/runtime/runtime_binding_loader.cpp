/*
 * Loads the runtime binding through a chain of phases that can each refuse it: host context,
 * secure anchor, stored document, validation, clock, seal and permission.
 * readRuntimeBindingInPhases gates the request, runs loaderPhases and turns a denial or an
 * exception into nullopt plus a text for the denial sink. Both share one RuntimeBindingReadState,
 * so the phase reached and a temporary database are still known after a throw. If the clock
 * advance is refused, or the context changed after the seal, blockRuntimeBinding queues
 * invalidateRuntimeBindingStep, which writes a blocked anchor and an invalidated copy.
 */
#include "commands/host/runtime/runtime_binding_loader.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/binding/runtime_binding_validation.h"
#include "commands/host/binding_marks.h"
#include "commands/host/high_water_anchor.h"
#include "commands/host/high_water_lock.h"
#include "commands/host/readiness.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/host/runtime/runtime_binding_access.h"
#include "commands/scopes/runtime_read_scope.h"
#include "commands/storage/runtime_binding_storage.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/update/update_version.h"

#include <algorithm>
#include <utility>

namespace nurv {
namespace {

// Where a read stands; the phase names the denial of an exception.
struct RuntimeBindingReadState {
    std::string phase = "context";
    std::int64_t generation = 0;
    ClientPilotHostContext context;
    std::shared_ptr<ClientPilotDatabase> database;
    // True only for a database made by the factory for this read. One borrowed from the attached
    // runtime stays open when the read ends.
    bool temporaryDatabase = false;
};

// How the phases ended: a binding, or the reason of a denial (with the
// failure of an invalidation as cause, when it failed).
struct RuntimeBindingPhaseOutcome {
    std::optional<ClientPilotRuntimeBinding> binding;
    std::string denial;
    std::exception_ptr cause;
};

RuntimeBindingPhaseOutcome loaderDenied(std::string reason) {
    RuntimeBindingPhaseOutcome outcome;
    outcome.denial = std::move(reason);
    return outcome;
}

bool loaderHasKind(const ClientPilotRuntimeBinding& binding, std::string_view kind) {
    const std::vector<std::string>& kinds = binding.fields().grant.allowedCommandKinds;
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The plain close kind is not enough: a grant with only "rental.close.v3" fails, as does one with
// only a staged variant.
bool loaderAllowsCloseRecoveryKinds(const ClientPilotRuntimeBinding& binding) {
    const bool staged = loaderHasKind(binding, "rental.close.v3:partial_preserve") ||
                        loaderHasKind(binding, "rental.close.v3:final_preserve_no_deposit") ||
                        loaderHasKind(binding, "rental.close.v3:final_preserve_cash_deposit_return");
    return staged && loaderHasKind(binding, "rental.close.v3");
}

// `host` is held by reference across the suspension, so the caller must keep it alive until the
// task ends; loaderPhases does so with its shared pointer.
QCoro::Task<std::optional<ClientPilotHostContext>> loaderAskContext(const ClientPilotRuntimeHost& host) {
    const ClientPilotHostContextProvider& provider = host.inputs().contextProvider;
    if (!provider) co_return std::nullopt;
    co_return co_await provider();
}

QCoro::Task<SecureHighWaterReadResult> loaderSecureRead(std::shared_ptr<const CredentialVaultSlot> anchor) {
    // The lambda holds its own share of the anchor store, which keeps it alive while the read
    // waits for the lock.
    auto action = [anchor] { return readSecureHighWaterAnchor(anchor.get()); };
    QCoro::Task<SecureHighWaterReadResult> locked = withSecureHighWaterLock<SecureHighWaterReadResult>(action);
    co_return co_await std::move(locked);
}

RuntimeBindingStorageOptions loaderStorageOptions(const ClientPilotRuntimeHost& host) {
    RuntimeBindingStorageOptions options;
    options.settings = host.inputs().settings;
    // Gives the storage the checkpoint comparison, so the payout table can be tested against the
    // binding being read.
    options.payoutHistory = cashPayoutHistoryCheck();
    return options;
}

// The arguments are taken by value because this coroutine can suspend after the lambda that
// started it has returned; `fields` refers into the copy held here.
QCoro::Task<void> loaderStoreSealed(RuntimeBindingWriter writer, std::shared_ptr<ClientPilotDatabase> database,
                                    ClientPilotRuntimeBinding advanced, std::string previousDigest) {
    const ClientPilotRuntimeBindingFields& fields = advanced.fields();
    co_await writer(database.get(), encodeRuntimeBindingDocument(advanced), std::move(previousDigest),
                    fields.grant.grantId, fields.grantMetadataSha256);
}

// Steps 4 to 14; a failure raises and the caller denies it with the phase.
QCoro::Task<RuntimeBindingPhaseOutcome> loaderPhases(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                     std::shared_ptr<RuntimeBindingReadState> state, bool cashReview,
                                                     bool rentalCloseRecovery) {
    const ClientPilotRuntimeHostInputs& inputs = host->inputs();

    // Context.
    const std::optional<ClientPilotHostContext> asked = co_await loaderAskContext(*host);
    // The host may have been disposed or have entered a new lifecycle while the provider ran. The
    // generation was taken before that wait, so a difference shows it.
    if (!asked || host->disposed() || host->lifecycleGeneration() != state->generation) {
        co_return loaderDenied("context");
    }
    checkHostContext(*asked);
    state->context = *asked;
    const ClientPilotHostContext& context = state->context;

    const std::shared_ptr<ClientPilotAttachedRuntime>& runtime = host->attachedRuntime();
    // A cash review must run under the context its attached runtime was made with; a changed one
    // is refused before a database is chosen.
    if (cashReview && runtime && !sameHostContext(runtime->context, context)) {
        co_return loaderDenied("cash_review_host_changed");
    }
    if (runtime && runtime->database) {
        state->database = runtime->database;
    } else {
        state->database = inputs.databaseFactory();
        // Set after the factory returns, so loaderCloseTemporary closes the database on every
        // outcome, a throw included. If the factory itself throws, there is nothing to close.
        state->temporaryDatabase = true;
    }

    state->phase = "secure_read";
    // This snapshot serves twice: the stored binding must match it, and the seal phase hands it to
    // writeSealedAnchor as the state it starts from.
    const SecureHighWaterReadResult secure = co_await loaderSecureRead(inputs.anchorStore);

    state->phase = "binding_read";
    const std::optional<std::string> text =
        co_await readStoredRuntimeBinding(state->database.get(), loaderStorageOptions(*host));
    // The code below dereferences the text and the record without another test, so both must be
    // present from here on.
    if (!text || !secure.present || !secure.record) co_return loaderDenied("missing_or_changed");
    // The two reads above suspended, so the context is checked again before anything is built on
    // them.
    if (!co_await host->recheckHostContext(context, state->generation)) co_return loaderDenied("missing_or_changed");

    state->phase = "binding_validate";
    // A throw from here on is reported as "exception_binding_validate", while a readable binding
    // that fails the tests below is denied as "binding_mismatch".
    const ClientPilotRuntimeBinding binding = parseRuntimeBindingDocument(*text, inputs.settings);
    checkBindingMatchesContext(contextMarksOf(binding), context);
    // All five conditions must hold together. A binding stored under another client version is
    // refused even when its anchor and keys agree.
    const bool matches = binding.fields().sealState == "active" &&
                         secure.record->state == NurvV3ClientPilotSecureHighWaterState::active &&
                         secureHighWaterAnchorMatches(secure, binding) &&
                         binding.fields().clientVersion == installedAppVersion &&
                         keyringMatches(binding, fingerprintConsentKeys(*inputs.consentKeyring));
    if (!matches) co_return loaderDenied("binding_mismatch");

    state->phase = "clock";
    const std::optional<std::string>& bootSession = inputs.bootSessionSource->current();
    // A boot session that is absent or malformed ends as "exception_clock" with nothing written,
    // unlike a refused clock advance, which blocks the binding.
    if (!bootSession) throw StateError("The boot session id is not known yet.");
    if (!isBootSessionIdText(*bootSession)) throw StateError("The boot session id is invalid.");
    const std::int64_t uptimeMs = readHostUptime(inputs.uptimeClock);
    std::optional<ClientPilotRuntimeBinding> advanced;
    try {
        advanced =
            advanceRuntimeBindingClock(binding, *bootSession, uptimeMs, inputs.clock->now(), {}, inputs.settings);
    } catch (const NurvV3ClientPilotRuntimeBindingException&) {
        advanced.reset();
    }
    // co_await is not allowed inside a catch handler, so the handler only clears the value and the
    // blocking is done here. Exceptions of other types skip this and end as "exception_clock".
    if (!advanced) {
        RuntimeBindingInvalidation invalidation{
            "read_clock_invalid", *bootSession, context, state->database, binding, uptimeMs, secure};
        co_await blockRuntimeBinding(host, std::move(invalidation));
        co_return loaderDenied("clock");
    }

    state->phase = "seal";
    // The callback owns copies of all it needs. The digest is that of the binding as read, before
    // the advance, so the writer is told which document the new one follows.
    auto store = [writer = inputs.bindingWriter, database = state->database, sealed = *advanced,
                  previous = runtimeBindingDigest(binding)](SecureHighWaterReadResult) {
        return loaderStoreSealed(writer, database, sealed, previous);
    };
    const std::optional<SecureHighWaterReadResult> written =
        co_await writeSealedAnchor(inputs.anchorStore.get(), *advanced, secure, store);
    // An empty result denies the read without invalidating anything.
    if (!written) co_return loaderDenied("seal_cas");

    // The seal suspended too, so the host may have moved on since the last check. A recheck that
    // throws counts as changed, so the blocking below runs in that case as well.
    if (!co_await recheckHostContextOrFalse(host, context, state->generation)) {
        // Set only on this path, so that a failure of the blocking itself is reported under this
        // name and not as a seal failure.
        state->phase = "context_after_seal";
        // The seal has replaced the earlier state, so the invalidation starts from the advanced
        // binding and the anchor just written, not from the pair read at the start.
        RuntimeBindingInvalidation invalidation{
            "read_context_changed_after_seal", *bootSession, context, state->database, *advanced, uptimeMs, *written};
        co_await blockRuntimeBinding(host, std::move(invalidation));
        co_return loaderDenied("context_after_seal");
    }

    // Intake is judged on the advanced binding, after the clock phase.
    state->phase = "permission";
    // The status is asked again because it may have changed during the waits since
    // readRuntimeBindingInPhases tested it.
    const ClientPilotStatus& status = host->status();
    const OfflineGrantIntakeState intake = runtimeBindingIntakeState(*advanced);
    const bool drain = intake == OfflineGrantIntakeState::drainOnly;
    // Ordinary work needs valid intake, and the two recoveries apply only while draining. Once the
    // intake deadline has passed, a load without either option is denied here, although its clock
    // advance has already been sealed.
    const bool accepted =
        (canAcceptNewPilotWork(status) && intake == OfflineGrantIntakeState::valid) ||
        (rentalCloseRecovery && allowsRentalCloseRecovery(status) && drain &&
         loaderAllowsCloseRecoveryKinds(*advanced)) ||
        (cashReview && allowsCashReviewRecovery(status) && drain && runtimeBindingAllowsCashAdjudication(*advanced));
    // A requested option must hold on the ordinary path too: a cash review with valid intake still
    // needs the "super_admin" roles.
    const bool optionsHold = (!cashReview || runtimeBindingAllowsCashAdjudication(*advanced)) &&
                             (!rentalCloseRecovery || grantAllowsProtectedRentalRead(advanced->fields().grant));
    if (!accepted || !optionsHold) co_return loaderDenied("permission");

    RuntimeBindingPhaseOutcome outcome;
    outcome.binding = std::move(advanced);
    co_return outcome;
}

QCoro::Task<void> loaderCloseTemporary(std::shared_ptr<RuntimeBindingReadState> state) {
    if (!state->temporaryDatabase || !state->database) co_return;
    try {
        co_await closePilotDatabase(state->database.get());
    } catch (...) {
        // The read's own outcome stands; a failed close loses nothing.
    }
}

// `attempted` is set before the write, so a failed write counts as tried and is not repeated by
// invalidateRuntimeBindingStep. Failures of encoding and writing both end here.
QCoro::Task<void> loaderStoreInvalidated(RuntimeBindingWriter writer, std::shared_ptr<ClientPilotDatabase> database,
                                         ClientPilotRuntimeBinding invalidated, std::string previousDigest,
                                         std::shared_ptr<bool> attempted) {
    *attempted = true;
    try {
        const ClientPilotRuntimeBindingFields& fields = invalidated.fields();
        co_await writer(database.get(), encodeRuntimeBindingDocument(invalidated), std::move(previousDigest),
                        fields.grant.grantId, fields.grantMetadataSha256);
    } catch (...) {
        // The blocked anchor already refuses the binding; the copy is a
        // second lock only.
    }
}

}  // namespace

// For callers that must act on a failed check: an exception and a changed context give the same
// false, so the caller's next step is not skipped.
QCoro::Task<bool> recheckHostContextOrFalse(std::shared_ptr<ClientPilotRuntimeHost> host,
                                            ClientPilotHostContext context, std::int64_t generation) {
    bool current = false;
    try {
        current = co_await host->recheckHostContext(std::move(context), generation);
    } catch (...) {
        current = false;
    }
    co_return current;
}

// Reports only; the caller returns the refusal itself. Without a sink the reason is dropped before
// any text is built.
void denyProtectedRead(const ClientPilotRuntimeHost& host, const std::string& reason, std::exception_ptr cause) {
    const ProtectedReadDenialSink& sink = host.inputs().denialSink;
    if (!sink) return;
    std::string text = reason;
    if (cause) text += " cause=" + classifyPilotFailure(cause);
    try {
        sink(text);
    } catch (...) {
        // The denial stands whatever the sink does.
    }
}

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> readRuntimeBindingInPhases(
    std::shared_ptr<ClientPilotRuntimeHost> host, bool cashAdjudicationReview, std::int64_t sessionEpoch,
    bool rentalCloseRecovery) {
    // Refuses before a context is asked for or a database opened. An epoch other than the host's
    // current one means the request belongs to another session.
    if (host->disposed() || sessionEpoch != host->sessionEpoch() || !host->hasBindingInputs()) {
        denyProtectedRead(*host, "phase");
        co_return std::nullopt;
    }
    const ClientPilotStatus& status = host->status();
    // Only the status can be judged here, as no binding is loaded yet; the permission phase
    // repeats these tests together with intake and grant.
    if (!canAcceptNewPilotWork(status) && !(rentalCloseRecovery && allowsRentalCloseRecovery(status)) &&
        !(cashAdjudicationReview && allowsCashReviewRecovery(status))) {
        denyProtectedRead(*host, "phase");
        co_return std::nullopt;
    }
    auto state = std::make_shared<RuntimeBindingReadState>();
    // Taken before the first suspension and passed to each later recheck, so a lifecycle change
    // during the load shows up as a different number.
    state->generation = host->lifecycleGeneration();

    RuntimeBindingPhaseOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await loaderPhases(host, state, cashAdjudicationReview, rentalCloseRecovery);
    } catch (...) {
        // Kept for later because the close below has to be awaited, which a handler cannot do, and
        // must run whether the phases returned or threw.
        failure = std::current_exception();
    }
    co_await loaderCloseTemporary(state);
    if (failure) {
        // A throw in the clock phase gives "exception_clock", followed by " cause=" and the
        // classified failure.
        denyProtectedRead(*host, "exception_" + state->phase, failure);
        co_return std::nullopt;
    }
    if (!outcome.binding) {
        denyProtectedRead(*host, outcome.denial, outcome.cause);
        co_return std::nullopt;
    }
    co_return std::move(outcome.binding);
}

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> runRuntimeBindingLoader(
    std::shared_ptr<ClientPilotRuntimeHost> host, std::int64_t sessionEpoch, RuntimeBindingLoadOptions options) {
    co_return co_await readRuntimeBindingInPhases(std::move(host), options.cashAdjudicationReview, sessionEpoch,
                                                  options.rentalCloseRecovery);
}

QCoro::Task<void> invalidateRuntimeBindingStep(std::shared_ptr<ClientPilotRuntimeHost> host,
                                               RuntimeBindingInvalidation invalidation) {
    // Without both an anchor read and a binding there is nothing to invalidate, and the step ends
    // without writing.
    if (!invalidation.expected || !invalidation.binding) co_return;
    const ClientPilotRuntimeHostInputs& inputs = host->inputs();
    const ClientPilotRuntimeBinding invalidated =
        invalidateRuntimeBinding(*invalidation.binding, invalidation.code, inputs.settings);
    // Digest of the binding before its invalidation, paired with the invalidated document when the
    // copy is written.
    const std::string previousDigest = runtimeBindingDigest(*invalidation.binding);

    SecureHighWaterBlockFacts facts;
    facts.invalidatedBinding = invalidated;
    facts.bootSessionId = invalidation.bootSessionId;
    facts.installationId = invalidation.context.installationId;
    facts.now = inputs.clock->now();
    facts.uptimeMs = invalidation.uptimeMs;
    facts.invalidationCode = invalidation.code;
    // The trusted time comes from the binding before invalidation, while `now` above is the host
    // clock's own reading.
    facts.bindingTrustedServerTime = invalidation.binding->fields().trustedServerTimeHighWater;

    // Shared with the callback so this step can tell, after a failed anchor write, whether the
    // copy was already tried: false means the callback never ran and the copy is written below,
    // true means no second write.
    auto attempted = std::make_shared<bool>(false);
    auto store = [writer = inputs.bindingWriter, database = invalidation.database, invalidated, previousDigest,
                  attempted](SecureHighWaterReadResult) {
        return loaderStoreInvalidated(writer, database, invalidated, previousDigest, attempted);
    };
    std::exception_ptr anchorFailure;
    try {
        co_await writeBlockedAnchor(inputs.anchorStore.get(), *invalidation.expected, facts, store);
    } catch (...) {
        anchorFailure = std::current_exception();
    }
    if (!anchorFailure) co_return;
    // The anchor write failed: the invalidated copy is stored all the same,
    // then the failure goes on.
    if (!*attempted)
        co_await loaderStoreInvalidated(inputs.bindingWriter, invalidation.database, invalidated, previousDigest,
                                        attempted);
    // Passed on so that the caller learns the anchor was not blocked: in the clock phase the
    // denial then reads "exception_clock" with a cause instead of "clock".
    std::rethrow_exception(anchorFailure);
}

QCoro::Task<void> blockRuntimeBinding(std::shared_ptr<ClientPilotRuntimeHost> host,
                                      RuntimeBindingInvalidation invalidation) {
    if (!invalidation.expected) co_return;
    // The step owns its host pointer and invalidation, since it may run only when the queue
    // reaches it, and each call hands copies to the coroutine.
    auto step = [host, invalidation = std::move(invalidation)] {
        return invalidateRuntimeBindingStep(host, invalidation);
    };
    QCoro::Task<void> queued = host->runInHostBindingQueue(step);
    co_await std::move(queued);
}

}  // namespace nurv
