#include "ui/toolbar/toolbar_card_toggle.h"

#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

namespace nurv {

ToolbarCardToggle::ToolbarCardToggle(bool selected, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(QStringLiteral("Карточка"), parent) {
    setToolbarItemKind(this, ToolbarItemKind::toggle);
    setObjectName(QStringLiteral("toolbar-card-toggle"));
    setMinimumSize(102, 46);
    setFixedHeight(46);
    setCheckable(false);
    setProperty("selected", selected);
    const AppColors& c = currentAppColors();
    const QColor border = selected ? c.primary : c.border;
    const QColor fill = selected ? c.primaryTint : c.surface;
    const QColor text = selected ? c.primaryStrong : c.textMuted;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; color: %3;"
                                 " font-weight: 600; padding: 0 14px; }")
                      .arg(fill.name(), border.name(), text.name()));
    if (onPressed) connect(this, &QPushButton::clicked, this, [cb = std::move(onPressed)] { cb(); });
}

}  // namespace nurv
