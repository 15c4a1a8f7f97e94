#pragma once
// The rentals list's contract actions over the shell: "Незавершённые
// договоры" (the employee's unfinished contract requests) and "Посмотреть
// договор" (the signed contract of a rental, checked against the account
// and kept per account for offline reading).

#include "cache/records/rental_record.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace nurv {

class AppShellRuntime;
class ShellNewRental;

// The view's access condition, captured now: the shell mounted, the same
// non-partner user, login generation, server address and selected point,
// the rental section's view right and the rental's point in the user's
// points. Reads memory only (it runs every 250 ms).
std::function<bool()> contractViewAllowed(AppShellRuntime& runtime, const std::string& rentalPointId);

void reviewPendingRentalContractsOver(ShellNewRental& road, QPointer<QWidget> context);
void openRentalContractView(AppShellRuntime& runtime, ShellNewRental& road, QPointer<QWidget> context,
                            const RentalRecord& rental);

}  // namespace nurv
