/*
 * Shows a partner's payouts page by page from a state object shared with the loading coroutine.
 * Opening the dialog or pressing the button for more starts a load, and the view is redrawn from
 * the state right after the start and again when the load ends. Rows are only ever appended, so
 * the payouts in the state must grow at the end and keep their order.
 */
#include "partners/screens/payout_history_dialog.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/panels/partner_payout_row.h"
#include "partners/screens/partner_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The parameters are taken by value, so they live in the coroutine: the state stays alive until
// the load ends, even if the dialog is closed meanwhile, and the QPointer then reads null and
// skips the redraw.
QCoro::Task<void> refreshHistoryAfter(QPointer<PayoutHistoryDialog> dialog,
                                      std::shared_ptr<PayoutHistoryDialogState> state) {
    co_await loadMorePartnerPayouts(state);
    if (!dialog.isNull()) dialog->refresh();
}

}  // namespace

// Runs before the base class and the members are constructed, so it may use nothing of the dialog
// and only fills the struct it returns.
PayoutHistoryDialog::Widgets PayoutHistoryDialog::makeWidgets() {
    Widgets w;
    w.body = new QWidget;
    auto* column = new QVBoxLayout(w.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    w.summary = new QLabel;
    w.summary->setObjectName(QStringLiteral("payout_history_summary"));
    w.summary->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(w.summary);
    w.progress = new QProgressBar;
    w.progress->setObjectName(QStringLiteral("payout_history_progress"));
    // An empty range makes the bar show endless motion instead of a percentage.
    w.progress->setRange(0, 0);
    w.progress->setTextVisible(false);
    w.progress->setFixedHeight(3);
    column->addWidget(w.progress);
    w.empty = new QLabel(QStringLiteral("Выплат пока не было."));
    w.empty->setObjectName(QStringLiteral("payout_history_empty"));
    column->addWidget(w.empty);
    auto* list = new QWidget;
    w.rows = new QVBoxLayout(list);
    w.rows->setContentsMargins(0, 0, 0, 0);
    w.rows->setSpacing(0);
    // Stays the last item of the layout; refresh relies on this when it inserts rows in front of
    // it.
    w.rows->addStretch(1);
    QScrollArea* scroll = partnerScrollArea(list, QStringLiteral("payout_history_scroll"));
    scroll->setMinimumHeight(300);
    scroll->setMaximumHeight(400);
    column->addWidget(scroll, 1);
    w.error = new QLabel;
    w.error->setObjectName(QStringLiteral("payout_history_error"));
    w.error->setWordWrap(true);
    w.error->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    column->addWidget(w.error);
    w.more =
        makeAppButton(QStringLiteral("Показать ещё"), QStringLiteral("payout_history_more"), AppButtonLook::outlined);
    column->addWidget(w.more, 0, Qt::AlignLeft);
    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("payout_history_close"), AppButtonLook::text);
    return w;
}

PayoutHistoryDialog::PayoutHistoryDialog(std::shared_ptr<PayoutHistoryDialogState> state, QWidget* parent)
    : PayoutHistoryDialog(std::move(state), makeWidgets(), parent) {}

// The base class is initialised first, so the title is read before the state is moved into the
// member. The state must not be null.
PayoutHistoryDialog::PayoutHistoryDialog(std::shared_ptr<PayoutHistoryDialogState> state, Widgets w, QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QString::fromStdString(state->title), QString(), QIcon(), w.body, {w.close}},
                    parent),
      state_(std::move(state)),
      w_(w) {
    setObjectName(QStringLiteral("payout_history_dialog"));
    connect(w_.close, &QPushButton::clicked, this, &QDialog::reject);
    connect(w_.more, &QPushButton::clicked, this, [this] { loadMore(); });
    loadMore();
}

// The state can outlive the dialog, and this flag tells its other holders that the view is gone.
PayoutHistoryDialog::~PayoutHistoryDialog() { state_->mounted = false; }

void PayoutHistoryDialog::loadMore() {
    if (state_->loading) return;
    // The task is dropped on purpose: a QCoro coroutine starts at once and goes on without its
    // task object. The refresh below draws whatever the load has set before its first wait.
    static_cast<void>(refreshHistoryAfter(QPointer<PayoutHistoryDialog>(this), state_));
    refresh();
}

void PayoutHistoryDialog::refresh() {
    const PayoutHistoryDialogState& s = *state_;
    if (s.firstPage) {
        w_.summary->setText(
            QString::fromStdString("Всего выплачено " + formatMoneyValueExact(Json(s.firstPage->paid_total)) + " · " +
                                   russianCount(s.firstPage->applied_count, "выплата", "выплаты", "выплат")));
    }
    w_.summary->setVisible(s.firstPage.has_value());
    w_.progress->setVisible(s.loading && s.payouts.empty());
    // Shown only when loading has stopped with neither payouts nor an error message.
    w_.empty->setVisible(s.payouts.empty() && !s.loading && !s.message);
    // Adds just the payouts that have no row yet. With 20 rows shown and 35 payouts loaded, it
    // creates rows 20 to 34 and leaves the earlier ones alone.
    while (rowsShown_ < static_cast<int>(s.payouts.size())) {
        auto* row = new PartnerPayoutRow(s.payouts[static_cast<std::size_t>(rowsShown_)], !s.ownView);
        row->setObjectName(QStringLiteral("payout-history-row-%1").arg(rowsShown_));
        if (rowsShown_ > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            // Inserting at count minus one lands just before the stretch: a row and the stretch
            // become row, line, stretch, and then row, line, row, stretch.
            w_.rows->insertWidget(w_.rows->count() - 1, line);
        }
        w_.rows->insertWidget(w_.rows->count() - 1, row);
        ++rowsShown_;
    }
    w_.error->setText(QString::fromStdString(s.message.value_or(std::string())));
    w_.error->setVisible(s.message.has_value());
    // With a total of 45 and 20 payouts loaded the button is offered; at 45, or while the total is
    // unknown, it is hidden.
    const bool more = s.total && static_cast<std::int64_t>(s.payouts.size()) < *s.total;
    w_.more->setVisible(more);
    w_.more->setEnabled(!s.loading);
    w_.more->setText(s.loading ? QStringLiteral("Загружаем…") : QStringLiteral("Показать ещё"));
}

QCoro::Task<void> showPayoutHistoryDialog(QPointer<QWidget> context, std::shared_ptr<PayoutHistoryDialogState> state) {
    if (context.isNull()) co_return;
    co_await runPartnerDialog(context, std::make_unique<PayoutHistoryDialog>(std::move(state)), 720);
}

}  // namespace nurv
