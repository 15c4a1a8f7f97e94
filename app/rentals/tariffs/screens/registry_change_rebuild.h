#pragma once
// Rebuilds a page after each change of the category registry, on a later
// turn of the loop (the store notifies from inside its own writes) and only
// while the page lives.

#include <functional>

class QObject;

namespace nurv {

class StoredInventoryCategoryRegistry;

void rebuildOnRegistryChange(StoredInventoryCategoryRegistry& store, QObject* page, std::function<void()> rebuild);

}  // namespace nurv
