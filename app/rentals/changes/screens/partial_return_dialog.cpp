/*
 * Lets the user tick returned items and, where it applies, enter a reason and a refund. state_ is
 * the single source: the handlers write into it and call refresh(), which redraws the widgets from
 * state_ and input_ through the model functions. The reason and refund widgets are created just
 * for the inputs that need them, and their pointers stay null otherwise. submit() asks the model
 * for a result and closes only when it gets one; openPartialReturnDialog makes this awaitable.
 */
#include "rentals/changes/screens/partial_return_dialog.h"

#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "rentals/changes/screens/change_dialog_frame.h"
#include "rentals/changes/screens/change_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>

namespace nurv {

namespace {

// Applied in the reason field's change handler, since QPlainTextEdit has no length limit of its
// own.
constexpr int kPartialReasonLimit = 500;

// The values go into state_.refundMethod as they stand, and refresh() compares against "card", so
// the two must change together. The empty value is the prompt shown while nothing is chosen.
const std::vector<ChoiceOption>& partialRefundMethods() {
    static const std::vector<ChoiceOption> options = {
        {QString(), QStringLiteral("Выберите способ возврата")},
        {QStringLiteral("cash"), QStringLiteral("Вернуть наличными")},
        {QStringLiteral("card"), QStringLiteral("Вернуть на карту")},
        {QStringLiteral("balance"), QStringLiteral("Зачислить на баланс клиента")},
        {QStringLiteral("none"), QStringLiteral("Не возвращать")}};
    return options;
}

ChangeDialogFrame buildPartialReturnParts() {
    ChangeDialogFrame parts =
        buildChangeDialogFrame(QStringLiteral("rental-partial-close"), QStringLiteral("Частичное закрытие проката"),
                               appReturnIcon(), QStringLiteral("Выберите инвентарь"));
    setAppButtonIcon(parts.submit, appReturnIcon(), AppButtonLook::filled);
    return parts;
}

// A multi-line field that keeps at most `limit` characters.
QPlainTextEdit* partialTextArea(const QString& name, int minLines, int maxLines) {
    auto* area = new QPlainTextEdit;
    area->setObjectName(name);
    // Sized from the font so the line counts hold at any text size: with a spacing of 18, 1 and 3
    // lines give a height between 30 and 66.
    const int line = area->fontMetrics().lineSpacing();
    area->setMinimumHeight(line * minLines + 12);
    area->setMaximumHeight(line * maxLines + 12);
    return area;
}

}  // namespace

// Delegates so that the frame's widgets exist before the ChangeDialog base that takes them is
// constructed.
PartialReturnDialog::PartialReturnDialog(PartialReturnDialogInput input, QWidget* parent)
    : PartialReturnDialog(std::move(input), buildPartialReturnParts(), parent) {}

PartialReturnDialog::PartialReturnDialog(PartialReturnDialogInput input, ChangeDialogFrame parts, QWidget* parent)
    : ChangeDialog(parts, QStringLiteral("rental-partial-close-dialog"), QStringLiteral("rental-partial-close-missing"),
                   kPartialReturnDialogMaxWidth, parent),
      input_(std::move(input)) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* column = parts.column;

    const QString lead = QStringLiteral(
        "Отметьте только то, что клиент уже вернул. Выбранный инвентарь освободится, остальные позиции продолжат "
        "кататься в этом же прокате. ");
    column->addWidget(changeDialogTextLine(
        lead + (input_.isPaid ? QStringLiteral("Разницу за вернувшийся инвентарь можно вернуть клиенту сразу.")
                              : QStringLiteral("Оплата и касса сейчас не изменяются.")),
        QStringLiteral("rental-partial-close-explanation"), true));

    auto* list = new QFrame;
    list->setObjectName(QStringLiteral("rental-partial-items"));
    list->setStyleSheet(QStringLiteral("QFrame#rental-partial-items { border: 1px solid %1; border-radius: 8px; }")
                            .arg(colors.border.name()));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 4, 10, 4);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < input_.rows.size(); ++i) {
        const RentalRecord& row = input_.rows[i];
        const std::string key = partialReturnItemKey(row);
        // Separators go between rows: three rows get two lines.
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(colors.border.name()));
            rows->addWidget(line);
        }
        auto* tick = new QCheckBox(toQString(partialReturnRowTitle(row)));
        tick->setObjectName(QStringLiteral("rental-partial-item-") + toQString(key));
        // A row without a key could not be told apart in selectedKeys, so it is shown but cannot
        // be ticked.
        tick->setEnabled(!key.empty());
        // The handler flips the key in the state instead of copying the box, and refresh() then
        // sets the box to what the state holds. setChecked in refresh() also emits toggled;
        // without the guard that would flip the key again and recurse.
        connect(tick, &QCheckBox::toggled, this, [this, key] {
            if (refreshing_) return;
            togglePartialReturnItem(input_, state_, key);
            refresh();
        });
        rows->addWidget(tick);
        auto* subtitle =
            changeDialogTextLine(QString(), QStringLiteral("rental-partial-item-state-") + toQString(key), true);
        subtitle->setContentsMargins(24, 0, 0, 6);
        rows->addWidget(subtitle);
        ticks_[key] = tick;
        subtitles_[key] = subtitle;
    }
    column->addWidget(list);

    // Without a reopened row there is no reason field: reason_ stays null and state_.reasonText
    // keeps its initial value.
    if (anyPartialRowReopened(input_)) {
        column->addWidget(changeDialogTextLine(QStringLiteral("Причина изменения после возобновления"),
                                               QStringLiteral("rental-partial-close-reason-label"), true));
        reason_ = partialTextArea(QStringLiteral("rental-partial-close-reason"), 1, 3);
        connect(reason_, &QPlainTextEdit::textChanged, this, [this] {
            // The cut comes before the state is written, and a run in which it returns true stores
            // nothing; the text is taken over by a run that had nothing to cut.
            if (cutPlainTextToLimit(reason_, kPartialReasonLimit)) return;
            state_.reasonText = toStdString(reason_->toPlainText());
            refresh();
        });
        column->addWidget(reason_);
        column->addWidget(changeDialogTextLine(QStringLiteral("Сохранится в истории проката"),
                                               QStringLiteral("rental-partial-close-reason-hint"), true));
    }

    // The refund widgets are created together, so a non-null refundBlock_ is enough for refresh()
    // to use the others.
    if (input_.isPaid) {
        refundBlock_ = new QWidget;
        auto* refundColumn = new QVBoxLayout(refundBlock_);
        refundColumn->setContentsMargins(0, 0, 0, 0);
        refundColumn->addWidget(changeDialogTextLine(QStringLiteral("Вернуть клиенту, ₽"),
                                                     QStringLiteral("rental-partial-refund-label"), true));
        refund_ = new QLineEdit;
        refund_->setObjectName(QStringLiteral("rental-partial-refund-amount"));
        refund_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited fires for the user's typing but not for setText, so an amount written by
        // refresh() is not taken for a typed one.
        connect(refund_, &QLineEdit::textEdited, this, [this](const QString& text) {
            typePartialRefund(state_, toStdString(text));
            refresh();
        });
        refundColumn->addWidget(refund_);
        // The refusal right under the field, its room kept so that the hint
        // and the method below stay put as it comes and goes.
        refundError_ = changeDialogTextLine(QString(), QStringLiteral("rental-partial-refund-error"));
        refundError_->setStyleSheet(refundError_->styleSheet() +
                                    QStringLiteral(" color: %1;").arg(colors.danger.name()));
        keepFieldRefusalRoom(refundError_);
        refundColumn->addWidget(refundError_);
        refundHint_ = changeDialogTextLine(QString(), QStringLiteral("rental-partial-refund-hint"), true);
        refundColumn->addWidget(refundHint_);
        methodBlock_ = new QWidget;
        auto* methodColumn = new QVBoxLayout(methodBlock_);
        methodColumn->setContentsMargins(0, 0, 0, 0);
        method_ = new LabeledChoiceField("Способ возврата", {}, partialRefundMethods(), true,
                                         [this](const std::string& value) {
                                             state_.refundMethod = value;
                                             refresh();
                                         });
        method_->setObjectName(QStringLiteral("rental-partial-refund-method"));
        methodColumn->addWidget(method_);
        refundNote_ = changeDialogTextLine(QStringLiteral("На карту — через терминал точки, с чеком возврата."),
                                           QStringLiteral("rental-partial-refund-note"), true);
        methodColumn->addWidget(refundNote_);
        // Nested in the refund block, so the method choice disappears with it when nothing is
        // ticked, whatever its own visibility.
        refundColumn->addWidget(methodBlock_);
        column->addWidget(refundBlock_);
    }

    count_ = changeDialogTextLine(QString(), QStringLiteral("rental-partial-close-count"));
    column->addWidget(count_);
    column->addStretch(1);

    // Fills the labels created empty above. It has to come last, as it uses count_ and the tick
    // maps without checking them.
    refresh();
}

// Brings the widgets in line with state_ and is run after each accepted change. It must not change
// state_ itself, or the handlers that call it would no longer see what the user entered.
void PartialReturnDialog::refresh() {
    refreshing_ = true;
    const AppColors& colors = currentAppColors();
    for (const auto& [key, tick] : ticks_) {
        const bool ticked = state_.selectedKeys.contains(key);
        tick->setChecked(ticked);
        // The maps hold widgets alone, so the row is looked up again by its key to word the
        // subtitle for the ticked or unticked case.
        for (const RentalRecord& row : input_.rows) {
            if (partialReturnItemKey(row) == key)
                subtitles_[key]->setText(toQString(partialReturnRowSubtitle(row, ticked)));
        }
    }
    if (refundBlock_ != nullptr) {
        refundBlock_->setVisible(!state_.selectedKeys.empty());
        // Written only on a difference: setText moves the cursor to the end, which would disturb
        // typing in the middle of the amount.
        if (refund_->text() != toQString(state_.refundText)) refund_->setText(toQString(state_.refundText));
        refundHint_->setText(QStringLiteral("По времени: ") + changeDialogMoney(refundDueByTime(input_, state_)) +
                             QStringLiteral(" · оплачено за выбранное: ") +
                             changeDialogMoney(paidForSelected(input_, state_)));
        // This flag alone decides whether the refusal shows; its text is set on every refresh,
        // even while hidden. With 1200 paid for the selection, a readable amount outside the range
        // is told "from 0 to" that sum.
        const bool outOfRange = partialRefundOutOfRange(input_, state_);
        refundError_->setVisible(outOfRange);
        // A text that is no amount gets the reader's own refusal; the range is
        // told for an amount that reads.
        const std::optional<std::string> unread = typedMoneyRefusal(state_.refundText);
        refundError_->setText(unread ? toQString(*unread)
                                     : QStringLiteral("От 0 до ") + changeDialogMoney(paidForSelected(input_, state_)));
        methodBlock_->setVisible(partialRefundNeedsMethod(input_, state_));
        method_->setValues(state_.refundMethod, partialRefundMethods(), true);
        // The terminal's note belongs to a card refund only.
        refundNote_->setVisible(state_.refundMethod == "card");
    }
    // With three rows, three ticked keys give the bold warning look and two do not. The empty
    // check matters because 0 >= 0 would otherwise warn about a dialog without rows.
    const bool everything = !input_.rows.empty() && state_.selectedKeys.size() >= input_.rows.size();
    count_->setText(toQString(partialReturnCountLine(input_, state_)));
    // The whole style is replaced each time, so the bold weight goes away again once a tick is
    // removed.
    count_->setStyleSheet(QStringLiteral("color: %1; background: transparent;%2")
                              .arg((everything ? colors.warning : colors.text).name(),
                                   everything ? QStringLiteral(" font-weight: 700;") : QString()));
    submit_->setText(toQString(partialReturnSubmitLabel(state_)));
    showMissing(partialReturnMissingText(input_, state_));
    // Cleared at the very end; a tick handler running before this point would be ignored.
    refreshing_ = false;
}

void PartialReturnDialog::submit() {
    std::optional<PartialReturnResult> result = submitPartialReturn(input_, state_);
    // The model refused the current state, so the dialog stays open and result_ stays empty.
    if (!result) return;
    // Set before accept(), since closing is what lets the waiting caller read it.
    result_ = std::move(result);
    accept();
}

QCoro::Task<std::optional<PartialReturnResult>> openPartialReturnDialog(QPointer<QWidget> context,
                                                                        PartialReturnDialogInput input) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<PartialReturnDialog> dialog = new PartialReturnDialog(std::move(input), context->window());
    // The getter is passed along so the outcome is read from the dialog itself; leaving without a
    // successful submit() yields none.
    co_return co_await changeDialogOutcome<PartialReturnResult>(dialog, &PartialReturnDialog::returnResult);
}

}  // namespace nurv
