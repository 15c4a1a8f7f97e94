#include "ui/toolbar/toolbar_caption.h"

#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QHBoxLayout>
#include <QPainter>

namespace nurv {

ToolbarCaption::ToolbarCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setToolbarItemKind(this, ToolbarItemKind::label, text);
    QFont f = font();
    f.setPixelSize(12);
    // Medium-weight strokes reach the full colour at this small size, so the
    // caption keeps the text contrast.
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().textSecondary.name()));
}

ToolbarLabeledItem::ToolbarLabeledItem(const QString& caption, QWidget* control, QWidget* parent) : QWidget(parent) {
    setToolbarItemKind(this, ToolbarItemKind::field, caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ToolbarCaption(caption, this), 0, Qt::AlignVCenter);
    if (control != nullptr) row->addWidget(control, 0, Qt::AlignVCenter);
}

ToolbarDivider::ToolbarDivider(QWidget* parent) : QWidget(parent) {
    setToolbarItemKind(this, ToolbarItemKind::divider);
    setFixedSize(5, 46);
}

void ToolbarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(2, (height() - 30) / 2, 1, 30), currentAppColors().border);
}

}  // namespace nurv
