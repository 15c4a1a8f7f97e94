#pragma once
// The registry refresh: the organisation's category catalog and its contract
// rules read again from the server and stored.

#include "shell/categories/inventory_category_server.h"

#include <QCoroTask>

#include <memory>

namespace nurv {

class StoredInventoryCategoryRegistry;

// Nothing while a save runs, nobody is signed in or the store is gone. A
// server that knows only the first equipment version marks the store (saves
// are then refused) and the stored registry, or else the first version's
// catalog, is used. An answer is dropped when the account or the store's
// save generation moved meanwhile. Failures reach the caller.
QCoro::Task<void> refreshInventoryCategoryRegistry(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                                   InventoryCategoryServer server);

}  // namespace nurv
