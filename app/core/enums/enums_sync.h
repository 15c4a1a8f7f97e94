#pragma once
// Enumerations of the sync engine and of the command pipeline.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(NextSyncRefreshScope, cashAndReports, catalog, clientPhotos, clients, rentalsAndInventory, repairs,
          staffAndAccess, syncStatus);

// What an offline grant may be used for.
NURV_ENUM_PRINTED(CommandFactoryMode, "NurvV3OfflineGrantPurpose", createCommand, drainExistingCommand);
NURV_ENUM(NurvV3ClientPilotDurableOperationStatus, applied, attention, conflict, duplicate, inFlight, pending,
          pendingExternal, rejected, retry);
NURV_ENUM(NurvV3ClientPilotOperationDeliveryState, awaitingExternalConfirmation, awaitingLocalDependency,
          awaitingServerDependency, awaitingSynchronization, receiptAcceptedAwaitingReconciliation, requiresAttention,
          retryScheduled, sending, synchronized, verifyingServerReceipt);
NURV_ENUM(NurvV3ClientPilotLocalMutationState, pendingSynchronization, receiptAcceptedAwaitingReconciliation,
          requiresAttention, synchronized);
NURV_ENUM(NurvV3ClientPilotLocalCardStage, activationAcceptedAwaitingReconciliation, activeVerified,
          consentAndActivationPending, issuedAwaitingConsent, requiresAttention);
// A payout awaits reconciliation until its confirmation is recorded.
NURV_ENUM(NurvV3CashPayoutAttentionState, awaitingReconciliation, confirmationRecorded);

}  // namespace nurv
