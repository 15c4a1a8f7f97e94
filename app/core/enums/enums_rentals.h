#pragma once
// Enumerations of business operations and rentals, rental changes and close,
// tariffs and contracts.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(NurvRentalTariffAudience, childBike, childSeat, standard, sup);
NURV_ENUM(NurvRentalTariffBillingMode, fixedPeriod, startedPeriods, untilLocalTime);
NURV_ENUM_PRINTED(RentalCacheReadPolicy, "NurvV3SnapshotReadPolicy", validOnly, cashReviewRecovery);
// What the rental workspace's three contexts let its views use.
NURV_ENUM_PRINTED(RentalContextStatus, "NurvV3RentalContextPhase", online, offline, blocked);
NURV_ENUM_PRINTED(InventoryContextStatus, "NurvV3InventoryPhase", online, offline, blocked);
NURV_ENUM_PRINTED(TariffContextStatus, "NurvV3TariffPhase", online, offline, blocked);

NURV_ENUM(RentalCloseMode, finalReturn, partial);
NURV_ENUM(NurvV3RentalCloseScope, finalReturn, partial);
NURV_ENUM(NurvV3RentalSettlementBasis, calculated, earlyRefund, preserve);
NURV_ENUM(NurvV3RentalCloseReturnOverlayKind, bike, rentalItem);

NURV_ENUM(RentalContractState, applied, awaitingSignature, expired, signed_, superseded);

}  // namespace nurv
