#include "ui/dialogs/action_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/dialogs/wrapped_text_fit.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace nurv {
namespace {

QWidget* band(const QString& name) {
    auto* frame = new QWidget();
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& colors = currentAppColors();
    frame->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-bottom: 1px solid %3; }")
                             .arg(name, colors.surfaceSubtle.name(), colors.border.name()));
    return frame;
}

QCoro::Task<void> runGuardedClose(QPointer<ActionDialog> dialog, DialogCloseGuard guard, bool* running) {
    bool allowed = false;
    try {
        allowed = co_await guard(dialog.data());
    } catch (const std::exception& error) {
        qWarning("action dialog: close guard failed: %s", error.what());
    }
    if (!dialog) co_return;
    *running = false;
    if (allowed) QMetaObject::invokeMethod(dialog.data(), "done", Q_ARG(int, QDialog::Rejected));
}

}  // namespace

ActionDialog::ActionDialog(QWidget* parent, DialogContentBuilder content, QString title, ActionDialogOptions options)
    : QDialog(parent), content_(std::move(content)), options_(std::move(options)), title_(std::move(title)) {
    setObjectName(QStringLiteral("actionDialog"));
    setModal(true);
    setWindowTitle(title_);
    applyFrameTheme();

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    const QWidget* window = parent ? parent->window() : nullptr;
    const int windowWidth = window ? window->width() : 0;
    const int windowHeight = window ? window->height() : 0;
    if (window) {
        int fixed = widthLimit(options_.width, windowWidth);
        if (options_.maxWidth) fixed = std::min(fixed, static_cast<int>(std::floor(*options_.maxWidth)));
        setFixedWidth(fixed);
        setMaximumHeight(options_.maxHeightShare
                             ? std::min(heightLimit(windowHeight),
                                        static_cast<int>(std::floor(windowHeight * *options_.maxHeightShare)))
                             : heightLimit(windowHeight));
    }
    buildHeader();
    build();
}

// A dialog is a window of its own: it takes the theme of the active mode.
// The frame's rule names the class, not the object: a caller that names the
// dialog for its own lookups keeps the frame's surface.
void ActionDialog::applyFrameTheme() {
    const AppColors& colors = currentAppColors();
    setStyleSheet(QString());
    applyActiveTheme(this);
    setStyleSheet(styleSheet() + QStringLiteral("nurv--ActionDialog { background: %1; border: 1px solid %2; }")
                                     .arg(colors.overlaySurface.name(), colors.overlayBorder.name()));
}

void ActionDialog::buildHeader() {
    const AppColors& colors = currentAppColors();
    header_ = band(QStringLiteral("actionDialogHeader"));
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(14, 10, 14, 10);
    QLabel* icon = drawnIconLabel(options_.headerIcon.isNull() ? appArrowUpRightIcon() : options_.headerIcon,
                                  colors.primary, 18, header_, QStringLiteral("actionDialogIcon"));
    auto* titleLabel = new QLabel(header_);
    titleLabel->setObjectName(QStringLiteral("actionDialogTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::ExtraBold);
    titleLabel->setFont(titleFont);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.text.name()));
    titleLabel->setProperty("fullText", title_);
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* close = new QToolButton(header_);
    close->setObjectName(QStringLiteral("actionDialogClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Закрыть окно"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.textSecondary.name()));
    showGlyphAsDrawnIcon(close, colors.textSecondary);
    connect(close, &QToolButton::clicked, this, &ActionDialog::requestRouteClose);
    headerLayout->addWidget(icon);
    headerLayout->addSpacing(8);
    headerLayout->addWidget(titleLabel, 1);
    headerLayout->addWidget(close);
    layout_->insertWidget(0, header_);
    // One line with ellipsis in the room the header leaves the title.
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title_, Qt::ElideRight, std::max(0, width() - 96)));
}

int ActionDialog::widthLimit(double requestedWidth, int windowWidth) {
    const double limit = std::min(requestedWidth * 2, static_cast<double>(windowWidth - 48));
    return static_cast<int>(std::max(0.0, std::floor(limit)));
}

int ActionDialog::heightLimit(int windowHeight) { return static_cast<int>(std::floor(windowHeight * 0.92)); }

void ActionDialog::build() {
    QPointer<ActionDialog> self(this);
    // Only a dialog still shown redraws; once closed the request is dropped.
    DialogRebuild rebuildFn = [self] {
        if (self && self->isVisible()) self->rebuild();
    };
    QWidget* content = content_ ? content_(rebuildFn) : nullptr;
    if (!content) content = new QWidget();
    content->setObjectName(QStringLiteral("actionDialogBody"));
    body_ = new QWidget();
    body_->setObjectName(QStringLiteral("actionDialogBodyFrame"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(content);
    // A form of fields keeps them where they are in a dialog taller than they
    // need (it does not get lower when a message under them goes): the room
    // left is below them. A body that fills the height takes it itself.
    if (!(bodyLayout->itemAt(0)->expandingDirections() & Qt::Vertical)) bodyLayout->addStretch(1);
    layout_->addWidget(body_, 1);
    if (options_.footerBuilder) {
        DialogClose closeFn = [self] {
            if (self) self->requestRouteClose();
        };
        footer_ = band(QStringLiteral("actionDialogFooter"));
        auto* footerLayout = new QHBoxLayout(footer_);
        footerLayout->setContentsMargins(14, 10, 14, 10);
        footerLayout->addStretch(1);
        if (QWidget* view = options_.footerBuilder(rebuildFn, closeFn)) footerLayout->addWidget(view);
        layout_->addWidget(footer_);
    }
}

void ActionDialog::rebuild() {
    applyFrameTheme();
    if (header_) {
        layout_->removeWidget(header_);
        header_->deleteLater();
        header_ = nullptr;
    }
    buildHeader();
    if (body_) {
        layout_->removeWidget(body_);
        body_->deleteLater();
        body_ = nullptr;
    }
    if (footer_) {
        layout_->removeWidget(footer_);
        footer_->deleteLater();
        footer_ = nullptr;
    }
    build();
    // A body grown by the rebuild (rows that came in since it opened) grows
    // the dialog, up to its limit, rather than hiding its end.
    growToContent();
}

void ActionDialog::growToContent() {
    layout_->activate();
    const int wanted = wantedHeight();
    if (isVisible() && height() < wanted) resize(width(), wanted);
}

int ActionDialog::heightAtWidth() const {
    return layout_->hasHeightForWidth() ? wrappedContentHeight(*this) : sizeHint().height();
}

int ActionDialog::wantedHeight() const {
    return std::min(std::max(sizeHint().height(), heightAtWidth()), maximumHeight());
}

bool ActionDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Only by what the content needs at the dialog's width: a size hint
    // measured at another width would hand the fields room they did not ask
    // for and move them.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        const int needed = std::min(heightAtWidth(), maximumHeight());
        if (height() < needed) resize(width(), needed);
    }
    return handled;
}

void ActionDialog::showEvent(QShowEvent* event) {
    layout_->activate();
    if (const int wanted = wantedHeight(); height() < wanted) resize(width(), wanted);
    QDialog::showEvent(event);
}

void ActionDialog::requestRouteClose() {
    if (!options_.closeGuard) {
        closeNow();
        return;
    }
    if (guardRunning_) return;
    guardRunning_ = true;
    runGuardedClose(QPointer<ActionDialog>(this), options_.closeGuard, &guardRunning_);
}

void ActionDialog::closeNow() { QDialog::done(QDialog::Rejected); }

void ActionDialog::reject() {
    // Escape and the back action: through the guard when there is one.
    requestRouteClose();
}

void ActionDialog::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    requestRouteClose();
}

std::unique_ptr<ActionDialog> makeBodyActionDialog(QWidget* parent, QWidget* body, QString title,
                                                   const std::vector<QPushButton*>& buttons, const QString& objectName,
                                                   ActionDialogOptions options) {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QPushButton* button : buttons) row->addWidget(button);
    options.footerBuilder = [footer](DialogRebuild, DialogClose) -> QWidget* { return footer; };
    // A form of fields keeps the width asked for: the frame would stretch it
    // up to twice that over a wide window, its fields and buttons apart.
    if (!options.maxWidth) options.maxWidth = options.width;
    auto dialog = std::make_unique<ActionDialog>(
        parent, [body](DialogRebuild) -> QWidget* { return body; }, std::move(title), std::move(options));
    dialog->setObjectName(objectName);
    return dialog;
}

QCoro::Task<void> showActionDialog(QPointer<QWidget> shell, DialogContentBuilder content, QString title,
                                   ActionDialogOptions options) {
    if (!shell) co_return;
    QPointer<ActionDialog> dialog =
        new ActionDialog(shell->window(), std::move(content), std::move(title), std::move(options));
    co_await runDialogUntilFinished(QPointer<QDialog>(dialog.data()));
}

double fitDialogWidthFor(double windowWidth, double requestedWidth, double inset) {
    const double available = windowWidth - inset;
    if (!std::isfinite(available) || available <= 0) return requestedWidth;
    if (available < 280) return available;
    if (requestedWidth < 280) return requestedWidth;
    return std::clamp(available, 280.0, requestedWidth);
}

double fitDialogWidth(const QWidget* context, double requestedWidth, double inset) {
    const QWidget* window = context ? context->window() : nullptr;
    if (!window) return requestedWidth;
    return fitDialogWidthFor(window->width(), requestedWidth, inset);
}

void refreshDialogIfWorkspaceMounted(const QPointer<QWidget>& shell, const DialogRebuild& rebuild) {
    if (shell && rebuild) rebuild();
}

}  // namespace nurv
