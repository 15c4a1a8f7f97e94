/*
 * Shows a partner's settlement operations in a modal dialog whose contents come from a shared
 * state object. The constructor builds the widgets, fills the first batch of rows and calls
 * refresh, which brings buttons, texts and visibility in line with the state. Two separate things
 * extend the list: scrolling turns operations already in the state into rows, while the "more"
 * button loads the next page into the state. Rows are only ever appended, and a counter of built
 * rows ties them to the operations by position.
 */
#include "partners/screens/partner_settlements_journal.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/screens/partner_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

constexpr int kJournalWidth = 720;
// Operations are built this many at a time, the next batch once the list is
// scrolled to within 240 px of its end.
constexpr int kJournalBatch = 30;
constexpr int kJournalBuildAhead = 240;
constexpr int kJournalListHeight = 460;

QString journalText(const std::string& text) { return QString::fromStdString(text); }

// Puts two texts side by side at the left. Word wrap is off, so each stays on one line, and the
// trailing stretch takes the spare width.
QWidget* wrappingPair(const std::string& first, const std::string& second) {
    const AppColors& colors = currentAppColors();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (const std::string* text : {&first, &second}) {
        QLabel* label = cashTextLabel(journalText(*text), QString(), colors.text, 13);
        label->setWordWrap(false);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return row;
}

// The index is the operation's position in the state's list and makes the object name unique. The
// annulment and share lines appear only when the operation has them, so rows differ in height.
QWidget* operationView(const Json& operation, int index) {
    const AppColors& colors = currentAppColors();
    const SettlementOperationLines lines = settlementOperationLines(operation);
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("settlement-operation-%1").arg(index));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(cashTextLabel(journalText(lines.heading), QString(), colors.text, 14, 600));
    if (lines.annulment) layout->addWidget(cashTextLabel(journalText(*lines.annulment), QString(), colors.warning, 13));
    layout->addWidget(wrappingPair(lines.amount, lines.partnerAmount));
    if (lines.share) layout->addWidget(cashTextLabel(journalText(*lines.share), QString(), colors.textSecondary, 12));
    return view;
}

QFrame* journalDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().border.name()));
    return line;
}

// A QCoro task starts running when it is called, so the load has reached its first suspension
// before the first refresh, which can then show the loading state. The dialog may be destroyed
// during the wait, hence the second check of the pointer.
QCoro::Task<void> loadNextJournalPage(QPointer<PartnerSettlementsJournal> journal) {
    if (journal.isNull()) co_return;
    QCoro::Task<void> load = loadNextSettlementsPage(journal->state());
    journal->refresh();
    co_await std::move(load);
    if (journal) journal->refresh();
}

}  // namespace

// Static because the base class needs the body and the close button before any member of the
// dialog exists. What is set here from the state, the period and the balances, is not touched by
// refresh.
PartnerSettlementsJournal::Widgets PartnerSettlementsJournal::makeWidgets(const PartnerSettlementsJournalState& state) {
    const AppColors& colors = currentAppColors();
    Widgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    if (!state.periodText.empty())
        layout->addWidget(cashTextLabel(QStringLiteral("Период: ") + journalText(state.periodText),
                                        QStringLiteral("settlements-period"), colors.text, 13, 600));
    const std::vector<std::string> balances = settlementBalanceTexts(state.firstPage);
    if (balances.size() == 1) {
        layout->addWidget(
            cashTextLabel(journalText(balances[0]), QStringLiteral("settlements-balance-0"), colors.warning, 14, 600));
    } else {
        QWidget* row = wrappingPair(balances[0], balances[1]);
        // The children come back in the order they were added, so index 0 is the first balance.
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        for (int i = 0; i < labels.size(); ++i) {
            labels[i]->setObjectName(QStringLiteral("settlements-balance-%1").arg(i));
            // Appended to the existing style sheet, since replacing it would drop the style the
            // label already has.
            labels[i]->setStyleSheet(labels[i]->styleSheet() + QStringLiteral(" font-weight: 600;"));
        }
        layout->addWidget(row);
    }
    layout->addWidget(cashTextLabel(QStringLiteral("События за выбранный период. Время — когда произошла операция. "
                                                   "Выплаты показаны отдельными расходами."),
                                    QStringLiteral("settlements-note"), colors.textSecondary, 12));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("settlements-list"));
    w.operations = new QVBoxLayout(list);
    w.operations->setContentsMargins(0, 0, 0, 0);
    w.operations->setSpacing(0);
    // This stretch must stay the last item: buildMore inserts in front of it, and it keeps a short
    // list packed at the top.
    w.operations->addStretch(1);
    w.scroll = cashScrollArea(list);
    w.scroll->setMaximumHeight(kJournalListHeight);
    layout->addWidget(w.scroll, 1);
    w.empty = cashTextLabel(QStringLiteral("Операций за этот период нет."), QStringLiteral("settlements-empty"),
                            colors.textSecondary, 13);
    layout->addWidget(w.empty);
    w.error = cashTextLabel(QString(), QStringLiteral("settlements-error"), colors.danger, 13);
    layout->addWidget(w.error);
    w.more = makeAppButton(QStringLiteral("Показать следующие операции"), QStringLiteral("settlements-more"),
                           AppButtonLook::outlined);
    layout->addWidget(w.more, 0, Qt::AlignLeft);
    // Not added to the column here; the constructor hands it to the base class separately from the
    // body.
    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("settlements-close"), AppButtonLook::text);
    return w;
}

// The state is copied, not moved: arguments are evaluated in no fixed order, so a move could empty
// the pointer before makeWidgets reads it.
PartnerSettlementsJournal::PartnerSettlementsJournal(std::shared_ptr<PartnerSettlementsJournalState> state,
                                                     QWidget* parent)
    : PartnerSettlementsJournal(state, makeWidgets(*state), parent) {}

PartnerSettlementsJournal::PartnerSettlementsJournal(std::shared_ptr<PartnerSettlementsJournalState> state,
                                                     Widgets widgets, QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Расчёты · ") + journalText(state->partnerName),
                                       QString(),
                                       cashBanknoteIcon(currentAppColors().primary, 24),
                                       widgets.body,
                                       {widgets.close},
                                       std::nullopt},
                    parent),
      state_(std::move(state)),
      w_(widgets) {
    setObjectName(QStringLiteral("partner-settlements-journal"));
    setWindowTitle(QStringLiteral("Расчёты · ") + journalText(state_->partnerName));
    setModal(true);
    // Leaves 48 px of the parent's window free, within 280 to 720: a 600 px window gives 552, a
    // 1000 px one gives 720, a 300 px one gives 280.
    if (parent != nullptr) setFixedWidth(std::max(280, std::min(kJournalWidth, parent->window()->width() - 48)));
    // The load coroutine can outlive the dialog, so it gets a guarded pointer. The scroll handler
    // may use this directly, as its connection ends with the dialog.
    QPointer<PartnerSettlementsJournal> self(this);
    connect(w_.close, &QPushButton::clicked, this, &QDialog::reject);
    connect(w_.more, &QPushButton::clicked, this, [self] { static_cast<void>(loadNextJournalPage(self)); });
    connect(w_.scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (w_.scroll->verticalScrollBar()->maximum() - value <= kJournalBuildAhead) buildMore(kJournalBatch);
    });
    // Comes before refresh, which measures the rows to size the list.
    buildMore(kJournalBatch);
    refresh();
}

// The state is shared and can outlive the dialog; the flag tells whoever still holds it that the
// dialog is gone.
PartnerSettlementsJournal::~PartnerSettlementsJournal() { state_->mounted = false; }

// Builds up to count further rows, continuing from built_. With 70 operations, calls of 30 take
// built_ to 30, 60 and 70, and a further call does nothing. Rows already built are not updated, so
// the state's list may only grow at its end.
void PartnerSettlementsJournal::buildMore(int count) {
    const int total = static_cast<int>(state_->operations.size());
    const int until = std::min(total, built_ + count);
    for (; built_ < until; ++built_) {
        // Before the stretch that closes the list.
        const int at = w_.operations->count() - 1;
        if (built_ > 0) {
            QFrame* divider = journalDivider();
            w_.operations->insertWidget(at, divider);
            divider->show();
        }
        QWidget* operation = operationView(state_->operations[static_cast<std::size_t>(built_)], built_);
        // The position is counted again because a divider may have moved the stretch. For the
        // second row, at is 1; once the divider is in, the row belongs at 2.
        w_.operations->insertWidget(w_.operations->count() - 1, operation);
        // Shown now, so that the list's height counts it at once.
        operation->show();
    }
}

void PartnerSettlementsJournal::refresh() {
    const PartnerSettlementsJournalState& state = *state_;
    // The list takes the height of its operations, up to 460.
    QWidget* content = w_.scroll->widget();
    content->adjustSize();
    w_.scroll->setMinimumHeight(std::min(kJournalListHeight, content->sizeHint().height()));
    // Appended operations are built when the list has no more to scroll.
    const QScrollBar* bar = w_.scroll->verticalScrollBar();
    // A list too short to scroll never emits valueChanged, so the scroll handler alone would leave
    // appended operations unbuilt. Here maximum and value are both 0, which passes the check.
    if (built_ < static_cast<int>(state.operations.size()) && bar->maximum() - bar->value() <= kJournalBuildAhead)
        buildMore(kJournalBatch);
    w_.empty->setVisible(state.operations.empty());
    w_.scroll->setVisible(!state.operations.empty());
    w_.error->setText(state.error ? journalText(*state.error) : QString());
    w_.error->setVisible(state.error.has_value());
    w_.more->setVisible(state.hasMore);
    // Disabled during a load so that a second click cannot start another one.
    w_.more->setEnabled(!state.loading);
    w_.more->setText(state.loading ? QStringLiteral("Загружаем…") : QStringLiteral("Показать следующие операции"));
    growToContent();
}

// The dialog is made without a parent, so its constructor sets no fixed width; the width goes to
// runPartnerDialog together with ownership of the dialog.
QCoro::Task<void> showPartnerSettlementsJournal(QPointer<QWidget> context,
                                                std::shared_ptr<PartnerSettlementsJournalState> state) {
    auto journal = std::make_unique<PartnerSettlementsJournal>(std::move(state));
    co_await runPartnerDialog(context, std::move(journal), kJournalWidth);
}

}  // namespace nurv
