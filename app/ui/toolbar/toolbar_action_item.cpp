#include "ui/toolbar/toolbar_action_item.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/spinning_icon.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace nurv {

QString toolbarLabelLines(const QString& label, const QFontMetrics& metrics, int maxWidth) {
    if (metrics.horizontalAdvance(label) <= maxWidth) return label;
    // Words onto the first line while they fit; the rest on the second,
    // cut only when even that does not fit.
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype next = 0;
    for (; next < words.size(); ++next) {
        const QString longer = first.isEmpty() ? words[next] : first + QLatin1Char(' ') + words[next];
        if (!first.isEmpty() && metrics.horizontalAdvance(longer) > maxWidth) break;
        first = longer;
    }
    first = metrics.elidedText(first, Qt::ElideRight, maxWidth);
    if (next >= words.size()) return first;
    const QString rest = words.mid(next).join(QLatin1Char(' '));
    return first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, maxWidth);
}

ToolbarActionItem::ToolbarActionItem(ToolbarActionItemOptions options, QWidget* parent)
    : QPushButton(parent), options_(options) {
    setToolbarItemKind(this, ToolbarItemKind::button, options.label);
    const bool enabled = static_cast<bool>(options.onPressed);
    setEnabled(enabled);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addStretch(1);
    if (!options.icon.isNull()) {
        if (options.busy) {
            // On the filled primary button the turning icon takes the text's
            // colour as well.
            const QIcon turning =
                options.primary ? tintedIcon(options.icon,
                                             enabled ? currentAppColors().onPrimary : currentAppColors().textMuted, 18)
                                : options.icon;
            spinner_ = new SpinningIcon(turning, 18, this);
            spinner_->setObjectName(QStringLiteral("toolbar-action-spinner"));
            row->addWidget(spinner_);
        } else {
            icon_ = new QLabel(this);
            icon_->setObjectName(QStringLiteral("toolbar-action-icon"));
            row->addWidget(icon_);
        }
    }
    const int maxWidth = options.primary ? kToolbarPrimaryLabelMaxWidth : kToolbarLabelMaxWidth;
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("toolbar-action-label"));
    QFont f = label_->font();
    f.setPixelSize(14);
    f.setBold(true);
    label_->setFont(f);
    label_->setText(toolbarLabelLines(options.label, QFontMetrics(f), maxWidth));
    label_->setMaximumWidth(maxWidth);
    label_->setToolTip(options.label);
    row->addWidget(label_);
    row->addStretch(1);
    setFixedHeight(46);
    applyLook();
    if (options.onPressed) connect(this, &QPushButton::clicked, this, [cb = options.onPressed] { cb(); });
}

void ToolbarActionItem::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // An item disabled or enabled later (a selection that comes and goes)
    // looks the part.
    if (event->type() == QEvent::EnabledChange && label_ != nullptr) applyLook();
}

void ToolbarActionItem::applyLook() {
    const AppColors& c = currentAppColors();
    const bool enabled = isEnabled();
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // On the filled primary button the icon is drawn in the text's colour:
    // in its own colours it would vanish into the fill.
    const QColor primaryInk = enabled ? c.onPrimary : c.textMuted;
    QColor fill, border, text;
    if (options_.primary) {
        setMinimumSize(132, 46);
        fill = enabled ? c.primary : c.border;
        border = fill;
        text = primaryInk;
    } else {
        setMinimumSize(86, 46);
        fill = c.surface;
        border = !enabled ? c.border : options_.destructive ? c.danger : c.border;
        text = !enabled ? c.textMuted : options_.destructive ? c.danger : c.text;
    }
    // The icon in the text's colour: a drawn icon is black as made, and
    // would not read on the dark theme's surface.
    if (icon_ != nullptr) icon_->setPixmap(tintedIcon(options_.icon, text, 18).pixmap(18, 18));
    // One sheet for the button and its text: Qt parses and matches every
    // widget's own sheet apart, and a toolbar holds several buttons.
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                       "QPushButton:hover { border-color: %3; }"
                       "QLabel#toolbar-action-label { color: %4; background: transparent; }")
            .arg(fill.name(), border.name(), options_.primary ? border.name() : c.borderStrong.name(), text.name()));
}

QSize ToolbarActionItem::sizeHint() const {
    // The content lives in a layout, which the button's own hint ignores.
    return layout()->sizeHint().expandedTo(minimumSize());
}

}  // namespace nurv
