#pragma once
// "Изменить способ оплаты" of the rentals list's row menu: the amount still
// owed taken with the chosen method (a rental_update in the next mode, a
// patch of each row in the legacy mode), and an administrator's re-split of
// an accepted payment (a rental_admin_correction of the payment alone).

#include "cache/records/rental_record.h"
#include "core/database/main_database.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rentals/screens/initial/rental_edit_dialog_opening.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the payment flows need beyond the change shell: the composition
// dialog (empty: no allocation) and the selection of the changed rental.
struct RentalPaymentChangeHooks {
    PaymentCompositionEditor composition;
    std::function<void(const RentalRecord&)> selectRental;
};

// `choice`: "Наличные", "Карта", "Перевод" or "payment_allocation".
QCoro::Task<void> changeRentalPaymentFromList(RentalChangeShell* shell, RentalPaymentChangeHooks hooks,
                                              std::vector<RentalRecord> rows, std::string choice,
                                              ProtectedActionAppliedMarker* applied);

// The allocation, preset with the label's method when one is given.
QCoro::Task<void> allocateRentalPaymentFromList(RentalChangeShell* shell, RentalPaymentChangeHooks hooks,
                                                std::vector<RentalRecord> rows, std::optional<std::string> presetLabel,
                                                ProtectedActionAppliedMarker* applied);

// One legacy row: the patch merged into the group's pending rental.create
// (a row not yet on the server) or queued as a table.patch, and its
// rental_cache row, in one transaction.
void patchLegacyRentalPayment(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                              const std::string& label, const RentalRecord& row);

// The proposal of the allocation for a preset method: the paid amount less
// the client-balance part with that method, then the balance part.
std::vector<PaymentMethodAmount> presetPaymentProposal(const std::vector<PaymentMethodAmount>& current,
                                                       const std::string& method, Money paid);

}  // namespace nurv
