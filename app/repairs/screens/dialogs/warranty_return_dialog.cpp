#include "repairs/screens/dialogs/warranty_return_dialog.h"

#include "core/base/text.h"
#include "repairs/screens/dialogs/repair_dialog_frame.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

std::string warrantySourceRepairLine(const RepairRecord& source) {
    const std::string bike = trimText(source.bike_name);
    return "Исходный ремонт: " + (bike.empty() ? "#" + std::to_string(source.id) : bike);
}

std::string warrantyMasterLabel(const EmployeeRecord& employee) {
    const std::string name = trimText(employee.name);
    return name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name;
}

QCoro::Task<std::optional<WarrantyReturnRequest>> openWarrantyReturnDialog(QPointer<QWidget> context,
                                                                           RepairRecord source,
                                                                           std::optional<EmployeeRecord> preferred,
                                                                           std::vector<EmployeeRecord> masters) {
    if (context.isNull() || masters.empty()) co_return std::nullopt;
    const AppColors& colors = currentAppColors();
    const RepairDialogFrame frame = makeRepairDialogFrame(context.data(), QStringLiteral("warranty-return-dialog"),
                                                          QStringLiteral("Гарантийное обращение"), 520);
    QPointer<QDialog> dialog = frame.dialog;
    QWidget* content = frame.body->parentWidget();
    QLabel* sourceLine = repairDialogText(warrantySourceRepairLine(source), content, true);
    sourceLine->setObjectName(QStringLiteral("warranty-return-source"));
    frame.body->addWidget(sourceLine);
    QLabel* notice = repairDialogText(
        "Будет создан новый бесплатный ремонт. Исходная оплата, касса и списание запчастей останутся неизменными.",
        content);
    notice->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    frame.body->addWidget(notice);
    frame.body->addWidget(repairDialogText("Ответственный мастер", content));
    auto* master = new QComboBox(content);
    master->setObjectName(QStringLiteral("warranty-return-master"));
    int chosenIndex = 0;
    for (std::size_t i = 0; i < masters.size(); ++i) {
        master->addItem(QString::fromStdString(warrantyMasterLabel(masters[i])),
                        QVariant::fromValue<qlonglong>(masters[i].id));
        if (preferred && masters[i].id == preferred->id) chosenIndex = static_cast<int>(i);
    }
    master->setCurrentIndex(chosenIndex);
    master->setEnabled(masters.size() >= 2);
    frame.body->addWidget(master);
    frame.body->addWidget(repairDialogText("Причина возврата клиента", content));
    auto* reason = new QPlainTextEdit(content);
    reason->setObjectName(QStringLiteral("warranty-return-reason"));
    reason->setPlaceholderText(QStringLiteral("Что произошло и что требуется проверить по гарантии"));
    const int line = reason->fontMetrics().lineSpacing();
    reason->setMinimumHeight(line * 3 + 12);
    reason->setMaximumHeight(line * 6 + 12);
    frame.body->addWidget(reason);
    QLabel* error = repairDialogError(QStringLiteral("warranty-return-reason-error"), content);
    frame.body->addWidget(error);
    frame.body->addStretch(1);
    QObject::connect(reason, &QPlainTextEdit::textChanged, error, [error] { setRepairDialogError(error, {}); });
    QObject::connect(master, &QComboBox::currentIndexChanged, error, [error] { setRepairDialogError(error, {}); });

    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("warranty-return-cancel"),
                                        AppButtonLook::outlined, dialog.data());
    QPushButton* open = makeAppButton(QStringLiteral("Открыть по гарантии"), QStringLiteral("warranty-return-open"),
                                      AppButtonLook::filled, dialog.data());
    setAppButtonIcon(open, appPlusIcon(), AppButtonLook::filled);
    frame.buttons->addWidget(cancel);
    frame.buttons->addWidget(open);
    auto result = std::make_shared<std::optional<WarrantyReturnRequest>>();
    auto offered = std::make_shared<const std::vector<EmployeeRecord>>(std::move(masters));
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, dialog.data(), [dialog, reason, master, error, offered, result] {
        const std::string text = trimText(reason->toPlainText().toStdString());
        if (text.empty()) {
            setRepairDialogError(error, "Опишите причину гарантийного возврата.");
            return;
        }
        const int index = master->currentIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= offered->size()) return;
        *result = WarrantyReturnRequest{text, (*offered)[static_cast<std::size_t>(index)]};
        dialog->accept();
    });
    openRepairDialogFrame(frame);
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    co_return *result;
}

}  // namespace nurv
