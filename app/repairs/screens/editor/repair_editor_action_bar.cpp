/*
 * Draws the bottom bar of the repair editor: a status line and up to four buttons that call the
 * callbacks given at construction. The constructor fixes the looks, the order and which optional
 * actions exist at all. After that update() alone decides texts, visibility and enabling from the
 * inputs, so it must run before the bar is shown and again after each change of state. The bar
 * turns from a row into a column by its own width.
 */
#include "repairs/screens/editor/repair_editor_action_bar.h"

#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace nurv {

namespace {

// The width in pixels from which the bar stays a single row: 560 is still a row, 559 is stacked.
constexpr int kRepairActionBarRowWidth = 560;

}  // namespace

namespace {

// The bar's buttons in the kit's looks: only the save is the primary one,
// and no other becomes the dialog's default (Enter, the primary frame)
// while the save is disabled or hidden.
QPushButton* barButton(QWidget* bar, const char* key, const std::function<void()>& action, AppButtonLook look) {
    auto* button = new QPushButton(bar);
    button->setObjectName(QString::fromUtf8(key));
    setAppButtonLook(button, look);
    button->setAutoDefault(false);
    // An empty callback is allowed: the click then does nothing instead of calling an empty
    // function, which would throw.
    QObject::connect(button, &QPushButton::clicked, bar, [action] {
        if (action) action();
    });
    return button;
}

}  // namespace

// The short form passes no callbacks for cancelling the repair or returning it to work, so those
// two buttons stay hidden whatever update() is given.
RepairEditorActionBar::RepairEditorActionBar(std::function<void()> close, std::function<void()> save, QWidget* parent)
    : RepairEditorActionBar(RepairEditorActionBarCallbacks{std::move(close), std::move(save), nullptr, nullptr},
                            parent) {}

RepairEditorActionBar::RepairEditorActionBar(RepairEditorActionBarCallbacks callbacks, QWidget* parent)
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
    // The kit's danger look: its text on the danger fill (a danger text on
    // the theme's filled button could not be read).
    cancelRepair_ = barButton(this, "repair-card-cancel", callbacks.cancelRepair, AppButtonLook::danger);
    cancelRepair_->setText(QStringLiteral("Отменить ремонт"));
    cancelRepair_->setVisible(false);
    close_ = barButton(this, "repair-editor-close", callbacks.close, AppButtonLook::text);
    returnToWork_ = barButton(this, "repair-card-return-to-work", callbacks.returnToWork, AppButtonLook::outlined);
    returnToWork_->setText(QStringLiteral("Вернуть в работу"));
    returnToWork_->setVisible(false);
    save_ = barButton(this, "repair-editor-save", callbacks.save, AppButtonLook::filled);
    // Turns back on what barButton switched off for all of them, making this the one button Enter
    // may press.
    save_->setAutoDefault(true);
    save_->setDefault(true);
    layout_->addWidget(cancelRepair_);
    layout_->addWidget(close_);
    layout_->addWidget(returnToWork_);
    layout_->addWidget(save_);
    // The callbacks themselves live on in the click handlers; only the fact that they exist is
    // kept, for update() to use.
    cancelOffered_ = static_cast<bool>(callbacks.cancelRepair);
    returnOffered_ = static_cast<bool>(callbacks.returnToWork);
}

// An optional button needs both its callback and the offer in the inputs, and the return to work
// also needs a read-only card. While busy all the buttons are disabled but none is hidden for it.
// A read-only card shows no save, and its close button reads "Закрыть" instead of "Отмена".
void RepairEditorActionBar::update(const RepairEditorActionBarInputs& in) {
    status_->setText(QString::fromStdString(repairEditorBarStatus(in.status)));
    close_->setText(in.status.readOnly ? QStringLiteral("Закрыть") : QStringLiteral("Отмена"));
    close_->setEnabled(!in.busy);
    cancelRepair_->setVisible(cancelOffered_ && in.cancelOffered);
    cancelRepair_->setEnabled(!in.busy);
    returnToWork_->setVisible(returnOffered_ && in.status.readOnly && in.returnToWorkOffered);
    returnToWork_->setEnabled(!in.busy);
    save_->setVisible(!in.status.readOnly);
    save_->setText(in.status.editing ? QStringLiteral("Сохранить изменения") : QStringLiteral("Создать ремонт"));
    save_->setEnabled(in.status.canSave && !in.busy);
}

// Asks for far more width than the contents need, while the height still follows them.
QSize RepairEditorActionBar::sizeHint() const { return {4096, QWidget::sizeHint().height()}; }

// A width of 0 is below the limit but counts as a row, so a bar that has no size yet does not
// start out stacked.
void RepairEditorActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Narrow: the status line above the buttons.
    layout_->setDirection(event->size().width() >= kRepairActionBarRowWidth || event->size().width() == 0
                              ? QBoxLayout::LeftToRight
                              : QBoxLayout::TopToBottom);
}

}  // namespace nurv
