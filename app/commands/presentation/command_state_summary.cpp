/*
 * Answers questions about one client by folding its command views through clientMutationSyncState,
 * and picks between local and authoritative blacklist values. The card stage is worked out by
 * ordering the card commands, taking the last one and searching backwards in the chain for the
 * issue and consent that support it. Nothing is cached, so each call reads the views again.
 */
#include "commands/presentation/command_state_summary.h"

#include <algorithm>
#include <initializer_list>

namespace nurv {

namespace {

constexpr const char* kCardIssueContract = "club_card.issue.v2";
constexpr const char* kCardConsentContract = "consent.record.v2";
constexpr const char* kCardActivateContract = "club_card.activate.v2";

bool anyViewIn(const std::vector<V3CommandDeliveryView>& views, std::initializer_list<ClientMutationSyncState> states) {
    return std::any_of(views.begin(), views.end(), [&](const V3CommandDeliveryView& view) {
        const ClientMutationSyncState state = clientMutationSyncState(view);
        return std::find(states.begin(), states.end(), state) != states.end();
    });
}

// The local value decides when there is a local revision and the
// authoritative projection is absent or older.
bool localValueDecides(const LocalBlacklistState& state) {
    if (!state.localRevision) return false;
    // With no authoritative value at revision 0 the local one wins even at local revision 0, which
    // the comparison below would refuse, since 0 is not less than 0.
    if (!state.authoritativeBlacklisted && state.authoritativeRevision == 0) return true;
    // Equal revisions go to the authoritative side: local 4 against authoritative 3 gives the
    // local value, 4 against 4 the authoritative one.
    return state.authoritativeRevision < *state.localRevision;
}

}  // namespace

bool V3CommandStateSummary::hasPendingSynchronization() const {
    return anyViewIn(views_, {ClientMutationSyncState::pendingSynchronization,
                              ClientMutationSyncState::receiptAcceptedAwaitingReconciliation});
}

bool V3CommandStateSummary::needsAttention() const {
    return anyViewIn(views_, {ClientMutationSyncState::requiresAttention});
}

std::optional<ClubCardActivationSummary> V3CommandStateSummary::clubCardActivation() const {
    // The pointers refer into views_, which is const and outlives this call, so sorting them
    // leaves the stored order alone.
    std::vector<const V3CommandDeliveryView*> cards;
    for (const V3CommandDeliveryView& view : views_)
        if (view.cardIssueId) cards.push_back(&view);
    if (cards.empty()) return std::nullopt;
    // The stable sort keeps stored order among equal sequences, so the later of two ties becomes
    // the last command.
    std::stable_sort(cards.begin(), cards.end(), [](const V3CommandDeliveryView* a, const V3CommandDeliveryView* b) {
        return a->localSequence < b->localSequence;
    });
    const V3CommandDeliveryView& last = *cards.back();

    const V3CommandDeliveryView* issue = nullptr;
    // There is no early exit, so the newest matching issue wins. The sequence test admits equality
    // because the last command may itself be the issue.
    for (const V3CommandDeliveryView* view : cards) {
        if (view->contract == kCardIssueContract && view->cardIssueId == last.cardIssueId &&
            view->consentChainVerified && view->localSequence <= last.localSequence) {
            issue = view;
        }
    }
    if (issue == nullptr) return std::nullopt;

    const V3CommandDeliveryView* consent = nullptr;
    for (const V3CommandDeliveryView* view : cards) {
        // The consent must come strictly before the last command, carry the same consent id and
        // directly follow the issue's revision: an issue resulting in 1 needs a consent resulting
        // in 2, and the activation below must then result in 3.
        if (view->contract == kCardConsentContract && view->cardIssueId == last.cardIssueId && last.consentId &&
            view->consentId == last.consentId && view->consentChainVerified &&
            view->localSequence < last.localSequence && view->resultingRevision == issue->resultingRevision + 1) {
            consent = view;
        }
    }
    const bool validActivation = last.contract == kCardActivateContract && last.consentChainVerified &&
                                 last.consentId && consent != nullptr &&
                                 last.resultingRevision == consent->resultingRevision + 1;

    const ClientMutationSyncState lastState = clientMutationSyncState(last);
    // This starting value stands when the last command is a consent without attention, or a valid
    // activation that is still pending.
    ClubCardActivationState state = ClubCardActivationState::consentAndActivationPending;
    // Attention outranks the chain checks, so a failed issue is not reported as merely awaiting
    // consent.
    if (lastState == ClientMutationSyncState::requiresAttention) {
        state = ClubCardActivationState::requiresAttention;
    } else if (last.contract == kCardIssueContract) {
        state = ClubCardActivationState::issuedAwaitingConsent;
    } else if (last.contract == kCardActivateContract && !validActivation) {
        state = ClubCardActivationState::requiresAttention;
    } else if (validActivation && lastState == ClientMutationSyncState::synchronized) {
        state = ClubCardActivationState::activeVerified;
    } else if (validActivation && lastState == ClientMutationSyncState::receiptAcceptedAwaitingReconciliation) {
        state = ClubCardActivationState::activationAcceptedAwaitingReconciliation;
    }
    return ClubCardActivationSummary{*issue->cardIssueId, state};
}

// This and the reason below use the same test, so both come from the same side. If the local side
// decides but holds no value, the result is empty; there is no fallback here.
std::optional<bool> effectiveBlacklisted(const LocalBlacklistState& state) {
    return localValueDecides(state) ? state.localBlacklisted : state.authoritativeBlacklisted;
}

std::optional<std::string> effectiveBlacklistReason(const LocalBlacklistState& state) {
    return localValueDecides(state) ? state.localReason : state.authoritativeReason;
}

}  // namespace nurv
