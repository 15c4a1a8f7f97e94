#pragma once
// "Пробить чек ещё раз" and "Вернуть оплату через кассу" of the rentals
// list. Each works on one whole rental: the one server UUID that the
// selected rows carry as their group id, however many of its item rows are
// selected. The register's own operations are handed in as hooks and report
// their own outcomes.

#include "cache/records/rental_record.h"
#include "rentals/changes/actions/rental_change_actions.h"
#include "rentals/changes/register/rental_register_hooks.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct WholeRentalChoice {
    enum class Kind { none, one, several };
    Kind kind = Kind::none;
    // The rental's UUID, trimmed and lower-cased, for `one`.
    std::string rentalId;
    // The first row kept, for `one`.
    std::optional<RentalRecord> first;
};

// Keeps the first row of each row id, then collects the kept rows' group
// ids: none without rows, `several` for more than one rental. A row without
// a group id raises the StateError "Прокат не имеет UUID нового API".
WholeRentalChoice chooseWholeRental(const std::vector<RentalRecord>& rows);

// Nothing without rows or without the mounted view. Rows of several rentals:
// "Выбери один прокат целиком." under "Чек не пробит". The choice's error is
// raised to the caller.
QCoro::Task<void> printSelectedRentalReceipt(RentalChangeShell* shell, RentalRegisterHooks hooks,
                                             std::vector<RentalRecord> rows);

// The same choice; the refund goes to the point of the first kept row (else
// the workspace's point) and reports every refusal. Rows of several
// rentals: "Выбери один прокат целиком." under "Возврат не выполнен".
QCoro::Task<void> refundSelectedRental(RentalChangeShell* shell, RentalRegisterHooks hooks,
                                       std::vector<RentalRecord> rows);

// The row menu's print and refund flows for the hooks present, and the
// register test of a row's point. The menu does not wait for its flows, so
// a failure they raise is shown under the entry's title.
void addRentalRegisterFlows(RentalChangeFlows& flows, RentalChangeShell* shell, RentalRegisterHooks hooks);

}  // namespace nurv
