/*
 * Checks how one stored command is turned into what the user is shown, and how that is reduced
 * further. A view first becomes a detailed presentation through an ordered list of rules; the
 * presentation is then folded into a coarser client sync state, and a set of views into two flags,
 * pending and needing attention. The final test covers the step before these, where the stored
 * status text becomes the enum. The view builders differ in one point: receiptCommandView gives
 * the command a server receipt and storedCommandView leaves it with its status alone.
 */
#include "commands/presentation/command_delivery_view.h"
#include "commands/presentation/command_state_summary.h"
#include "core/errors/errors_pilot.h"
#include "presentation_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

using ViewStatus = CommandDeliveryStatus;
using ViewShown = CommandSyncPresentation;
using testing::receiptCommandView;
using testing::storedCommandView;

// The number at the start of a name is the rule expected to decide. Rows that share a number
// exercise the same rule.
struct PresentationRow {
    const char* name;
    V3CommandDeliveryView view;
    CommandSyncPresentation expected;
};

TEST(CommandSyncPresentationTest, TheFirstMatchingRowDecides) {
    // The order of the rules matters where several fit. An in-flight command with an applied
    // receipt fits rules 1 and 3 and shows as sending, and one in attention with the same receipt
    // stays in attention by rule 2. After those two, a receipt outranks the status: a retry status
    // with an applied, reconciled receipt is synchronized. A conflict waits for the server only
    // when it is known to be retryable, so false and unknown both require attention. Receipt
    // sequence 0 counts as no receipt, which is why a rejected receipt under a retry status then
    // shows retryScheduled instead of requiresAttention.
    const std::vector<PresentationRow> rows = {
        {"1 in flight over an applied receipt", receiptCommandView(ViewStatus::inFlight, "applied", false, {}, true),
         ViewShown::sending},
        {"1 in flight without receipt", storedCommandView(ViewStatus::inFlight), ViewShown::sending},
        {"2 attention over an applied receipt", receiptCommandView(ViewStatus::attention, "applied", false, {}, true),
         ViewShown::requiresAttention},
        {"3 applied receipt, feed reconciled", receiptCommandView(ViewStatus::applied, "applied", false, {}, true),
         ViewShown::synchronized},
        {"3 duplicate receipt, feed not yet applied", receiptCommandView(ViewStatus::duplicate, "duplicate"),
         ViewShown::receiptAcceptedAwaitingReconciliation},
        {"3 applied receipt decides over a retry status",
         receiptCommandView(ViewStatus::retry, "applied", {}, {}, true), ViewShown::synchronized},
        {"4 rejected receipt", receiptCommandView(ViewStatus::retry, "rejected"), ViewShown::requiresAttention},
        {"5 conflict, not retryable", receiptCommandView(ViewStatus::retry, "conflict", false, "dependency_pending"),
         ViewShown::requiresAttention},
        {"5 conflict, retryable unknown", receiptCommandView(ViewStatus::retry, "conflict", {}, "dependency_pending"),
         ViewShown::requiresAttention},
        {"6 conflict, retryable, dependency pending",
         receiptCommandView(ViewStatus::retry, "conflict", true, "dependency_pending"),
         ViewShown::awaitingServerDependency},
        {"6 conflict, retryable, dependency missing",
         receiptCommandView(ViewStatus::retry, "conflict", true, "dependency_missing"),
         ViewShown::awaitingServerDependency},
        {"7 conflict, retryable, stale revision",
         receiptCommandView(ViewStatus::retry, "conflict", true, "stale_revision"), ViewShown::retryScheduled},
        {"8 pending external, dependency missing",
         receiptCommandView(ViewStatus::pendingExternal, "pending_external", true, "dependency_missing"),
         ViewShown::awaitingServerDependency},
        {"9 pending external, payment provider",
         receiptCommandView(ViewStatus::pendingExternal, "pending_external", true, "provider_pending"),
         ViewShown::awaitingExternalConfirmation},
        {"10 rejected status", storedCommandView(ViewStatus::rejected), ViewShown::requiresAttention},
        {"10 conflict status", storedCommandView(ViewStatus::conflict), ViewShown::requiresAttention},
        {"11 retry status", storedCommandView(ViewStatus::retry, "transport_unavailable"), ViewShown::retryScheduled},
        {"12 pending external on a local dependency",
         storedCommandView(ViewStatus::pendingExternal, "dependency_not_ready"), ViewShown::awaitingLocalDependency},
        {"13 pending external, another error", storedCommandView(ViewStatus::pendingExternal, "receipt_probe_failed"),
         ViewShown::verifyingServerReceipt},
        {"13 pending external, no error", storedCommandView(ViewStatus::pendingExternal),
         ViewShown::verifyingServerReceipt},
        {"14 applied without a receipt row", storedCommandView(ViewStatus::applied), ViewShown::verifyingServerReceipt},
        {"14 duplicate without a receipt row", storedCommandView(ViewStatus::duplicate),
         ViewShown::verifyingServerReceipt},
        {"15 pending without receipt", storedCommandView(ViewStatus::pending), ViewShown::awaitingSynchronization},
        {"receipt sequence 0 is ignored",
         receiptCommandView(ViewStatus::pending, "applied", false, {}, true, /*sequence=*/0),
         ViewShown::awaitingSynchronization},
        {"receipt sequence 0 leaves a retry to the status",
         receiptCommandView(ViewStatus::retry, "rejected", false, {}, false, /*sequence=*/0),
         ViewShown::retryScheduled},
    };
    // The row name is printed on a mismatch, so the failing rule can be found without counting
    // rows.
    for (const PresentationRow& row : rows) EXPECT_EQ(commandSyncPresentation(row.view), row.expected) << row.name;
}

// Kept apart from PresentationRow because the expected value is of the coarser enum.
struct SyncStateRow {
    const char* name;
    V3CommandDeliveryView view;
    ClientMutationSyncState expected;
};

TEST(CommandSyncPresentationTest, ClientSyncStateOfEachPresentation) {
    using State = ClientMutationSyncState;
    // Ten presentations fold into four states. Synchronized, accepted and requiring attention keep
    // a state of their own, and the other seven become pendingSynchronization. An applied status
    // without a receipt is among the seven, since the receipt still has to be verified. A new
    // presentation needs a row here and a decision about which state it belongs to.
    const std::vector<SyncStateRow> rows = {
        {"synchronized", receiptCommandView(ViewStatus::applied, "applied", false, {}, true), State::synchronized},
        {"accepted, awaiting reconciliation", receiptCommandView(ViewStatus::applied, "applied"),
         State::receiptAcceptedAwaitingReconciliation},
        {"requires attention", storedCommandView(ViewStatus::attention), State::requiresAttention},
        {"sending", storedCommandView(ViewStatus::inFlight), State::pendingSynchronization},
        {"retry scheduled", storedCommandView(ViewStatus::retry), State::pendingSynchronization},
        {"awaiting synchronization", storedCommandView(ViewStatus::pending), State::pendingSynchronization},
        {"awaiting local dependency", storedCommandView(ViewStatus::pendingExternal, "dependency_not_ready"),
         State::pendingSynchronization},
        {"awaiting server dependency",
         receiptCommandView(ViewStatus::pendingExternal, "pending_external", true, "dependency_pending"),
         State::pendingSynchronization},
        {"awaiting external confirmation",
         receiptCommandView(ViewStatus::pendingExternal, "pending_external", true, "provider_pending"),
         State::pendingSynchronization},
        {"verifying server receipt", storedCommandView(ViewStatus::applied), State::pendingSynchronization},
    };
    for (const SyncStateRow& row : rows) EXPECT_EQ(clientMutationSyncState(row.view), row.expected) << row.name;
}

TEST(CommandSyncPresentationTest, AClientIsPendingOrNeedsAttentionByAnyOfItsCommands) {
    // synced and accepted differ only in the feed: both have an applied receipt, but only the
    // first is reconciled.
    const V3CommandDeliveryView synced = receiptCommandView(ViewStatus::applied, "applied", false, {}, true);
    const V3CommandDeliveryView accepted = receiptCommandView(ViewStatus::applied, "applied");
    const V3CommandDeliveryView waiting = storedCommandView(ViewStatus::pending);
    const V3CommandDeliveryView rejected = storedCommandView(ViewStatus::rejected);
    struct Row {
        const char* name;
        std::vector<V3CommandDeliveryView> views;
        // The two flags are independent. A rejected command sets attention without pending, and a
        // waiting one does the reverse.
        bool pending;
        bool attention;
    };
    // One command is enough to set a flag for the whole client, whatever its position in the list.
    // An accepted receipt has its own sync state, yet it counts as pending here, so the pending
    // flag covers more than pendingSynchronization.
    const std::vector<Row> rows = {
        {"all synchronized", {synced, synced}, false, false},
        {"an accepted receipt still counts as pending", {synced, accepted}, true, false},
        {"a waiting command", {waiting, synced}, true, false},
        {"a rejected command", {synced, rejected}, false, true},
        {"both", {rejected, waiting}, true, true},
    };
    for (const Row& row : rows) {
        const V3CommandStateSummary summary(row.views);
        EXPECT_EQ(summary.hasPendingSynchronization(), row.pending) << row.name;
        EXPECT_EQ(summary.needsAttention(), row.attention) << row.name;
    }
}

TEST(CommandSyncPresentationTest, StoredStatusTextsReadBackAndOthersAreRefused) {
    // These texts are stored in the database, so changing a spelling would make existing rows
    // unreadable. Note that in_flight and pending_external differ from the enum names.
    const std::vector<std::pair<const char*, ViewStatus>> known = {
        {"pending", ViewStatus::pending},     {"in_flight", ViewStatus::inFlight},
        {"retry", ViewStatus::retry},         {"pending_external", ViewStatus::pendingExternal},
        {"applied", ViewStatus::applied},     {"duplicate", ViewStatus::duplicate},
        {"conflict", ViewStatus::conflict},   {"rejected", ViewStatus::rejected},
        {"attention", ViewStatus::attention},
    };
    for (const auto& [text, status] : known) EXPECT_EQ(parseCommandDeliveryStatus(text), status) << text;
    // Matching is exact: the enum's own spelling, another letter case, a trailing space and an
    // empty text are all refused, with no trimming or fallback status.
    for (const char* text : {"inFlight", "IN_FLIGHT", "pending ", ""}) {
        // Caught by hand rather than with EXPECT_THROW, because the code and the message are
        // checked as well. An exception of another type is not caught here and fails the test.
        try {
            parseCommandDeliveryStatus(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const NurvV3ClientPilotMutationException& error) {
            EXPECT_EQ(error.code(), "runtime_read_status_invalid") << text;
            // The refused text is repeated unchanged in the message, so "pending " keeps its space
            // before the full stop.
            EXPECT_EQ(error.message(), "Unsupported durable v3 operation status: " + std::string(text) + ".");
        }
    }
}

}  // namespace
}  // namespace nurv
