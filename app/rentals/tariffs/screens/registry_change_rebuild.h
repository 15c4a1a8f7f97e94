#pragma once
// Rebuilds a page after each change of the category registry, on a later
// turn of the loop (the store notifies from inside its own writes), only
// while the page lives and once no dialog opened from inside it is open
// (ui/dialogs/screen_dialog.h).

#include <functional>

class QWidget;

namespace nurv {

class StoredInventoryCategoryRegistry;

void rebuildOnRegistryChange(StoredInventoryCategoryRegistry& store, QWidget* page, std::function<void()> rebuild);

}  // namespace nurv
