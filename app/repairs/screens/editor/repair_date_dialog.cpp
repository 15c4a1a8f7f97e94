/*
 * Shows a calendar in a modal dialog and gives the chosen day back to the awaiting caller. The
 * allowed range and the starting day come from repairDatePick, and the date is read only after the
 * dialog has finished.
 */
#include "repairs/screens/editor/repair_date_dialog.h"

#include "ui/callbacks/repair_editor_handlers.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

QCoro::Task<std::optional<QDate>> pickRepairDate(QPointer<QWidget> context, std::optional<QDate> current, QDate today) {
    if (context.isNull()) co_return std::nullopt;
    const RepairDatePick pick = repairDatePick(current, today);
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("repair-date-dialog"));
    dialog->setModal(true);
    auto* v = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("repair-date-calendar"));
    // The range is set before the selection, so the starting day is placed within the final
    // limits.
    calendar->setDateRange(pick.first, pick.last);
    calendar->setSelectedDate(pick.initial);
    v->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выбрать"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("repair-date-ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog may have been destroyed with its parent window. The calendar is its child and
    // would be gone too, so it must not be read.
    if (!dialog) co_return std::nullopt;
    std::optional<QDate> picked;
    // Selecting a day alone decides nothing: the date counts only if the dialog was accepted, and
    // it is read before the deletion is scheduled.
    if (dialog->result() == QDialog::Accepted) picked = calendar->selectedDate();
    dialog->deleteLater();
    co_return picked;
}

}  // namespace nurv
