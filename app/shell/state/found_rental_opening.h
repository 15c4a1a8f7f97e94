#pragma once
// Opening a rental the workspace search suggested: its running items are
// gathered again from the workspace's lists (the rental may have ended since
// the search), the rentals section is opened and the rental group's card
// shown, from which the edit starts.

#include "cache/records/rental_record.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;

// The running items whose rental identifier (the trimmed group id) is
// `identifier`, in list order; none for an empty identifier. A running item
// without an identifier fails every opening with "Прокат не имеет UUID
// нового API", since the group it belongs to cannot be told.
std::vector<RentalRecord> foundRentalRows(const std::vector<RentalRecord>& running, const std::string& identifier);

// A rental gone from the running list fails with "Прокат больше не найден в
// локальных данных." under "Результат поиска не открыт" (as does an item
// without an identifier, with its own words); otherwise the
// section opens and the runtime's rental group road shows the card.
QCoro::Task<void> openFoundRental(AppShellRuntime* runtime, std::string identifier);

}  // namespace nurv
