/*
 * Gives each kind of operation its own exception type under one shared base, so a caller can
 * handle a single kind or all of them together. The constructors take no arguments: neither the
 * operation id nor the payloads travel with the error, and a handler that needs them must already
 * hold them.
 */
#pragma once
// A business operation id that is already recorded with another payload.
// Each operation kind refuses with a type of its own so that callers can tell
// them apart; the texts are fixed.

#include "core/base/errors.h"

namespace nurv {

// The common catch type for the kinds below. In a chain of handlers it has to come after the
// specific ones, because the first matching handler wins and this one matches them all.
class OperationIdReusedError : public AppError {
protected:
    using AppError::AppError;
};

class RepairAggregateOperationReused : public OperationIdReusedError {
public:
    RepairAggregateOperationReused()
        : OperationIdReusedError("Repair aggregate operation id is already used by another payload.") {}
};

class RepairFinancialCorrectionOperationReused : public OperationIdReusedError {
public:
    RepairFinancialCorrectionOperationReused()
        : OperationIdReusedError("Repair financial correction operation id is already used by another payload.") {}
};

// A sibling of the other repair kinds, not their parent: a handler for this type does not see a
// reused aggregate, payment or warranty operation.
class RepairDetailsOperationReused : public OperationIdReusedError {
public:
    RepairDetailsOperationReused()
        : OperationIdReusedError("Repair details operation id is already used by another payload.") {}
};

class RepairPaymentCorrectionOperationReused : public OperationIdReusedError {
public:
    RepairPaymentCorrectionOperationReused()
        : OperationIdReusedError("Repair payment correction operation id is already used by another payload.") {}
};

class RepairWarrantyOperationReused : public OperationIdReusedError {
public:
    RepairWarrantyOperationReused()
        : OperationIdReusedError("Repair warranty operation id is already used by another payload.") {}
};

// Named a conflict, yet it shares the base of the types above, so a handler for
// OperationIdReusedError catches it too.
class BikeDetailsOperationIdConflict : public OperationIdReusedError {
public:
    BikeDetailsOperationIdConflict()
        : OperationIdReusedError("Bike details operation id is already used by another payload.") {}
};

class SalaryPayoutPaymentCorrectionIdConflict : public OperationIdReusedError {
public:
    SalaryPayoutPaymentCorrectionIdConflict()
        : OperationIdReusedError("Salary payout payment correction operation id is already used by another payload.") {}
};

class RentalPartialCloseIdConflict : public OperationIdReusedError {
public:
    RentalPartialCloseIdConflict()
        : OperationIdReusedError("Rental partial close operation id is already used by another payload.") {}
};

class RentalItemCorrectionIdConflict : public OperationIdReusedError {
public:
    RentalItemCorrectionIdConflict()
        : OperationIdReusedError("Rental item correction operation id is already used by another payload.") {}
};

// Kept apart from RentalItemCorrectionIdConflict, so handling one correction kind leaves the other
// to propagate.
class RentalAdminCorrectionIdConflict : public OperationIdReusedError {
public:
    RentalAdminCorrectionIdConflict()
        : OperationIdReusedError("Rental administrator correction operation id is already used by another payload.") {}
};

}  // namespace nurv
