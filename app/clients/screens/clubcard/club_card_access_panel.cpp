/*
 * Shows the club card access state as a dialog whose body is thrown away and built anew on every
 * redraw, so whatever must last between redraws lives in members, not in widgets.
 * ClubCardAccessPanelState runs the server calls and reports back through callbacks, which either
 * schedule a redraw or end the dialog through finish(). A one-second timer redraws as well, to
 * keep the time left current. The button handlers are coroutines that can outlive the dialog, so
 * they check a QPointer after a wait before touching members. finish() takes effect once, and
 * showClubCardActivationDialog reads the result it stored after the dialog's finished signal.
 */
#include "clients/screens/clubcard/club_card_access_panel.h"

#include "clients/screens/clubcard/club_card_qr_image.h"
#include "clients/screens/common/client_screen_parts.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/flexible_date.h"
#include "shell/clubcard/club_card_access_poll.h"
#include "shell/screens/dialog_buttons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace nurv {
namespace {

// Side of the QR drawing in pixels; its label is 16 larger, 226 by 226, which leaves 8 pixels of
// white around the code.
constexpr int kQrSide = 210;

QString colorStyle(const QColor& color, const QString& extra = {}) {
    return QStringLiteral("color: %1; %2").arg(color.name(), extra);
}

// A tinted box with its glyph, bold title in the case colour and text.
// The case's mark is a glyph of the interface font, or a drawn icon where
// the glyph would be an emoji (not every system's fonts have one).
QWidget* makeCaseBox(const QString& glyph, const QColor& color, const QColor& tint, const QString& title,
                     const QString& text, QWidget* parent, const QIcon& drawn = {}) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("club-card-case"));
    // The selector names the frame's own id, so the tint and rounded corners do not spread to the
    // labels inside; those set a transparent background themselves.
    box->setStyleSheet(
        QStringLiteral("QFrame#club-card-case { background: %1; border-radius: 12px; }").arg(tint.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // The case's sign as the program's drawn icon (`drawn` where the case
    // names its own), never as a font sign.
    const QIcon shown = drawn.isNull() ? appIconForGlyph(glyph) : drawn;
    auto* icon = makeClientScreenText(QString(), QStringLiteral("club-card-case-icon"), box,
                                      colorStyle(color, QStringLiteral("font-size: 24px; background: transparent;")));
    icon->setWordWrap(false);
    // Without a matching icon the label stays empty, and the title and text are still shown.
    if (!shown.isNull()) icon->setPixmap(tintedIcon(shown, color, 24).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    column->addWidget(
        makeClientScreenText(title, QStringLiteral("club-card-case-title"), box,
                             colorStyle(color, QStringLiteral("font-weight: 700; background: transparent;"))));
    column->addWidget(
        makeClientScreenText(text, QStringLiteral("club-card-case-text"), box,
                             colorStyle(currentAppColors().text, QStringLiteral("background: transparent;"))));
    row->addLayout(column, 1);
    return box;
}

// The server's times are whole seconds while Instant counts microseconds, hence the factor: 5
// seconds become 5000000.
std::string formatSecondsLocal(std::int64_t seconds) {
    return formatLocalDateTimeMinutes(Instant::fromMicrosSinceEpoch(seconds * 1000000));
}

}  // namespace

// The order of the steps matters: content_ must exist before the first redraw, and so must state_,
// which redraw() reads for the status, the error and the buttons. Starting the state comes after
// that first drawing, so the dialog already has a body when the callbacks begin to arrive. The
// clock is kept by reference and must outlive the dialog.
ClubCardAccessPanel::ClubCardAccessPanel(ClubCardPanelInputs inputs, Clock& clock, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)), clock_(clock) {
    setObjectName(QStringLiteral("club-card-dialog"));
    setWindowTitle(QStringLiteral("Клубная карта"));
    setModal(true);
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QDialog#club-card-dialog { background: %1; } QLabel { color: %2; }")
                      .arg(colors.surface.name(), colors.text.name()));
    const QScreen* screen =
        parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1280;
    // The 48 is the left and right margin of 24 each around the content. A 1280 pixel wide screen
    // gives 520 + 48 = 568, a 480 pixel one gives 416 + 48 = 464.
    setFixedWidth((screenWidth >= 620 ? 520 : screenWidth - 64) + 48);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 20);
    outer->setSpacing(12);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(makeClientScreenText(QStringLiteral("Клубная карта"), QStringLiteral("club-card-title"), this,
                                             QStringLiteral("font-size: 20px; font-weight: 700;")),
                        1);
    auto* close = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Закрыть"), QStringLiteral("club-card-close"),
                                    AppButtonLook::text, this);
    // The status is read at the moment of the click, so closing the dialog on an already active
    // card still reports `activated`, also when the dialog was not asked to close itself.
    connect(close, &QToolButton::clicked, this, [this] {
        finish(clubCardPanelStatus(state_->state()) == "active" ? ClubCardActivationResult::activated
                                                                : ClubCardActivationResult::continued);
    });
    titleRow->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(titleRow);
    content_ = new QVBoxLayout();
    outer->addLayout(content_);

    ClubCardAccessCallbacks callbacks;
    callbacks.load = inputs_.firstLoad;
    callbacks.refresh = inputs_.status;
    callbacks.issue = inputs_.issue;
    callbacks.block = inputs_.block;
    callbacks.resetPassword = inputs_.resetPassword;
    callbacks.changed = [this](const Json& state) {
        if (inputs_.stateChanged) inputs_.stateChanged(state);
    };
    // Without autoClose this callback stays empty, and the dialog remains open on the profile card
    // after activation.
    if (inputs_.autoClose) callbacks.closeActivated = [this] { finish(ClubCardActivationResult::activated); };
    callbacks.closeBlocked = [this] { finish(ClubCardActivationResult::blocked); };
    callbacks.redraw = [this] { scheduleRedraw(); };
    state_ = std::make_unique<ClubCardAccessPanelState>(std::move(callbacks), clock_);
    // With a firstLoad the initial state is not used at all; the state then comes from that call.
    if (!inputs_.firstLoad) state_->seedState(inputs_.initialState);
    redraw();
    tickClock();
    state_->start();
    // The notice may arrive long after the dialog is gone, so the handler holds a QPointer instead
    // of a plain `this`.
    if (inputs_.watchCustomerDisplay) {
        QPointer<ClubCardAccessPanel> self(this);
        inputs_.watchCustomerDisplay([self](std::string notice) {
            if (self.isNull()) return;
            self->openingError_ = std::move(notice);
            self->scheduleRedraw();
        });
    }
}

// Runs before any member is destroyed, so the callbacks that captured `this` are cut off while
// their targets still exist. After finish() this is the second dispose(), which therefore has to
// tolerate being called twice.
ClubCardAccessPanel::~ClubCardAccessPanel() { state_->dispose(); }

// The division drops the fraction of a second, giving the same unit as the whole-second times in
// the state.
std::int64_t ClubCardAccessPanel::nowSeconds() const { return clock_.now().microsSinceEpoch() / 1000000; }

// Each call arms one shot, and the shot arms the next after redrawing, so the chain ends by itself
// once finished_ is set. The full redraw lets the choice of view and buttons follow the clock too,
// not just the remaining time.
void ClubCardAccessPanel::tickClock() {
    clockTimer_ = ScheduledCall(clock_, std::chrono::seconds(1), [this] {
        if (finished_) return;
        redraw();
        tickClock();
    });
}

// Merges several changes within one turn of the event loop into a single rebuild. The timer has
// the dialog as its context, so it does not fire after the dialog is destroyed. The flag is
// cleared before redraw(), so a change made during the drawing can schedule another one.
void ClubCardAccessPanel::scheduleRedraw() {
    if (*redrawPending_) return;
    *redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        *redrawPending_ = false;
        redraw();
    });
}

// The first result wins; later calls, such as a close click after a block, do nothing. result_ has
// to be set before done(), because done() emits the finished signal that the waiting coroutine
// answers by reading it. `activated` and `blocked` both map to Accepted, so a caller has to read
// activationResult() to tell them apart.
void ClubCardAccessPanel::finish(ClubCardActivationResult result) {
    if (finished_) return;
    finished_ = true;
    result_ = result;
    clockTimer_.cancel();
    state_->dispose();
    done(result == ClubCardActivationResult::continued ? QDialog::Rejected : QDialog::Accepted);
}

// Qt also sends the window frame's close button through reject(), so that is ignored as well while
// the dialog is unfinished.
void ClubCardAccessPanel::reject() {
    // Escape does not close it; only its own buttons do.
    if (finished_) QDialog::reject();
}

// May run inside the click handler of a button that belongs to the old body, as the profile toggle
// does, so the old widgets must not be deleted on the spot.
void ClubCardAccessPanel::redraw() {
    if (finished_) return;
    if (body_ != nullptr) {
        // Out of the tree at once, deleted once the current event is handled.
        body_->hide();
        // Losing its parent also takes the old body out of content_, so the old and new bodies
        // never share the layout.
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const AppColors& colors = currentAppColors();
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("club-card-body"));
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(makeClientScreenText(toQString(inputs_.clientName), QStringLiteral("club-card-client"), body_,
                                           QStringLiteral("font-weight: 700; font-size: 16px;")));
    layout->addWidget(makeClientScreenText(toQString(inputs_.clientPhone), QStringLiteral("club-card-phone"), body_,
                                           colorStyle(colors.textSecondary)));
    layout->addWidget(clubCardPanelStatus(state_->state()) == "active" ? buildClientProfileCard(body_)
                                                                       : buildActivationView(body_));
    // openingError_ hides the state's own error while it is set. That is why the actions that
    // start a server call reset it first: otherwise an old notice about the client's screen would
    // cover the new failure.
    const std::optional<std::string>& error = openingError_ ? openingError_ : state_->errorText();
    if (error) {
        layout->addWidget(makeClientScreenText(toQString(*error), QStringLiteral("club-card-error"), body_,
                                               colorStyle(colors.danger)));
    }
    if (state_->busy()) {
        layout->addWidget(makeClientBusyBar(QStringLiteral("club-card-progress"), body_));
    }
    layout->addWidget(buildActions(body_));
    // Wrapped texts and the wrapped buttons take the height they need in the
    // dialog's fixed width, so nothing lies over the QR code.
    const QMargins outer = this->layout()->contentsMargins();
    // With a 568 pixel wide dialog the height is measured for 568 - 24 - 24 = 520 pixels.
    body_->setMinimumHeight(layout->heightForWidth(width() - outer.left() - outer.right()));
    content_->addWidget(body_);
    // A child added to a dialog already on screen starts hidden, and layouts skip hidden widgets,
    // so it has to be shown before adjustSize() measures the dialog.
    body_->show();
    adjustSize();
}

// Returns a plain message box for the states without a usable code, otherwise the QR code, PIN and
// remaining time. The returned widget belongs to `parent`, so it goes away with the body.
QWidget* ClubCardAccessPanel::buildActivationView(QWidget* parent) {
    const AppColors& colors = currentAppColors();
    const Json& state = state_->state();
    // Read once, so the chosen case and the time-left text below are worked out from the same
    // second.
    const std::int64_t now = nowSeconds();
    const ClubCardActivationView view = clubCardActivationView(state, now);
    // Four message boxes cover five of the cases; usableCode and active leave the switch and go on
    // to the code view. There is no default branch, so a compiler that checks enum switches can
    // point out a newly added case.
    switch (view.kind) {
        case ClubCardViewCase::loading:
        case ClubCardViewCase::syncing:
            return makeCaseBox(view.kind == ClubCardViewCase::loading ? QStringLiteral("▦") : QStringLiteral("⟳"),
                               colors.primary, colors.primaryTint, toQString(view.title), toQString(view.text), parent);
        case ClubCardViewCase::unavailable:
        case ClubCardViewCase::spent:
            return makeCaseBox(view.kind == ClubCardViewCase::unavailable ? QStringLiteral("☁") : QStringLiteral("⏱"),
                               colors.warning, colors.warningTint, toQString(view.title), toQString(view.text), parent);
        case ClubCardViewCase::blocked:
            return makeCaseBox(QString(), colors.danger, colors.dangerTint, toQString(view.title), toQString(view.text),
                               parent, appLockIcon());
        case ClubCardViewCase::usableCode:
        case ClubCardViewCase::active:
            break;
    }
    auto* code = new QWidget(parent);
    code->setObjectName(QStringLiteral("club-card-code"));
    auto* layout = new QVBoxLayout(code);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(makeClientScreenText(
        QStringLiteral("Клиент может отсканировать QR или войти на сайте по телефону и одноразовому PIN."),
        QStringLiteral("club-card-code-intro"), code));
    const std::string qr = clubCardText(state, "qr_svg");
    // Without a QR text the image is left out, and the client can still sign in with the phone
    // number and PIN.
    if (!qr.empty()) {
        auto* image = new QLabel(code);
        image->setObjectName(QStringLiteral("club-card-qr"));
        image->setFixedSize(kQrSide + 16, kQrSide + 16);
        image->setAlignment(Qt::AlignCenter);
        // The background is fixed white and not a theme colour, so the edge around the code stays
        // light in a dark theme as well.
        image->setStyleSheet(QStringLiteral("background: #ffffff; border-radius: 12px;"));
        const QImage drawn = drawClubCardQr(qr, kQrSide);
        // If the QR text cannot be drawn, the white square stays empty and the layout keeps its
        // place.
        if (!drawn.isNull()) image->setPixmap(QPixmap::fromImage(drawn));
        layout->addWidget(image, 0, Qt::AlignHCenter);
    }
    auto* pinBox = new QFrame(code);
    pinBox->setObjectName(QStringLiteral("club-card-pin-box"));
    pinBox->setStyleSheet(QStringLiteral("QFrame#club-card-pin-box { background: %1; border-radius: 12px; }")
                              .arg(colors.primaryTint.name()));
    auto* pinLayout = new QVBoxLayout(pinBox);
    pinLayout->setContentsMargins(16, 12, 16, 12);
    pinLayout->addWidget(
        makeClientScreenText(QStringLiteral("Одноразовый PIN"), QStringLiteral("club-card-pin-label"), pinBox,
                             colorStyle(colors.textSecondary, QStringLiteral("background: transparent;"))));
    const std::string pin = clubCardText(state, "pin");
    // A missing PIN shows as six dashes, so the box is never blank.
    pinLayout->addWidget(makeClientScreenText(
        pin.empty() ? QStringLiteral("------") : toQString(pin), QStringLiteral("club-card-pin"), pinBox,
        colorStyle(colors.primaryStrong, QStringLiteral("font-size: 32px; font-weight: 800; "
                                                        "letter-spacing: 6px; background: "
                                                        "transparent;"))));
    pinLayout->addWidget(
        makeClientScreenText(toQString("Действует ещё " + clubCardTimeLeftText(state, now) +
                                       " · попыток: " + std::to_string(clubCardWholeNumber(state, "attempts_left"))),
                             QStringLiteral("club-card-time-left"), pinBox,
                             colorStyle(colors.textSecondary, QStringLiteral("background: transparent;"))));
    layout->addWidget(pinBox);
    layout->addWidget(makeClientScreenText(
        QStringLiteral("После согласия на обработку данных и установки нового пароля окно закроется автоматически."),
        QStringLiteral("club-card-code-outro"), code, colorStyle(colors.textSecondary)));
    return code;
}

// Drawn when the panel status is active. The details under the heading depend on profileShown_,
// which is a member so that an opened profile survives the redraw of every second.
QWidget* ClubCardAccessPanel::buildClientProfileCard(QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("club-card-profile"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* active = makeCaseBox(QStringLiteral("✓"), colors.success, colors.successTint,
                               QStringLiteral("Клубная карта активна"), QString(), card);
    // The box is built with an empty text, and hiding its label keeps a blank line out of the
    // card. The lookup relies on the object name set in makeCaseBox; if that name changes, this
    // one has to change with it.
    active->findChild<QLabel*>(QStringLiteral("club-card-case-text"))->hide();
    layout->addWidget(active);
    if (profileShown_) {
        auto* details = new QFrame(card);
        details->setObjectName(QStringLiteral("club-card-profile-details"));
        details->setStyleSheet(QStringLiteral("QFrame#club-card-profile-details { background: %1; border-radius: "
                                              "12px; } QLabel { background: transparent; }")
                                   .arg(colors.surfaceMuted.name()));
        auto* lines = new QVBoxLayout(details);
        lines->setContentsMargins(14, 12, 14, 12);
        lines->addWidget(makeClientScreenText(QStringLiteral("Профиль клиента"),
                                              QStringLiteral("club-card-profile-title"), details,
                                              QStringLiteral("font-weight: 700;")));
        lines->addWidget(makeClientScreenText(toQString("Телефон: " + inputs_.clientPhone),
                                              QStringLiteral("club-card-profile-phone"), details));
        const Json& state = state_->state();
        // A time of zero or less counts as not set, and its line is left out; the consent time
        // below follows the same rule.
        if (const std::int64_t at = clubCardWholeNumber(state, "activated_at"); at > 0) {
            lines->addWidget(makeClientScreenText(toQString("Активирован: " + formatSecondsLocal(at)),
                                                  QStringLiteral("club-card-profile-activated"), details));
        }
        if (const std::int64_t at = clubCardWholeNumber(state, "consent_at"); at > 0) {
            lines->addWidget(makeClientScreenText(toQString("Согласие получено: " + formatSecondsLocal(at)),
                                                  QStringLiteral("club-card-profile-consent"), details));
        }
        layout->addWidget(details);
    }
    return card;
}

// Builds the buttons in the order they appear. Which of them exist comes from
// clubCardPanelActions, while a running call only disables those that would start another one; the
// profile and continue buttons stay usable.
QWidget* ClubCardAccessPanel::buildActions(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("club-card-actions"));
    // The buttons wrap to a second row, aligned to the end, rather than
    // being squeezed and cut.
    auto* layout = new WrapLayout(row, 8, true);
    layout->setContentsMargins(0, 4, 0, 0);
    const bool busy = state_->busy();
    const ClubCardPanelActions actions = clubCardPanelActions(state_->state(), nowSeconds(), inputs_.resetPermitted);
    // The name is passed as Latin-1, so it has to stay plain ASCII. The connection uses the dialog
    // as its context, and it ends with the button when the body is replaced.
    const auto add = [&](const QString& text, const char* name, AppButtonLook look, bool enabled, auto action) {
        QPushButton* button = makeAppButton(text, QString::fromLatin1(name), look, row);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, action);
        layout->addWidget(button);
    };
    if (actions.openProfile) {
        add(QStringLiteral("Открыть профиль"), "club-card-open-profile", AppButtonLook::outlined, true, [this] {
            profileShown_ = !profileShown_;
            // Redraws at once and without a server call, since only the dialog's own flag changed.
            redraw();
        });
    }
    if (actions.resetPassword) {
        // The returned task is dropped on purpose. A QCoro task starts running when called and
        // goes on without its handle, so the coroutine itself has to check that the dialog still
        // exists.
        add(QStringLiteral("Восстановить пароль"), "club-card-reset", AppButtonLook::outlined, !busy,
            [this] { static_cast<void>(askReasonAndResetClubCardPassword()); });
    }
    if (actions.blockAccess) {
        add(QStringLiteral("Заблокировать доступ"), "club-card-block", AppButtonLook::danger, !busy,
            [this] { static_cast<void>(confirmAndBlockClubCardAccess()); });
    }
    // Needs both a state that fits and a caller that supplied the callback; without the callback
    // there is no button at all.
    if (actions.showOnCustomerDisplay && inputs_.openOnCustomerDisplay) {
        add(QStringLiteral("На экран клиента"), "club-card-customer-display", AppButtonLook::outlined,
            !busy && !opening_, [this] { static_cast<void>(showClubCardOnCustomerDisplay()); });
    }
    // An empty label means the state offers no continue button.
    if (!actions.continueLabel.empty()) {
        add(toQString(actions.continueLabel), "club-card-continue", AppButtonLook::text, true,
            [this] { finish(ClubCardActivationResult::continued); });
    }
    // One button serves both cases and makes the same call; when both flags are set, the label for
    // retrying the QR wins.
    if (actions.retryQr || actions.newCode) {
        add(actions.retryQr ? QStringLiteral("Повторить получение QR") : QStringLiteral("Выдать новый код"),
            "club-card-new-code", AppButtonLook::filled, !busy, [this] {
                openingError_.reset();
                static_cast<void>(state_->issueNewClubCardCode());
            });
    }
    return row;
}

// Sends a copy of the current state to the client's screen. opening_ is separate from the state's
// busy flag, so it blocks just this button while the window is being opened.
QCoro::Task<void> ClubCardAccessPanel::showClubCardOnCustomerDisplay() {
    // The button is disabled only by the redraw of the next turn, so a second click could still
    // get here before that.
    if (opening_ || !inputs_.openOnCustomerDisplay) co_return;
    QPointer<ClubCardAccessPanel> self(this);
    opening_ = true;
    openingError_.reset();
    scheduleRedraw();
    // Carries the error text out of the try block, so success and failure share the same check for
    // a deleted dialog below.
    std::optional<std::string> failure;
    try {
        Json shown = state_->state();
        co_await inputs_.openOnCustomerDisplay(std::move(shown));
    } catch (const std::exception& error) {
        failure = std::string("Не удалось открыть окно на мониторе клиента: ") + personErrorText(error);
    }
    if (self.isNull()) co_return;
    opening_ = false;
    // On success `failure` is empty, so this also clears the notice.
    openingError_ = failure;
    scheduleRedraw();
}

// Asks first and blocks access only after a confirmation. Cancelling, closing the question or
// losing it together with the panel all count as no.
QCoro::Task<void> ClubCardAccessPanel::confirmAndBlockClubCardAccess() {
    if (state_->busy()) co_return;
    QPointer<ClubCardAccessPanel> self(this);
    auto* question = new QDialog(this);
    question->setObjectName(QStringLiteral("club-card-block-question"));
    question->setWindowTitle(QStringLiteral("Заблокировать доступ?"));
    auto* layout = new QVBoxLayout(question);
    layout->addWidget(makeClientScreenText(QStringLiteral("Заблокировать доступ?"),
                                           QStringLiteral("club-card-block-title"), question,
                                           QStringLiteral("font-weight: 700; font-size: 16px;")));
    layout->addWidget(makeDialogMessage(
        QStringLiteral("Клиент больше не сможет войти в профиль, пока сотрудник не выдаст новый код активации."),
        QStringLiteral("club-card-block-text")));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("club-card-block-cancel"),
                                 AppButtonLook::text, question);
    auto* confirm = makeFilledDangerButton(QStringLiteral("Заблокировать"), QStringLiteral("club-card-block-confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, question, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, question, &QDialog::accept);
    // The question is a child of the panel and is destroyed with it, so it needs a guard of its
    // own besides `self`.
    QPointer<QDialog> guard(question);
    question->open();
    co_await qCoro(question, &QDialog::finished);
    const bool yes = !guard.isNull() && guard->result() == QDialog::Accepted;
    if (!guard.isNull()) guard->deleteLater();
    // The panel can finish while the question is open, for example when the client completes
    // activation and autoClose is on. By then the state is disposed, and a block must not be
    // started on it.
    if (!yes || self.isNull() || finished_) co_return;
    openingError_.reset();
    // No member is touched after this wait, so no further check of `self` is needed.
    co_await state_->blockClubCardAccess();
}

// The busy check comes before the question, while the dialog's existence and finished_ are checked
// again after it, since typing a reason can take any length of time.
QCoro::Task<void> ClubCardAccessPanel::askReasonAndResetClubCardPassword() {
    if (state_->busy()) co_return;
    QPointer<ClubCardAccessPanel> self(this);
    const std::optional<std::string> reason = co_await askClubCardResetReason(QPointer<QWidget>(this));
    if (!reason || self.isNull() || finished_) co_return;
    openingError_.reset();
    co_await state_->resetClubCardPassword(*reason);
}

// Completes with no value when the context is gone, the question is cancelled or its dialog is
// destroyed before the answer is read.
QCoro::Task<std::optional<std::string>> askClubCardResetReason(QPointer<QWidget> context) {
    if (context.isNull()) co_return std::nullopt;
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("club-card-reset-question"));
    dialog->setWindowTitle(QStringLiteral("Восстановить пароль клиента?"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(makeClientScreenText(QStringLiteral("Восстановить пароль клиента?"),
                                           QStringLiteral("club-card-reset-title"), dialog,
                                           QStringLiteral("font-weight: 700; font-size: 16px;")));
    layout->addWidget(makeClientScreenText(QStringLiteral("Причина"), QStringLiteral("club-card-reset-label"), dialog));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("club-card-reset-reason"));
    field->setPlaceholderText(QStringLiteral("Например: клиент забыл пароль"));
    // Caps what can be typed or pasted at 240 characters, counted before trimming.
    field->setMaxLength(240);
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("club-card-reset-cancel"), AppButtonLook::text, dialog);
    auto* confirm = makeAppButton(QStringLiteral("Выдать новый код"), QStringLiteral("club-card-reset-confirm"),
                                  AppButtonLook::filled, dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Only a reason of three characters or more confirms.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, field] {
        // Spaces do not count: " ok " trims to two characters, so the click does nothing and the
        // question stays open.
        if (field->text().trimmed().size() >= 3) dialog->accept();
    });
    QPointer<QDialog> guard(dialog);
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (guard.isNull()) co_return std::nullopt;
    std::optional<std::string> reason;
    // Read before the dialog is released, because the field belongs to it. The text is trimmed
    // again, so the caller gets exactly what was counted.
    if (guard->result() == QDialog::Accepted) reason = toStdString(field->text().trimmed());
    guard->deleteLater();
    co_return reason;
}

// `clock` is dereferenced once the context is known to exist, so it must not be null then, and it
// must outlive the dialog.
QCoro::Task<ClubCardActivationResult> showClubCardActivationDialog(QPointer<QWidget> context,
                                                                   ClubCardPanelInputs inputs, Clock* clock) {
    if (context.isNull()) co_return ClubCardActivationResult::continued;
    QPointer<ClubCardAccessPanel> dialog = new ClubCardAccessPanel(std::move(inputs), *clock, context->window());
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the context's window; if it went away with that window there is no
    // result to read, and the caller gets `continued`.
    if (dialog.isNull()) co_return ClubCardActivationResult::continued;
    // Taken before deleteLater(), as the result is stored in the dialog itself.
    const ClubCardActivationResult result = dialog->activationResult();
    dialog->deleteLater();
    co_return result;
}

}  // namespace nurv
