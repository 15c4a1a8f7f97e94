#include "repairs/screens/editor/repair_editor_action_bar.h"

#include "ui/theme/app_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace nurv {

namespace {

constexpr int kRepairActionBarRowWidth = 560;

}  // namespace

RepairEditorActionBar::RepairEditorActionBar(std::function<void()> close, std::function<void()> save, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("repair-editor-actions"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const AppColors& c = currentAppColors();
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("repair-editor-status"));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.textSecondary.name()));
    layout_->addWidget(status_, 1);
    layout_->addSpacing(12);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("repair-editor-close"));
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("repair-editor-save"));
    save_->setDefault(true);
    layout_->addWidget(close_);
    layout_->addWidget(save_);
    connect(close_, &QPushButton::clicked, this, [close] {
        if (close) close();
    });
    connect(save_, &QPushButton::clicked, this, [save] {
        if (save) save();
    });
}

void RepairEditorActionBar::update(const RepairEditorActionBarInputs& in) {
    status_->setText(QString::fromStdString(repairEditorBarStatus(in.status)));
    close_->setText(in.status.readOnly ? QStringLiteral("Закрыть") : QStringLiteral("Отмена"));
    close_->setEnabled(!in.busy);
    save_->setVisible(!in.status.readOnly);
    save_->setText(in.status.editing ? QStringLiteral("Сохранить изменения") : QStringLiteral("Создать ремонт"));
    save_->setEnabled(in.status.canSave && !in.busy);
}

QSize RepairEditorActionBar::sizeHint() const { return {4096, QWidget::sizeHint().height()}; }

void RepairEditorActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Narrow: the status line above the buttons.
    layout_->setDirection(event->size().width() >= kRepairActionBarRowWidth || event->size().width() == 0
                              ? QBoxLayout::LeftToRight
                              : QBoxLayout::TopToBottom);
}

}  // namespace nurv
