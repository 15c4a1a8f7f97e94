/*
 * Shows a remote support session inside the application window as a panel that can be fullscreen,
 * windowed or shrunk to a small bar. The widgets for all these looks are created once in the
 * constructor; later changes hide, show and rearrange them. Buttons and the key handler only call
 * into the shared RemoteScreenViewerState, which answers through its redraw callback. That
 * callback and each resize lead to buildRemoteSupportOverlay, which refreshes the contents,
 * measures them, places the panel and masks the rest of the window.
 */
#include "support/screens/remote_screen/remote_screen_viewer.h"

#include "core/async/await_ignoring_failures.h"
#include "support/controller/remote_screen_viewer_state.h"
#include "support/screens/remote_screen/remote_screen_key_handler.h"
#include "support/screens/remote_screen/remote_video_surface.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/elided_text.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Plain text is forced because these labels show texts made from session data: anything that looks
// like markup is displayed literally and not interpreted.
QLabel* label(const QString& name, QWidget* parent, bool wrap = true) {
    auto* shown = new QLabel(parent);
    shown->setObjectName(name);
    shown->setWordWrap(wrap);
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

QString panelName(RemoteScreenMode mode) {
    return QStringLiteral("remote-support-overlay-") + qt(remoteScreenModeWord(mode));
}

}  // namespace

// Ends with the steps that depend on each other: the widgets must exist before applyColours styles
// them, and the styles must be set before the first layout, which measures the buttons with their
// final fonts and padding.
RemoteScreenViewer::RemoteScreenViewer(std::shared_ptr<RemoteScreenViewerState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("remote-support-overlay"));
    // The viewer itself is taken to cover the window; this child is what moves and changes size
    // with the mode.
    panel_ = new QFrame(this);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    surface_ = new QFrame(panel_);
    surface_->setObjectName(QStringLiteral("remote-support-dialog"));
    surface_->setAttribute(Qt::WA_StyledBackground, true);
    // It holds the keyboard focus the video gives up.
    surface_->setFocusPolicy(Qt::ClickFocus);
    panelLayout->addWidget(surface_);
    auto* column = new QVBoxLayout(surface_);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    header_ = new QWidget(surface_);
    header_->setObjectName(QStringLiteral("remote-support-header"));
    // The direction is only a starting value: arrangeHeader turns this row, and the row of buttons
    // inside it, into a column when the panel is too narrow.
    headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight, header_);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    headerRow_->setSpacing(8);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = label(QStringLiteral("remote-support-title"), header_, false);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title_->setFont(titleFont);
    sessionLine_ = label(QStringLiteral("remote-support-session"), header_, false);
    titles->addWidget(title_);
    titles->addWidget(sessionLine_);
    headerRow_->addLayout(titles, 1);
    headerButtons_ = new QBoxLayout(QBoxLayout::LeftToRight);
    headerButtons_->setSpacing(8);
    headerRow_->addLayout(headerButtons_);
    minimize_ = makeAppButton(QStringLiteral("Свернуть удалённый экран"), QStringLiteral("remote-support-minimize"),
                              AppButtonLook::outlined, header_);
    fullscreen_ = makeAppButton(QStringLiteral("Развернуть на весь экран"), QStringLiteral("remote-support-fullscreen"),
                                AppButtonLook::outlined, header_);
    close_ = makeAppButton(QStringLiteral("Завершить и закрыть"), QStringLiteral("remote-support-close"),
                           AppButtonLook::danger, header_);
    // Without a focus policy of their own the buttons don't take the keyboard from the video when
    // clicked or reached by Tab. The fixed size policy keeps them at their size hint, the width
    // arrangeHeader counts with.
    for (QPushButton* button : {minimize_, fullscreen_, close_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        headerButtons_->addWidget(button, 0, Qt::AlignTop);
    }
    column->addWidget(header_);

    message_ = new QWidget(surface_);
    message_->setObjectName(QStringLiteral("remote-support-status"));
    auto* messageColumn = new QVBoxLayout(message_);
    messageColumn->setContentsMargins(24, 24, 24, 24);
    messageColumn->setSpacing(10);
    messageColumn->addStretch(1);
    messageTitle_ = label(QStringLiteral("remote-support-status-title"), message_);
    QFont messageFont = messageTitle_->font();
    messageFont.setBold(true);
    messageFont.setPointSizeF(messageFont.pointSizeF() * 1.2);
    messageTitle_->setFont(messageFont);
    messageTitle_->setAlignment(Qt::AlignCenter);
    messageText_ = label(QStringLiteral("remote-support-status-text"), message_);
    messageText_->setAlignment(Qt::AlignCenter);
    spinner_ = new QProgressBar(message_);
    spinner_->setObjectName(QStringLiteral("remote-support-spinner"));
    // An empty range puts the progress bar in its busy state, which moves without showing a
    // percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(180, 6);
    note_ = label(QStringLiteral("remote-support-pending-note"), message_);
    note_->setAlignment(Qt::AlignCenter);
    // The texts take the body's width, so they wrap instead of being cut.
    messageColumn->addWidget(messageTitle_);
    messageColumn->addWidget(messageText_);
    messageColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    messageColumn->addWidget(note_);
    messageColumn->addStretch(1);
    // The message and the active part below share this stretch because they replace each other:
    // refresh shows at most one of them, and it gets the whole body.
    column->addWidget(message_, 1);

    active_ = new QWidget(surface_);
    active_->setObjectName(QStringLiteral("remote-support-active"));
    auto* activeColumn = new QVBoxLayout(active_);
    activeColumn->setContentsMargins(0, 0, 0, 0);
    activeColumn->setSpacing(8);
    activeBar_ = new QFrame(active_);
    activeBar_->setObjectName(QStringLiteral("remote-support-active-indicator"));
    activeBar_->setAttribute(Qt::WA_StyledBackground, true);
    auto* barRow = new QHBoxLayout(activeBar_);
    barRow->setContentsMargins(12, 8, 8, 8);
    barRow->setSpacing(10);
    auto* mark = new QLabel(activeBar_);
    mark->setObjectName(QStringLiteral("remote-support-recording-mark"));
    mark->setFixedSize(10, 10);
    activeText_ = label(QStringLiteral("remote-support-active-text"), activeBar_);
    QFont barFont = activeText_->font();
    barFont.setBold(true);
    activeText_->setFont(barFont);
    end_ = new QPushButton(QStringLiteral("Завершить"), activeBar_);
    end_->setObjectName(QStringLiteral("remote-support-end"));
    end_->setFocusPolicy(Qt::NoFocus);
    end_->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(mark, 0, Qt::AlignVCenter);
    barRow->addWidget(activeText_, 1);
    barRow->addWidget(end_, 0, Qt::AlignVCenter);
    activeColumn->addWidget(activeBar_);
    video_ = new RemoteVideoSurface(state_, active_);
    activeColumn->addWidget(video_, 1);
    notice_ = label(QStringLiteral("remote-support-notice"), active_);
    activeColumn->addWidget(notice_);
    column->addWidget(active_, 1);

    bar_ = new QWidget(surface_);
    bar_->setObjectName(QStringLiteral("remote-support-minimized-bar"));
    auto* minimizedRow = new QHBoxLayout(bar_);
    minimizedRow->setContentsMargins(0, 0, 0, 0);
    minimizedRow->setSpacing(4);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(0);
    // Smaller type, so that the title and both buttons with their whole
    // texts fit about 440 px; the status line gives way to them and cuts
    // itself with an ellipsis (the whole text in its tooltip).
    QFont barTitleFont = barFont;
    barTitleFont.setPixelSize(12);
    barTitle_ = new ElidedLabel(QString(), bar_);
    barTitle_->setObjectName(QStringLiteral("remote-support-minimized-title"));
    barTitle_->setTextFormat(Qt::PlainText);
    barTitle_->setFont(barTitleFont);
    barTitle_->setFullText(QStringLiteral("Удалённая поддержка"));
    // The title is read whole; the bar grows for it as for the buttons.
    barTitle_->setMinimumWidth(QFontMetrics(barTitleFont).horizontalAdvance(barTitle_->fullText()) + 2);
    barLine_ = new ElidedLabel(QString(), bar_);
    barLine_->setObjectName(QStringLiteral("remote-support-minimized-line"));
    barLine_->setTextFormat(Qt::PlainText);
    for (QLabel* line : {static_cast<QLabel*>(barTitle_), static_cast<QLabel*>(barLine_)}) lines->addWidget(line);
    minimizedRow->addLayout(lines, 1);
    restore_ = makeAppButton(QStringLiteral("Восстановить удалённый экран"), QStringLiteral("remote-support-restore"),
                             AppButtonLook::outlined, bar_);
    // Carries the same object name as the close button in the header, so a lookup by name has to
    // start from the header or the bar. The two aren't shown together: refresh makes the bar
    // visible exactly when it hides the header.
    barClose_ = makeAppButton(QStringLiteral("Завершить и закрыть"), QStringLiteral("remote-support-close"),
                              AppButtonLook::danger, bar_);
    QFont barLineFont = barLine_->font();
    barLineFont.setPixelSize(11);
    barLine_->setFont(barLineFont);
    // The buttons keep their whole texts; the lines take what is left.
    for (QPushButton* button : {restore_, barClose_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        minimizedRow->addWidget(button, 0, Qt::AlignVCenter);
    }
    column->addWidget(bar_);

    connect(minimize_, &QPushButton::clicked, this, [this] { state_->minimize(); });
    connect(fullscreen_, &QPushButton::clicked, this, [this] { state_->toggleFullscreen(); });
    connect(restore_, &QPushButton::clicked, this, [this] { state_->restore(); });
    for (QPushButton* button : {close_, end_, barClose_})
        connect(button, &QPushButton::clicked, this, [this] { close(); });

    // A child of the viewer, so the application-wide key filter is removed together with it.
    keys_ = new RemoteScreenKeyHandler(state_, this);
    QPointer<RemoteScreenViewer> self(this);
    // The state is shared and may outlive the viewer, so the callback checks a guarded pointer
    // before it touches the widgets.
    state_->setRedraw([self] {
        if (!self.isNull()) self->buildRemoteSupportOverlay(self->size());
    });
    // The listener captures this; the destructor has to remove it by the stored number, or a later
    // theme change would call into a destroyed widget.
    darkListener_ = appDarkMode().addListener([this](const bool&) { applyColours(); });
    applyColours();
    buildRemoteSupportOverlay(size());
}

// Removes the theme listener, then disposes the state while state_ still holds it. The session
// state is thus disposed however the viewer comes to be deleted.
RemoteScreenViewer::~RemoteScreenViewer() {
    appDarkMode().removeListener(darkListener_);
    state_->dispose();
}

// Hides QWidget::close(), so the three closing buttons ask the state to end the session and don't
// merely hide the widget. The task runs detached and the viewer isn't deleted here.
void RemoteScreenViewer::close() { runDetached(state_->closeRemoteScreen()); }

// A widget can be shown again after being hidden; started_ limits the start to the first time.
void RemoteScreenViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    // The session starts after the screen's first frame is on the screen.
    std::weak_ptr<RemoteScreenViewerState> state = state_;
    // Runs once control is back in the event loop. With this as context the call is dropped if the
    // viewer is deleted first, and the weak pointer adds no owner to the state.
    QTimer::singleShot(0, this, [state] {
        if (std::shared_ptr<RemoteScreenViewerState> shown = state.lock()) shown->startAfterFirstFrame();
    });
}

void RemoteScreenViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    buildRemoteSupportOverlay(event->size());
}

// The order matters: refresh sets the texts and margins that the measurements below read, the
// final rectangle depends on those measurements, and the mask has to match the final rectangle. It
// can be called repeatedly, as nothing is created here.
void RemoteScreenViewer::buildRemoteSupportOverlay(const QSize& windowSize) {
    const RemoteScreenMode mode = state_->mode();
    panel_->setObjectName(panelName(mode));
    // The parts of the mode are shown first, so that the panel's minimum
    // size is theirs.
    refresh();
    const RemoteScreenPanelRect place = remoteScreenPanelRect(mode, windowSize.width(), windowSize.height());
    QRect panelRect(place.x, place.y, place.width, place.height);
    // The minimised bar grows to the left where its buttons need more room.
    if (mode == RemoteScreenMode::minimized) {
        // The title, both buttons at their polished size, the gaps, the
        // surface's margins and border; no wider than the window allows.
        int content = barTitle_->minimumWidth() + 2 * bar_->layout()->spacing();
        // Polishing applies the style sheet first; without it the hint of a button not yet shown
        // could still be that of the default font and padding.
        for (QPushButton* button : {restore_, barClose_}) {
            button->ensurePolished();
            content += button->sizeHint().width();
        }
        const QMargins margins = surface_->layout()->contentsMargins();
        // The difference between the outer width and the contents width is the frame on both sides
        // together, so it is added once.
        const int border = surface_->width() - surface_->contentsRect().width();
        const int need =
            std::min(content + margins.left() + margins.right() + border, std::max(windowSize.width() - 24, 0));
        // Keeps the right edge in place. QRect::right() is x + width - 1, hence the + 1: with x
        // 500 and width 440 it is 939, and a need of 480 moves the left edge to 940 - 480 = 460,
        // which gives a width of 480 with the right edge still at 939.
        if (need > panelRect.width()) panelRect.setLeft(panelRect.right() + 1 - need);
    }
    // Skipped for the bar, where the header is hidden. It runs before setGeometry so that the
    // header already has its new direction when the panel is resized.
    if (mode != RemoteScreenMode::minimized) arrangeHeader(panelRect.width());
    panel_->setGeometry(panelRect);
    // Only the panel takes the mouse; the application around it stays usable.
    if (mode == RemoteScreenMode::fullscreen) {
        clearMask();
    } else {
        setMask(QRegion(panelRect));
    }
}

// Chooses between titles beside the buttons, titles above a row of buttons, and everything
// stacked. For example, a panel of 900 with margins of 20 and a border of 2 in total leaves a room
// of 858. Titles of 200, a gap of 8 and buttons of 676 need 884, so the buttons go below the
// titles; 676 still fits in 858, so they stay in one row. With a room of 600 they would be stacked
// too.
void RemoteScreenViewer::arrangeHeader(int panelWidth) {
    const QMargins margins = surface_->layout()->contentsMargins();
    const int border = surface_->width() - surface_->contentsRect().width();
    const int room = panelWidth - margins.left() - margins.right() - border;
    const int gap = headerButtons_->spacing();
    int buttons = 0;
    for (QPushButton* button : {minimize_, fullscreen_, close_}) {
        button->ensurePolished();
        // The gap is added from the second button on, when the sum is no longer zero, so three
        // buttons count two gaps.
        buttons += button->sizeHint().width() + (buttons > 0 ? gap : 0);
    }
    // The widths are taken from the texts and not from the labels' size hints, because a label
    // left wrapping by an earlier call would report a narrower one. Both texts must already be set
    // by refresh.
    const QFontMetrics titleMetrics(title_->font());
    const int titles = std::max(titleMetrics.horizontalAdvance(title_->text()),
                                sessionLine_->fontMetrics().horizontalAdvance(sessionLine_->text()));
    const bool beside = titles + headerRow_->spacing() + buttons <= room;
    headerRow_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    headerButtons_->setDirection(buttons <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Under the titles the buttons keep to the left; a title too long
    // for the panel wraps rather than being cut.
    headerRow_->setAlignment(headerButtons_, beside ? Qt::Alignment() : Qt::AlignLeft);
    for (QLabel* line : {title_, sessionLine_}) line->setWordWrap(!beside);
}

// Brings the widgets in line with the state and changes nothing in it. The facts are read once, so
// the texts set below all describe the same moment.
void RemoteScreenViewer::refresh() {
    const RemoteScreenViewerState& state = *state_;
    const RemoteScreenFacts facts = state.facts();
    const bool minimized = state.mode() == RemoteScreenMode::minimized;
    // While the state is closing, all six buttons are disabled, so a second click can't ask for
    // the closing again or change the mode.
    const bool enabled = !state.closing();

    header_->setVisible(!minimized);
    bar_->setVisible(minimized);
    const RemoteScreenBody body = remoteScreenBody(facts);
    message_->setVisible(!minimized && body.kind == RemoteScreenBodyKind::message);
    const bool videoShown = !minimized && body.kind == RemoteScreenBodyKind::active;
    // Keys typed for the remote screen stay with it when its video goes:
    // hidden with the focus, the video would hand it to the next control
    // of the window, which a space or Enter would then press.
    if (!videoShown && video_->hasFocus()) surface_->setFocus(Qt::OtherFocusReason);
    active_->setVisible(videoShown);
    // Has to change before the panel is measured: both the width of the bar and the room of the
    // header are computed from these margins.
    surface_->layout()->setContentsMargins(minimized ? QMargins(10, 8, 6, 8) : QMargins(20, 16, 20, 16));

    title_->setText(qt(remoteScreenTitle(facts.session)));
    sessionLine_->setText(qt(remoteSessionNumberLine(facts.session)));
    fullscreen_->setText(state.mode() == RemoteScreenMode::fullscreen ? QStringLiteral("Выйти из полноэкранного режима")
                                                                      : QStringLiteral("Развернуть на весь экран"));
    messageTitle_->setText(qt(body.title));
    messageText_->setText(qt(body.text));
    spinner_->setVisible(body.spinner);
    note_->setVisible(body.note.has_value());
    // Emptied when there is no note, so that a text from an earlier state doesn't stay in the
    // hidden label.
    note_->setText(body.note ? qt(*body.note) : QString());
    activeText_->setText(qt(remoteScreenActiveBarText(facts)));
    notice_->setText(qt(remoteScreenNoticeLine(facts)));
    barLine_->setFullText(qt(remoteScreenMinimizedLine(facts)));
    for (QPushButton* button : {minimize_, fullscreen_, close_, end_, restore_, barClose_}) button->setEnabled(enabled);
    // The surface works from the shared state and gets no new value here, so it is told to
    // repaint.
    video_->update();
}

// Runs in the constructor and again at each theme change. The button looks come first because the
// compact rule for the bar's buttons is appended to the style sheet they have at that point;
// setting a look afterwards could drop it.
void RemoteScreenViewer::applyColours() {
    // The buttons' own style sheets carry the theme's colours.
    setAppButtonLook(minimize_, AppButtonLook::outlined);
    setAppButtonLook(fullscreen_, AppButtonLook::outlined);
    setAppButtonLook(close_, AppButtonLook::danger);
    setAppButtonLook(restore_, AppButtonLook::outlined);
    setAppButtonLook(barClose_, AppButtonLook::danger);
    // A bar 64 high and at most 440 wide holds both at a smaller size.
    for (QPushButton* button : {restore_, barClose_})
        button->setStyleSheet(
            button->styleSheet() +
            QStringLiteral(" QPushButton { padding: 3px 7px; font-size: 11px; min-width: 0; min-height: 28px; }"));
    const AppColors& c = currentAppColors();
    // The bar is red in both modes, its texts white.
    const QColor red = lightAppColors().danger;
    // The arguments fill %1 to %8 by position, and %4 and %6 are used more than once, so a new
    // colour is best added at the end as %9. The selectors rely on the object names given in the
    // constructor: renaming a widget there silently removes its style.
    setStyleSheet(QStringLiteral(
                      "QFrame#remote-support-dialog { background: %1; border: 1px solid %2; border-radius: 14px; }"
                      "QFrame#remote-support-dialog QLabel { background: transparent; color: %3; }"
                      "QLabel#remote-support-session, QLabel#remote-support-status-text, QLabel#remote-support-notice,"
                      " QLabel#remote-support-minimized-line { color: %4; }"
                      "QLabel#remote-support-pending-note { color: %5; }"
                      "QFrame#remote-support-active-indicator { background: %6; border-radius: 10px; }"
                      "QFrame#remote-support-active-indicator QLabel { color: white; }"
                      "QFrame#remote-support-active-indicator QLabel#remote-support-recording-mark { background: white;"
                      " border-radius: 5px; }"
                      "QPushButton#remote-support-end { color: %6; background: white; border: none; border-radius: 8px;"
                      " padding: 6px 14px; font-weight: 600; }"
                      "QPushButton#remote-support-end:disabled { color: %4; }"
                      "QProgressBar#remote-support-spinner { background: %7; border: none; border-radius: 3px; }"
                      "QProgressBar#remote-support-spinner::chunk { background: %8; border-radius: 3px; }")
                      .arg(c.overlaySurface.name(), c.overlayBorder.name(), c.text.name(), c.textSecondary.name(),
                           c.danger.name(), red.name(), c.primaryTint.name(), c.primary.name()));
}

}  // namespace nurv
