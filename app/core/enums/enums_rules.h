#pragma once
// Enumerations of signed rules, signed settings and protected actions.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(RuleDomain, rental, repair);
NURV_ENUM(RuleEffect, allow, deny, requireConfirmation);

// Why a signed document is refused, in the order the parsers check.
NURV_ENUM(SignedRulePackageFailureCode, oversized, malformedUtf8, malformedJson, nonCanonical, incompatible, integrity,
          binding, signature);
NURV_ENUM(SignedRuleDistributionHeadFailureCode, oversized, malformedUtf8, malformedJson, nonCanonical, binding,
          signature, incompatible);
NURV_ENUM(SignedRuleDistributionPageFailureCode, oversized, malformedUtf8, malformedJson, nonCanonical, binding,
          signature, incompatible, notCurrent);
NURV_ENUM(NurvSettingsDeliveryFailureCode, oversized, malformedUtf8, malformedJson, nonCanonical, signature,
          incompatible, integrity);
// The parsers name these reasons by what they reject.
using RulePackageRejection = SignedRulePackageFailureCode;
using RuleHeadRejection = SignedRuleDistributionHeadFailureCode;
using RulePageRejection = SignedRuleDistributionPageFailureCode;
using SettingsDeliveryRejection = NurvSettingsDeliveryFailureCode;

NURV_ENUM(RuleDistributionHeadStoreFailureCode, capacity, conflict, degraded, integrity, replay, unsafeRoot);
NURV_ENUM(RuleDistributionHeadStoreStatus, degraded, empty, exact);
NURV_ENUM(RuleDistributionStatus, capacityLegacyOnly, degraded, empty, forkRejected, gapRejected, invalidHead,
          invalidPage, observedHeadChangedLegacyOnly, offlineBehindObservedHead, offlineFreshLkg, offlineNoObservedHead,
          onlineAtHeadExpired, onlineAtHeadFresh, onlineAtHeadIncompatible, onlineAtHeadScheduled, onlineAtHeadStale,
          onlinePartial, payloadMismatch, replayRejected, secureHighWaterRejected, trustedClockRejected);
NURV_ENUM(VerifiedRuleStoreFailureCode, capacity, conflict, degraded, integrity, unsafeRoot);
NURV_ENUM(VerifiedRuleStoreViewStatus, degraded, empty, exactFresh, expired, incompatibleEvaluator, scheduled,
          secureHighWaterRejected, stale);

NURV_ENUM(NurvSettingsProfile, android, common, windows);
NURV_ENUM(NurvSettingsAvailability, offlineFreshLkg, onlineFresh);

NURV_ENUM(HostPlatform, windows);
NURV_ENUM(ShadowHostDomain, rental, repair);
NURV_ENUM(RentalRepairAction, rentalCancel, rentalClose, rentalCreate, rentalDelete, rentalEdit, rentalReopen,
          rentalView, repairCreate, repairDelete, repairEdit, repairIssue, repairReopen, repairStatusChange,
          repairView);
NURV_ENUM(AdapterInputResolution, ambiguous, resolved, unknown);
NURV_ENUM(ProtectedGuardOperationClassV2, mutation, onlineDelete, read, unsupported);
NURV_ENUM(LegacyProbeStatus, ambiguous, completed, unavailable);
NURV_ENUM(LegacyProbeOutcome, allow, deny);
NURV_ENUM(ShadowCandidateStatus, ambiguous, error, evaluated, unavailable);
NURV_ENUM(ShadowCandidateOutcome, allow, deny, requireConfirmation);
NURV_ENUM(ShadowObservationClassification, legacyOnly, match, mismatch);
NURV_ENUM(LegacyOnlyReason, ambiguousAdapterInput, candidateAmbiguous, candidateError, candidateUnavailable,
          legacyProbeAmbiguous, legacyProbeUnavailable, protectedGuard, unknownAdapterInput);

}  // namespace nurv
