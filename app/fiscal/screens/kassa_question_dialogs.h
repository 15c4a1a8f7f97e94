#pragma once
// The register flows' small modal dialogs: the give-back notice after a
// reversal, "Пробит ли чек?" and the reprint of missing receipts.

#include "fiscal/card/card_payment_flow.h"
#include "fiscal/receipts/receipt_follow.h"

#include <QCoroTask>

#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace nurv {

// The active colour set on a dialog window of its own.
void applyKassaDialogColors(QDialog* dialog);

struct KassaQuestionButton {
    std::string key;
    std::string label;
    int result = 0;
};

// A modal dialog with a title, a text and buttons in order; the returned
// dialog is shown and deletes itself when closed. `answered` gets the
// pressed button's result (-1 when closed otherwise).
QDialog* openKassaQuestion(QWidget* parent, const std::string& key, const std::string& title, const std::string& text,
                           const std::vector<KassaQuestionButton>& buttons, std::function<void(int)> answered);

// Key "kassa-give-back-dialog", one button "Понятно".
void showKassaGiveBackDialog(QWidget* parent, const KassaGiveBackNotice& notice);
// Key "kassa-receipt-unknown-dialog": true for "Чек есть".
QCoro::Task<bool> askKassaReceiptPrinted(QWidget* parent);
// Key "kassa-reprint-dialog": "Позже", "Чек не нужен" (when allowed), "Пробить".
QCoro::Task<KassaReprintChoice> askKassaReprint(QWidget* parent, std::string text, bool mayDismiss);
// "Вернуть оплату клиенту?" (key "kassa-<kind>-refund-dialog"): true for
// "Вернуть", false for "Позже" or any other close.
QCoro::Task<bool> askKassaSubjectRefund(QWidget* parent, std::string subjectKind, std::string text);
// "Чек возврата не пробит" (key "kassa-unprinted-refund-dialog"): "Позже",
// "Чек не нужен" (when allowed), "Пробить чек возврата".
QCoro::Task<KassaReprintChoice> askKassaUnprintedRefund(QWidget* parent, std::string text, bool mayDismiss);

}  // namespace nurv
