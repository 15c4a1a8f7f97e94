/*
 * Lets the user split the paid amount of a repair over four payment methods and returns the split,
 * or none when the dialog is dismissed. The start texts and the checks come from the composition
 * form's functions, while this coroutine only builds the fields and shows the answers. Each field
 * has its own refusal line, and one more line at the bottom holds the error for the composition as
 * a whole. The apply handler reads all fields at once, and the dialog closes only when the check
 * yields a composition.
 */
#include "repairs/screens/editor/payment_composition_dialog.h"

#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/fields/form_drop_down.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

QCoro::Task<std::optional<std::vector<PaymentMethodAmount>>> repairPaymentComposition(
    QPointer<QWidget> context, Money paid, std::vector<PaymentMethodAmount> current, bool clientBalanceLocked) {
    if (context.isNull()) co_return std::nullopt;
    const AppColors& c = currentAppColors();
    // The body in the program's dialog frame; its widgets belong to it.
    auto* body = new QWidget;
    body->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(c.text.name()));
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* text =
        new QLabel(QString::fromStdString("Укажите, из каких способов состоит итоговая оплаченная сумма " +
                                          formatRublesExact(paid) +
                                          ". Здесь только фактически оставшаяся оплата; способ возврата или доплаты "
                                          "выбирается отдельно при сохранении."),
                   body);
    text->setWordWrap(true);
    v->addWidget(text);
    const RepairCompositionTexts start = repairCompositionStartTexts(current);
    // Both arrays, the start texts and the method table are walked by the same index, so their
    // order and their size of four must stay in step.
    std::array<QLineEdit*, 4> fields{};
    std::array<QLabel*, 4> refusals{};
    // Each method's field with its refusal right under it.
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        // Each method takes two grid rows, the field on the even one and its refusal below: index
        // 0 uses rows 0 and 1, index 3 uses rows 6 and 7.
        const int at = static_cast<int>(i) * 2;
        auto* label = new QLabel(
            QString::fromStdString(paymentMethodName(kRepairCompositionMethods[i].code)) + QStringLiteral(", ₽"),
            body);
        label->setMinimumWidth(140);
        grid->addWidget(label, at, 0);
        const QString code = QString::fromUtf8(kRepairCompositionMethods[i].code);
        fields[i] = new QLineEdit(QString::fromStdString(start[i]), body);
        fields[i]->setObjectName(QStringLiteral("payment-composition-") + code);
        fields[i]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        fields[i]->setFixedHeight(kFormDropDownHeight);
        // The fourth method is the client balance, tied to this index rather than to its code, so
        // reordering the methods would lock the wrong field. A locked field keeps its text, which
        // is still read and checked on apply.
        if (i == 3) fields[i]->setEnabled(!clientBalanceLocked);
        grid->addWidget(fields[i], at, 1);
        refusals[i] =
            makeFieldRefusalLine(QStringLiteral("payment-composition-") + code + QStringLiteral("-error"), body);
        keepFieldRefusalRoom(refusals[i]);
        followFieldRefusal(fields[i], refusals[i], repairCompositionFieldRefusal);
        grid->addWidget(refusals[i], at + 1, 1);
    }
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    auto* error = new QLabel(body);
    error->setObjectName(QStringLiteral("payment-composition-error"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    error->hide();
    v->addWidget(error);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("payment-composition-cancel"), AppButtonLook::outlined);
    QPushButton* apply =
        makeAppButton(QStringLiteral("Применить"), QStringLiteral("payment-composition-apply"), AppButtonLook::filled);
    ActionDialogOptions options;
    options.width = 520;
    options.headerIcon = appDrawnIconFor(QStyle::SP_DialogApplyButton);
    // Ownership leaves the returned smart pointer here, so from now on the dialog lives until its
    // parent goes or the deletion after the wait.
    QPointer<QDialog> shown =
        makeBodyActionDialog(context->window(), body, QStringLiteral("Состав зафиксированной оплаты"), {cancel, apply},
                             QStringLiteral("payment-composition-dialog"), options)
            .release();
    auto result = std::make_shared<std::optional<std::vector<PaymentMethodAmount>>>();
    QObject::connect(cancel, &QPushButton::clicked, shown, &QDialog::reject);
    // The arrays are captured by value. They hold only pointers, so the handler reads the live
    // widgets and not the texts of the moment it was connected.
    QObject::connect(apply, &QPushButton::clicked, shown, [dialog = shown, fields, refusals, error, paid, result] {
        RepairCompositionTexts texts;
        for (std::size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->text().toStdString();
        const RepairCompositionCheck check = checkRepairComposition(paid, texts);
        // Runs for every field, refused or not, before the overall outcome is looked at, so all
        // the lines reflect the same click.
        for (std::size_t i = 0; i < refusals.size(); ++i) showFieldRefusal(refusals[i], check.fieldRefusals[i]);
        // The shared line appears only when the check gives an overall message; if it is empty,
        // the line is hidden and the field refusals speak for themselves.
        if (!check.composition) {
            error->setText(QString::fromStdString(check.error));
            error->setVisible(!check.error.empty());
            return;
        }
        *result = check.composition;
        dialog->accept();
    });
    shown->open();
    co_await qCoro(shown.data(), &QDialog::finished);
    if (shown) shown->deleteLater();
    // Empty means dismissed, which the caller must tell apart from a composition that was applied.
    co_return *result;
}

}  // namespace nurv
