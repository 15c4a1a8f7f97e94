/*
 * Draws one unit's rental history from scratch for the current state: a progress bar, an
 * explaining note or the rows. startRead resets the state, draws it and queues finishRead through
 * a zero timer; finishRead calls the loader synchronously, stores the list or the failure and
 * draws again. generation_ ties a queued read to the unit it was queued for. showAllRentals copies
 * the list into a dialog that belongs to the window, so its callbacks check that this view still
 * exists.
 */
#include "inventory/screens/list/inventory_unit_rental_history.h"

#include "core/base/clock.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/layout_clearing.h"
#include "ui/records/rental_history_line.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace nurv {

namespace {

QLabel* inventoryHistoryNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("inventory-rental-history-note"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    return label;
}

QFrame* inventoryHistoryDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().border.name()));
    return line;
}

}  // namespace

std::string inventoryRentalHistoryMoreText(std::size_t count) { return "Вся история · " + std::to_string(count); }

// A null clock is replaced by the system clock, so clock_ can be dereferenced without a check; a
// clock passed in is not owned and has to outlive the view.
InventoryUnitRentalHistoryView::InventoryUnitRentalHistoryView(InventoryUnitRentalHistory history, const Clock* clock,
                                                               QWidget* parent)
    : QWidget(parent), history_(std::move(history)), clock_(clock != nullptr ? clock : &Clock::system()) {
    setObjectName(QStringLiteral("inventory-rental-history"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("История проката"), this);
    title->setObjectName(QStringLiteral("inventory-rental-history-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().text.name()));
    column->addWidget(title);
    // The rows get their own host widget, so rebuildBody can clear body_ without touching the
    // title.
    auto* body = new QWidget(this);
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(4);
    column->addWidget(body);
    column->addStretch(1);
    startRead();
}

// Ids are compared trimmed, so " 42" and "42" with the same revision count as the same unit and
// keep the rentals already read. A new loader alone does not start a read.
void InventoryUnitRentalHistoryView::setHistory(InventoryUnitRentalHistory history) {
    const bool changed =
        trimText(history.serverId) != trimText(history_.serverId) || history.revision != history_.revision;
    history_ = std::move(history);
    if (changed) {
        startRead();
    } else {
        rebuildBody();
    }
}

void InventoryUnitRentalHistoryView::startRead() {
    // Outdates a read still queued. With unit A queued as 1 and unit B then as 2, A's timer finds
    // 2 in generation_ and returns, and B's read fills the rows.
    ++generation_;
    rentals_.reset();
    failed_ = false;
    // A unit that was never synchronised is never read.
    reading_ = !trimText(history_.serverId).empty() && static_cast<bool>(history_.loader);
    // Drawn before the early return too, so a unit that is not read gets its note instead of the
    // previous unit's rows.
    rebuildBody();
    if (!reading_) return;
    // The read runs after the card has been drawn; a later unit's read wins.
    const int generation = generation_;
    QPointer<InventoryUnitRentalHistoryView> self(this);
    QTimer::singleShot(0, this, [self, generation] {
        if (!self.isNull()) self->finishRead(generation);
    });
}

void InventoryUnitRentalHistoryView::finishRead(int generation) {
    if (generation != generation_) return;
    try {
        rentals_ = history_.loader(trimText(history_.serverId));
    } catch (const std::exception&) {
        failed_ = true;
    }
    // Cleared on success and failure alike; otherwise rebuildBody would stop at the progress bar.
    reading_ = false;
    rebuildBody();
}

void InventoryUnitRentalHistoryView::rebuildBody() {
    QWidget* host = body_->parentWidget();
    clearLayoutWidgets(body_);
    // Has to come first: without an id reading_ is false and rentals_ is empty, which the later
    // check would report as a failed read.
    if (trimText(history_.serverId).empty()) {
        body_->addWidget(inventoryHistoryNote(QString::fromUtf8(kInventoryHistoryAfterSyncText), host));
        return;
    }
    if (reading_) {
        auto* progress = new QProgressBar(host);
        progress->setObjectName(QStringLiteral("inventory-rental-history-progress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(3);
        body_->addWidget(progress);
        return;
    }
    // Also reached when an id is present but no loader was given, since then nothing was read.
    if (failed_ || !rentals_) {
        body_->addWidget(inventoryHistoryNote(QString::fromUtf8(kInventoryHistoryReadFailedText), host));
        return;
    }
    if (rentals_->empty()) {
        body_->addWidget(inventoryHistoryNote(QString::fromUtf8(kInventoryHistoryEmptyText), host));
        return;
    }
    // With 8 rentals, 5 rows and "Вся история · 8" appear; with exactly 5 the button is left out.
    const std::size_t shown = std::min<std::size_t>(rentals_->size(), kInventoryRentalHistoryRows);
    for (std::size_t i = 0; i < shown; ++i) {
        // A copy for the click callback, which must not point into rentals_: the next startRead
        // resets it.
        const RentalRecord rental = (*rentals_)[i];
        QPointer<InventoryUnitRentalHistoryView> self(this);
        auto* line = new RentalHistoryLine(
            rental,
            [self, rental] {
                if (!self.isNull() && self->history_.onOpen) self->history_.onOpen(rental);
            },
            *clock_, host);
        line->setObjectName(QStringLiteral("inventory-rental-history-row"));
        body_->addWidget(line);
    }
    if (rentals_->size() > kInventoryRentalHistoryRows) {
        QPushButton* more = makeAppButton(toQString(inventoryRentalHistoryMoreText(rentals_->size())),
                                          QStringLiteral("inventory-rental-history-more"), AppButtonLook::text, host);
        more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(more, &QPushButton::clicked, this, [this] { showAllRentals(); });
        body_->addWidget(more);
    }
}

void InventoryUnitRentalHistoryView::showAllRentals() {
    if (!rentals_) return;
    // The dialog works on the list read and is not refreshed while open.
    const std::vector<RentalRecord> all = *rentals_;
    // With the window as parent the dialog can outlive this view, hence the QPointer checks in the
    // callbacks below.
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("inventory-rental-history-all"));
    dialog->setWindowTitle(QStringLiteral("История проката · %1").arg(all.size()));
    auto* column = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFixedSize(560, 520);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setSpacing(2);
    QPointer<InventoryUnitRentalHistoryView> self(this);
    QPointer<QDialog> shown(dialog);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) rows->addWidget(inventoryHistoryDivider(list));
        const RentalRecord rental = all[i];
        // accept() deletes the dialog through WA_DeleteOnClose, but deferred to the event loop, so
        // the captured rental is still valid for onOpen.
        auto* line = new RentalHistoryLine(
            rental,
            [self, shown, rental] {
                // The dialog closes first, then the rental opens.
                if (!shown.isNull()) shown->accept();
                if (!self.isNull() && self->history_.onOpen) self->history_.onOpen(rental);
            },
            *clock_, list);
        line->setObjectName(QStringLiteral("inventory-rental-history-all-row"));
        rows->addWidget(line);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);
    QPushButton* close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("inventory-rental-history-close"),
                                       AppButtonLook::text, dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    // Returns at once, unlike exec(), so `all` is gone while the dialog is on screen; the
    // callbacks keep their own rentals.
    dialog->open();
}

}  // namespace nurv
