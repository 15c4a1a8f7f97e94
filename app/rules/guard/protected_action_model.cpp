/*
 * Classifies protected actions by enum value and decides whether a guard result proves what its
 * action demands. The kind taken from an action selects its invariant list, which a receipt fills
 * with a single result and isGuardResultProven compares with the assertions it is given. Adapter
 * inputs and proven sets are sorted and freed of duplicates when built here, and the size tests
 * that judge them rely on that. No state is kept between calls, and input that breaks a builder's
 * limits throws.
 */
#include "rules/guard/protected_action_model.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace nurv {

namespace {

// The position is the action's enum value, so the order must follow ProtectedAction; a moved entry
// would give an action another's code in both directions of the lookup. A shorter list would still
// compile and leave null pointers at its end.
const std::array<const char*, kProtectedActionCount> kProtectedActionCodes = {
    "rental.view",          "rental.create", "rental.edit",   "rental.close",  "rental.cancel",
    "rental.reopen",        "rental.delete", "repair.view",   "repair.create", "repair.edit",
    "repair.status_change", "repair.issue",  "repair.reopen", "repair.delete"};

template <typename T>
std::vector<T> protectedModelSortedUnique(std::vector<T> values) {
    // std::unique drops neighbouring equals alone, hence the sort first: {3, 1, 3} becomes {1, 3,
    // 3} and then {1, 3}.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}  // namespace

std::string protectedActionCode(ProtectedAction action) { return kProtectedActionCodes[static_cast<int>(action)]; }

// Compares exactly, in enum order; "Rental.View" or an empty text matches no code and gives
// nullopt.
std::optional<ProtectedAction> protectedActionOfCode(const std::string& code) {
    for (int i = 0; i < kProtectedActionCount; ++i) {
        if (code == kProtectedActionCodes[i]) return static_cast<ProtectedAction>(i);
    }
    return std::nullopt;
}

RuleDomain protectedActionDomain(ProtectedAction action) {
    // Values 0 to 6 are the seven rental codes and 7 to 13 the repair ones, so adding a rental
    // action among them has to move this bound too.
    return static_cast<int>(action) < 7 ? RuleDomain::rental : RuleDomain::repair;
}

ProtectedActionKind protectedActionKindOf(ProtectedAction action) {
    switch (action) {
        case ProtectedAction::rentalView:
        case ProtectedAction::repairView:
            return ProtectedActionKind::read;
        case ProtectedAction::rentalCancel:
            return ProtectedActionKind::unsupported;
        case ProtectedAction::rentalDelete:
        case ProtectedAction::repairDelete:
            return ProtectedActionKind::onlineDelete;
        // An action not named above counts as a mutation, so a new enum value has to prove the
        // eleven mutation invariants until it gets its own case.
        default:
            return ProtectedActionKind::mutation;
    }
}

bool isProtectedActionSupported(ProtectedAction action) {
    return protectedActionKindOf(action) != ProtectedActionKind::unsupported;
}

std::vector<ProtectedInvariant> requiredInvariantsFor(ProtectedAction action) {
    using I = ProtectedInvariant;
    switch (protectedActionKindOf(action)) {
        case ProtectedActionKind::read:
            return {I::authorization, I::pointScope};
        case ProtectedActionKind::mutation:
            return {I::authorization,  I::moneyAudit, I::stockAudit,  I::immutableHistory,
                    I::uniqueIdentity, I::shiftScope, I::revisionCas, I::terminalState,
                    I::pointScope,     I::outboxSync, I::nonnegative};
        // Ten invariants: the mutation list without shiftScope and outboxSync, plus
        // onlineAuthoritative.
        case ProtectedActionKind::onlineDelete:
            return {I::authorization, I::moneyAudit,    I::stockAudit, I::immutableHistory, I::uniqueIdentity,
                    I::revisionCas,   I::terminalState, I::pointScope, I::nonnegative,      I::onlineAuthoritative};
        case ProtectedActionKind::unsupported:
            break;
    }
    return {};
}

ProtectedActionGuardResult buildProtectedActionGuardResult(ProtectedAction action,
                                                           std::vector<GuardAssertion> assertions,
                                                           ProtectedActionKind kind) {
    // There are 12 invariants, so a longer list must hold a repeat, yet it ends in out_of_range
    // because this test comes before the duplicate scan.
    if (assertions.size() > 12) throw std::out_of_range("assertions must hold 0..12 values.");
    std::vector<ProtectedInvariant> seen;
    for (const GuardAssertion& assertion : assertions) {
        if (std::find(seen.begin(), seen.end(), assertion.invariant) != seen.end()) {
            throw std::invalid_argument("Duplicate protected guard assertion.");
        }
        seen.push_back(assertion.invariant);
    }
    std::sort(assertions.begin(), assertions.end(),
              [](const GuardAssertion& a, const GuardAssertion& b) { return a.invariant < b.invariant; });
    return ProtectedActionGuardResult{GuardPlatform::windows, action, kind, std::move(assertions)};
}

GuardTransactionReceipt buildGuardTransactionReceipt(ProtectedAction action, bool applied) {
    const ProtectedActionKind kind = protectedActionKindOf(action);
    if (kind != ProtectedActionKind::mutation && kind != ProtectedActionKind::onlineDelete) {
        throw std::invalid_argument("Action has no transaction-result receipt.");
    }
    std::vector<GuardAssertion> assertions;
    for (const ProtectedInvariant invariant : requiredInvariantsFor(action)) {
        // A change that was not applied leaves its invariants unknown, not failed: rentalEdit then
        // gets eleven unknown assertions, which isGuardResultProven refuses.
        assertions.push_back({invariant, applied ? GuardAssertionResult::passed : GuardAssertionResult::unknown});
    }
    return GuardTransactionReceipt{buildProtectedActionGuardResult(action, std::move(assertions), kind)};
}

GuardAdapterInput makeGuardAdapterInput(std::vector<GuardPlatform> platforms, std::vector<ProtectedAction> actions) {
    // The limits count values before duplicates go, so nine equal platforms throw although they
    // would shrink to one.
    if (platforms.size() > 8) throw std::out_of_range("platformCandidates must hold at most 8 values.");
    if (actions.size() > 64) throw std::out_of_range("actionCandidates must hold at most 64 values.");
    return GuardAdapterInput{protectedModelSortedUnique(std::move(platforms)),
                             protectedModelSortedUnique(std::move(actions))};
}

GuardAdapterInput buildGuardAdapterInput(ProtectedAction action) {
    return makeGuardAdapterInput({GuardPlatform::windows}, {action});
}

GuardResolution guardAdapterResolution(const GuardAdapterInput& input) {
    if (input.platformCandidates.empty() || input.actionCandidates.empty()) return GuardResolution::unknown;
    // Relies on duplicates having been removed: a hand-filled list with windows twice would read
    // as ambiguous.
    if (input.platformCandidates.size() == 1 && input.actionCandidates.size() == 1) return GuardResolution::resolved;
    return GuardResolution::ambiguous;
}

bool isGuardResultProven(const ProtectedActionGuardResult& result, const GuardAdapterInput& input) {
    // The resolution is tested first because front() needs a non-empty list.
    if (guardAdapterResolution(input) != GuardResolution::resolved ||
        input.platformCandidates.front() != GuardPlatform::windows || input.actionCandidates.front() != result.action) {
        return false;
    }
    // An unsupported action requires no invariants, so without this test an empty assertion list
    // would count as its proof.
    if (!isProtectedActionSupported(result.action) || result.kind != protectedActionKindOf(result.action)) return false;
    const std::vector<ProtectedInvariant> required = requiredInvariantsFor(result.action);
    if (result.assertions.size() != required.size()) return false;
    std::vector<ProtectedInvariant> asserted;
    for (const GuardAssertion& assertion : result.assertions) {
        if (assertion.result != GuardAssertionResult::passed) return false;
        asserted.push_back(assertion.invariant);
    }
    // Sorting makes the order irrelevant and exposes repeats: a read result with authorization
    // twice has the required two entries but shrinks to one and fails.
    return protectedModelSortedUnique(asserted) == protectedModelSortedUnique(required);
}

ProvenInvariantSet buildProvenInvariantSet(GuardAssertionResult first, GuardAssertionResult second,
                                           GuardAssertionResult third, std::vector<GuardAssertionCode> provenCodes) {
    if (provenCodes.size() > 32) throw std::out_of_range("provenCodes must hold at most 32 values.");
    for (const GuardAssertionCode code : provenCodes) {
        // GuardAssertionCode is the same type as ProtectedInvariant, so the compiler cannot keep
        // this value out. Let in, it could stand in for a missing code and still bring the count
        // in isInvariantSetFullyProven to eleven.
        if (code == ProtectedInvariant::onlineAuthoritative) {
            throw std::invalid_argument("provenCodes holds a value that is not an assertion code.");
        }
    }
    return ProvenInvariantSet{first, second, third, protectedModelSortedUnique(std::move(provenCodes))};
}

bool isInvariantSetFullyProven(const ProvenInvariantSet& set) {
    const auto passed = GuardAssertionResult::passed;
    return set.first == passed && set.second == passed && set.third == passed &&
           set.provenCodes.size() == static_cast<std::size_t>(kGuardAssertionCodeCount);
}

ProvenInvariantSet provenInvariantSetFor(bool proven) {
    if (!proven) {
        const auto unknown = GuardAssertionResult::unknown;
        return buildProvenInvariantSet(unknown, unknown, unknown, {});
    }
    std::vector<GuardAssertionCode> codes;
    // Casts 0 to 10, which are the proven codes as long as onlineAuthoritative stays last in the
    // enum with the value 11.
    for (int i = 0; i < kGuardAssertionCodeCount; ++i) codes.push_back(static_cast<GuardAssertionCode>(i));
    const auto passed = GuardAssertionResult::passed;
    return buildProvenInvariantSet(passed, passed, passed, std::move(codes));
}

LegacyProbeOutcome legacyProbeOutcomeOf(const LegacyDecision& decision) {
    return decision.allowed ? LegacyProbeOutcome::allow : LegacyProbeOutcome::deny;
}

LegacyProbe legacyProbeForChange(bool applied) {
    // Decision and state change together: allowed goes with completed, refused with unavailable.
    return applied ? LegacyProbe{{true, "host_transaction_completed"}, TransactionResultState::completed}
                   : LegacyProbe{{false, "host_transaction_not_completed"}, TransactionResultState::unavailable};
}

LegacyProbe legacyProbeForView() {
    return LegacyProbe{{true, "host_view_completed"}, TransactionResultState::completed};
}

}  // namespace nurv
