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

// The protected action guard's own sets (rules/guard/protected_action_model.h).
// A protected action's domain is a RuleDomain.
NURV_ENUM_PRINTED(GuardPlatform, "HostPlatform", windows);
// In the order of the guard's action table; adapter inputs sort by it.
NURV_ENUM_PRINTED(ProtectedAction, "RentalRepairAction", rentalView, rentalCreate, rentalEdit, rentalClose,
                  rentalCancel, rentalReopen, rentalDelete, repairView, repairCreate, repairEdit, repairStatusChange,
                  repairIssue, repairReopen, repairDelete);
NURV_ENUM_PRINTED(GuardResolution, "AdapterInputResolution", resolved, unknown, ambiguous);
NURV_ENUM_PRINTED(ProtectedActionKind, "ProtectedGuardOperationClassV2", read, mutation, onlineDelete, unsupported);
NURV_ENUM_PRINTED(TransactionResultState, "LegacyProbeStatus", completed, unavailable, ambiguous);
// What the application itself decided, and the signed candidate rules' effect
// as the shadow comparison holds it: a legacy outcome maps to the candidate
// outcome of the same name.
NURV_ENUM(LegacyProbeOutcome, allow, deny);
NURV_ENUM(ShadowCandidateStatus, ambiguous, error, evaluated, unavailable);
// Its own type beside RuleEffect: the comparison never sets the two equal.
NURV_ENUM(ShadowCandidateOutcome, allow, deny, requireConfirmation);
NURV_ENUM(ShadowObservationClassification, legacyOnly, match, mismatch);
NURV_ENUM(LegacyOnlyReason, ambiguousAdapterInput, candidateAmbiguous, candidateError, candidateUnavailable,
          legacyProbeAmbiguous, legacyProbeUnavailable, protectedGuard, unknownAdapterInput);

}  // namespace nurv
