#pragma once
// The inputs with which the rental edit flow opens the rental edit dialog:
// for an open group being edited, or for a group without open items shown
// as a read-only card.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// (amount, current composition, flag) -> the new composition, or none when
// the composition dialog was cancelled.
using PaymentCompositionEditor = std::function<QCoro::Task<std::optional<std::vector<PaymentMethodAmount>>>(
    Money, std::vector<PaymentMethodAmount>, bool)>;

struct RentalEditDialogOpening {
    std::vector<RentalRecord> rentals;
    std::vector<InventoryItemRecord> inventoryItems;
    std::vector<ClientRecord> clients;
    std::vector<RentalPoint> points;
    std::vector<EmployeeRecord> employees;
    bool shellBusy = false;
    bool startTimeEditable = true;
    bool paymentEditable = true;
    bool editing = false;
    bool superAdministrator = false;  // the first, second and third flag alike
    bool correctionMode = false;      // the first and second flag alike
    std::optional<Money> storedPaidAmount;
    std::vector<PaymentMethodAmount> storedComposition;
    std::optional<std::string> storedComment;
    std::optional<RentalDepositState> storedDeposit;
    PaymentCompositionEditor compositionEditor;
    bool readOnlyCard = true;
};

struct RentalEditWorkspace {
    std::vector<InventoryItemRecord> inventory;
    std::vector<ClientRecord> allClients;
    std::vector<ClientRecord> filteredClients;
    std::vector<RentalPoint> pointsInUserScope;
    std::vector<EmployeeRecord> employees;
    bool busy = false;
};

struct RentalEditRights {
    bool canEditRentals = false;
    bool superAdministrator = false;
    bool correctionMode = false;
};

// The stored rental's payload, when there is one, gives the paid amount
// (StateError "Оплаченная сумма проката в кэше некорректна." when broken),
// the comment and the deposit; the composition is the one the caller read
// back for it.
RentalEditDialogOpening rentalEditDialogOpeningForEdit(const std::vector<RentalRecord>& records,
                                                       const RentalEditWorkspace& workspace,
                                                       const RentalEditRights& rights,
                                                       const std::optional<Json>& storedPayload,
                                                       std::vector<PaymentMethodAmount> storedComposition,
                                                       PaymentCompositionEditor compositionEditor);
RentalEditDialogOpening rentalEditDialogOpeningForCard(const std::vector<RentalRecord>& records,
                                                       const RentalEditWorkspace& workspace);

}  // namespace nurv
