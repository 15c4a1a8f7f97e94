#include "repairs/screens/editor/payment_composition_dialog.h"

#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

QCoro::Task<std::optional<std::vector<PaymentMethodAmount>>> repairPaymentComposition(
    QPointer<QWidget> context, double paid, std::vector<PaymentMethodAmount> current, bool clientBalanceLocked) {
    if (context.isNull()) co_return std::nullopt;
    const AppColors& c = currentAppColors();
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("payment-composition-dialog"));
    dialog->setWindowTitle(QStringLiteral("Состав зафиксированной оплаты"));
    dialog->setModal(true);
    dialog->setFixedWidth(500);
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: %1; } QLabel { color: %2; }").arg(c.surface.name(), c.text.name()));
    auto* v = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    v->addWidget(title);
    auto* text =
        new QLabel(QString::fromStdString("Укажите, из каких способов состоит итоговая оплаченная сумма " +
                                          formatRublesExact(paid) +
                                          ". Здесь только фактически оставшаяся оплата; способ возврата или доплаты "
                                          "выбирается отдельно при сохранении."),
                   dialog);
    text->setWordWrap(true);
    v->addWidget(text);
    const RepairCompositionTexts start = repairCompositionStartTexts(current);
    std::array<QLineEdit*, 4> fields{};
    std::array<QLabel*, 4> refusals{};
    // Each method's field with its refusal right under it.
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        const int at = static_cast<int>(i) * 2;
        auto* label = new QLabel(
            QString::fromStdString(paymentMethodName(kRepairCompositionMethods[i].code)) + QStringLiteral(", ₽"),
            dialog);
        label->setMinimumWidth(140);
        grid->addWidget(label, at, 0);
        const QString code = QString::fromUtf8(kRepairCompositionMethods[i].code);
        fields[i] = new QLineEdit(QString::fromStdString(start[i]), dialog);
        fields[i]->setObjectName(QStringLiteral("payment-composition-") + code);
        fields[i]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (i == 3) fields[i]->setEnabled(!clientBalanceLocked);
        grid->addWidget(fields[i], at, 1);
        refusals[i] =
            makeFieldRefusalLine(QStringLiteral("payment-composition-") + code + QStringLiteral("-error"), dialog);
        keepFieldRefusalRoom(refusals[i]);
        followFieldRefusal(fields[i], refusals[i], repairCompositionFieldRefusal);
        grid->addWidget(refusals[i], at + 1, 1);
    }
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    auto* error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("payment-composition-error"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    error->hide();
    v->addWidget(error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    cancel->setObjectName(QStringLiteral("payment-composition-cancel"));
    auto* apply = new QPushButton(QStringLiteral("Применить"), dialog);
    apply->setObjectName(QStringLiteral("payment-composition-apply"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    v->addLayout(buttons);
    auto result = std::make_shared<std::optional<std::vector<PaymentMethodAmount>>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(apply, &QPushButton::clicked, dialog, [dialog, fields, refusals, error, paid, result] {
        RepairCompositionTexts texts;
        for (std::size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->text().toStdString();
        const RepairCompositionCheck check = checkRepairComposition(paid, texts);
        for (std::size_t i = 0; i < refusals.size(); ++i) showFieldRefusal(refusals[i], check.fieldRefusals[i]);
        if (!check.composition) {
            error->setText(QString::fromStdString(check.error));
            error->setVisible(!check.error.empty());
            return;
        }
        *result = check.composition;
        dialog->accept();
    });
    fitDialogToWrappedText(dialog);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    co_return *result;
}

}  // namespace nurv
