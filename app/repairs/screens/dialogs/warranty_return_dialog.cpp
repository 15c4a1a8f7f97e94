/*
 * Asks for the responsible master and the reason before a warranty repair is opened, and returns
 * both to the awaiting caller. Two helpers word the source repair and the master's name, falling
 * back to the id when the name is blank. The coroutine fills the frame, opens it and suspends
 * until the dialog finishes. The drop-down carries only employee ids, so the confirm handler finds
 * the full record again in a shared copy of the list. Nothing is created here: the request is only
 * handed back.
 */
#include "repairs/screens/dialogs/warranty_return_dialog.h"

#include "core/base/text.h"
#include "repairs/screens/dialogs/repair_dialog_frame.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/fields/form_drop_down.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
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
    // An empty list ends here as if dismissed, since the first master is read below without a
    // further check.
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
    // The program's own drop-down; one master cannot be changed.
    std::vector<SelectMenuItem> items;
    // The first master is the fallback, replaced only if the preferred one is in the list. With
    // masters 4 and 7, a preferred 7 starts on 7, while a preferred 9 or none starts on 4.
    std::optional<QVariant> chosen = QVariant::fromValue<qlonglong>(masters.front().id);
    for (const EmployeeRecord& employee : masters) {
        items.push_back(
            {QVariant::fromValue<qlonglong>(employee.id), QString::fromStdString(warrantyMasterLabel(employee))});
        if (preferred && employee.id == preferred->id) chosen = QVariant::fromValue<qlonglong>(employee.id);
    }
    auto* master = new SelectField(chosen, std::move(items), {}, formDropDownLook(), content);
    master->setObjectName(QStringLiteral("warranty-return-master"));
    master->setFixedHeight(kFormDropDownHeight);
    frame.body->addWidget(master);
    frame.body->addWidget(repairDialogText("Причина возврата клиента", content));
    auto* reason = new QPlainTextEdit(content);
    reason->setObjectName(QStringLiteral("warranty-return-reason"));
    reason->setPlaceholderText(QStringLiteral("Что произошло и что требуется проверить по гарантии"));
    const int line = reason->fontMetrics().lineSpacing();
    // Room for three to six lines of text plus 12 pixels: at a line spacing of 16 the field is
    // between 60 and 108 pixels high.
    reason->setMinimumHeight(line * 3 + 12);
    reason->setMaximumHeight(line * 6 + 12);
    frame.body->addWidget(reason);
    QLabel* error = repairDialogError(QStringLiteral("warranty-return-reason-error"), content);
    frame.body->addWidget(error);
    frame.body->addStretch(1);
    // The refusal goes away at the first edit, and the text is judged again only on the next click
    // of the confirm button.
    QObject::connect(reason, &QPlainTextEdit::textChanged, error, [error] { setRepairDialogError(error, {}); });
    // With a single master no handler is installed. With more, the handler itself puts the choice
    // into the field, and the confirm button reads it from there.
    if (masters.size() >= 2) {
        master->setOnChanged([master, error](const QVariant& choice) {
            // An invalid choice is ignored, so the master already selected stays.
            if (!choice.isValid()) return;
            master->setValue(choice);
            setRepairDialogError(error, {});
        });
    }

    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("warranty-return-cancel"),
                                        AppButtonLook::outlined, dialog.data());
    QPushButton* open = makeAppButton(QStringLiteral("Открыть по гарантии"), QStringLiteral("warranty-return-open"),
                                      AppButtonLook::filled, dialog.data());
    setAppButtonIcon(open, appPlusIcon(), AppButtonLook::filled);
    frame.buttons->addWidget(cancel);
    frame.buttons->addWidget(open);
    auto result = std::make_shared<std::optional<WarrantyReturnRequest>>();
    // The list is moved only here, after its last use above. The confirm handler shares ownership
    // of it, so the records outlive this statement for as long as the button can be clicked.
    auto offered = std::make_shared<const std::vector<EmployeeRecord>>(std::move(masters));
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, dialog.data(), [dialog, reason, master, error, offered, result] {
        // The reason is trimmed first, so one made of spaces or line breaks counts as empty, and
        // the request carries the trimmed text.
        const std::string text = trimText(reason->toPlainText().toStdString());
        if (text.empty()) {
            setRepairDialogError(error, "Опишите причину гарантийного возврата.");
            return;
        }
        if (!master->value()) return;
        const qlonglong id = master->value()->toLongLong();
        const auto chosen = std::find_if(offered->begin(), offered->end(),
                                         [id](const EmployeeRecord& employee) { return employee.id == id; });
        // Without a matching record the dialog stays open and no request is made, so a returned
        // master always comes from the offered list.
        if (chosen == offered->end()) return;
        *result = WarrantyReturnRequest{text, *chosen};
        dialog->accept();
    });
    openRepairDialogFrame(frame);
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    // Holds a request only after the confirm handler accepted; every other way of closing leaves
    // it empty.
    co_return *result;
}

}  // namespace nurv
