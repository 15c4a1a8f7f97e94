#include "shell/state/found_rental_opening.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "shell/search/workspace_search.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"

#include <exception>

namespace nurv {

std::vector<RentalRecord> foundRentalRows(const std::vector<RentalRecord>& running, const std::string& identifier) {
    const std::string wanted = trimText(identifier);
    std::vector<RentalRecord> rows;
    if (wanted.empty()) return rows;
    for (const RentalRecord& row : running) {
        const std::string id = rentalGroupIdentifier(row);
        if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
        if (id == wanted) rows.push_back(row);
    }
    return rows;
}

QCoro::Task<void> openFoundRental(AppShellRuntime* runtime, std::string identifier) {
    AppShellState* shell = &runtime->state;
    std::vector<RentalRecord> rows;
    std::exception_ptr failure;
    try {
        rows = foundRentalRows(shell->lists.workspace.runningRentals, identifier);
        if (rows.empty()) throw StateError("Прокат больше не найден в локальных данных.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (shell->mounted()) co_await shell->showOperationError(kFoundRecordNotOpenedTitle, failure);
        co_return;
    }
    co_await openSection(shell, AppSection::rental);
    if (!shell->mounted() || !runtime->rentalGroupRoad) co_return;
    static_cast<void>(runtime->rentalGroupRoad(std::move(rows)));
}

}  // namespace nurv
