/*
 * Checks two answers worked out from a client's local commands: the club card stage, and the
 * blacklist flag with its reason. The card test builds a valid chain of three commands, lets each
 * row of a table damage or extend it, and compares the resulting summary. The blacklist test pairs
 * a server revision with a local one and expects the values of whichever side is to be shown.
 */
#include "commands/presentation/command_state_summary.h"
#include "presentation_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kSummaryCard = "5d6e7f80-9a1b-4c2d-8e3f-4a5b6c7d8e9f";
// Used only for the newer issue of a second card.
constexpr const char* kSummaryOtherCard = "7f808192-a3b4-4c5d-9e6f-708192a3b4c5";
constexpr const char* kSummaryConsent = "9b8a7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

using CardStage = ClubCardActivationState;

// A synchronised card command of the chain issue (1) -> consent (2) ->
// activation (3), each verified and one revision above the one before.
V3CommandDeliveryView cardCommand(const char* contract, std::int64_t sequence, std::int64_t resultingRevision) {
    // Starts from an applied receipt whose feed is reconciled, so a row has to change something
    // before the chain stops counting as synchronised.
    V3CommandDeliveryView view = testing::receiptCommandView(CommandDeliveryStatus::applied, "applied", false,
                                                             std::nullopt, /*feedReconciled=*/true);
    view.contract = contract;
    view.localSequence = sequence;
    view.resultingRevision = resultingRevision;
    view.cardIssueId = kSummaryCard;
    view.consentChainVerified = true;
    // The issue has no consent id. Consent and activation share one, and the activation is only
    // accepted while the two match.
    if (std::string(contract) != "club_card.issue.v2") view.consentId = kSummaryConsent;
    return view;
}

std::vector<V3CommandDeliveryView> cardChain() {
    return {cardCommand("club_card.issue.v2", 1, 1), cardCommand("consent.record.v2", 2, 2),
            cardCommand("club_card.activate.v2", 3, 3)};
}

// expected and cardIssueId are separate checks: the first is the stage, the second is the card
// that the summary speaks about. Rows that leave out the card expect kSummaryCard.
struct CardStageRow {
    const char* name;
    std::function<void(std::vector<V3CommandDeliveryView>&)> change;
    std::optional<CardStage> expected;  // none: no summary
    std::string cardIssueId = kSummaryCard;
};

TEST(ClientCommandSummaryTest, ClubCardActivationFollowsTheNewestCardCommand) {
    using Views = std::vector<V3CommandDeliveryView>;
    // Valid only while the chain has its three commands. Rows that shorten the chain must index it
    // themselves.
    const auto activation = [](Views& v) -> V3CommandDeliveryView& { return v[2]; };
    // The stage comes from the newest command by localSequence, not by list position, so swapping
    // the first and last views changes nothing. Revisions must rise by one: an activation at 4
    // after a consent at 2, or a consent at 3 after an issue at 1, requires attention. The consent
    // must also be strictly older than the activation, so sharing sequence 3 with it fails as
    // well.
    const std::vector<CardStageRow> rows = {
        {"no card command", [](Views& v) { v = {testing::storedCommandView(CommandDeliveryStatus::pending)}; },
         std::nullopt},
        {"a verified issue alone", [](Views& v) { v.resize(1); }, CardStage::issuedAwaitingConsent},
        {"an issue whose chain is not verified",
         [](Views& v) {
             v.resize(1);
             v[0].consentChainVerified = false;
         },
         std::nullopt},
        {"a consent after the issue", [](Views& v) { v.resize(2); }, CardStage::consentAndActivationPending},
        {"a synchronised activation", [](Views&) {}, CardStage::activeVerified},
        {"an activation accepted, feed not applied", [&](Views& v) { activation(v).feedReconciled = false; },
         CardStage::activationAcceptedAwaitingReconciliation},
        {"an activation still waiting",
         [&](Views& v) {
             activation(v).status = CommandDeliveryStatus::pending;
             // The receipt is removed along with the status, because an accepted receipt left on
             // the view could still speak for the command.
             activation(v).receiptSequence.reset();
         },
         CardStage::consentAndActivationPending},
        {"an activation whose consent has another consent id",
         [](Views& v) { v[1].consentId = "0c1d2e3f-4a5b-4c6d-8e7f-90a1b2c3d4e5"; }, CardStage::requiresAttention},
        {"an activation one revision too far", [&](Views& v) { activation(v).resultingRevision = 4; },
         CardStage::requiresAttention},
        {"a consent that skipped a revision", [](Views& v) { v[1].resultingRevision = 3; },
         CardStage::requiresAttention},
        {"an activation not verified", [&](Views& v) { activation(v).consentChainVerified = false; },
         CardStage::requiresAttention},
        {"a rejected activation", [&](Views& v) { activation(v).receiptStatus = "rejected"; },
         CardStage::requiresAttention},
        {"a consent at the activation's own sequence", [](Views& v) { v[1].localSequence = 3; },
         CardStage::requiresAttention},
        {"listed out of order", [](Views& v) { std::swap(v[0], v[2]); }, CardStage::activeVerified},
        {"a newer issue of another card",
         [](Views& v) {
             // Sequence 4 makes this the newest card command. The summary moves to the other card
             // and its missing consent, although the first card's chain is complete.
             V3CommandDeliveryView issue = cardCommand("club_card.issue.v2", 4, 4);
             issue.cardIssueId = kSummaryOtherCard;
             v.push_back(issue);
         },
         CardStage::issuedAwaitingConsent, kSummaryOtherCard},
    };
    for (const CardStageRow& row : rows) {
        // Each row gets a fresh chain, so changes do not carry over.
        Views views = cardChain();
        row.change(views);
        const std::optional<ClubCardActivationSummary> summary = V3CommandStateSummary(views).clubCardActivation();
        // Fatal, because the lines below read both optionals and need them to be present together.
        ASSERT_EQ(summary.has_value(), row.expected.has_value()) << row.name;
        if (!summary) continue;
        EXPECT_EQ(summary->state, *row.expected) << row.name;
        EXPECT_EQ(summary->cardIssueId, row.cardIssueId) << row.name;
    }
}

// Without a server flag, revision 0 stands for no projection and a higher revision for a
// tombstone. The local side carries the opposite flag and a different reason from a blacklisted
// server side, so the result shows which side was used.
LocalBlacklistState blacklistState(std::optional<bool> authoritative, std::int64_t authoritativeRevision,
                                   std::optional<std::int64_t> localRevision) {
    LocalBlacklistState state;
    state.clientId = "0e1f2a3b-4c5d-4e6f-9a0b-1c2d3e4f5a6b";
    state.authoritativeBlacklisted = authoritative;
    state.authoritativeReason = authoritative ? std::optional<std::string>("долг за прокат") : std::nullopt;
    state.authoritativeRevision = authoritativeRevision;
    // The local values and their source are set together or not at all, so a state without a local
    // revision has no local change.
    if (localRevision) {
        state.localBlacklisted = false;
        state.localReason = "оплатил";
        state.localRevision = localRevision;
        state.sourcePresentation = CommandSyncPresentation::sending;
    }
    return state;
}

TEST(ClientCommandSummaryTest, TheLocalBlacklistShowsUntilTheServerCatchesUp) {
    struct Row {
        const char* name;
        LocalBlacklistState state;
        std::optional<bool> flag;
        std::optional<std::string> reason;
    };
    // The local change shows only while its revision is above the server's: local 4 wins over 3
    // but gives way at 4 and at 5. A tombstone follows the same rule. At 2 it loses to local 4,
    // and at 6 it wins and leaves neither a flag nor a reason.
    const std::vector<Row> rows = {
        {"no local change", blacklistState(true, 3, std::nullopt), true, "долг за прокат"},
        {"local 4 over authoritative 3", blacklistState(true, 3, 4), false, "оплатил"},
        {"authoritative reached 4", blacklistState(true, 4, 4), true, "долг за прокат"},
        {"authoritative past the local revision", blacklistState(true, 5, 4), true, "долг за прокат"},
        {"no authoritative projection at all", blacklistState(std::nullopt, 0, 1), false, "оплатил"},
        {"an authoritative tombstone older than the local change", blacklistState(std::nullopt, 2, 4), false,
         "оплатил"},
        {"an authoritative tombstone newer than the local change", blacklistState(std::nullopt, 6, 4), std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(effectiveBlacklisted(row.state), row.flag) << row.name;
        EXPECT_EQ(effectiveBlacklistReason(row.state), row.reason) << row.name;
    }
}

}  // namespace
}  // namespace nurv
