/*
 * Builds a modal form for moving one unit to another point and hands the result back through a
 * coroutine. The widgets are filled from state_, and a choice in the menu goes back into state_ at
 * once, while the two typed texts are copied there when the user submits. The check itself is done
 * by submitInventoryMove: a result closes the dialog, and no result leaves it open with the error
 * line shown. showInventoryMoveDialog opens the dialog, waits for its finished signal and reads
 * answer(), so answer_ has to be in place before the dialog is accepted.
 */
#include "inventory/screens/transfer/inventory_point_transfer_dialog.h"

#include "core/base/text.h"
#include "inventory/screens/transfer/transfer_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/fields/form_drop_down.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// The colours are written into the style sheet when the field is made, so a theme change while the
// dialog is open does not reach it. The parent owns the returned field.
QLineEdit* pointMoveField(const QString& key, const QString& hint, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "border-radius: 10px; padding: 0 12px; }")
                             .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name()));
    return field;
}

}  // namespace

// state_ is built before the widgets, and the menu offers state_.otherPoints rather than the
// targets as passed in. The source may be a temporary: the dialog keeps no reference to it or to
// the unit.
InventoryPointTransferDialog::InventoryPointTransferDialog(const InventoryItemRecord& unit, const RentalPoint& source,
                                                           std::vector<RentalPoint> targets, QWidget* parent)
    : QDialog(parent), state_(openInventoryMoveDialogState(unit.name, source, targets)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("inventory-point-transfer-dialog"));
    setWindowTitle(QStringLiteral("Переместить на другую точку"));
    setModal(true);
    // The selector names the dialog's objectName, so the border stays off the child widgets.
    // Renaming the object without changing the selector would drop the background and the border.
    setStyleSheet(QStringLiteral("QDialog#inventory-point-transfer-dialog { background: %1; border: 1px solid %2; }")
                      .arg(colors.surface.name(), colors.borderStrong.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    const std::string name = trimText(unit.name);
    // A name of nothing but spaces counts as empty: a unit with id 42 and such a name is titled
    // "Велосипед #42". The trimmed name is for this title; state_ was given the name as it is
    // stored.
    QLabel* title = transferLabel(toQString(name.empty() ? "Велосипед #" + std::to_string(unit.id) : name), colors.text,
                                  18, true, this);
    title->setObjectName(QStringLiteral("inventory-point-transfer-unit"));
    column->addWidget(title);
    QLabel* from =
        transferLabel(QStringLiteral("Откуда: ") + toQString(source.name), colors.textSecondary, 13, false, this);
    from->setObjectName(QStringLiteral("inventory-point-transfer-source"));
    column->addWidget(from);

    column->addWidget(transferLabel(QStringLiteral("Точка назначения"), colors.text, 13, true, this));
    // The program's own drop-down, as the other forms' choices: the value
    // of each point is its server id.
    std::vector<SelectMenuItem> choices;
    for (const RentalPoint& point : state_.otherPoints)
        choices.push_back({toQString(point.external_id.value_or(std::string())), toQString(point.name)});
    // With no target point in state_ the field starts without a value, and the same id that serves
    // as a menu value marks the chosen point otherwise.
    std::optional<QVariant> chosen;
    if (state_.targetPoint) chosen = QVariant(toQString(state_.targetPoint->external_id.value_or(std::string())));
    // The callback uses target_ and error_, and both are still null while the field is being
    // constructed. It relies on being called later, on a user's choice.
    target_ = new SelectField(
        chosen, std::move(choices),
        [this](const QVariant& value) {
            // An invalid value leaves the earlier choice standing, both in the field and in
            // state_.
            if (!value.isValid()) return;
            // The field and state_ are updated together, so the point on screen is the one that
            // submit() passes on. The old error is hidden because it was about the previous input.
            target_->setValue(value);
            chooseInventoryMoveTarget(state_, toStdString(value.toString()));
            error_->hide();
        },
        formDropDownLook(), this);
    target_->setObjectName(QStringLiteral("inventory-point-transfer-target"));
    target_->setFixedHeight(kFormDropDownHeight);
    column->addWidget(target_);
    column->addWidget(transferLabel(QStringLiteral("Причина"), colors.text, 13, true, this));
    reason_ = pointMoveField(QStringLiteral("inventory-point-transfer-reason"),
                             QStringLiteral("Например: пополнение точки"), this);
    column->addWidget(reason_);
    column->addWidget(transferLabel(QStringLiteral("Комментарий (необязательно)"), colors.text, 13, true, this));
    // The limit works while typing and pasting: of a pasted text of 600 characters the first 500
    // stay.
    reason_->setMaxLength(500);
    comment_ = pointMoveField(QStringLiteral("inventory-point-transfer-comment"), QString(), this);
    column->addWidget(comment_);
    error_ = transferLabel(QString(), colors.danger, 13, false, this);
    error_->setObjectName(QStringLiteral("inventory-point-transfer-error"));
    error_->setWordWrap(true);
    // Hidden until a submit is refused. Choosing a target hides it again; editing the reason or
    // the comment does not.
    error_->hide();
    column->addWidget(error_);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("inventory-point-transfer-cancel"),
                                        AppButtonLook::outlined, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    QPushButton* submit = makeAppButton(QStringLiteral("Переместить"),
                                        QStringLiteral("inventory-point-transfer-submit"), AppButtonLook::filled, this);
    // The local button is also called submit and hides the method, hence the explicit this.
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    actions->addWidget(submit);
    column->addLayout(actions);

    // The width is fixed before fitDialogToWrappedText runs, because the height of a wrapped label
    // depends on the width it gets.
    setFixedWidth(static_cast<int>(std::lround(fitDialogWidth(parent, kInventoryPointTransferWidth, 36))));
}

// Each attempt copies the texts afresh, so a corrected reason is seen on the next press. A refused
// attempt leaves answer_ empty, and a cancel after it therefore returns no choice.
void InventoryPointTransferDialog::submit() {
    state_.reasonInput = toStdString(reason_->text());
    state_.commentInput = toStdString(comment_->text());
    answer_ = submitInventoryMove(state_);
    if (answer_) {
        // accept() emits finished, on which the waiting coroutine reads answer(); answer_ must be
        // assigned before this call.
        accept();
        return;
    }
    error_->setText(toQString(state_.errorText));
    error_->show();
}

QCoro::Task<std::optional<InventoryPointTransferChoice>> showInventoryMoveDialog(QPointer<QWidget> parent,
                                                                                 InventoryItemRecord unit,
                                                                                 RentalPoint source,
                                                                                 std::vector<RentalPoint> targets) {
    if (parent.isNull()) co_return std::nullopt;
    // The parent is the window, not the widget passed in, so the dialog outlives a screen that is
    // rebuilt under it. The window can still delete the dialog during the wait, which is why it is
    // held in a QPointer and checked again afterwards.
    QPointer<InventoryPointTransferDialog> dialog =
        new InventoryPointTransferDialog(unit, source, std::move(targets), parent->window());
    fitDialogToWrappedText(dialog);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<InventoryPointTransferChoice> answer = dialog->answer();
    // The coroutine may be resumed from inside the dialog's own finished signal, where a direct
    // delete would destroy the sender in mid-emission. The answer is copied out first.
    dialog->deleteLater();
    co_return answer;
}

}  // namespace nurv
