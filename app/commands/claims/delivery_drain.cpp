/*
 * Runs one pass over a snapshot of due commands, claiming each just before it is handled so that
 * its lease does not run while earlier ones are delivered. The dependency map is built from the
 * whole snapshot first, and the set of unapplied ids grows as the pass goes on, so a hold-back
 * depends on what happened to earlier commands. Each claim then ends in the hold-back, the
 * delivery step or the release.
 */
#include "commands/claims/delivery_drain.h"

#include "commands/claims/command_transitions.h"
#include "commands/claims/delivery_claims.h"
#include "commands/delivery/delivery_decisions.h"
#include "commands/envelope/command_envelope.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr Duration kDrainDependencyProbeDelay = std::chrono::seconds(60);

// Operation id -> dependencies of every candidate whose envelope reads.
DrainDependencyMap drainDependencyMap(const std::vector<PilotCommandRecord>& candidates) {
    DrainDependencyMap dependencies;
    for (const PilotCommandRecord& candidate : candidates) {
        try {
            // The right side of an assignment is evaluated first, so an envelope that fails to
            // parse leaves no empty entry in the map.
            dependencies[candidate.operationId] = parseCommandEnvelope(candidate.envelope).dependencies();
        } catch (const FormatError&) {
            // An unreadable envelope neither holds back nor is held back.
        }
    }
    return dependencies;
}

bool drainHoldsBack(const std::string& operationId, const DrainDependencyMap& dependencies,
                    const std::set<std::string>& unapplied) {
    const auto own = dependencies.find(operationId);
    if (own == dependencies.end()) return false;
    for (const std::string& dependency : own->second) {
        if (isDependencyBlocking(dependency, operationId, dependencies, unapplied)) return true;
    }
    return false;
}

}  // namespace

QCoro::Task<DrainResult> drainPersistedCommands(ClientPilotDatabase* database, DeliveryStep deliver,
                                                PilotDrainMode mode, DeliveryContext context) {
    if (mode == PilotDrainMode::skip) co_return DrainResult{};
    context.organizationId = requireCanonicalUuid(Json(context.organizationId), "organizationId");
    context.deviceId = requireCanonicalUuid(Json(context.deviceId), "deviceId");
    const std::vector<PilotCommandRecord> candidates =
        co_await selectDeliveryCandidates(database, context.deviceId, context.organizationId);
    const DrainDependencyMap dependencies = drainDependencyMap(candidates);
    std::set<std::string> unapplied;
    for (const PilotCommandRecord& candidate : candidates) {
        const std::optional<CommandDeliveryClaim> claim =
            co_await claimDeliveryCandidate(database, candidate, context.deviceId, context.organizationId);
        // The row changed or is no longer due. Its id is not added to `unapplied`, as this pass
        // learned nothing about its outcome.
        if (!claim) continue;
        bool applied = false;
        // Kept as a flag because co_await is not allowed inside a catch handler; the release has
        // to wait until the handler has ended.
        bool offline = false;
        try {
            if (drainHoldsBack(candidate.operationId, dependencies, unapplied)) {
                co_await moveClaimedCommandToProbe(database, *claim, kDependencyNotReadyCode,
                                                   database->now() + kDrainDependencyProbeDelay);
            } else {
                const DeliveryOutcome outcome = co_await deliver(*claim, context);
                applied = outcome.appliedReceipt;
            }
        } catch (const ApiOfflineError&) {
            offline = true;
        } catch (const NurvV3PilotDatabaseException& problem) {
            // A lost lease leaves `applied` false, so the command still counts as unapplied for
            // those after it.
            if (problem.code() != "command_lease_mismatch") throw;
        }
        if (offline) {
            // The transport refused before anything was sent: the claim is
            // given back uncounted and the pass ends, the rest unclaimed.
            co_await releaseClaimedCommandUnattempted(database, *claim, candidate);
            co_return DrainResult{};
        }
        // A held-back command lands here too, so a chain is held step by step: if A is not
        // applied, B waiting on A is unapplied as well when C is checked.
        if (!applied) unapplied.insert(candidate.operationId);
    }
    co_return DrainResult{};
}

}  // namespace nurv
