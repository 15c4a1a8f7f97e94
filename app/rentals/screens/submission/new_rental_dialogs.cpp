#include "rentals/screens/submission/new_rental_dialogs.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

QLabel* newRentalDialogText(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(toQString(text), parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(currentAppColors().text.name()));
    return label;
}

}  // namespace

QCoro::Task<void> runNewRentalDialog(std::unique_ptr<QDialog> owned) {
    co_await runDialogUntilFinished(QPointer<QDialog>(owned.release()));
}

std::unique_ptr<QDialog> buildResponsibleEmployeePicker(const std::string& title, const RentalPoint& point,
                                                        const std::vector<EmployeeRecord>& candidates,
                                                        std::optional<EmployeeRecord>* answer, QWidget* parent) {
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    std::vector<QWidget*> actions;
    auto* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("responsible-employee-close"), AppButtonLook::text);
    actions.push_back(close);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{toQString(title), QString(), QIcon(), content, actions, std::nullopt}, parent);
    dialog->setObjectName(QStringLiteral("responsible-employee-picker"));
    QDialog* shown = dialog.get();
    QObject::connect(close, &QPushButton::clicked, shown, &QDialog::reject);
    if (candidates.empty()) {
        layout->addWidget(newRentalDialogText("На этой точке нет синхронизированных сотрудников.", content));
    }
    for (const EmployeeRecord& employee : candidates) {
        const std::string name = trimText(employee.name);
        auto* row = makeAppButton(
            QStringLiteral("%1\n%2").arg(toQString(name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name),
                                         toQString(point.name)),
            QStringLiteral("responsible-employee-%1").arg(employee.id), AppButtonLook::outlined, content);
        row->setMinimumHeight(52);
        QObject::connect(row, &QPushButton::clicked, shown, [shown, answer, employee] {
            *answer = employee;
            shown->accept();
        });
        layout->addWidget(row);
    }
    return dialog;
}

QCoro::Task<std::optional<EmployeeRecord>> showResponsibleEmployeePickerDialog(QPointer<QWidget> context,
                                                                               std::string title, RentalPoint point,
                                                                               std::vector<EmployeeRecord> candidates) {
    if (context.isNull()) co_return std::nullopt;
    auto answer = std::make_shared<std::optional<EmployeeRecord>>();
    co_await runNewRentalDialog(
        buildResponsibleEmployeePicker(title, point, candidates, answer.get(), context->window()));
    co_return std::optional<EmployeeRecord>(*answer);
}

std::unique_ptr<QDialog> buildTwoChoiceDialog(const std::string& title, const std::string& text,
                                              const std::string& falseLabel, const std::string& trueLabel,
                                              std::optional<bool>* answer, QWidget* parent) {
    auto* no = makeAppButton(toQString(falseLabel), QStringLiteral("two-choice-false"), AppButtonLook::outlined);
    auto* yes = makeAppButton(toQString(trueLabel), QStringLiteral("two-choice-true"), AppButtonLook::filled);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{
            toQString(title), QString(), QIcon(), newRentalDialogText(text, nullptr), {no, yes}, std::nullopt},
        parent);
    QDialog* shown = dialog.get();
    QObject::connect(no, &QPushButton::clicked, shown, [shown, answer] {
        *answer = false;
        shown->accept();
    });
    QObject::connect(yes, &QPushButton::clicked, shown, [shown, answer] {
        *answer = true;
        shown->accept();
    });
    return dialog;
}

QCoro::Task<std::optional<bool>> showSignedContractOfferDialog(QPointer<QWidget> context,
                                                               SignedContractOfferContent content) {
    if (context.isNull()) co_return std::nullopt;
    auto answer = std::make_shared<std::optional<bool>>();
    std::unique_ptr<QDialog> dialog = buildTwoChoiceDialog(content.title, content.text, content.newContractLabel,
                                                           content.useSignedLabel, answer.get(), context->window());
    dialog->setObjectName(QStringLiteral("signed-contract-offer"));
    co_await runNewRentalDialog(std::move(dialog));
    co_return std::optional<bool>(*answer);
}

QCoro::Task<std::optional<bool>> showPromoConfirmationDialog(QPointer<QWidget> context,
                                                             PromoConfirmationContent content) {
    if (context.isNull()) co_return std::optional<bool>(false);
    auto answer = std::make_shared<std::optional<bool>>();
    std::unique_ptr<QDialog> dialog = buildTwoChoiceDialog(content.title, content.text, content.cancelLabel,
                                                           content.confirmLabel, answer.get(), context->window());
    dialog->setObjectName(QStringLiteral("promo-confirmation"));
    co_await runNewRentalDialog(std::move(dialog));
    // Closed without a choice: the rental is not made.
    co_return std::optional<bool>(answer->value_or(false));
}

std::unique_ptr<QDialog> buildFormNoticeDialog(const std::string& title, const std::string& text,
                                               const std::string& button, QWidget* parent) {
    auto* ok = makeAppButton(toQString(button), QStringLiteral("form-notice-ok"), AppButtonLook::filled);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{
            toQString(title), QString(), QIcon(), newRentalDialogText(text, nullptr), {ok}, std::nullopt},
        parent);
    dialog->setObjectName(QStringLiteral("form-notice"));
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

QCoro::Task<void> showFormNoticeDialog(QPointer<QWidget> context, std::string title, std::string text,
                                       std::string button) {
    if (context.isNull()) co_return;
    co_await runNewRentalDialog(buildFormNoticeDialog(title, text, button, context.data()));
}

}  // namespace nurv
