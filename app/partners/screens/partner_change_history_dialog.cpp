/*
 * Shows a partner's change history as a modal dialog that grows page by page. The opening
 * coroutine puts the dialog on screen first and then asks it for the first page, and the "more"
 * button asks for later ones through the same loadNextPage(). Loaded data lives in the shared
 * PartnerHistoryState, and refresh() copies that state into the widgets, adding rows for new
 * entries. The state can outlive the dialog, so code that resumes after a wait checks a QPointer
 * before touching the widgets.
 */
#include "partners/screens/partner_change_history_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "core/json/lenient_values.h"
#include "partners/model/partner_history_lines.h"
#include "partners/screens/open_partner_change_history.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_view_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

std::string partnerHistoryEntryDetails(const Json& entry, const std::string& partnerId) {
    const Json actor = entry.value("actor_name", Json());
    std::string text =
        jsonTextForm(entry.value("received_at", Json())) + " · " +
        (actor.is_string() && !actor.get<std::string>().empty() ? actor.get<std::string>() : std::string("Сотрудник"));
    std::vector<std::string> lines;
    try {
        lines = partnerHistoryChangeLines(entry, partnerId);
    } catch (const FormatError&) {
        // An entry without a readable result shows no change lines.
    }
    // The line feed is added before the lines are known to exist, and the loop puts one between
    // them: lines "a" and "b" give "…\na\nb", while no lines leave the text ending in "\n".
    text += "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

// Static because it runs before the base class is constructed, which needs the finished body and
// close button. The close button is not added to the column; it reaches the base as an action.
PartnerChangeHistoryDialog::Widgets PartnerChangeHistoryDialog::makeWidgets() {
    const AppColors& colors = currentAppColors();
    Widgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    w.progress = partnerBusyBar(QStringLiteral("history-progress"));
    layout->addWidget(w.progress);
    w.error = cashTextLabel(QString(), QStringLiteral("history-error"), colors.danger, 13);
    layout->addWidget(w.error);
    auto* entries = new QWidget;
    entries->setObjectName(QStringLiteral("history-entries"));
    w.entries = new QVBoxLayout(entries);
    w.entries->setContentsMargins(0, 0, 0, 0);
    w.entries->setSpacing(6);
    layout->addWidget(entries);
    w.empty =
        cashTextLabel(QStringLiteral("Записей пока нет."), QStringLiteral("history-empty"), colors.textSecondary, 13);
    layout->addWidget(w.empty);
    w.more = makeAppButton(QStringLiteral("Ещё записи"), QStringLiteral("history-more"), AppButtonLook::text);
    layout->addWidget(w.more, 0, Qt::AlignLeft);
    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("history-close"), AppButtonLook::filled);
    return w;
}

PartnerChangeHistoryDialog::PartnerChangeHistoryDialog(std::shared_ptr<PartnerHistoryState> state, QWidget* parent)
    : PartnerChangeHistoryDialog(state, makeWidgets(), parent) {}

// The base class is initialised before state_, so the title still reads the parameter; after the
// move the body has to use state_.
PartnerChangeHistoryDialog::PartnerChangeHistoryDialog(std::shared_ptr<PartnerHistoryState> state, Widgets widgets,
                                                       QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("История · ") + partnerQText(state->partner.name),
                                       QString(),
                                       appClockIcon(),
                                       widgets.body,
                                       {widgets.close},
                                       std::nullopt},
                    parent),
      state_(std::move(state)),
      w_(widgets) {
    setObjectName(QStringLiteral("partner-change-history"));
    setWindowTitle(QStringLiteral("История · ") + partnerQText(state_->partner.name));
    setModal(true);
    connect(w_.close, &QPushButton::clicked, this, [this] { reject(); });
    connect(w_.more, &QPushButton::clicked, this, [this] { static_cast<void>(loadNextPage()); });
    refresh();
}

PartnerChangeHistoryDialog::~PartnerChangeHistoryDialog() { state_->mounted = false; }

QCoro::Task<void> PartnerChangeHistoryDialog::loadNextPage() {
    // The local copy keeps the state alive across the wait even if the dialog is destroyed
    // meanwhile.
    const std::shared_ptr<PartnerHistoryState> state = state_;
    QPointer<PartnerChangeHistoryDialog> self(this);
    // A QCoro task starts running at the call, so the refresh() before the await already shows
    // whatever the load set up to its first suspension.
    QCoro::Task<void> load = loadPartnerHistory(state);
    refresh();
    co_await std::move(load);
    if (!self.isNull()) refresh();
}

void PartnerChangeHistoryDialog::refresh() {
    const PartnerHistoryState& state = *state_;
    const AppColors& colors = currentAppColors();
    w_.progress->setVisible(state.loading);
    setPartnerMessage(w_.error, state.message.value_or(""));
    // Rows are appended and not rebuilt: with 100 shown and 200 loaded, this pass builds 100 to
    // 199. It relies on the entries keeping their order and growing at the end.
    for (; shownEntries_ < state.entries.size(); ++shownEntries_) {
        const Json& entry = state.entries[shownEntries_];
        const Json action = entry.value("action", Json());
        QWidget* row = partnerIconRow(
            partnerStateIcon("info", colors.textSecondary),
            partnerQText(partnerHistoryActionLabel(action.is_string() ? action.get<std::string>() : std::string())),
            partnerQText(partnerHistoryEntryDetails(entry, state.partner.id)),
            QStringLiteral("history-entry-%1").arg(shownEntries_));
        w_.entries->addWidget(row);
    }
    w_.empty->setVisible(!state.loading && state.entries.empty());
    w_.more->setVisible(state.hasMore);
    w_.more->setEnabled(!state.loading);
    growToContent();
}

QCoro::Task<void> openPartnerChangeHistoryDialog(QPointer<QWidget> parent, const PartnerRentalsApiClient* client,
                                                 PartnerProfile partner) {
    if (parent.isNull()) co_return;
    auto dialog = std::make_unique<PartnerChangeHistoryDialog>(makePartnerHistoryState(client, std::move(partner)));
    // Ownership moves into the run below, so this pointer is the way to reach the dialog
    // afterwards and to notice that it is gone.
    QPointer<PartnerChangeHistoryDialog> shown(dialog.get());
    QCoro::Task<int> run = runPartnerDialog(parent, std::move(dialog), 560);
    if (!shown.isNull()) co_await shown->loadNextPage();
    co_await std::move(run);
}

}  // namespace nurv
