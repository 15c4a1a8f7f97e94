#include "ui/toolbar/toolbar_action_item.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/spinning_icon.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace nurv {

ToolbarActionItem::ToolbarActionItem(ToolbarActionItemOptions options, QWidget* parent) : QPushButton(parent) {
    setToolbarItemKind(this, ToolbarItemKind::button, options.label);
    const AppColors& c = currentAppColors();
    const bool enabled = static_cast<bool>(options.onPressed);
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // On the filled primary button the icon is drawn in the text's colour:
    // in its own colours it would vanish into the fill.
    const QColor primaryInk = enabled ? c.onPrimary : c.textMuted;
    const QIcon icon = options.primary ? tintedIcon(options.icon, primaryInk, 18) : options.icon;
    if (!icon.isNull()) {
        if (options.busy) {
            spinner_ = new SpinningIcon(icon, 18, this);
            spinner_->setObjectName(QStringLiteral("toolbar-action-spinner"));
            row->addWidget(spinner_);
        } else {
            auto* iconView = new QLabel(this);
            iconView->setObjectName(QStringLiteral("toolbar-action-icon"));
            iconView->setPixmap(icon.pixmap(18, 18));
            row->addWidget(iconView);
        }
    }
    const int maxWidth = options.primary ? kToolbarPrimaryLabelMaxWidth : kToolbarLabelMaxWidth;
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("toolbar-action-label"));
    QFont f = label_->font();
    f.setPixelSize(14);
    f.setBold(true);
    label_->setFont(f);
    label_->setText(QFontMetrics(f).elidedText(options.label, Qt::ElideRight, maxWidth));
    label_->setMaximumWidth(maxWidth);
    label_->setToolTip(options.label);
    row->addWidget(label_);
    row->addStretch(1);

    QColor fill, border, text;
    if (options.primary) {
        setMinimumSize(132, 46);
        fill = enabled ? c.primary : c.border;
        border = fill;
        text = primaryInk;
    } else {
        setMinimumSize(86, 46);
        fill = c.surface;
        border = options.destructive ? c.danger : c.border;
        text = !enabled ? c.textMuted : options.destructive ? c.danger : c.text;
    }
    setFixedHeight(46);
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                 "QPushButton:hover { border-color: %3; }")
                      .arg(fill.name(), border.name(), options.primary ? border.name() : c.borderStrong.name()));
    if (options.onPressed) connect(this, &QPushButton::clicked, this, [cb = options.onPressed] { cb(); });
}

QSize ToolbarActionItem::sizeHint() const {
    // The content lives in a layout, which the button's own hint ignores.
    return layout()->sizeHint().expandedTo(minimumSize());
}

}  // namespace nurv
