#pragma once
// The owner change of the bike card over the shell: the request store over
// the main database and the partner routes of the signed-in user.

#include "cache/records/inventory_item_record.h"

#include <QCoroTask>
#include <QPointer>

class QWidget;

namespace nurv {

class AppShellRuntime;

// Opens "Владелец велосипеда" for the bike over `parent`; completes once it
// has closed (after a confirmed change or not).
QCoro::Task<void> openBikeOwnerChange(AppShellRuntime* runtime, QPointer<QWidget> parent, InventoryItemRecord bike);

}  // namespace nurv
