/*
 * Shows the closing form of a rental and turns the user's choices into a CloseRentalDialogResult.
 * The constructor builds the widgets once; after that the handlers write into state_ and call
 * refresh, which sets values, visibility and the blocking message from input_ and state_. The
 * amounts and conditions come from the close functions called with those two objects, so the
 * widgets hold no rules of their own. submit asks those functions for a result and accepts the
 * dialog only when there is one, and openCloseRentalDialog waits for it.
 */
#include "rentals/changes/screens/close_rental_dialog.h"

#include "core/words/payment_method_catalog.h"
#include "rentals/changes/screens/change_dialog_frame.h"
#include "rentals/changes/screens/change_dialog_parts.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/rental_deposits.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Keyed by the stored words, labelled by the organisation's names.
std::vector<ChoiceOption> closePaymentOptions() {
    // The value is the stored Russian word while the label is looked up by code, so a renamed
    // method changes what is shown but not what is saved.
    return {{QStringLiteral("Наличные"), QString::fromStdString(paymentMethodName("cash"))},
            {QStringLiteral("Карта"), QString::fromStdString(paymentMethodName("card"))},
            {QStringLiteral("Перевод"), QString::fromStdString(paymentMethodName("transfer"))}};
}

// The options with an empty entry first; a current value that is not among
// them is shown as it is, so that it counts as chosen.
std::vector<ChoiceOption> closeChoices(const QString& emptyLabel, std::vector<ChoiceOption> options,
                                       const std::string& current) {
    // With options A and B, a current value of B or an empty one gives empty, A, B; a current
    // value of C gives empty, A, B, C.
    std::vector<ChoiceOption> all = {{QString(), emptyLabel}};
    const QString value = toQString(current);
    bool known = value.isEmpty();
    for (const ChoiceOption& option : options) known = known || option.value == value;
    all.insert(all.end(), options.begin(), options.end());
    if (!known) all.push_back({value, value});
    return all;
}

// The values here are codes, unlike the stored words of the payment list, so the two lists cannot
// be swapped.
std::vector<ChoiceOption> refundMethodChoices(const std::string& current) {
    return closeChoices(QStringLiteral("Выберите способ возврата"),
                        {{QStringLiteral("cash"), QStringLiteral("Вернуть наличными")},
                         {QStringLiteral("card"), QStringLiteral("Вернуть на карту")},
                         {QStringLiteral("balance"), QStringLiteral("Зачислить на баланс клиента")}},
                        current);
}

// There is no empty entry, so the list itself offers no way to leave the return method unchosen.
std::vector<ChoiceOption> depositReturnChoices() {
    return {{QStringLiteral("cash"), QStringLiteral("Наличными")},
            {QStringLiteral("card"), QStringLiteral("На карту")},
            {QStringLiteral("transfer"), QStringLiteral("Переводом")}};
}

ChangeDialogFrame buildCloseRentalParts() {
    return buildChangeDialogFrame(QStringLiteral("rental-close"), QStringLiteral("Закрытие проката"), appDoneIcon(),
                                  QStringLiteral("Закрыть"));
}

}  // namespace

// Delegates so that the frame exists before the base class is constructed and the same parts then
// reach the constructor body, which needs their column.
CloseRentalDialog::CloseRentalDialog(CloseRentalDialogInput input, QWidget* parent)
    : CloseRentalDialog(std::move(input), buildCloseRentalParts(), parent) {}

// Adds the widgets in the order they appear on screen. The optional blocks are created here too
// and merely shown or hidden later, except the deposit block, which exists only when a deposit is
// held.
CloseRentalDialog::CloseRentalDialog(CloseRentalDialogInput input, ChangeDialogFrame parts, QWidget* parent)
    : ChangeDialog(parts, QStringLiteral("closeRentalDialog"), QStringLiteral("rental-close-missing"),
                   kCloseRentalDialogMaxWidth, parent),
      input_(std::move(input)) {
    // Reads input_ because the parameter has been moved from by now. It must precede the fields
    // below that start from state_.
    state_ = initCloseRentalDialog(input_);
    const AppColors& colors = currentAppColors();
    QVBoxLayout* column = parts.column;

    auto* client = changeDialogTextLine(toQString(closeRentalClientLine(input_.items)),
                                        QStringLiteral("rental-close-client"), false, true);
    // Room for two lines and 2 px: at a line spacing of 18 the limit is 38 px, and a longer text
    // is cut off instead of pushing the form down.
    client->setMaximumHeight(client->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(client);
    auto* bikes =
        changeDialogTextLine(toQString(closeRentalBikesLine(input_.items)), QStringLiteral("rental-close-bikes"), true);
    // The same limit with four lines, 74 px at a line spacing of 18.
    bikes->setMaximumHeight(bikes->fontMetrics().lineSpacing() * 4 + 2);
    column->addWidget(bikes);
    if (input_.clientDebt.isPositive()) {
        auto* debt =
            changeDialogTextLine(QStringLiteral("Долг клиента ") + changeDialogMoney(input_.clientDebt) +
                                     QStringLiteral(" будет добавлен к оплате. Если текущую доплату снова записать "
                                                    "в долг, старый долг останется открытым."),
                                 QStringLiteral("rental-close-client-debt"));
        // The style already sets a colour; the declaration appended last wins, which leaves the
        // rest of the line's style untouched.
        debt->setStyleSheet(debt->styleSheet() + QStringLiteral(" color: %1;").arg(colors.warning.name()));
        column->addWidget(debt);
    }

    // The group is exclusive: checking one button unchecks the previous one, so a single choice
    // emits two toggled signals. The handlers below act on the switched-on one only.
    auto* basis = new QButtonGroup(this);
    actual_ = new QRadioButton(QStringLiteral("По фактическому времени: ") + changeDialogMoney(input_.actualTotal));
    actual_->setObjectName(QStringLiteral("rental-close-basis-actual"));
    planned_ = new QRadioButton(QStringLiteral("По изначальному расчету: ") + changeDialogMoney(input_.plannedTotal));
    planned_->setObjectName(QStringLiteral("rental-close-basis-planned"));
    custom_ = new QRadioButton(QStringLiteral("Произвольная сумма"));
    custom_->setObjectName(QStringLiteral("rental-close-basis-custom"));
    basis->addButton(actual_);
    basis->addButton(planned_);
    basis->addButton(custom_);
    column->addWidget(actual_);
    column->addWidget(planned_);
    if (input_.refundedBefore.isPositive()) {
        column->addWidget(changeDialogTextLine(QStringLiteral("Уже возвращено клиенту ") +
                                                   changeDialogMoney(input_.refundedBefore) +
                                                   QStringLiteral(" — учтено в расчёте."),
                                               QStringLiteral("rental-close-refunded-before"), true));
    }
    column->addWidget(custom_);
    // refresh sets the buttons itself and that emits toggled too. Without the guard, showing a
    // basis would count as choosing it and call refresh again from inside itself.
    const auto choose = [this](CloseAmountBasis chosen) {
        if (refreshing_) return;
        chooseCloseAmountBasis(input_, state_, chosen);
        refresh();
    };
    connect(actual_, &QRadioButton::toggled, this, [choose](bool on) {
        if (on) choose(CloseAmountBasis::actual);
    });
    connect(planned_, &QRadioButton::toggled, this, [choose](bool on) {
        if (on) choose(CloseAmountBasis::planned);
    });
    connect(custom_, &QRadioButton::toggled, this, [choose](bool on) {
        if (on) choose(CloseAmountBasis::custom);
    });
    column->addWidget(changeDialogTextLine(QStringLiteral("Сумма"), QStringLiteral("rental-close-amount-label"), true));
    amount_ = new QLineEdit;
    amount_->setObjectName(QStringLiteral("rental-close-amount"));
    // Merely a hint for on-screen keyboards. Other text can still be typed and reaches state_ as
    // it is; closeAmountRefusal then supplies the message under the field.
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for the user's typing but not for setText, so refresh can write the field
    // without a guard here.
    connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        typeCloseAmount(state_, toStdString(text));
        refresh();
    });
    column->addWidget(amount_);
    amountRefusal_ = makeFieldRefusalLine(QStringLiteral("rental-close-amount-error"), this);
    column->addWidget(amountRefusal_);

    summary_ = changeDialogTextLine(QString(), QStringLiteral("rental-close-summary"));
    column->addWidget(summary_);

    // The stored type is passed as the current value, so a word outside the three known ones still
    // appears as chosen.
    paymentType_ =
        new LabeledChoiceField("Тип оплаты", state_.paymentType,
                               closeChoices(QStringLiteral("Не выбрано"), closePaymentOptions(), state_.paymentType),
                               true, [this](const std::string& value) {
                                   state_.paymentType = value;
                                   refresh();
                               });
    paymentType_->setObjectName(QStringLiteral("rental-close-payment-type"));
    column->addWidget(paymentType_);

    // One container for the note and the field, so that a single setVisible in refresh handles
    // both.
    surchargeBlock_ = new QWidget;
    auto* surchargeColumn = new QVBoxLayout(surchargeBlock_);
    surchargeColumn->setContentsMargins(0, 0, 0, 0);
    surchargeColumn->addWidget(changeDialogTextLine(
        QStringLiteral("Прокат уже оплачен. Если есть доплата — выберите её способ оплаты отдельно."),
        QStringLiteral("rental-close-surcharge-note"), true));
    surchargeType_ = new LabeledChoiceField(
        "Тип оплаты доплаты", {}, closeChoices(QStringLiteral("Выберите способ доплаты"), closePaymentOptions(), {}),
        true, [this](const std::string& value) {
            state_.surchargePaymentType = value;
            refresh();
        });
    surchargeType_->setObjectName(QStringLiteral("rental-close-surcharge-type"));
    surchargeColumn->addWidget(surchargeType_);
    column->addWidget(surchargeBlock_);

    debtBlock_ = new QWidget;
    auto* debtColumn = new QVBoxLayout(debtBlock_);
    debtColumn->setContentsMargins(0, 0, 0, 0);
    // Its toggled signal also fires when refresh calls setChecked, hence the same guard as on the
    // basis buttons.
    sendToDebt_ = new QCheckBox(QStringLiteral("Записать неоплаченную сумму в долг"));
    sendToDebt_->setObjectName(QStringLiteral("rental-close-send-to-debt"));
    connect(sendToDebt_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        setCloseSendToDebt(state_, on);
        refresh();
    });
    debtColumn->addWidget(sendToDebt_);
    debtColumn->addWidget(
        changeDialogTextLine(QStringLiteral("Прокат закроется, а долг останется в карточке клиента и будет "
                                            "предложен к оплате при следующем заказе."),
                             QStringLiteral("rental-close-send-to-debt-hint"), true));
    debtReasonCaption_ = changeDialogTextLine(QStringLiteral("Почему клиент не оплатил"),
                                              QStringLiteral("rental-close-debt-reason-caption"), false, true);
    debtColumn->addWidget(debtReasonCaption_);
    debtReason_ = new QPlainTextEdit;
    debtReason_->setObjectName(QStringLiteral("rental-close-debt-reason"));
    debtReason_->setPlaceholderText(QStringLiteral("Например: клиент отказался доплачивать за опоздание"));
    const int line = debtReason_->fontMetrics().lineSpacing();
    // The field is between two and four lines high plus 12 px: 48 to 84 px at a line spacing of
    // 18.
    debtReason_->setMinimumHeight(line * 2 + 12);
    debtReason_->setMaximumHeight(line * 4 + 12);
    connect(debtReason_, &QPlainTextEdit::textChanged, this, [this] {
        // When 1005 characters are pasted, the cut triggers this handler again with 1000; that
        // inner run stores the text and refreshes, so the outer one has nothing left to do. No
        // guard is needed, since refresh never sets this text.
        if (cutPlainTextToLimit(debtReason_, 1000)) return;
        state_.debtReason = toStdString(debtReason_->toPlainText());
        refresh();
    });
    debtColumn->addWidget(debtReason_);
    column->addWidget(debtBlock_);

    refundBlock_ = new QWidget;
    auto* refundColumn = new QVBoxLayout(refundBlock_);
    refundColumn->setContentsMargins(0, 0, 0, 0);
    refundColumn->addWidget(changeDialogTextLine(
        QStringLiteral("Выберите, как вернуть клиенту разницу. Возврат будет отдельной операцией и попадёт в кассовый "
                       "отчёт. На карту — через терминал точки, с чеком возврата."),
        QStringLiteral("rental-close-refund-note"), true));
    // Starts without a choice; refresh puts the method held in state_ back into the field.
    refundMethod_ =
        new LabeledChoiceField("Способ возврата", {}, refundMethodChoices({}), true, [this](const std::string& value) {
            state_.refundMethod = value;
            refresh();
        });
    refundMethod_->setObjectName(QStringLiteral("rental-close-refund-method"));
    refundColumn->addWidget(refundMethod_);
    column->addWidget(refundBlock_);

    // Without a held deposit none of the fields in this block are created. depositBlock_ is the
    // sign of that, and code touching the deposit widgets must test it first.
    if (const std::optional<RentalRecord> held = heldDepositLine(input_.items)) {
        auto* frame = new QFrame;
        // The border style set in refresh selects the frame by this name, so both must change
        // together.
        frame->setObjectName(QStringLiteral("rental-close-deposit"));
        depositBlock_ = frame;
        auto* depositColumn = new QVBoxLayout(frame);
        depositColumn->addWidget(
            changeDialogTextLine(QStringLiteral("У клиента денежный залог ") + changeDialogMoney(held->deposit_amount),
                                 QStringLiteral("rental-close-deposit-amount"), false, true));
        depositColumn->addWidget(
            changeDialogTextLine(QStringLiteral("Закрытие невозможно, пока не указано, что сделано с "
                                                "залогом."),
                                 QStringLiteral("rental-close-deposit-note"), true));
        // The codes "return" and "forfeit" are compared literally in refresh, and the list is
        // written out there a second time; a new action has to be added in both places.
        depositAction_ =
            new LabeledChoiceField("Что сделать с залогом", {},
                                   closeChoices(QStringLiteral("Выберите действие"),
                                                {{QStringLiteral("return"), QStringLiteral("Вернуть клиенту")},
                                                 {QStringLiteral("forfeit"), QStringLiteral("Удержать залог")}},
                                                {}),
                                   true, [this](const std::string& value) {
                                       state_.depositAction = value;
                                       refresh();
                                   });
        depositAction_->setObjectName(QStringLiteral("rental-close-deposit-action"));
        depositColumn->addWidget(depositAction_);
        depositReturnMethod_ = new LabeledChoiceField("Способ возврата залога", state_.depositReturnMethod,
                                                      depositReturnChoices(), true, [this](const std::string& value) {
                                                          state_.depositReturnMethod = value;
                                                          refresh();
                                                      });
        depositReturnMethod_->setObjectName(QStringLiteral("rental-close-deposit-return-method"));
        depositColumn->addWidget(depositReturnMethod_);
        depositForfeitReason_ = new QLineEdit;
        depositForfeitReason_->setObjectName(QStringLiteral("rental-close-deposit-forfeit-reason"));
        depositForfeitReason_->setPlaceholderText(QStringLiteral("Например: повреждение инвентаря"));
        // The line edit enforces its own limit, so this reason needs no cutting as the debt reason
        // does.
        depositForfeitReason_->setMaxLength(300);
        connect(depositForfeitReason_, &QLineEdit::textEdited, this, [this](const QString& text) {
            state_.depositForfeitReason = toStdString(text);
            refresh();
        });
        // The label is not kept in a member; refresh finds it by its object name to hide it
        // together with the reason field.
        depositColumn->addWidget(changeDialogTextLine(QStringLiteral("Причина удержания залога"),
                                                      QStringLiteral("rental-close-deposit-forfeit-label"), true));
        depositColumn->addWidget(depositForfeitReason_);
        column->addWidget(frame);
    }
    // Takes up spare height, so the fields stay together at the top when the area is taller than
    // they are.
    column->addStretch(1);

    // Nothing has been hidden so far; this first pass sets the visibility, the values and the
    // state of the confirm button.
    refresh();
}

// Copies state into the widgets and assigns nothing to state_ itself, so a block that gets hidden
// keeps the values entered in it. A handler must therefore store its change before calling this.
void CloseRentalDialog::refresh() {
    refreshing_ = true;
    const AppColors& colors = currentAppColors();
    // In an exclusive group the checked button ignores setChecked(false). Going from actual to
    // planned, the first call does nothing and the second one moves the mark, so the order of the
    // three calls does not matter.
    actual_->setChecked(state_.amountBasis == CloseAmountBasis::actual);
    planned_->setChecked(state_.amountBasis == CloseAmountBasis::planned);
    custom_->setChecked(state_.amountBasis == CloseAmountBasis::custom);
    // setText would move the cursor to the end, so an unchanged text is left alone and typing in
    // the middle of the amount works.
    if (amount_->text() != toQString(state_.amountText)) amount_->setText(toQString(state_.amountText));
    // With the other two bases the field only displays the amount held in state_; typing is
    // possible for the custom basis alone.
    amount_->setReadOnly(state_.amountBasis != CloseAmountBasis::custom);
    showFieldRefusal(amountRefusal_, closeAmountRefusal(state_));

    const Money refund = closeRefundAmount(input_, state_);
    const Money surcharge = closeSurchargeAmount(input_, state_);
    // No figure stands under an amount the field refuses.
    summary_->setVisible(input_.isPaid && !closeAmountRefusal(state_));
    // No text mark before the line: a "₽" there read as a stray sign before the words.
    summary_->setText(refund.isPositive() ? QStringLiteral("Возврат клиенту: ") + changeDialogMoney(refund)
                                          : QStringLiteral("Доплата к получению: ") + changeDialogMoney(surcharge));
    // Replaces the whole style, since the bold part has to disappear again when the amount drops
    // to zero.
    summary_->setStyleSheet(QStringLiteral("color: %1; background: transparent;%2")
                                .arg(colors.text.name(), refund.isPositive() || surcharge.isPositive()
                                                             ? QStringLiteral(" font-weight: 700;")
                                                             : QString()));

    // An unpaid rental asks for its payment type; a paid one shows the summary instead, and its
    // surcharge or refund gets a method in a separate block.
    paymentType_->setVisible(!input_.isPaid);
    // The choices are rebuilt along with the value because closeChoices may have to append the
    // current value.
    paymentType_->setValues(state_.paymentType,
                            closeChoices(QStringLiteral("Не выбрано"), closePaymentOptions(), state_.paymentType),
                            true);
    surchargeBlock_->setVisible(closeNeedsSurchargeMethod(input_, state_));
    surchargeType_->setValues(
        state_.surchargePaymentType,
        closeChoices(QStringLiteral("Выберите способ доплаты"), closePaymentOptions(), state_.surchargePaymentType),
        true);
    // Showing the block depends on the amounts, while the caption and the reason inside it depend
    // on the check box as well.
    debtBlock_->setVisible(closeOffersDebt(input_, state_));
    sendToDebt_->setChecked(state_.sendToDebt);
    debtReasonCaption_->setVisible(state_.sendToDebt);
    debtReason_->setVisible(state_.sendToDebt);
    refundBlock_->setVisible(closeNeedsRefundMethod(input_, state_));
    // The picked methods are shown back in their fields.
    refundMethod_->setValues(state_.refundMethod, refundMethodChoices(state_.refundMethod), true);
    // The deposit widgets are absent when no deposit is held, so all access to them stays inside
    // this test.
    if (depositBlock_ != nullptr) {
        depositAction_->setValues(state_.depositAction,
                                  closeChoices(QStringLiteral("Выберите действие"),
                                               {{QStringLiteral("return"), QStringLiteral("Вернуть клиенту")},
                                                {QStringLiteral("forfeit"), QStringLiteral("Удержать залог")}},
                                               state_.depositAction),
                                  true);
        depositReturnMethod_->setValues(state_.depositReturnMethod, depositReturnChoices(), true);
        // The action decides which details are shown: "return" brings the method, "forfeit" the
        // reason with its label, and an empty action neither.
        depositReturnMethod_->setVisible(state_.depositAction == "return");
        depositForfeitReason_->setVisible(state_.depositAction == "forfeit");
        if (QWidget* label = depositBlock_->findChild<QWidget*>(QStringLiteral("rental-close-deposit-forfeit-label"))) {
            label->setVisible(state_.depositAction == "forfeit");
        }
        // The border is 2 px wide until an action is picked and 1 px afterwards, which marks the
        // question still open.
        depositBlock_->setStyleSheet(
            QStringLiteral("QFrame#rental-close-deposit { border: %1px solid %2; border-radius: 8px; }")
                .arg(state_.depositAction.empty() ? 2 : 1)
                .arg(colors.warning.name()));
    }
    // Comes after the visibility changes above, because it also lets the dialog grow to the
    // content as it now stands.
    showMissing(closeRentalMissingText(input_, state_));
    // A plain flag, not a counter: a nested refresh would clear it while the outer one is still
    // setting controls. The guards in the toggled handlers prevent that.
    refreshing_ = false;
}

// Without a result the dialog stays open with the entries as they are. Otherwise result_ is filled
// before accept, since accepting ends the run and the waiting caller then reads the outcome.
void CloseRentalDialog::submit() {
    std::optional<CloseRentalDialogResult> result = submitCloseRental(input_, state_);
    if (!result) return;
    result_ = std::move(result);
    accept();
}

QCoro::Task<std::optional<CloseRentalDialogResult>> openCloseRentalDialog(QPointer<QWidget> context,
                                                                          std::vector<RentalCloseGroup> groups,
                                                                          Money refundedBefore, Money clientDebt,
                                                                          std::string formPaymentType) {
    // The context may have been destroyed before this coroutine starts; in that case, or with
    // nothing to close, the answer is none and no dialog is created.
    if (groups.empty() || context.isNull()) co_return std::nullopt;
    // The window owns the dialog and may delete it during the wait. The QPointer then becomes null
    // and changeDialogOutcome returns none instead of reading a destroyed object.
    QPointer<CloseRentalDialog> dialog = new CloseRentalDialog(
        closeRentalDialogInput(groups, refundedBefore, clientDebt, formPaymentType), context->window());
    co_return co_await changeDialogOutcome<CloseRentalDialogResult>(dialog, &CloseRentalDialog::closeResult);
}

}  // namespace nurv
