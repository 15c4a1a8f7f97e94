#pragma once
// Enumerations of business operations and rentals, rental changes and close,
// tariffs and contracts.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(NurvRentalTariffAudience, childBike, childSeat, standard, sup);
NURV_ENUM(NurvRentalTariffBillingMode, fixedPeriod, startedPeriods, untilLocalTime);
NURV_ENUM(NurvV3SnapshotReadPolicy, cashReviewRecovery, validOnly);
NURV_ENUM(NurvV3RentalContextPhase, blocked, offline, online);
NURV_ENUM(NurvV3InventoryPhase, blocked, offline, online);
NURV_ENUM(NurvV3TariffPhase, blocked, offline, online);

NURV_ENUM(RentalCloseMode, finalReturn, partial);
NURV_ENUM(NurvV3RentalCloseScope, finalReturn, partial);
NURV_ENUM(NurvV3RentalSettlementBasis, calculated, earlyRefund, preserve);
NURV_ENUM(NurvV3RentalCloseReturnOverlayKind, bike, rentalItem);

NURV_ENUM(RentalContractState, applied, awaitingSignature, expired, signed_, superseded);

}  // namespace nurv
