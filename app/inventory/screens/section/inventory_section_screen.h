#pragma once
// The inventory section in the shell's workspace: its list over the
// workspace's units, rentals and counters, the row actions bound to the
// fleet actions of the section's bike cards, which also open a unit's card,
// the add-inventory dialog and a search hit's card, and the number and QR
// transfer and the move of a unit to another point.

#include "cache/records/inventory_item_record.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/photos/bike_photos_from_files.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;

struct InventorySectionHooks {
    using UnitAction =
        std::function<void(AppShellRuntime& runtime, QPointer<QWidget> context, InventoryItemRecord unit)>;
    // In place of the section's own bike card and add-inventory dialog (a
    // test's stand-in); not set: the section's own.
    UnitAction openBikeEditDialog;
    std::function<void(AppShellRuntime& runtime, QPointer<QWidget> context)> openAddInventoryDialog;
    // The move of a free unit to another point; not set: the section's own.
    UnitAction startInventoryTransfer;
    // The number and QR transfer onto the unit, offered only for a unit
    // passing `isIdentityTransferTarget`; not set: the section's own.
    UnitAction startBikeIdentityTransfer;
    std::function<bool(const InventoryItemRecord& unit)> isIdentityTransferTarget;
    // The background confirmation of a recorded bike operation (it lives
    // with the cash shifts, above the inventory); not set: it leaves with
    // the next sync.
    std::function<void(AppShellRuntime& runtime, std::string operationId)> startBusinessAutoConfirmation;
    // The image picker of the card's photo gallery (a test's stand-in); not
    // set: the platform's file dialog.
    using ImagePicker = std::function<QCoro::Task<std::vector<ChosenPhotoFile>>()>;
    ImagePicker chooseBikePhotos;
};

// Adds the inventory section's entry; the section's shell side is made at
// its first use (the services exist only once the runtime has been
// initialised).
void registerInventorySectionScreens(SectionScreenRegistry& registry, InventorySectionHooks hooks = {});

}  // namespace nurv
