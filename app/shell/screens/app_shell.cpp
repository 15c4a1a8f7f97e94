#include "shell/screens/app_shell.h"

#include "core/base/text.h"
#include "core/screens/demo_epoch_overlay.h"
#include "shell/screens/operation_error_dialog.h"
#include "sync/screens/manual_sync_key_handler.h"
#include "ui/dialogs/mandatory_update_screen.h"
#include "ui/dialogs/update_offer_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Marks the view once the bootstrap has ended, whatever its outcome.
// A failure of the initialisation itself (the bootstrap reports its own) is
// logged and shown in the status line.
QCoro::Task<void> finishInitialization(QPointer<AppShell> view, QCoro::Task<void> running, bool* done) {
    std::exception_ptr failure;
    try {
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!view) co_return;
    *done = true;
    if (!failure) co_return;
    AppShellState& shell = view->state();
    shell.appendDebugLog("shell:initialize_error " + failureText(failure));
    shell.applyChange([&shell, &failure] { shell.postStatus(failureText(failure)); });
}

QCoro::Task<std::optional<bool>> offerUpdate(QPointer<QWidget> context, UpdateManifest manifest) {
    if (!context) co_return std::nullopt;
    co_return showUpdateOfferDialog(manifest, context);
}

QCoro::Task<void> showMandatoryScreen(QPointer<QWidget> context, AppUpdateService* updates, UpdateManifest manifest) {
    if (!context || !updates) co_return;
    MandatoryInstallAction install = [updates, manifest](UpdateProgressListener listener) {
        return updates->installUpdate(manifest, true, std::move(listener));
    };
    MandatoryUpdateScreen screen(manifest, std::move(install), context);
    screen.exec();
}

}  // namespace

AppShell::AppShell(AppShellViewInputs inputs, QWidget* parent)
    : QWidget(parent), runtime_(std::make_unique<AppShellRuntime>(*inputs.clock)) {
    setObjectName(QStringLiteral("appShell"));
    setProperty("initialSection", toQString(enumValueName(inputs.initialSection)));
    inputs.runtime.firstSection = inputs.initialSection;
    pendingInputs_ = std::move(inputs.runtime);
    DemoEpochState* epoch =
        pendingInputs_.services.demoEpoch ? pendingInputs_.services.demoEpoch : &DemoEpochState::process();
    pendingInputs_.services.demoEpoch = epoch;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (inputs.demoEdition) layout->addWidget(new DemoBanner(std::move(inputs.guideActions), this));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("appShellContent"));
    auto* contentLayout = new QVBoxLayout(content_);
    status_ = new QLabel(content_);
    status_->setObjectName(QStringLiteral("appShellStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    contentLayout->addWidget(status_);
    layout->addWidget(content_, 1);
    new DemoEpochOverlay(epoch->demoEpochChanged(), std::move(inputs.restartApplication), content_);

    AppShellState& shell = runtime_->state;
    shell.setMounted(false);
    shell.requestRebuild = [this](const std::function<void()>& change) {
        change();
        render();
    };
    QPointer<QWidget> self(this);
    shell.showErrorDialog = [self](std::string message, std::string title) {
        return showErrorDialog(self, std::move(message), std::move(title));
    };
    runtime_->sync.routeIsCurrent = [] {
        return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
    };
    runtime_->updateBindings.offerView = [self](const UpdateManifest& manifest) { return offerUpdate(self, manifest); };
    AppShellRuntime* runtime = runtime_.get();
    runtime_->updateBindings.mandatoryScreenView = [self, runtime](const UpdateManifest& manifest) {
        return showMandatoryScreen(self, runtime->updates(), manifest);
    };
    refreshKey_ = new ManualSyncKeyHandler([runtime] { return runtime->canRunRefreshKey(); },
                                           [runtime] { runtime->startManualSync(); }, this);
    render();
}

AppShell::~AppShell() {
    refreshKey_->remove();
    runtime_->dispose();
}

void AppShell::render() { status_->setText(toQString(runtime_->state.statusMessage())); }

void AppShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    initializeOnce();
}

void AppShell::initializeOnce() {
    if (started_) return;
    started_ = true;
    runtime_->state.setMounted(true);
    refreshKey_->install();
    QCoro::Task<void> running = runtime_->initialize(std::move(pendingInputs_));
    render();
    static_cast<void>(finishInitialization(QPointer<AppShell>(this), std::move(running), &initialized_));
}

}  // namespace nurv
