/*
 * Runs an asynchronous export from a button and shows that it is busy. A press starts
 * runExportAction, which sets the busy look, awaits the action and clears the look again, also
 * after an exception. The look follows from inputs_ and busy_ alone: the setters change one of
 * them and call refresh, so new inputs during a run do not end the busy state.
 */
#include "ui/exports/async_export_button.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/spinning_icon.h"

#include <QPointer>

#include <exception>
#include <iostream>
#include <utility>

namespace nurv {

namespace {

constexpr int kSpinnerSize = 16;

}  // namespace

AsyncExportButton::AsyncExportButton(AsyncExportButtonInputs inputs, QWidget* parent)
    : QPushButton(parent),
      spinner_(new SpinningIcon(tintedIcon(appRefreshIcon(), currentAppColors().primary, kSpinnerSize), kSpinnerSize,
                                this)) {
    setAppButtonLook(this, AppButtonLook::tonal);
    // Presses on the spinner go through to the button.
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    // The task can be dropped: a QCoro coroutine starts at once and runs on without its task
    // object.
    connect(this, &QPushButton::clicked, this, [this] { static_cast<void>(runExportAction()); });
    setInputs(std::move(inputs));
}

void AsyncExportButton::setInputs(AsyncExportButtonInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void AsyncExportButton::setBusyLook(bool busy) {
    busy_ = busy;
    refresh();
}

void AsyncExportButton::refresh() {
    setEnabled(inputs_.enabled && !busy_);
    if (busy_) {
        // The leading spaces make room for the spinner, which covers x from 12 to 28.
        setText(QStringLiteral("      ") + QString::fromUtf8(kExportBusyText));
        setIcon(QIcon());
    } else {
        setText(inputs_.label);
        // In the look's ink, as the text: a drawn icon is black as made.
        if (inputs_.icon.isNull())
            setIcon(QIcon());
        else
            setAppButtonIcon(this, inputs_.icon, AppButtonLook::tonal);
    }
    spinner_->setVisible(busy_);
    spinner_->move(12, (height() - kSpinnerSize) / 2);
}

void AsyncExportButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // The spinner is in no layout, so it is centred by hand: at height 40 it sits at y = (40 - 16)
    // / 2 = 12.
    spinner_->move(12, (height() - kSpinnerSize) / 2);
}

QCoro::Task<void> AsyncExportButton::runExportAction() {
    if (busy_ || !inputs_.enabled || !inputs_.action) co_return;
    QPointer<AsyncExportButton> self(this);
    // A copy in the coroutine's frame keeps the callable and its captures alive while it runs,
    // even if setInputs replaces the original or the button is deleted.
    std::function<QCoro::Task<void>()> action = inputs_.action;
    // Set before the first wait, so a second press meets the check above and returns.
    setBusyLook(true);
    try {
        co_await action();
    } catch (const std::exception& error) {
        std::cerr << "Async action failed: " << error.what() << '\n' << std::flush;
    } catch (...) {
        std::cerr << "Async action failed: unknown error\n" << std::flush;
    }
    // Leaving the screen while the export runs ends nothing here.
    if (self.isNull()) co_return;
    setBusyLook(false);
}

}  // namespace nurv
