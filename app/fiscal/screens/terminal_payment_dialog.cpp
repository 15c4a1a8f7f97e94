/*
 * Shows a card payment session as a modal dialog and returns the session's result to the awaiting
 * caller. The session owns the payment state: button clicks and the give-up gesture go to it, it
 * reports changes back, and the dialog then redraws title, indicator, texts and buttons from a
 * freshly built view. Closing follows the same path, with the session's closing callback first
 * completing the result and then closing the dialog.
 */
#include "fiscal/screens/terminal_payment_dialog.h"

#include "core/async/async_completion.h"
#include "fiscal/card/terminal_payment_view.h"
#include "fiscal/screens/kassa_question_dialogs.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/spinning_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <utility>

namespace nurv {

namespace {

constexpr int kTerminalDialogWidth = 460;
constexpr int kTerminalIndicatorSize = 32;

// The card pictogram drawn by the application (a font's emoji may draw as
// an empty box): a rounded card with its stripe, crossed out when the
// terminal cannot take the card.
QPixmap terminalCardPixmap(bool crossed, const QColor& color, qreal ratio) {
    const int side = kTerminalIndicatorSize;
    // The bitmap is sized in device pixels but drawn in logical units: at ratio 2 it holds 64 by
    // 64 pixels, while the coordinates below still run from 0 to 32.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With a side of 32 the card is 26 wide and 16 high, from (3, 8) to (29, 24). The stripe then
    // covers y 12 to 15.5, and the short line below it runs at y 19.5 from x 7 to 14.
    const QRectF card(3, 8, side - 6, side - 16);
    painter.drawRoundedRect(card, 3, 3);
    painter.fillRect(QRectF(card.left(), card.top() + 4, card.width(), 3.5), color);
    painter.drawLine(QPointF(card.left() + 4, card.bottom() - 4.5), QPointF(card.left() + 11, card.bottom() - 4.5));
    if (crossed) {
        pen.setWidthF(2.6);
        painter.setPen(pen);
        painter.drawLine(QPointF(4, side - 4), QPointF(side - 4, 4));
    }
    return pixmap;
}

}  // namespace

TerminalPaymentDialogView::TerminalPaymentDialogView(std::shared_ptr<TerminalPaymentSession> session, QWidget* parent)
    : QDialog(parent), session_(std::move(session)) {
    setObjectName(QStringLiteral("kassa-card-dialog"));
    setModal(true);
    applyKassaDialogColors(this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    const AppColors& colors = currentAppColors();
    indicator_ = new QStackedWidget(this);
    indicator_->setObjectName(QStringLiteral("kassa-card-indicator"));
    indicator_->setFixedSize(kTerminalIndicatorSize, kTerminalIndicatorSize);
    spinner_ = new SpinningIcon(tintedIcon(appRefreshIcon(), colors.accent, kTerminalIndicatorSize),
                                kTerminalIndicatorSize, indicator_);
    spinner_->setObjectName(QStringLiteral("kassa-card-spinner"));
    icon_ = new QLabel(indicator_);
    icon_->setObjectName(QStringLiteral("kassa-card-icon"));
    icon_->setAlignment(Qt::AlignCenter);
    indicator_->addWidget(spinner_);
    indicator_->addWidget(icon_);
    headline_ = new QLabel(this);
    headline_->setObjectName(QStringLiteral("kassa-card-headline"));
    headline_->setWordWrap(true);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    row->addWidget(indicator_, 0, Qt::AlignTop);
    row->addWidget(headline_, 1);
    layout->addLayout(row);
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("kassa-card-details"));
    details_->setWordWrap(true);
    layout->addWidget(details_);
    buttons_ = new QHBoxLayout();
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
    setFixedWidth(kTerminalDialogWidth);
    // Needs all the widgets above to exist, since it fills every one of them.
    refresh();
}

TerminalPaymentDialogView::~TerminalPaymentDialogView() = default;

// Qt calls this for Escape and the close button. The base method is deliberately not called: the
// session decides the result, and the dialog closes when its closing callback calls done().
// Closing here directly would leave the caller waiting without a result.
void TerminalPaymentDialogView::reject() { session_->abandon(); }

void TerminalPaymentDialogView::refresh() { apply(buildTerminalPaymentDialog(session_->config(), session_->state())); }

void TerminalPaymentDialogView::apply(const TerminalPaymentView& view) {
    setWindowTitle(QString::fromStdString(view.title));
    if (view.indicator == TerminalIndicator::spinner) {
        indicator_->setCurrentWidget(spinner_);
        // An invalid value removes the dynamic property, so the hidden icon does not keep the name
        // of an earlier state.
        icon_->setProperty("indicator", QVariant());
    } else {
        const bool crossed = view.indicator == TerminalIndicator::crossedCard;
        const AppColors& colors = currentAppColors();
        icon_->setPixmap(terminalCardPixmap(crossed, crossed ? colors.danger : colors.text, devicePixelRatioF()));
        icon_->setProperty("indicator", crossed ? QStringLiteral("crossed-card") : QStringLiteral("card"));
        indicator_->setCurrentWidget(icon_);
    }
    headline_->setText(QString::fromStdString(view.headline));
    details_->setVisible(view.details.has_value());
    details_->setText(QString::fromStdString(view.details.value_or("")));
    // Item 0 is the stretch that pushes the buttons to the right; it stays, and the items after it
    // are rebuilt.
    while (buttons_->count() > 1) {
        QLayoutItem* item = buttons_->takeAt(1);
        // A removed button disappears at once: it must not be drawn or
        // clicked until its deletion runs.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop because this may run inside that button's own
            // click: the click calls the session, whose change callback leads back here.
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so the two are
        // released separately.
        delete item;
    }
    // The raw pointer is enough for the handlers: the connections end with this dialog, which
    // shares ownership of the session.
    TerminalPaymentSession* session = session_.get();
    for (const TerminalPaymentButton& choice : view.buttons) {
        auto* button = new QPushButton(QString::fromStdString(choice.label), this);
        button->setObjectName(QString::fromStdString(choice.key));
        button->setEnabled(choice.enabled);
        button->setDefault(choice.filled);
        // Buttons in a dialog are auto-default unless told otherwise, and then Enter would press
        // whichever has the focus. Switched off, Enter goes to the filled button alone.
        button->setAutoDefault(false);
        const TerminalButtonAction action = choice.action;
        connect(button, &QPushButton::clicked, this, [session, action] {
            switch (action) {
                case TerminalButtonAction::cancelTerminalOperation:
                    session->cancelTerminalOperation();
                    break;
                case TerminalButtonAction::abandon:
                    session->abandon();
                    break;
                case TerminalButtonAction::confirmOutside:
                    session->confirmOutsideTerminal();
                    break;
                case TerminalButtonAction::takeByHand:
                    session->takeByHand();
                    break;
                case TerminalButtonAction::again:
                    session->retryTerminalPayment();
                    break;
            }
        });
        buttons_->addWidget(button);
    }
}

QCoro::Task<KassaCardResult> showCardPaymentDialog(QWidget* parent, Clock* clock, TerminalPaymentDialog config) {
    auto session = std::make_shared<TerminalPaymentSession>(std::move(config), *clock);
    Completion<KassaCardResult> closed;
    // The guarded pointer becomes null once the dialog is deleted, for instance with its parent,
    // so the callbacks below never touch a dead widget. It also keeps the session from owning the
    // dialog that holds it.
    QPointer<TerminalPaymentDialogView> dialog = new TerminalPaymentDialogView(session, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    session->onChanged = [dialog] {
        if (dialog) dialog->refresh();
    };
    session->onClosed = [dialog, closed](const KassaCardResult& result) mutable {
        // The result is set before the dialog closes, and done() then deletes the dialog because
        // of the delete-on-close attribute.
        closed.setValue(result);
        if (dialog) dialog->done(QDialog::Accepted);
    };
    fitDialogToWrappedText(dialog);
    dialog->open();
    // Started only after both callbacks are set and the dialog is open, so a change or a result
    // reported during the start is not lost.
    session->initTerminalPaymentDialog();
    co_return co_await closed;
}

}  // namespace nurv
