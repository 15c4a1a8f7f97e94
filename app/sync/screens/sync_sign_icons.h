#pragma once
// The small signs the sync views draw in a role colour: error sign, check
// mark, two-arrow sync sign, minus and plus in a circle, and the receipt of
// the details dialog.

#include <QColor>
#include <QIcon>

namespace nurv {

enum class SyncSign { error, check, sync, minusCircle, plusCircle, receipt };

QIcon syncSignIcon(SyncSign sign, const QColor& color, int size = 20);

}  // namespace nurv
