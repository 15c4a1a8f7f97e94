#pragma once
// What a client's commands add up to: whether some still wait for
// synchronisation or need attention, how far the club card activation has
// come, and which blacklist value is in force while a local change waits.

#include "commands/presentation/command_delivery_view.h"
#include "commands/presentation/local_client_state.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

using ClubCardActivationState = NurvV3ClientPilotLocalCardStage;

struct ClubCardActivationSummary {
    std::string cardIssueId;
    ClubCardActivationState state = ClubCardActivationState::issuedAwaitingConsent;
};

// One client's views, copied and never changed afterwards.
class V3CommandStateSummary {
public:
    explicit V3CommandStateSummary(std::vector<V3CommandDeliveryView> views) : views_(std::move(views)) {}

    const std::vector<V3CommandDeliveryView>& views() const { return views_; }

    // Some view counts as pendingSynchronization or
    // receiptAcceptedAwaitingReconciliation.
    bool hasPendingSynchronization() const;
    // Some view counts as requiresAttention.
    bool needsAttention() const;
    // The newest card command judged against the verified issue and consent
    // before it; none without a card command or a verified issue.
    std::optional<ClubCardActivationSummary> clubCardActivation() const;

private:
    const std::vector<V3CommandDeliveryView> views_;
};

// The local value while the authoritative projection is missing or older
// than the local revision, else the authoritative one.
std::optional<bool> effectiveBlacklisted(const LocalBlacklistState& state);
std::optional<std::string> effectiveBlacklistReason(const LocalBlacklistState& state);

}  // namespace nurv
