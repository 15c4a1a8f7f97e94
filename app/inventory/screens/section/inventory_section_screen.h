#pragma once
// The inventory section in the shell's workspace: its list over the
// workspace's units, rentals and counters, the row actions bound to the
// fleet actions, and the hooks through which the bike card, the add dialog,
// the point move and the number and QR transfer are opened. A hook that is
// not set leaves its control out.

#include "cache/records/inventory_item_record.h"
#include "shell/frame/section_screen_registry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace nurv {

class AppShellRuntime;

struct InventorySectionHooks {
    using UnitAction =
        std::function<void(AppShellRuntime& runtime, QPointer<QWidget> context, InventoryItemRecord unit)>;
    // "Редактирование велосипеда" of the unit (the list's "Открыть карточку").
    UnitAction openBikeEditDialog;
    // The add-inventory dialog ("Добавить инвентарь").
    std::function<void(AppShellRuntime& runtime, QPointer<QWidget> context)> openAddInventoryDialog;
    // The move of a free unit to another point.
    UnitAction startInventoryPointTransfer;
    // The number and QR transfer onto the unit, offered only for a unit
    // passing `isIdentityTransferTarget`.
    UnitAction startBikeIdentityTransfer;
    std::function<bool(const InventoryItemRecord& unit)> isIdentityTransferTarget;
};

// Adds the inventory section's entry; the section's shell side is made at
// its first use (the services exist only once the runtime has been
// initialised).
void registerInventorySectionScreens(SectionScreenRegistry& registry, InventorySectionHooks hooks = {});

}  // namespace nurv
