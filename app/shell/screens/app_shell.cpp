#include "shell/screens/app_shell.h"

#include "core/base/text.h"
#include "core/screens/demo_epoch_overlay.h"
#include "core/screens/qt_window_manager.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/next_frame/main_window_frame.h"
#include "session/screens/login_window.h"
#include "shell/home/theme_choice.h"
#include "shell/screens/operation_error_dialog.h"
#include "sync/screens/manual_sync_key_handler.h"
#include "ui/dialogs/mandatory_update_screen.h"
#include "ui/dialogs/update_offer_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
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
    AppShellState* armed = &runtime_->state;
    inputs.runtime.armShiftAutoClose = [armed, close = std::move(inputs.shiftAutoClose)] {
        scheduleShiftAutoCloseNotice(*armed, close);
    };
    pendingInputs_ = std::move(inputs.runtime);
    DemoEpochState* epoch =
        pendingInputs_.services.demoEpoch ? pendingInputs_.services.demoEpoch : &DemoEpochState::process();
    pendingInputs_.services.demoEpoch = epoch;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    demoEdition_ = inputs.demoEdition;
    if (inputs.demoEdition) layout->addWidget(new DemoBanner(std::move(inputs.guideActions), this));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("appShellContent"));
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (!inputs.windowManager) {
        ownWindowManager_ = std::make_unique<QtWindowManager>(nullptr);
        inputs.windowManager = ownWindowManager_.get();
    }
    login_ = new LoginWindow(inputs.windowChannel, *inputs.windowManager, content_);
    contentLayout->addWidget(login_, 1);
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
    shell.session.rebuild = [this] { render(); };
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
    bindLoginWindow();
    refreshKey_ = new ManualSyncKeyHandler([runtime] { return runtime->canRunRefreshKey(); },
                                           [runtime] { runtime->startManualSync(); }, this);
    render();
}

AppShell::~AppShell() {
    refreshKey_->remove();
    runtime_->dispose();
}

void AppShell::bindLoginWindow() {
    AppShellState* shell = &runtime_->state;
    login_->onLoginEdited = [shell](const QString& text) { shell->loginInput = text.toStdString(); };
    login_->onPasswordEdited = [shell](const QString& text) { shell->passwordInput = text.toStdString(); };
    login_->onRememberLoginChanged = [shell](bool remember) { shell->loginRemembered = remember; };
    ShellSignIn* session = &runtime_->session;
    login_->onSignIn = [session] { static_cast<void>(session->signIn()); };
    session->dropFocus = [this] {
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    };
}

void AppShell::render() {
    const AppShellState& shell = runtime_->state;
    const QString status = toQString(shell.statusMessage());
    status_->setText(status);
    const bool signedIn = shell.loginRecord().has_value();
    const bool loginWasHidden = login_->isHidden();
    login_->setLogin(toQString(shell.loginInput));
    login_->setPassword(toQString(shell.passwordInput));
    login_->setRememberLogin(shell.loginRemembered);
    login_->setBusy(shell.busy);
    login_->setStatusMessage(status);
    login_->setVisible(!signedIn);
    const bool framed = signedIn && shell.backend == BackendKind::next;
    status_->setVisible(signedIn && !framed);
    if (framed) {
        scheduleWorkspaceFrame();
    } else if (frame_) {
        // Signed out from inside the frame: it goes once its handler is done.
        frame_->hide();
        frame_->deleteLater();
        frame_ = nullptr;
        shownSection_.reset();
    }
    // The login window takes the keyboard when it appears: the login field,
    // or the password when the login is filled in already.
    if (!signedIn && loginWasHidden && isVisible()) focusLoginWindow();
}

void AppShell::scheduleWorkspaceFrame() {
    if (frameScheduled_) return;
    frameScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        frameScheduled_ = false;
        renderWorkspaceFrame();
    });
}

WorkspaceFrameSources AppShell::workspaceFrameSources() {
    WorkspaceFrameSources sources;
    AppShellRuntime* runtime = runtime_.get();
    sources.signOut = [runtime](bool force) { static_cast<void>(runtime->session.signOut(force)); };
    sources.runManualSync = [runtime] { runtime->startManualSync(); };
    ShellSignIn* session = &runtime->session;
    if (session->preferences != nullptr && session->themeChoice != nullptr) {
        sources.toggleTheme = [session] { toggleThemeFromHome(*session->themeChoice, *session->preferences); };
    }
    sources.demoEdition = demoEdition_;
    return sources;
}

void AppShell::renderWorkspaceFrame() {
    AppShellState& shell = runtime_->state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    if (!login || shell.backend != BackendKind::next) return;
    if (!sectionContent_ || shownSection_ != shell.selectedSection) {
        sectionContent_ = sectionPlaceholder(shell.selectedSection);
        shownSection_ = shell.selectedSection;
    }
    QWidget* framed = wrapInWorkspaceFrame(shell, frameMemory_, workspaceFrameSources(), *login, shell.selectedPoint,
                                           sectionContent_, frame_);
    if (framed->parentWidget() != content_) {
        auto* column = static_cast<QVBoxLayout*>(content_->layout());
        column->insertWidget(1, framed, 1);
    }
    framed->show();
}

void AppShell::focusLoginWindow() {
    const QString name = login_->login().trimmed().isEmpty() ? QStringLiteral("login-window-login")
                                                             : QStringLiteral("login-window-password");
    if (auto* field = login_->findChild<QWidget*>(name)) field->setFocus(Qt::OtherFocusReason);
}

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
    if (!runtime_->state.loginRecord()) focusLoginWindow();
    static_cast<void>(finishInitialization(QPointer<AppShell>(this), std::move(running), &initialized_));
}

}  // namespace nurv
