#include "ui/kit/hover_hint_wrapper.h"

#include <QWidget>

namespace nurv {

QWidget* wrapWithHoverHint(const QString& message, QWidget* child) {
    const QString trimmed = message.trimmed();
    if (child == nullptr || trimmed.isEmpty()) return child;
    child->setToolTip(trimmed);
    child->setToolTipDuration(kHoverHintDurationMs);
    return child;
}

}  // namespace nurv
