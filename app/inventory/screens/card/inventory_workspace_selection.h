#pragma once
// The workspace selection the bike card's links use: the selected rental
// with its notice, the rentals section opened on it, and the entity-cache
// read of one unit's rentals that the card's history shows.

#include "cache/records/rental_record.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;
class AppShellState;

// Selected rental := the rental; "Выбран прокат: " and its inventory name.
void selectRentalInWorkspace(AppShellState& state, const RentalRecord& rental);
// The selection, then the rentals section ("Открыть прокат", a rental
// chosen in the card's history).
void openRentalFromInventory(AppShellRuntime& runtime, const RentalRecord& rental);
// The unit's rentals by its server id from the entity cache, newest first.
std::function<std::vector<RentalRecord>(const std::string& serverId)> inventoryUnitRentalLoader(
    AppShellRuntime& runtime);

}  // namespace nurv
