/*
 * Builds the small modal questions asked around receipts and refunds and turns the pressed button
 * into a value for the caller. The notice and the questions all go through openKassaQuestion,
 * which ties each button to an int and reports it once the dialog finishes. The questions are
 * coroutines: each gives a copy of its Completion to that callback, then suspends until the number
 * arrives, while the event loop keeps running. Closing without a button yields -1, which each
 * question maps to the answer that prints and refunds nothing.
 */
#include "fiscal/screens/kassa_question_dialogs.h"

#include "core/async/async_completion.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace nurv {

namespace {

// Fixed, so that a long text wraps and adds height, not width.
constexpr int kKassaQuestionWidth = 480;

}  // namespace

// Starts from the dialog's present palette, so roles not set here keep their values. The window
// fill needs autoFillBackground as well as the palette.
void applyKassaDialogColors(QDialog* dialog) {
    const AppColors& colors = currentAppColors();
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, colors.surface);
    palette.setColor(QPalette::WindowText, colors.text);
    palette.setColor(QPalette::Text, colors.text);
    palette.setColor(QPalette::Button, colors.surfaceMuted);
    palette.setColor(QPalette::ButtonText, colors.text);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

// Returns while the dialog is still showing, since open() does not block; the answer comes later
// through the event loop.
QDialog* openKassaQuestion(QWidget* parent, const std::string& key, const std::string& title, const std::string& text,
                           const std::vector<KassaQuestionButton>& buttons, std::function<void(int)> answered) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromStdString(key));
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setFixedWidth(kKassaQuestionWidth);
    applyKassaDialogColors(dialog);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QString::fromStdString(title), dialog);
    heading->setObjectName(QString::fromStdString(key + "-title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* body = new QLabel(QString::fromStdString(text), dialog);
    body->setObjectName(QString::fromStdString(key + "-text"));
    body->setWordWrap(true);
    layout->addWidget(body);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // Shared by the click handlers and the finished handler, which all outlive this call. It stays
    // -1 until a button is pressed, so Esc or the window's close button reports -1.
    auto chosen = std::make_shared<int>(-1);
    for (const KassaQuestionButton& choice : buttons) {
        auto* button = new QPushButton(QString::fromStdString(choice.label), dialog);
        button->setObjectName(QString::fromStdString(choice.key));
        // No button becomes the default one, so Enter does not pick an answer.
        button->setAutoDefault(false);
        // Copied out because `buttons` may be a temporary of the caller, gone by the time of the
        // click.
        const int result = choice.result;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, chosen, result] {
            *chosen = result;
            // accept() emits finished, so the number must be stored before it.
            dialog->accept();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, answered = std::move(answered)](int) {
        if (answered) answered(*chosen);
    });
    fitDialogToWrappedText(dialog);
    dialog->open();
    return dialog;
}

void showKassaGiveBackDialog(QWidget* parent, const KassaGiveBackNotice& notice) {
    // A null callback is fine here: the finished handler tests it before the call, and the result
    // 1 is dropped.
    openKassaQuestion(parent, "kassa-give-back-dialog", notice.title, notice.text,
                      {{"kassa-give-back-ok", "Понятно", 1}}, nullptr);
}

QCoro::Task<bool> askKassaReceiptPrinted(QWidget* parent) {
    Completion<int> answer;
    openKassaQuestion(
        parent, "kassa-receipt-unknown-dialog", "Пробит ли чек?",
        "Касса не ответила, пробит ли чек. Посмотрите на кассу: если чека нет — пробейте ещё раз.",
        {{"kassa-receipt-unknown-printed", "Чек есть", 1}, {"kassa-receipt-unknown-print", "Чека нет — пробить", 2}},
        [answer](int result) mutable { answer.setValue(result); });
    // Result 1 and a plain close (-1) both give true; 2 gives false.
    const int result = co_await answer;
    // Only the explicit "Чека нет — пробить" prints again.
    co_return result != 2;
}

QCoro::Task<KassaReprintChoice> askKassaReprint(QWidget* parent, std::string text, bool mayDismiss) {
    Completion<int> answer;
    std::vector<KassaQuestionButton> buttons = {{"kassa-reprint-later", "Позже", 0}};
    // Without this button the result 1 cannot occur, so dismiss is returned just when mayDismiss
    // was set.
    if (mayDismiss) buttons.push_back({"kassa-reprint-dismiss", "Чек не нужен", 1});
    buttons.push_back({"kassa-reprint-print", "Пробить", 2});
    openKassaQuestion(parent, "kassa-reprint-dialog", "Пробить чек ещё раз", text, buttons,
                      [answer](int result) mutable { answer.setValue(result); });
    const int result = co_await answer;
    if (result == 1) co_return KassaReprintChoice::dismiss;
    if (result == 2) co_return KassaReprintChoice::print;
    // Reached for 0 (the button) and for -1 (closed otherwise).
    co_return KassaReprintChoice::later;
}

QCoro::Task<bool> askKassaSubjectRefund(QWidget* parent, std::string subjectKind, std::string text) {
    Completion<int> answer;
    // One prefix names the dialog and its buttons: for a subjectKind of "order" they are
    // "kassa-order-refund-dialog", "kassa-order-refund-later" and "kassa-order-refund-go".
    const std::string key = "kassa-" + subjectKind + "-refund";
    openKassaQuestion(parent, key + "-dialog", "Вернуть оплату клиенту?", text,
                      {{key + "-later", "Позже", 0}, {key + "-go", "Вернуть", 1}},
                      [answer](int result) mutable { answer.setValue(result); });
    const int result = co_await answer;
    co_return result == 1;
}

// Uses the same numbers as askKassaReprint, 1 for dismiss and 2 for print, with its own keys and
// wording; 0 and -1 both end as later.
QCoro::Task<KassaReprintChoice> askKassaUnprintedRefund(QWidget* parent, std::string text, bool mayDismiss) {
    Completion<int> answer;
    std::vector<KassaQuestionButton> buttons = {{"kassa-unprinted-refund-later", "Позже", 0}};
    if (mayDismiss) buttons.push_back({"kassa-unprinted-refund-dismiss", "Чек не нужен", 1});
    buttons.push_back({"kassa-unprinted-refund-print", "Пробить чек возврата", 2});
    openKassaQuestion(parent, "kassa-unprinted-refund-dialog", "Чек возврата не пробит", text, buttons,
                      [answer](int result) mutable { answer.setValue(result); });
    const int result = co_await answer;
    if (result == 1) co_return KassaReprintChoice::dismiss;
    if (result == 2) co_return KassaReprintChoice::print;
    co_return KassaReprintChoice::later;
}

}  // namespace nurv
