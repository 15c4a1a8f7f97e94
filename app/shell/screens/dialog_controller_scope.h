#pragma once
// A form dialog that owns the input controllers of its form: the scope around
// the dialog's content disposes each of them once, in order, when the dialog
// is removed, however it was closed.

#include "shell/screens/outside_press_dismissal.h"
#include "ui/theme/app_theme.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

// The dispose operation of one controller.
using DialogController = std::function<void()>;

class DialogControllerScope : public QWidget {
    Q_OBJECT
public:
    DialogControllerScope(std::vector<DialogController> controllers, QWidget* child, QWidget* parent = nullptr);
    ~DialogControllerScope() override;

    DialogControllerScope(const DialogControllerScope&) = delete;
    DialogControllerScope& operator=(const DialogControllerScope&) = delete;

    // Disposes the controllers in order; later calls (and the destructor)
    // find none left.
    void disposeControllers();

private:
    std::vector<DialogController> controllers_;
};

// Closes the dialog with a result, or with none.
template <typename Result>
using DialogFinish = std::function<void(std::optional<Result>)>;

// Shows a dialog over the context with the content the builder makes (the
// builder gets the way to close it with a result); the controllers are the
// dialog's from now on. A dismissible dialog closes (without a result) by a
// press outside it; one that is not stays modal, so a stray click loses no
// input. None when the context is gone or the dialog closed without a result.
template <typename Result>
QCoro::Task<std::optional<Result>> showDialogOwningControllers(
    std::function<QWidget*(DialogFinish<Result> finish)> builder, QPointer<QWidget> context,
    std::vector<DialogController> controllers, bool dismissible = true) {
    if (context.isNull()) {
        for (const DialogController& dispose : controllers) dispose();
        co_return std::nullopt;
    }
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("controllerOwningDialog"));
    // A window of its own: it takes the application's theme itself.
    applyActiveTheme(dialog);
    dialog->setModal(true);
    if (dismissible) closeOnPressOutside(dialog);
    auto result = std::make_shared<std::optional<Result>>();
    DialogFinish<Result> finish = [dialog, result](std::optional<Result> value) {
        if (dialog.isNull()) return;
        *result = std::move(value);
        dialog->done(result->has_value() ? QDialog::Accepted : QDialog::Rejected);
    };
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<DialogControllerScope> scope = new DialogControllerScope(std::move(controllers), builder(finish));
    layout->addWidget(scope);
    if (dismissible) {
        dialog->show();
    } else {
        dialog->open();
    }
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is removed now: its controllers go with it. The widgets
    // themselves go once the close has unwound.
    if (scope) scope->disposeControllers();
    if (dialog) dialog->deleteLater();
    co_return std::optional<Result>(*result);
}

}  // namespace nurv
