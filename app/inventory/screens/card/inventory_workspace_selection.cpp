/*
 * Puts a chosen rental into the shell state, optionally followed by a switch to the rentals
 * section, and supplies a cache loader bound to the runtime.
 */
#include "inventory/screens/card/inventory_workspace_selection.h"

#include "cache/lists/cached_rental_lists.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"

namespace nurv {

void selectRentalInWorkspace(AppShellState& state, const RentalRecord& rental) {
    AppShellState* shell = &state;
    // The change borrows `rental`, so the record must stay alive until it has run.
    shell->applyChange([shell, &rental] {
        shell->selectedRental = rental;
        shell->postStatus("Выбран прокат: " + rental.inventory_name);
    });
}

void openRentalFromInventory(AppShellRuntime& runtime, const RentalRecord& rental) {
    selectRentalInWorkspace(runtime.state, rental);
    // Opened after the selection, so the section finds its rental already set.
    static_cast<void>(openSection(&runtime.state, AppSection::rental));
}

std::function<std::vector<RentalRecord>(const std::string& serverId)> inventoryUnitRentalLoader(
    AppShellRuntime& runtime) {
    // The loader keeps this pointer: the runtime must outlive it.
    AppShellRuntime* owner = &runtime;
    return [owner](const std::string& serverId) {
        return listCachedRentalsOfBike(owner->services.listReader.get(), serverId);
    };
}

}  // namespace nurv
