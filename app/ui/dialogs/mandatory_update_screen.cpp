/*
 * Shows the mandatory update and keeps the user in front of it while the installation runs. A
 * shared state object runs the installation and is given a callback to render(), which redraws the
 * screen from that state. The first showing queues the first attempt, and the retry button starts
 * further ones through the same retry(). Closing and rejecting are both without effect, so the
 * user has no way past the screen from within it.
 */
#include "ui/dialogs/mandatory_update_screen.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/update_offer_dialog.h"
#include "ui/theme/app_colors.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace nurv {

// Static, because it runs while the constructor arguments are still being evaluated, before there
// is a screen object. The retry button gets no parent here; it is handed to the frame as its
// action.
MandatoryUpdateScreen::ScreenParts MandatoryUpdateScreen::makeWidgets(const UpdateManifest& manifest) {
    ScreenParts w{};
    w.content = new QWidget;
    auto* column = new QVBoxLayout(w.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(makeUpdateVersionContent(manifest, w.content));
    w.progress = new QProgressBar(w.content);
    w.progress->setObjectName(QStringLiteral("mandatory-update-progress"));
    // Equal bounds of zero make QProgressBar a busy indicator, as no percentage is tracked here.
    w.progress->setRange(0, 0);
    w.progress->setTextVisible(false);
    w.progress->setFixedHeight(6);
    column->addWidget(w.progress);
    w.status = new QLabel(w.content);
    w.status->setObjectName(QStringLiteral("mandatory-update-status"));
    w.status->setWordWrap(true);
    column->addWidget(w.status);
    w.hint = new QLabel(QString::fromUtf8(kMandatoryBlockedHint), w.content);
    w.hint->setObjectName(QStringLiteral("mandatory-update-hint"));
    w.hint->setWordWrap(true);
    column->addWidget(w.hint);
    w.retry =
        makeAppButton(QStringLiteral("Повторить"), QStringLiteral("mandatory-update-retry"), AppButtonLook::filled);
    setAppButtonIcon(w.retry, tintedIcon(appRefreshIcon(), currentAppColors().onPrimary, 18), AppButtonLook::filled);
    w.retry->setIconSize(QSize(18, 18));
    return w;
}

namespace {

BrandedDialogParts screenParts(QWidget* content, QPushButton* retry) {
    return {QStringLiteral("Обязательное обновление"),
            QStringLiteral("Приложение скачает установщик Windows, закроется и запустится заново."),
            appUpdateIcon(),
            content,
            {retry},
            currentAppColors().primary};
}

}  // namespace

// Delegating lets one call of makeWidgets serve both the base class, which takes the content and
// the button, and the member pointers, which refer to the same widgets.
MandatoryUpdateScreen::MandatoryUpdateScreen(const UpdateManifest& manifest, MandatoryInstallAction install,
                                             QWidget* parent)
    : MandatoryUpdateScreen(manifest, std::move(install), parent, makeWidgets(manifest)) {}

MandatoryUpdateScreen::MandatoryUpdateScreen(const UpdateManifest&, MandatoryInstallAction install, QWidget* parent,
                                             ScreenParts widgets)
    : BrandedDialog(screenParts(widgets.content, widgets.retry), parent),
      progress_(widgets.progress),
      status_(widgets.status),
      hint_(widgets.hint),
      retry_(widgets.retry) {
    setObjectName(QStringLiteral("mandatory-update-screen"));
    setModal(true);
    // The callback captures this and render() reads state_, so the first render() is called only
    // after the state has been assigned.
    state_ = std::make_shared<MandatoryUpdateScreenState>(std::move(install), [this] { render(); });
    connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
    render();
}

// The state holds a callback into this object, so it is told that the screen is going away.
MandatoryUpdateScreen::~MandatoryUpdateScreen() { state_->unmount(); }

void MandatoryUpdateScreen::showEvent(QShowEvent* event) {
    BrandedDialog::showEvent(event);
    // A show event can come more than once, for instance after hiding. The flag limits the
    // automatic start to the first; later attempts come from the button.
    if (started_) return;
    started_ = true;
    // After the first frame, and only while the screen still exists.
    QTimer::singleShot(0, this, [this] { retry(); });
}

// Ignoring the event keeps the window open when the system asks it to close; the empty reject() in
// the header does the same for Escape.
void MandatoryUpdateScreen::closeEvent(QCloseEvent* event) { event->ignore(); }

// The returned value is dropped on purpose: the screen learns how the attempt went by reading the
// state in render().
void MandatoryUpdateScreen::retry() { static_cast<void>(state_->startMandatoryInstall()); }

// Sets every changing part anew from the state, so it may be called at any time and in any order
// of states. With an error present the accent and status turn to the danger colour and the hint
// and retry button appear; without one both are hidden. The progress bar depends only on whether
// an installation is running.
void MandatoryUpdateScreen::render() {
    const AppColors& c = currentAppColors();
    const bool failed = state_->installError().has_value();
    setAccent(failed ? c.danger : c.primary);
    progress_->setVisible(state_->installRunning());
    status_->setText(toQString(state_->statusText()));
    status_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;")
                               .arg((failed ? c.danger : c.text).name()));
    hint_->setVisible(failed);
    hint_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.textSecondary.name()));
    retry_->setVisible(failed);
    // Checked apart from visibility, so that a button still shown from a failure cannot start a
    // second attempt during a running one.
    retry_->setEnabled(!state_->installRunning());
    // Rows come and go with the state: the card follows their height.
    adjustSize();
}

}  // namespace nurv
