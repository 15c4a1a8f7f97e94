/*
 * Builds the shared blocks of forms from Qt box layouts. The two responsive widgets start side by
 * side and on a resize pass their new width to arrange, which turns the layout's direction at a
 * fixed threshold and leaves the children in it. The other builders assemble plain widgets once,
 * with the theme's colours of that moment written into their style sheets.
 */
#include "ui/forms/form_layout_blocks.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/elided_text.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace nurv {

FormFieldRow::FormFieldRow(std::vector<QWidget*> children, QWidget* parent) : QWidget(parent) {
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    // The equal stretch shares the width among the children; adding them to the layout also makes
    // this row their parent.
    for (QWidget* child : children) layout_->addWidget(child, 1);
}

bool FormFieldRow::stacked() const { return layout_->direction() == QBoxLayout::TopToBottom; }

void FormFieldRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The event carries the width just given: at 519 px the row stacks, at 520 px it lies side by
    // side.
    arrange(event->size().width());
}

void FormFieldRow::arrange(int width) {
    const QBoxLayout::Direction wanted =
        width >= kFormFieldRowStackWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != wanted) layout_->setDirection(wanted);
}

ResponsiveHeaderBar::ResponsiveHeaderBar(QWidget* title, std::vector<QWidget*> actions, int padding, QWidget* parent)
    : QWidget(parent), title_(title) {
    // The actions sit in a widget of their own, so the outer layout moves them as one block when
    // its direction turns.
    actions_ = new QWidget(this);
    auto* wrap = new WrapLayout(actions_, 8, true);
    for (QWidget* action : actions) wrap->addWidget(action);
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(12);
    // The bar takes over the title, whatever parent it came with.
    title_->setParent(this);
    layout_->addWidget(title_, 1);
    layout_->addWidget(actions_, 0, Qt::AlignRight);
}

void ResponsiveHeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void ResponsiveHeaderBar::arrange(int width) {
    const bool stack = width < kResponsiveHeaderStackWidth;
    // stacked_ starts false, as the constructor lays the bar out, so a first wide resize has
    // nothing to change. Direction, spacing and stacked_ must change together, or stacked() would
    // misreport the bar.
    if (stack == stacked_) return;
    stacked_ = stack;
    layout_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(stack ? 10 : 12);
}

QWidget* makeLabeledBlock(const std::string& caption, QWidget* child, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(toQString(caption), block);
    label->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(currentAppColors().textSecondary.name()));
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addWidget(child);
    return block;
}

std::string labeledValueText(const std::string& value) { return isBlank(value) ? std::string("-") : value; }

QWidget* makeLabeledValueRow(const std::string& label, const std::string& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    // A longer label wraps in its column; a word wider than it is cut with
    // an ellipsis, the whole label in its tooltip.
    auto* name = new ElidedWordsLabel(toQString(label), row);
    // The fixed width lines up the values of rows placed under one another; the value takes the
    // rest of the row and wraps there.
    name->setFixedWidth(78);
    name->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(currentAppColors().textMuted.name()));
    auto* shown = new QLabel(toQString(labeledValueText(value)), row);
    shown->setObjectName(QStringLiteral("labeledValue"));
    shown->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(currentAppColors().text.name()));
    shown->setWordWrap(true);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(shown, 1);
    return row;
}

}  // namespace nurv
