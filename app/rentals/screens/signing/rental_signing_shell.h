#pragma once
// What the contract signing step needs of the application shell: the acting
// user, the loaded workspace lists it finds the point, employee, shift,
// booking and client in, the stores and clients, the register, and the
// signing dialog.

#include "cache/records/booking_record.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "rentals/operations/contracts/rental_contract_client.h"
#include "rentals/operations/contracts/rental_contract_intent_store.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/screens/signing/rental_contract_signing_session.h"
#include "rentals/screens/signing/rental_register_port.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RentalSigningShell {
public:
    virtual ~RentalSigningShell() = default;

    // The signed-in user's id; empty when nobody is signed in.
    virtual std::string currentActorId() = 0;
    virtual const LoginRecord* loginRecord() = 0;
    // False once the shell's view is gone (no screen to show a dialog on).
    virtual bool viewShown() = 0;
    virtual Clock& clock() = 0;

    virtual BusinessOperationStore& operationStore() = 0;
    virtual RentalContractIntentStore& contractIntents() = 0;
    virtual RentalContractClient& contractClient() = 0;
    virtual RentalPromotionsService& promotionService() = 0;
    virtual RentalRegisterPort& registerPort() = 0;
    // The category contract rules of the current rental documents; null
    // while none are loaded.
    virtual const ContractRuleLookup* contractRules() = 0;

    // The current client list when not empty, else the full list.
    virtual std::vector<ClientRecord> loadedClients() = 0;
    virtual std::vector<RentalPoint> loadedPoints() = 0;
    virtual std::vector<EmployeeRecord> loadedEmployees() = 0;
    virtual std::vector<EmployeeShiftRecord> loadedCashShifts() = 0;
    virtual std::vector<BookingRecord> loadedBookings() = 0;

    // Shows the signing dialog modally (a tap outside does not close it); the
    // model once the cashier continues after the signature, none when closed.
    virtual QCoro::Task<std::optional<RentalContractSigningModel>> showContractSigningDialog(
        RentalContractSigningDialog dialog) = 0;
};

}  // namespace nurv
