/*
 * Lists a partner's agreements and opens the signed ones or the editor from there. The widgets are
 * drawn from one shared state: loading and the screen callbacks change that state, and refresh()
 * then redraws the rows, messages and buttons from it. A click on a signed row leaves as JSON to
 * openSignedPartnerAgreement, and the dialog's own overrides read the agreement and show its view.
 * Loads hold the state by shared pointer and the dialog by QPointer, so closing the dialog in the
 * middle of a load leaves nothing dangling.
 */
#include "partners/screens/partner_agreements_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/screens/open_partner_agreements_dialog.h"
#include "partners/screens/partner_agreement_editor_dialog.h"
#include "partners/screens/partner_agreement_view.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_view_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QLayoutItem>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

QString agreementStateText(const std::string& state) {
    if (state == "signed") return QStringLiteral("Подписан · неизменная электронная копия");
    if (state == "awaiting_signature") return QStringLiteral("Ожидает подписи");
    if (state == "superseded") return QStringLiteral("Заменён новым предложением");
    // A state not listed above is shown as its raw text rather than hidden.
    return partnerQText(state);
}

// The screen interface passes agreements as JSON, so the record is written out here and turned
// back by readPartnerAgreementRecord in readPartnerAgreement. The keys must stay the ones that
// function takes.
Json agreementRecordJson(const PartnerAgreementRecord& record) {
    return Json{{"contract_type", "partner_agreement.v1"},
                {"contract_id", record.contract_id},
                {"partner_id", record.partner_id},
                {"version", record.version},
                {"state", record.state},
                {"document_sha256", record.document_sha256}};
}

}  // namespace

// Static because it runs before the dialog exists: the base constructor already needs the body and
// the buttons. `prepare` stays null outside the staff view, so each use of it is behind a check.
PartnerAgreementsDialog::Widgets PartnerAgreementsDialog::makeWidgets(bool staffView) {
    const AppColors& colors = currentAppColors();
    Widgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    w.progress = partnerBusyBar(QStringLiteral("agreements-progress"));
    layout->addWidget(w.progress);
    w.error = cashTextLabel(QString(), QStringLiteral("agreements-error"), colors.danger, 13);
    layout->addWidget(w.error);
    w.empty = cashTextLabel(QStringLiteral("Партнёрский договор ещё не оформлен."), QStringLiteral("agreements-empty"),
                            colors.textSecondary, 13);
    layout->addWidget(w.empty);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("agreements-rows"));
    w.rows = new QVBoxLayout(rows);
    w.rows->setContentsMargins(0, 0, 0, 0);
    w.rows->setSpacing(4);
    layout->addWidget(rows);
    w.more = makeAppButton(QStringLiteral("Ещё договоры"), QStringLiteral("agreements-more"), AppButtonLook::text);
    layout->addWidget(w.more, 0, Qt::AlignLeft);
    w.refresh = makeAppButton(QStringLiteral("Обновить"), QStringLiteral("agreements-refresh"), AppButtonLook::text);
    if (staffView) {
        w.prepare = makeAppButton(QStringLiteral("Подготовить и подписать"), QStringLiteral("agreements-prepare"),
                                  AppButtonLook::outlined);
        w.prepare->setIcon(partnerStateIcon("document", colors.primary));
    }
    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("agreements-close"), AppButtonLook::filled);
    return w;
}

PartnerAgreementsDialog::PartnerAgreementsDialog(const PartnerRentalsApiClient* client, PartnerProfile partner,
                                                 bool staffView, QWidget* parent)
    : PartnerAgreementsDialog(client, std::move(partner), staffView, makeWidgets(staffView), parent) {}

// The order matters here. The base initializer reads partner.name before the move, and state_
// takes the id from partner_ because `partner` has been moved from by then. That relies on
// partner_ being declared before state_ in the class.
PartnerAgreementsDialog::PartnerAgreementsDialog(const PartnerRentalsApiClient* client, PartnerProfile partner,
                                                 bool staffView, Widgets widgets, QWidget* parent)
    : BrandedDialog(
          BrandedDialogParts{QStringLiteral("Договоры · ") + partnerQText(partner.name), QString(),
                             partnerStateIcon("document", currentAppColors().primary), widgets.body,
                             widgets.prepare ? std::vector<QWidget*>{widgets.refresh, widgets.prepare, widgets.close}
                                             : std::vector<QWidget*>{widgets.refresh, widgets.close},
                             std::nullopt},
          parent),
      partner_(std::move(partner)),
      state_(makePartnerAgreementsState(client, partner_.id, staffView)),
      w_(widgets) {
    setObjectName(QStringLiteral("partner-agreements-dialog"));
    setWindowTitle(QStringLiteral("Договоры · ") + partnerQText(partner_.name));
    setModal(true);
    connect(w_.close, &QPushButton::clicked, this, [this] { reject(); });
    // A QCoro task starts when it is called and runs on after its Task object is dropped, so the
    // click handlers need not keep it.
    connect(w_.refresh, &QPushButton::clicked, this, [this] { static_cast<void>(loadPage(false)); });
    connect(w_.more, &QPushButton::clicked, this, [this] { static_cast<void>(loadPage(true)); });
    if (w_.prepare)
        connect(w_.prepare, &QPushButton::clicked, this,
                [this] { static_cast<void>(openPartnerAgreementEditor(this)); });
    refresh();
}

// A load still running shares this state and can see from the flag that the dialog is gone.
PartnerAgreementsDialog::~PartnerAgreementsDialog() { state_->mounted = false; }

bool PartnerAgreementsDialog::mounted() const { return state_->mounted; }

Json PartnerAgreementsDialog::partner() const { return Json{{"id", partner_.id}, {"name", partner_.name}}; }

bool PartnerAgreementsDialog::offline() const { return state_->savedCopiesShown; }

// Sets the same flag as a page load, so opening an agreement also shows the progress bar and
// disables the rows and buttons.
void PartnerAgreementsDialog::setBusy(bool busy) {
    state_->loading = busy;
    refresh();
}

void PartnerAgreementsDialog::setError(std::string text) {
    state_->message = std::move(text);
    refresh();
}

QCoro::Task<void> PartnerAgreementsDialog::loadPage(bool append) {
    const std::shared_ptr<PartnerAgreementsState> state = state_;
    QPointer<PartnerAgreementsDialog> self(this);
    // The task has already run to its first suspension when this returns, so the refresh() below
    // shows what the load set at its start. The nurv:: prefix is needed because the member of the
    // same name hides the free function.
    QCoro::Task<void> load = nurv::loadPartnerAgreements(state, append);
    refresh();
    try {
        co_await std::move(load);
    } catch (...) {
        // The saved copies could not be listed: the dialog keeps what it showed.
    }
    // The dialog may have been destroyed during the wait, so its members are touched only after
    // this check.
    if (!self.isNull()) refresh();
}

QCoro::Task<void> PartnerAgreementsDialog::loadPartnerAgreements() { return loadPage(false); }

// Both arguments are ignored: the editor is built from the full profile kept in partner_ and the
// client of this dialog's state.
QCoro::Task<void> PartnerAgreementsDialog::openAgreementEditorDialog(std::string /*partnerId*/,
                                                                     std::string /*partnerName*/) {
    auto editor = makePartnerAgreementEditorState(state_->client, partner_);
    co_await showPartnerAgreementEditor(QPointer<QWidget>(this), std::move(editor));
}

QCoro::Task<PartnerAgreementScreenRead> PartnerAgreementsDialog::readPartnerAgreement(Json item, bool fromServer) {
    const std::shared_ptr<PartnerAgreementsState> state = state_;
    const PartnerAgreementRecord record = readPartnerAgreementRecord(item);
    const PartnerAgreementReadResult read = co_await nurv::readPartnerAgreement(state->copies, record, fromServer);
    // The flag tells where the copy really came from, not what `fromServer` asked for. A saved
    // copy has fromSavedCopy true, so false is returned here, and showPartnerAgreementView turns
    // it back to true for the view.
    co_return PartnerAgreementScreenRead{read.document.dump(), !read.fromSavedCopy, read.document};
}

QCoro::Task<void> PartnerAgreementsDialog::showPartnerAgreementView(PartnerAgreementScreenRead result) {
    // The record is read again from the document's own JSON, since the screen result carries no
    // separate record.
    PartnerAgreementReadResult read{result.agreement, !result.fromServer, readPartnerAgreementRecord(result.agreement)};
    co_await nurv::showPartnerAgreementView(QPointer<QWidget>(this), std::move(read), saveHooks_);
}

void PartnerAgreementsDialog::rebuildRows() {
    clearLayoutWidgets(w_.rows);
    const AppColors& colors = currentAppColors();
    const bool loading = state_->loading;
    for (const PartnerAgreementRecord& record : state_->agreements) {
        const bool isSigned = record.state == "signed";
        // The name depends on the version alone, so version 3 is "agreement-row-3" after each
        // rebuild, whatever its place in the list.
        const QString key = QStringLiteral("agreement-row-%1").arg(record.version);
        const QString title = QStringLiteral("Договор · версия %1").arg(record.version);
        QWidget* row = nullptr;
        if (isSigned) {
            auto* button = makeAppButton(title + QStringLiteral("\n") + agreementStateText(record.state), key,
                                         AppButtonLook::outlined);
            button->setIcon(partnerCheckIcon(colors.success));
            button->setStyleSheet(button->styleSheet() + QStringLiteral(" QPushButton { text-align: left; }"));
            button->setEnabled(!loading);
            // Captured by value: `record` refers into state_->agreements, which a later load may
            // change before the click.
            const Json item = agreementRecordJson(record);
            connect(button, &QPushButton::clicked, this,
                    [this, item] { static_cast<void>(openSignedPartnerAgreement(this, item)); });
            row = button;
        } else {
            row = partnerIconRow(partnerStateIcon("document", colors.textSecondary), title,
                                 agreementStateText(record.state), key);
        }
        w_.rows->addWidget(row);
    }
}

void PartnerAgreementsDialog::refresh() {
    const PartnerAgreementsState& state = *state_;
    w_.progress->setVisible(state.loading);
    setPartnerMessage(w_.error, state.message.value_or(""));
    // Hidden during a load, so the dialog does not claim there are no agreements before the answer
    // is in.
    w_.empty->setVisible(!state.loading && state.agreements.empty());
    rebuildRows();
    w_.more->setVisible(state.hasMore);
    w_.more->setEnabled(!state.loading);
    w_.refresh->setEnabled(!state.loading);
    if (w_.prepare) w_.prepare->setEnabled(!state.loading);
    growToContent();
}

// The dialog is started first and the first page loads while it is already on screen. `shown`
// covers a dialog that is gone before the load begins. loadPage swallows load failures, so `run`
// is still awaited and the caller resumes only after closing. The client is a raw pointer kept in
// the state and used again by the editor, so it must outlive both.
QCoro::Task<void> openPartnerAgreementsDialog(QPointer<QWidget> parent, const PartnerRentalsApiClient* client,
                                              PartnerProfile partner, bool staffView) {
    if (parent.isNull()) co_return;
    auto dialog = std::make_unique<PartnerAgreementsDialog>(client, std::move(partner), staffView);
    QPointer<PartnerAgreementsDialog> shown(dialog.get());
    QCoro::Task<int> run = runPartnerDialog(parent, std::move(dialog), 620);
    if (!shown.isNull()) co_await shown->loadPage(false);
    co_await std::move(run);
}

}  // namespace nurv
