/*
 * Turns a registry notification into a queued call on the page, holding the page by QPointer so
 * that a listener still registered after the page is gone does nothing.
 */
#include "rentals/tariffs/screens/registry_change_rebuild.h"

#include "cache/records/projections/stored_inventory_category_registry.h"
#include "ui/dialogs/screen_dialog.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace nurv {

void rebuildOnRegistryChange(StoredInventoryCategoryRegistry& store, QWidget* page, std::function<void()> rebuild) {
    QPointer<QWidget> guard(page);
    store.addListener([guard, rebuild = std::move(rebuild)] {
        if (guard.isNull()) return;
        QMetaObject::invokeMethod(
            guard,
            [guard, rebuild] {
                if (!guard.isNull()) afterDialogsOver(guard.data(), rebuild);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace nurv
