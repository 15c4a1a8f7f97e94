#include "fiscal/screens/terminal_payment_dialog.h"

#include "core/async/async_completion.h"
#include "fiscal/card/terminal_payment_view.h"
#include "fiscal/screens/kassa_question_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

constexpr int kTerminalDialogWidth = 460;

QString terminalIndicatorText(TerminalIndicator indicator) {
    switch (indicator) {
        case TerminalIndicator::spinner:
            return QStringLiteral("⟳");
        case TerminalIndicator::card:
            return QStringLiteral("💳");
        case TerminalIndicator::crossedCard:
            return QStringLiteral("⊘");
    }
    return {};
}

}  // namespace

TerminalPaymentDialogView::TerminalPaymentDialogView(std::shared_ptr<TerminalPaymentSession> session, QWidget* parent)
    : QDialog(parent), session_(std::move(session)) {
    setObjectName(QStringLiteral("kassa-card-dialog"));
    setModal(true);
    applyKassaDialogColors(this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    indicator_ = new QLabel(this);
    indicator_->setObjectName(QStringLiteral("kassa-card-indicator"));
    headline_ = new QLabel(this);
    headline_->setObjectName(QStringLiteral("kassa-card-headline"));
    headline_->setWordWrap(true);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    row->addWidget(indicator_);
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
    refresh();
}

TerminalPaymentDialogView::~TerminalPaymentDialogView() = default;

void TerminalPaymentDialogView::reject() { session_->abandon(); }

void TerminalPaymentDialogView::refresh() { apply(buildTerminalPaymentView(session_->config(), session_->state())); }

void TerminalPaymentDialogView::apply(const TerminalPaymentView& view) {
    setWindowTitle(QString::fromStdString(view.title));
    indicator_->setText(terminalIndicatorText(view.indicator));
    headline_->setText(QString::fromStdString(view.headline));
    details_->setVisible(view.details.has_value());
    details_->setText(QString::fromStdString(view.details.value_or("")));
    // Wrapped text at the fixed width keeps its whole height.
    details_->setMinimumHeight(details_->heightForWidth(kTerminalDialogWidth - 40));
    headline_->setMinimumHeight(headline_->heightForWidth(kTerminalDialogWidth - 80));
    while (buttons_->count() > 1) {
        QLayoutItem* item = buttons_->takeAt(1);
        // A removed button disappears at once: it must not be drawn or
        // clicked until its deletion runs.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    TerminalPaymentSession* session = session_.get();
    for (const TerminalPaymentButton& choice : view.buttons) {
        auto* button = new QPushButton(QString::fromStdString(choice.label), this);
        button->setObjectName(QString::fromStdString(choice.key));
        button->setEnabled(choice.enabled);
        button->setDefault(choice.filled);
        button->setAutoDefault(false);
        const TerminalButtonAction action = choice.action;
        connect(button, &QPushButton::clicked, this, [session, action] {
            switch (action) {
                case TerminalButtonAction::cancelOnTerminal:
                    session->cancelOnTerminal();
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
    QPointer<TerminalPaymentDialogView> dialog = new TerminalPaymentDialogView(session, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    session->onChanged = [dialog] {
        if (dialog) dialog->refresh();
    };
    session->onClosed = [dialog, closed](const KassaCardResult& result) mutable {
        closed.setValue(result);
        if (dialog) dialog->done(QDialog::Accepted);
    };
    dialog->open();
    session->initTerminalPaymentDialog();
    co_return co_await closed;
}

}  // namespace nurv
