#include "rentals/tariffs/screens/registry_change_rebuild.h"

#include "cache/records/projections/stored_inventory_category_registry.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace nurv {

void rebuildOnRegistryChange(StoredInventoryCategoryRegistry& store, QObject* page, std::function<void()> rebuild) {
    QPointer<QObject> guard(page);
    store.addListener([guard, rebuild = std::move(rebuild)] {
        if (guard.isNull()) return;
        QMetaObject::invokeMethod(
            guard,
            [guard, rebuild] {
                if (!guard.isNull()) rebuild();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace nurv
