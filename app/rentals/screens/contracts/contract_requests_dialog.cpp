/*
 * Builds and runs the list of unfinished contract requests and the question asked before a cancel.
 * The build functions lay out the widgets and report the outcome through a raw pointer; the
 * coroutines own that outcome in a shared_ptr, wait for the dialog to finish and then return it. A
 * row writes its intent id and a cancel flag before it accepts the dialog, while closing writes
 * nothing, so an empty choice means that no row was picked. No request is cancelled here: the
 * choice goes back to the caller, which acts on it.
 */
#include "rentals/screens/contracts/contract_requests_dialog.h"

#include "core/base/text.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kContractRequestsWidth = 600;

// A row frame that reports a click on itself (not on its cancel button).
class ContractRequestRowFrame : public QFrame {
public:
    ContractRequestRowFrame(std::function<void()> tapped, QWidget* parent)
        : QFrame(parent), tapped_(std::move(tapped)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A left press that is dragged off the row and released outside it does not count as a
        // tap. The position is in the frame's own coordinates, as rect() is.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapped_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> tapped_;
};

// Both ways out of a row fill the same choice cell and accept the dialog; they differ in the
// cancel flag. The cell belongs to the caller and must outlive the dialog, as the handlers keep
// the raw pointer.
QWidget* contractRequestRowWidget(const ContractRequestRow& row, QDialog* dialog,
                                  std::optional<ContractRequestChoice>* choice) {
    const AppColors& colors = currentAppColors();
    // Copied out of the row because the handlers run after the loop that passed the row by
    // reference has ended.
    const std::string intentId = row.intentId;
    const bool releasePending = row.releasePending;
    auto* frame = new ContractRequestRowFrame(
        [dialog, choice, intentId, releasePending] {
            *choice = ContractRequestChoice{intentId, releasePending};
            dialog->accept();
        },
        nullptr);
    frame->setObjectName(toQString("rental-contract-recovery-" + row.intentId));
    // The selector names this one frame because QLabel is itself a QFrame: a plain QFrame rule
    // would also draw the box around each label inside the row.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(frame->objectName(), colors.surfaceSubtle.name(), colors.border.name()));
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(12, 8, 8, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(toQString(row.clientName));
    title->setObjectName(QStringLiteral("rental-contract-recovery-title"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; color: %1; border: none;").arg(colors.text.name()));
    auto* first = new QLabel(toQString(contractRequestFirstLine(row)));
    first->setObjectName(QStringLiteral("rental-contract-recovery-subtitle"));
    first->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.textSecondary.name()));
    auto* state = new QLabel(toQString(contractRequestStateLine(row)));
    state->setObjectName(QStringLiteral("rental-contract-recovery-state"));
    // A pending release outranks the signature: a row that is both signed and release-pending is
    // shown in the warning colour, not the success one.
    const QColor stateColor = row.releasePending   ? colors.warning
                              : row.signedByClient ? colors.success
                                                   : colors.textMuted;
    state->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(stateColor.name()));
    texts->addWidget(title);
    texts->addWidget(first);
    texts->addWidget(state);
    line->addLayout(texts, 1);
    auto* cancel = makeAppIconButton(QStringLiteral("\u2715"), QStringLiteral("Отменить оформление"),
                                     QStringLiteral("rental-contract-recovery-cancel"), AppButtonLook::text, frame);
    // The dialog is the connection's context object, so the handler is dropped together with the
    // dialog it accepts.
    QObject::connect(cancel, &QToolButton::clicked, dialog, [dialog, choice, intentId] {
        *choice = ContractRequestChoice{intentId, true};
        dialog->accept();
    });
    line->addWidget(cancel, 0, Qt::AlignVCenter);
    return frame;
}

// The unnamed shared_ptr keeps the result cell alive in this coroutine's frame while the dialog
// may still write to it through its raw pointer. The unique_ptr gives up ownership before the
// wait, so it does not delete the dialog when this coroutine ends.
template <typename Result>
QCoro::Task<void> runContractDialog(std::unique_ptr<QDialog> owned, std::shared_ptr<Result>) {
    co_await runDialogUntilFinished(QPointer<QDialog>(owned.release()));
}

}  // namespace

// Writes to choice only from a row's handlers, so the caller must start with an empty optional to
// tell a closed dialog from a picked row. With no requests the dialog holds the note and one line
// of text, and no scroll area is made.
std::unique_ptr<QDialog> buildContractRequestsDialog(const std::vector<ContractRequestRow>& requests,
                                                     std::optional<ContractRequestChoice>* choice, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* note =
        new QLabel(QStringLiteral("Закрытие этого окна оставит заявки для продолжения. Подпись клиента сама по "
                                  "себе ещё не оформляет операцию."));
    note->setObjectName(QStringLiteral("rental-contract-recovery-note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    column->addWidget(note);

    auto* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("rental-contract-recovery-close"), AppButtonLook::text);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{
            QStringLiteral("Незавершённые договоры"), QString(), QIcon(), content, {close}, std::nullopt},
        parent);
    dialog->setObjectName(QStringLiteral("rental-contract-requests"));
    QDialog* shown = dialog.get();
    // Closing goes through reject() and leaves the choice untouched, so the requests stay as they
    // are.
    QObject::connect(close, &QPushButton::clicked, shown, &QDialog::reject);

    if (requests.empty()) {
        auto* empty = new QLabel(QStringLiteral("Незавершённых заявок нет."));
        empty->setObjectName(QStringLiteral("rental-contract-recovery-empty"));
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
        column->addWidget(empty);
        return dialog;
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumWidth(kContractRequestsWidth);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // The sorted rows are a new vector; the caller's list keeps its order.
    for (const ContractRequestRow& row : signedContractRequestsFirst(requests)) {
        rows->addWidget(contractRequestRowWidget(row, shown, choice));
    }
    // Takes up the spare height, so that a few rows stay at the top instead of being spread over
    // the viewport.
    rows->addStretch(1);
    scroll->setWidget(list);
    // Allows 84 pixels a row plus 8, capped at 360: one row asks for 92, four for 344, and five
    // would need 428 and get 360, with the rest reached by scrolling.
    scroll->setMinimumHeight(std::min(360, 84 * static_cast<int>(requests.size()) + 8));
    column->addWidget(scroll, 1);
    return dialog;
}

QCoro::Task<std::optional<ContractRequestChoice>> showContractRequestsDialog(QPointer<QWidget> context,
                                                                             std::vector<ContractRequestRow> requests) {
    // The context is a QPointer, so a widget destroyed before the call reads as null here and ends
    // as no choice, before window() is called on it.
    if (context.isNull()) co_return std::nullopt;
    auto choice = std::make_shared<std::optional<ContractRequestChoice>>();
    co_await runContractDialog(buildContractRequestsDialog(requests, choice.get(), context->window()), choice);
    co_return *choice;
}

std::unique_ptr<QDialog> buildContractRequestCancelDialog(const ContractRequestRow& request, bool* confirmed,
                                                          QWidget* parent) {
    // Holds the button's answer until the dialog finishes. The handler below captures the
    // shared_ptr, which keeps the cell alive for the dialog after this function has returned.
    auto answer = std::make_shared<std::optional<bool>>();
    std::unique_ptr<QDialog> dialog =
        buildTwoChoiceDialog("Отменить оформление?", contractRequestCancelText(request), "Оставить заявку",
                             "Отменить оформление", answer.get(), parent);
    dialog->setObjectName(QStringLiteral("rental-contract-cancel-confirm"));
    // An empty answer, as when the dialog ends without either button, becomes false, so the
    // request is kept.
    QObject::connect(dialog.get(), &QDialog::finished, dialog.get(),
                     [answer, confirmed](int) { *confirmed = answer->value_or(false); });
    return dialog;
}

QCoro::Task<bool> confirmContractRequestCancel(QPointer<QWidget> context, ContractRequestRow request) {
    if (context.isNull()) co_return false;
    // Starts as false, so the result is a refusal unless the finished handler stores true.
    auto confirmed = std::make_shared<bool>(false);
    co_await runContractDialog(buildContractRequestCancelDialog(request, confirmed.get(), context->window()),
                               confirmed);
    co_return *confirmed;
}

// Packs both coroutines into the callbacks that the review flow takes, so that flow needs no
// widget of its own. The lambdas hold a QPointer, and each call checks anew whether the context
// still exists.
ContractRequestDialogs contractRequestDialogsOver(QPointer<QWidget> context) {
    ContractRequestDialogs dialogs;
    dialogs.showRequests = [context](std::vector<ContractRequestRow> rows) {
        return showContractRequestsDialog(context, std::move(rows));
    };
    dialogs.confirmCancel = [context](ContractRequestRow row) { return confirmContractRequestCancel(context, row); };
    return dialogs;
}

}  // namespace nurv
