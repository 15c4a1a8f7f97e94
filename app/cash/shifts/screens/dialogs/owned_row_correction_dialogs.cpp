/*
 * Builds three modal dialogs that change a payroll advance, change how a salary was paid out, or
 * cancel a shop sale, and awaits their answers. A show or prompt coroutine creates an empty shared
 * answer, gives it to the dialog and waits in runShiftDialog. The confirming button checks the
 * input, writes the choice into the answer and only then accepts, so an answer still empty
 * afterwards means nothing was confirmed. A failed check keeps the dialog open and puts its text
 * on the validation label. The dialogs store nothing themselves; the caller acts on the returned
 * choice.
 */
#include "cash/shifts/screens/dialogs/owned_row_correction_dialogs.h"

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/format_amount_trimmed.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// The label is created without a parent and gets one when it is added to a layout that belongs to
// a widget. The size is in pixels, and the colour is written as #rrggbb, so an alpha value would
// be lost.
QLabel* ownedRowLabel(const QString& text, const QString& objectName, const QColor& color, int size, int weight) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
    return label;
}

// The input hint only suggests a keyboard layout to input methods and rejects nothing, so the
// field can hold any text. The value is judged when the text is read back on saving.
QLineEdit* ownedRowAmountField(const QString& objectName, Money amount) {
    auto* field = new QLineEdit(QString::fromStdString(formatAmountTrimmed(amount)));
    field->setObjectName(objectName);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QPlainTextEdit* ownedRowReasonField(const QString& objectName, const QString& hint) {
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(objectName);
    reason->setPlaceholderText(hint);
    reason->setMinimumHeight(48);
    reason->setMaximumHeight(90);
    return reason;
}

// At most 500 characters in the reason field.
void limitReason(QPlainTextEdit* reason) {
    // QPlainTextEdit has no length limit of its own, so the text is cut after each change, pasting
    // included. setPlainText emits textChanged again, but the second run sees 500 and stops, so
    // the recursion is one level deep. The size counts UTF-16 units, so a character outside the
    // basic plane, such as an emoji, counts as two.
    QObject::connect(reason, &QPlainTextEdit::textChanged, reason, [reason] {
        const QString text = reason->toPlainText();
        if (text.size() > 500) reason->setPlainText(text.left(500));
    });
}

// Returns the body and, through the reference, its layout, which the body owns. Callers pass a
// null pointer and then add rows from top to bottom, so the order of their addWidget calls is the
// order on screen.
QWidget* ownedRowBody(QVBoxLayout*& layout) {
    auto* body = new QWidget;
    body->setMinimumWidth(420);
    body->setMaximumWidth(520);
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return body;
}

// Wraps a finished body and its buttons, in the order given. The buttons arrive without handlers:
// the builders connect them after this call, because accept and reject need the dialog to exist.
std::unique_ptr<QDialog> ownedRowDialog(const QString& title, const QString& objectName, QWidget* body,
                                        std::vector<QWidget*> buttons, QWidget* parent) {
    auto dialog =
        std::make_unique<BrandedDialog>(BrandedDialogParts{title, QString(), appAssetIcon(QStringLiteral("receipt")),
                                                           body, std::move(buttons), std::nullopt},
                                        parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    return dialog;
}

QString ownedRowRubles(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }

}  // namespace

// Shows the advance as it stands, then the fields for a new amount, payment method and reason,
// starting from the source's values. The answer is written only when the input passes the check;
// cancelling or closing the dialog leaves it as the caller made it.
std::unique_ptr<QDialog> buildPayrollAdvanceCorrectionDialog(
    const CashOperationRecord& row, const PayrollAdvanceCorrectionSource& source,
    std::shared_ptr<std::optional<PayrollAdvanceCorrectionChoice>> answer, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = ownedRowBody(layout);
    // The source's name comes first, then the row's actor, then a fixed text, so the heading is
    // never blank. Each candidate is trimmed, so a name made of spaces also falls through.
    std::string recipient = trimText(source.employeeName);
    if (recipient.empty()) recipient = trimText(row.actor_name);
    if (recipient.empty()) recipient = "Получатель не указан";
    layout->addWidget(ownedRowLabel(QString::fromStdString(recipient), QString(), colors.text, 15, 700));
    if (!trimText(row.point_name).empty())
        layout->addWidget(ownedRowLabel(QStringLiteral("Точка: ") + QString::fromStdString(row.point_name), QString(),
                                        colors.textSecondary, 13, 500));
    // A date that cannot be parsed is shown exactly as the row holds it, so the user still sees
    // what is stored.
    const std::optional<Instant> day = parseFlexibleDate(std::string_view(row.date));
    const std::string dayText = day ? formatDateDayMonthYear(day->toLocal()) : row.date;
    layout->addWidget(ownedRowLabel(QStringLiteral("Исходная дата: ") + QString::fromStdString(dayText), QString(),
                                    colors.textSecondary, 13, 500));
    const std::string category = trimText(row.category);
    layout->addWidget(ownedRowLabel(
        QStringLiteral("Категория: ") + QString::fromStdString(category.empty() ? std::string("Аванс") : category),
        QString(), colors.textSecondary, 13, 500));
    if (!source.comment.empty())
        layout->addWidget(
            ownedRowLabel(QStringLiteral("Исходный комментарий: ") + QString::fromStdString(source.comment), QString(),
                          colors.textSecondary, 13, 500));
    layout->addWidget(ownedRowLabel(QStringLiteral("Сейчас: ") + ownedRowRubles(source.amount) + QStringLiteral(" · ") +
                                        QString::fromStdString(paymentMethodName(source.paymentMethod)),
                                    QStringLiteral("payroll-advance-correction-current"), colors.text, 13, 600));
    layout->addWidget(
        ownedRowLabel(QStringLiteral("Новая сумма, ₽"), QString(), colors.textSecondary, 12, 600));
    QLineEdit* amount = ownedRowAmountField(QStringLiteral("payroll-advance-correction-amount"), source.amount);
    layout->addWidget(amount);
    layout->addWidget(ownedRowLabel(QStringLiteral("Новый способ выдачи"), QString(), colors.textSecondary, 12, 600));
    auto* method = new QComboBox;
    method->setObjectName(QStringLiteral("payroll-advance-correction-method"));
    // The visible text is the method's name while the item data keeps the code, and saving reads
    // the data. The index of the item just added is count() - 1, so "transfer" selects index 2. A
    // source method outside these three leaves the first item, cash, selected, because a combo box
    // selects its first item when it is filled.
    for (const char* code : {"cash", "card", "transfer"}) {
        method->addItem(QString::fromStdString(paymentMethodName(code)), QString::fromUtf8(code));
        if (source.paymentMethod == code) method->setCurrentIndex(method->count() - 1);
    }
    layout->addWidget(method);
    layout->addWidget(ownedRowLabel(QStringLiteral("Причина изменения"), QString(), colors.textSecondary, 12, 600));
    QPlainTextEdit* reason = ownedRowReasonField(QStringLiteral("payroll-advance-correction-reason"),
                                                 QStringLiteral("Например: неверно указана сумма"));
    limitReason(reason);
    layout->addWidget(reason);
    QLabel* validation =
        ownedRowLabel(QString(), QStringLiteral("payroll-advance-correction-validation"), colors.danger, 13, 700);
    validation->setVisible(false);
    layout->addWidget(validation);

    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("payroll-advance-correction-back"), AppButtonLook::text);
    QPushButton* save = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("payroll-advance-correction-submit"),
                                      AppButtonLook::filled);
    auto dialog = ownedRowDialog(QStringLiteral("Изменить аванс"), QStringLiteral("payroll-advance-correction-dialog"),
                                 body, {cancel, save}, parent);
    // The unique_ptr is returned to the caller, so the handlers hold this plain pointer. The
    // dialog is also the context object of the connections, which end when it is destroyed.
    QDialog* raw = dialog.get();
    const auto clear = [validation] {
        validation->clear();
        validation->setVisible(false);
    };
    // textEdited and activated fire only on the user's own changes, which is enough here because
    // no code changes these two fields later. An old refusal disappears as soon as the input it
    // spoke of is touched.
    QObject::connect(amount, &QLineEdit::textEdited, raw, clear);
    QObject::connect(reason, &QPlainTextEdit::textChanged, raw, clear);
    QObject::connect(method, &QComboBox::activated, raw, clear);
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // The capture by value copies the source, although the parameter is a reference, and shares
    // ownership of the answer. The handler therefore does not depend on the caller's objects
    // outliving this function.
    QObject::connect(save, &QPushButton::clicked, raw, [=] {
        const PayrollAdvanceDialogCheck check = checkPayrollAdvanceCorrectionInput(
            source, amount->text().toStdString(), method->currentData().toString().toStdString(),
            reason->toPlainText().toStdString());
        if (!check.choice) {
            validation->setText(QString::fromStdString(check.validation));
            validation->setVisible(true);
            return;
        }
        *answer = check.choice;
        // Accepting comes after the answer is written: accept() signals the end of the dialog at
        // once, and a waiting coroutine may read the answer as soon as it resumes.
        raw->accept();
    });
    return dialog;
}

// The row and the source are taken by value because a coroutine's reference parameters could
// dangle once it suspends.
QCoro::Task<std::optional<PayrollAdvanceCorrectionChoice>> showPayrollAdvanceCorrectionDialog(
    QPointer<QWidget> context, CashOperationRecord row, PayrollAdvanceCorrectionSource source) {
    auto answer = std::make_shared<std::optional<PayrollAdvanceCorrectionChoice>>();
    // The dialog's own result is dropped since the answer already tells the outcome: it holds a
    // choice after a confirmed save and is empty otherwise.
    static_cast<void>(co_await runShiftDialog(context, buildPayrollAdvanceCorrectionDialog(row, source, answer)));
    co_return *answer;
}

// Changes how a paid salary is split between cash and card; the total is shown but has no field.
// Two buttons fill in the one-sided splits, and a running line compares the entered sum with the
// total. The answer follows the same contract as in buildPayrollAdvanceCorrectionDialog.
std::unique_ptr<QDialog> buildSalaryPayoutMethodDialog(const CashOperationRecord& row,
                                                       const SalaryPayoutCorrectionSource& source,
                                                       std::shared_ptr<std::optional<SalaryPayoutMethodChoice>> answer,
                                                       QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = ownedRowBody(layout);
    std::string recipient = trimText(source.employeeName);
    if (recipient.empty()) recipient = trimText(row.actor_name);
    if (recipient.empty()) recipient = "Сотрудник не указан";
    layout->addWidget(ownedRowLabel(QString::fromStdString(recipient), QString(), colors.text, 15, 700));
    if (!trimText(row.point_name).empty())
        layout->addWidget(ownedRowLabel(QStringLiteral("Точка: ") + QString::fromStdString(row.point_name), QString(),
                                        colors.textSecondary, 13, 500));
    layout->addWidget(
        ownedRowLabel(QStringLiteral("Общая сумма: ") + ownedRowRubles(source.total), QString(), colors.text, 13, 700));
    layout->addWidget(ownedRowLabel(QStringLiteral("Сейчас: наличными ") + ownedRowRubles(source.cash) +
                                        QStringLiteral(", картой ") + ownedRowRubles(source.card),
                                    QStringLiteral("salary-payout-correction-current"), colors.textSecondary, 13, 500));
    auto* amounts = new QHBoxLayout;
    QLineEdit* cash = ownedRowAmountField(QStringLiteral("salary-payout-correction-cash"), source.cash);
    QLineEdit* card = ownedRowAmountField(QStringLiteral("salary-payout-correction-card"), source.card);
    cash->setPlaceholderText(QStringLiteral("Наличными, ₽"));
    card->setPlaceholderText(QStringLiteral("Картой, ₽"));
    // Both columns are built by one loop, so cash and card keep the same look. The fields are the
    // ones created above, and the handlers below go on using them by those names.
    for (auto [caption, field] : {std::pair{QStringLiteral("Наличными, ₽"), cash},
                                  std::pair{QStringLiteral("Картой, ₽"), card}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(ownedRowLabel(caption, QString(), colors.textSecondary, 12, 600));
        column->addWidget(field);
        amounts->addLayout(column);
    }
    layout->addLayout(amounts);
    auto* presets = new QHBoxLayout;
    QPushButton* allCash = makeAppButton(QStringLiteral("Всё наличными"),
                                         QStringLiteral("salary-payout-correction-all-cash"), AppButtonLook::tonal);
    QPushButton* allCard = makeAppButton(QStringLiteral("Всё картой"),
                                         QStringLiteral("salary-payout-correction-all-card"), AppButtonLook::tonal);
    presets->addWidget(allCash);
    presets->addWidget(allCard);
    presets->addStretch(1);
    layout->addLayout(presets);
    layout->addWidget(ownedRowLabel(QStringLiteral("Причина изменения"), QString(), colors.textSecondary, 12, 600));
    QPlainTextEdit* reason = ownedRowReasonField(QStringLiteral("salary-payout-correction-reason"),
                                                 QStringLiteral("Например: ошибочно указана карта"));
    limitReason(reason);
    layout->addWidget(reason);
    QLabel* entered =
        ownedRowLabel(QString(), QStringLiteral("salary-payout-correction-entered"), colors.success, 13, 600);
    layout->addWidget(entered);
    QLabel* validation =
        ownedRowLabel(QString(), QStringLiteral("salary-payout-correction-validation"), colors.danger, 13, 700);
    validation->setVisible(false);
    layout->addWidget(validation);

    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("salary-payout-correction-back"), AppButtonLook::text);
    QPushButton* save = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("salary-payout-correction-submit"),
                                      AppButtonLook::filled);
    auto dialog = ownedRowDialog(QStringLiteral("Изменить способ выдачи зарплаты"),
                                 QStringLiteral("salary-payout-correction-dialog"), body, {cancel, save}, parent);
    QDialog* raw = dialog.get();
    const Money total = source.total;
    // Runs after every change of either amount: it drops an old refusal and rewrites the entered
    // sum beside the total. A sum that differs from the total only changes the colour; the user
    // may go on typing, and the input is checked on saving.
    const auto refresh = [cash, card, entered, validation, total] {
        validation->clear();
        validation->setVisible(false);
        const Money sum = salaryPayoutEnteredSum(cash->text().toStdString(), card->text().toStdString());
        entered->setText(QStringLiteral("Введено: ") + ownedRowRubles(sum) + QStringLiteral(" из ") +
                         ownedRowRubles(total));
        // The colours are fetched on each run instead of being captured, so a theme changed while
        // the dialog is open shows at the next edit.
        const AppColors& now = currentAppColors();
        entered->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 13px; font-weight: 600;")
                                   .arg((sum != total ? now.warning : now.success).name()));
    };
    // The label was created empty, so this first run gives it its text and colour before any edit.
    refresh();
    // textChanged is needed here, unlike the advance's textEdited, because the two preset buttons
    // set the fields from code and the entered sum must follow them too.
    QObject::connect(cash, &QLineEdit::textChanged, raw, refresh);
    QObject::connect(card, &QLineEdit::textChanged, raw, refresh);
    QObject::connect(reason, &QPlainTextEdit::textChanged, raw, [validation] {
        validation->clear();
        validation->setVisible(false);
    });
    // Formatted by the same function that filled the fields, so a preset looks like an amount the
    // dialog opened with.
    const QString totalText = QString::fromStdString(formatAmountTrimmed(total));
    // Each setText that changes a field runs refresh, so the first one sees a mixed state. With a
    // total of 5000 split as 2000 and 3000, the fields read 5000 and 3000 for a moment, then 5000
    // and 0. Both calls run in one handler, before the window repaints.
    QObject::connect(allCash, &QPushButton::clicked, raw, [cash, card, totalText] {
        cash->setText(totalText);
        card->setText(QStringLiteral("0"));
    });
    QObject::connect(allCard, &QPushButton::clicked, raw, [cash, card, totalText] {
        cash->setText(QStringLiteral("0"));
        card->setText(totalText);
    });
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // The check gets the source along with the raw field texts, so it can compare the new split
    // with the recorded payout. Only a result that carries a choice closes the dialog; otherwise
    // the entered values stay for correction.
    QObject::connect(save, &QPushButton::clicked, raw, [=] {
        const SalaryPayoutDialogCheck check = checkSalaryPayoutMethodInput(
            source, cash->text().toStdString(), card->text().toStdString(), reason->toPlainText().toStdString());
        if (!check.choice) {
            validation->setText(QString::fromStdString(check.validation));
            validation->setVisible(true);
            return;
        }
        *answer = check.choice;
        raw->accept();
    });
    return dialog;
}

// Works as showPayrollAdvanceCorrectionDialog does: parameters by value for the time it is
// suspended, and a shared answer that outlives the dialog.
QCoro::Task<std::optional<SalaryPayoutMethodChoice>> showSalaryPayoutMethodDialog(QPointer<QWidget> context,
                                                                                  CashOperationRecord row,
                                                                                  SalaryPayoutCorrectionSource source) {
    auto answer = std::make_shared<std::optional<SalaryPayoutMethodChoice>>();
    static_cast<void>(co_await runShiftDialog(context, buildSalaryPayoutMethodDialog(row, source, answer)));
    co_return *answer;
}

namespace {

// Builds the body and buttons before the dialog exists, because they are arguments to the base
// class constructor. No handler can be connected here, so the object names are how the constructor
// finds the widgets again.
BrandedDialogParts shopSaleCancelParts(Money total, const std::string& initialMethod) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = ownedRowBody(layout);
    layout->addWidget(ownedRowLabel(QString::fromStdString(shopSaleCancellationText(total)),
                                    QStringLiteral("shop-sale-cancel-text"), colors.text, 14, 500));
    layout->addWidget(ownedRowLabel(QStringLiteral("Чем вернуть деньги"), QString(), colors.textSecondary, 12, 600));
    auto* method = new QComboBox;
    method->setObjectName(QStringLiteral("shop-sale-cancel-method"));
    method->addItem(QString::fromStdString(paymentMethodName("cash")), QStringLiteral("cash"));
    method->addItem(QString::fromStdString(paymentMethodName("card")), QStringLiteral("card"));
    // The index follows the order of the two addItem calls above, so the two must change together.
    // Any initial method other than "card" preselects cash.
    method->setCurrentIndex(initialMethod == "card" ? 1 : 0);
    layout->addWidget(method);
    layout->addWidget(ownedRowLabel(QStringLiteral("Причина (обязательно)"), QString(), colors.textSecondary, 12, 600));
    QPlainTextEdit* reason = ownedRowReasonField(QStringLiteral("owned-shop-sale-cancel-reason"), QString());
    limitReason(reason);
    layout->addWidget(reason);
    QLabel* validation =
        ownedRowLabel(QString(), QStringLiteral("shop-sale-cancel-validation"), colors.danger, 13, 700);
    validation->setVisible(false);
    layout->addWidget(validation);
    QPushButton* back =
        makeAppButton(QStringLiteral("Назад"), QStringLiteral("shop-sale-cancel-back"), AppButtonLook::text);
    QPushButton* confirm = makeAppButton(QStringLiteral("Отменить продажу"), QStringLiteral("shop-sale-cancel-submit"),
                                         AppButtonLook::danger);
    return {QStringLiteral("Отмена продажи"),
            QString(),
            appAssetIcon(QStringLiteral("receipt")),
            body,
            {back, confirm},
            std::nullopt};
}

}  // namespace

// The base class receives the finished parts first; the constructor's own body then names the
// window and connects its buttons. The answer is written only by the confirming button.
ShopSaleCancelDialog::ShopSaleCancelDialog(Money total, const std::string& initialMethod,
                                           std::shared_ptr<std::optional<ShopSaleCancellationChoice>> answer,
                                           QWidget* parent)
    : BrandedDialog(shopSaleCancelParts(total, initialMethod), parent) {
    setObjectName(QStringLiteral("shop-sale-cancel-dialog"));
    setWindowTitle(QStringLiteral("Отмена продажи"));
    setModal(true);
    // These names must match the ones set in shopSaleCancelParts exactly. findChild returns null
    // for a name it cannot find, and the handler below uses the pointers without testing them.
    auto* method = findChild<QComboBox*>(QStringLiteral("shop-sale-cancel-method"));
    auto* reason = findChild<QPlainTextEdit*>(QStringLiteral("owned-shop-sale-cancel-reason"));
    auto* validation = findChild<QLabel*>(QStringLiteral("shop-sale-cancel-validation"));
    connect(findChild<QPushButton*>(QStringLiteral("shop-sale-cancel-back")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(findChild<QPushButton*>(QStringLiteral("shop-sale-cancel-submit")), &QPushButton::clicked, this,
            [this, method, reason, validation, answer] {
                // The trimmed text is both measured and stored, so spaces neither help a short
                // reason pass nor reach the answer.
                const std::string text = trimText(reason->toPlainText().toStdString());
                // A reason needs at least three characters: "ок" is refused and "нет" passes.
                // Counting code points matters for Cyrillic, where each letter takes two bytes in
                // UTF-8 and "ок" would measure four.
                if (codePointCount(text) <= 2) {
                    validation->setText(QStringLiteral("Укажите причину отмены."));
                    validation->setVisible(true);
                    return;
                }
                *answer = ShopSaleCancellationChoice{method->currentData().toString().toStdString(), text};
                accept();
            });
}

// The sale is held by value while the coroutine waits. It supplies the total shown in the question
// and, through preselectedShopSaleRefundMethod, the refund method selected at first; the user may
// still choose the other one.
QCoro::Task<std::optional<ShopSaleCancellationChoice>> promptShopSaleCancellation(QPointer<QWidget> context,
                                                                                  ShopSaleJournalEntry sale) {
    auto answer = std::make_shared<std::optional<ShopSaleCancellationChoice>>();
    static_cast<void>(co_await runShiftDialog(
        context,
        std::make_unique<ShopSaleCancelDialog>(sale.totalAmount, preselectedShopSaleRefundMethod(sale), answer)));
    co_return *answer;
}

}  // namespace nurv
