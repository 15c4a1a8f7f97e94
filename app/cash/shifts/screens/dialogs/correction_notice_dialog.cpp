/*
 * Turns a notice into a modal dialog whose buttons depend on whether the notice has an action,
 * then waits for it through runShiftDialog. The builder maps each button to accept or reject, and
 * the two coroutines differ only in what they make of that result: one drops it, the other reduces
 * it to a yes or no.
 */
#include "cash/shifts/screens/dialogs/correction_notice_dialog.h"

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

std::unique_ptr<QDialog> buildCorrectionNoticeDialog(const CorrectionNotice& notice, QWidget* parent) {
    auto* text = new QLabel(QString::fromStdString(notice.text));
    text->setObjectName(QStringLiteral("correction-notice-text"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    text->setMaximumWidth(520);
    text->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-size: 14px;").arg(currentAppColors().text.name()));
    // The action text alone decides the shape: when empty, one filled "Понятно"; otherwise a plain
    // "Отмена" beside the filled action button.
    const bool withAction = !notice.action.empty();
    QPushButton* close = makeAppButton(withAction ? QStringLiteral("Отмена") : QStringLiteral("Понятно"),
                                       QStringLiteral("correction-notice-close"),
                                       withAction ? AppButtonLook::text : AppButtonLook::filled);
    std::vector<QWidget*> buttons{close};
    // Stays null without an action; the connections below test it to choose what the close button
    // means.
    QPushButton* action = nullptr;
    if (withAction) {
        action = makeAppButton(QString::fromStdString(notice.action), QStringLiteral("correction-notice-action"),
                               AppButtonLook::filled);
        buttons.push_back(action);
    }
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{QString::fromStdString(notice.title), QString(), appInfoIcon(), text, buttons, std::nullopt},
        parent);
    dialog->setObjectName(QStringLiteral("correction-notice-dialog"));
    dialog->setWindowTitle(QString::fromStdString(notice.title));
    dialog->setModal(true);
    // With an action, the close button is a refusal and must reject. Alone it only acknowledges
    // the text, so it accepts.
    if (action) {
        QObject::connect(close, &QPushButton::clicked, dialog.get(), &QDialog::reject);
        QObject::connect(action, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    } else {
        QObject::connect(close, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    }
    return dialog;
}

QCoro::Task<void> showCorrectionNotice(QPointer<QWidget> context, CorrectionNotice notice) {
    // The result is discarded on purpose: the caller only waits until the notice has been left.
    static_cast<void>(co_await runShiftDialog(context, buildCorrectionNoticeDialog(notice)));
}

QCoro::Task<bool> askCorrectionNotice(QPointer<QWidget> context, CorrectionNotice notice) {
    const bool withAction = !notice.action.empty();
    const int result = co_await runShiftDialog(context, buildCorrectionNoticeDialog(notice));
    // Accepted alone is not enough, since the lone "Понятно" accepts too. For a notice without an
    // action the answer is therefore false however it was closed.
    co_return withAction&& result == QDialog::Accepted;
}

}  // namespace nurv
