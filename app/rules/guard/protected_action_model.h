#pragma once
// The protected action guard's model: the closed list of protected actions
// with their kinds, the invariants each kind must prove, guard results and
// transaction-result receipts, the adapter input, the legacy probe, the
// proven invariant set and the proof that a guard result covers its action.

#include "core/enums/enums_rules.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// ProtectedAction, ProtectedActionKind, GuardPlatform, GuardResolution and
// TransactionResultState are declared with their text forms in
// core/enums/enums_rules.h.
inline constexpr int kProtectedActionCount = static_cast<int>(enumValues<ProtectedAction>().size());

enum class ProtectedInvariant {
    authorization,
    moneyAudit,
    stockAudit,
    immutableHistory,
    uniqueIdentity,
    shiftScope,
    revisionCas,
    terminalState,
    pointScope,
    outboxSync,
    nonnegative,
    onlineAuthoritative,
};
// The proven codes: every invariant but onlineAuthoritative.
using GuardAssertionCode = ProtectedInvariant;
inline constexpr int kGuardAssertionCodeCount = 11;

enum class GuardAssertionResult { passed, failed, unknown };

struct GuardAssertion {
    ProtectedInvariant invariant = ProtectedInvariant::authorization;
    GuardAssertionResult result = GuardAssertionResult::unknown;
};

struct ProtectedActionGuardResult {
    GuardPlatform platform = GuardPlatform::windows;
    ProtectedAction action = ProtectedAction::rentalView;
    ProtectedActionKind kind = ProtectedActionKind::read;
    std::vector<GuardAssertion> assertions;  // sorted by invariant, no invariant twice
};

struct GuardTransactionReceipt {
    ProtectedActionGuardResult result;
};

struct GuardAdapterInput {
    std::vector<GuardPlatform> platformCandidates;
    std::vector<ProtectedAction> actionCandidates;
};

struct LegacyDecision {
    bool allowed = false;
    std::string reasonCode;
};

// allow when the application allowed, else deny.
LegacyProbeOutcome legacyProbeOutcomeOf(const LegacyDecision& decision);

struct LegacyProbe {
    LegacyDecision decision;
    TransactionResultState state = TransactionResultState::unavailable;
};

struct ProvenInvariantSet {
    GuardAssertionResult first = GuardAssertionResult::unknown;
    GuardAssertionResult second = GuardAssertionResult::unknown;
    GuardAssertionResult third = GuardAssertionResult::unknown;
    std::vector<GuardAssertionCode> provenCodes;  // sorted, no duplicates
};

// "rental.view" … "repair.delete".
std::string protectedActionCode(ProtectedAction action);
std::optional<ProtectedAction> protectedActionOfCode(const std::string& code);
RuleDomain protectedActionDomain(ProtectedAction action);
ProtectedActionKind protectedActionKindOf(ProtectedAction action);
bool isProtectedActionSupported(ProtectedAction action);
std::vector<ProtectedInvariant> requiredInvariantsFor(ProtectedAction action);

// std::out_of_range naming "assertions" past 12; std::invalid_argument
// "Duplicate protected guard assertion." for an invariant met twice.
ProtectedActionGuardResult buildProtectedActionGuardResult(ProtectedAction action,
                                                           std::vector<GuardAssertion> assertions,
                                                           ProtectedActionKind kind);
// std::invalid_argument "Action has no transaction-result receipt." for a
// read or unsupported action.
GuardTransactionReceipt buildGuardTransactionReceipt(ProtectedAction action, bool applied);
GuardAdapterInput buildGuardAdapterInput(ProtectedAction action);
GuardAdapterInput makeGuardAdapterInput(std::vector<GuardPlatform> platforms, std::vector<ProtectedAction> actions);
GuardResolution guardAdapterResolution(const GuardAdapterInput& input);
bool isGuardResultProven(const ProtectedActionGuardResult& result, const GuardAdapterInput& input);

ProvenInvariantSet buildProvenInvariantSet(GuardAssertionResult first, GuardAssertionResult second,
                                           GuardAssertionResult third, std::vector<GuardAssertionCode> provenCodes);
bool isInvariantSetFullyProven(const ProvenInvariantSet& set);
// All three passed with the eleven codes, or all unknown with none.
ProvenInvariantSet provenInvariantSetFor(bool proven);

// The probes the runners build: a change applied or not, a view opened.
LegacyProbe legacyProbeForChange(bool applied);
LegacyProbe legacyProbeForView();

}  // namespace nurv
