/*
 * Lists the rentals offered for a deposit return and reports which one was picked. The builder
 * takes its rows from a DepositPayoutSelection, makes a card with a button for each, and joins the
 * buttons to the dialog once that exists. A click writes the rental's id into the shared `chosen`
 * slot and accepts; the coroutine reads the slot after the dialog has ended. Closing the rental
 * and paying the money are left to the caller.
 */
#include "cash/shifts/screens/dialogs/deposit_return_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/text/money_format.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Passes an empty object name: these texts get no key of their own, unlike the cards and buttons
// around them.
QLabel* depositText(const QString& text, const QColor& color, int pixelSize = 0, int weight = 0) {
    return cashTextLabel(text, QString(), color, pixelSize, weight);
}

QString depositRubles(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }

QWidget* noCandidatesNotice() {
    const AppColors& colors = currentAppColors();
    auto* notice = new QFrame;
    notice->setObjectName(QStringLiteral("nurv-v3-cash-deposit-close-no-candidates"));
    auto* row = new QHBoxLayout(notice);
    // The icon keeps its own width at the top, while the text column has stretch 1 and wraps in
    // the remaining space.
    row->addWidget(drawnIconLabel(appInfoIcon(), colors.textSecondary, 20), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(depositText(QStringLiteral("Сейчас нет проката для безопасного закрытия"), colors.text, 0, 600));
    texts->addWidget(
        depositText(QStringLiteral("Доступны полностью оплаченные прокаты с подтверждённым наличным залогом."),
                    colors.textSecondary));
    row->addLayout(texts, 1);
    return notice;
}

}  // namespace

DepositReturnDialogParts buildDepositReturnDialog(const DepositPayoutDialogInput& input, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    // The selection supplies both the rows and the preselected id, so the focused button is
    // decided by the same object that decided the list.
    std::shared_ptr<DepositPayoutSelection> selection = initDepositPayoutSelection(input);
    // A reference into the shared selection, not a copy; it stays usable here because `selection`
    // holds the object for the whole function.
    const std::vector<DepositReturnCandidate>& candidates = selection->offered;
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("nurv-v3-cash-deposit-close-content"));
    auto* rows = new QVBoxLayout(content);
    // The 8 px on the right keep the cards clear of the vertical scroll bar.
    rows->setContentsMargins(0, 0, 8, 0);
    // Empty until a return button is pressed. It is shared because the click handler writes it
    // while the caller reads it after the dialog object may be gone.
    auto chosen = std::make_shared<std::optional<std::string>>();
    // Buttons are collected with their ids and connected further down, because the handlers need
    // the dialog, which is built after its content.
    std::vector<std::pair<QPushButton*, std::string>> returns;
    QPushButton* preselectedButton = nullptr;
    if (candidates.empty()) rows->addWidget(noCandidatesNotice());
    for (const DepositReturnCandidate& candidate : candidates) {
        auto* card = new QFrame;
        card->setObjectName(QString::fromStdString("nurv-v3-cash-deposit-close-rental-" + candidate.rentalId));
        // The rule names the card by its object name because QLabel is a QFrame too: a bare QFrame
        // selector would draw the border round each text in the card. The three values go into one
        // `arg` call, so a percent sign in an id is not taken for a placeholder.
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                                .arg(card->objectName(), colors.surfaceSubtle.name(), colors.border.name()));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 10, 12, 10);
        QString title = QString::fromStdString(depositRentalNumber(candidate.rentalId));
        // A candidate without a client name shows the rental number alone, with no dangling
        // separator.
        if (!candidate.clientName.empty())
            title += QStringLiteral(" · ") + QString::fromStdString(candidate.clientName);
        lines->addWidget(depositText(title, colors.text, 0, 700));
        QString items;
        for (const DepositReturnItem& item : candidate.items) {
            // The comma goes in before each title once there is text, so two items titled A and B
            // read "A, B" and a single one has no comma.
            if (!items.isEmpty()) items += QStringLiteral(", ");
            items += QString::fromStdString(item.title);
        }
        lines->addWidget(depositText(items, colors.textSecondary));
        lines->addWidget(depositText(QStringLiteral("Оплачено: ") + depositRubles(candidate.total) +
                                         QStringLiteral(" · Залог наличными: ") + depositRubles(candidate.deposit),
                                     colors.text));
        QPushButton* button = makeAppButton(QStringLiteral("Закрыть и вернуть ") + depositRubles(candidate.deposit),
                                            QString::fromStdString("nurv-v3-cash-deposit-return-" + candidate.rentalId),
                                            AppButtonLook::filled);
        // Matched by id rather than by position. If no offered row has the preselected id, no
        // button becomes the default here and none is given focus below.
        const bool preselected = candidate.rentalId == selection->preselectedId;
        button->setDefault(preselected);
        if (preselected) preselectedButton = button;
        lines->addWidget(button, 0, Qt::AlignRight);
        returns.emplace_back(button, candidate.rentalId);
        rows->addWidget(card);
    }
    // The pay-out-once reminder makes sense only beside return buttons, so the empty list shows
    // just the notice.
    if (!candidates.empty()) {
        rows->addWidget(depositText(QStringLiteral("Выдайте залог из кассы один раз: повторное закрытие того же "
                                                   "проката деньги не выдаёт."),
                                    colors.textMuted, 12));
    }
    // Takes the spare height, so a few cards stay at the top instead of spreading over the scroll
    // area.
    rows->addStretch(1);
    QScrollArea* scroll = cashScrollArea(content);
    scroll->setMinimumHeight(candidates.empty() ? 90 : 180);
    layout->addWidget(scroll);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("nurv-v3-cash-deposit-close-dismiss"),
                                        AppButtonLook::text);
    cancel->setToolTip(QStringLiteral("Отмена"));
    // The caller gets `chosen` and `selection` next to the dialog, because the dialog is moved
    // away to be run while both are still needed.
    DepositReturnDialogParts parts;
    parts.chosen = chosen;
    parts.selection = selection;
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{QStringLiteral("Закрыть прокат и вернуть залог"),
                           QStringLiteral("Все оставшиеся велосипеды будут возвращены."),
                           appReturnIcon(),
                           body,
                           {cancel},
                           std::nullopt},
        parent);
    dialog->setObjectName(QStringLiteral("nurv-v3-cash-deposit-close"));
    dialog->setModal(true);
    // The handlers hold this plain pointer, which stays valid when the unique_ptr is moved into
    // `parts`: the dialog itself does not move.
    QDialog* raw = dialog.get();
    // Focus is given once the button sits in the dialog: it takes effect
    // when the dialog is shown.
    if (preselectedButton != nullptr) preselectedButton->setFocus(Qt::OtherFocusReason);
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    for (const auto& [button, rentalId] : returns) {
        // The click comes after this function has returned and `returns` is gone, so the handler
        // carries its own copy of the id and its own share of `chosen`.
        const std::string id = rentalId;
        // The id is stored before `accept`, since whoever waits for the dialog reads the slot as
        // soon as it is accepted.
        QObject::connect(button, &QPushButton::clicked, raw, [raw, chosen, id] {
            *chosen = id;
            raw->accept();
        });
    }
    parts.dialog = std::move(dialog);
    return parts;
}

QCoro::Task<std::optional<std::string>> showDepositReturnDialog(QPointer<QWidget> context,
                                                                DepositPayoutDialogInput input) {
    // `parts` stays in the coroutine while it waits, and with it the selection, although its
    // dialog is handed over below.
    DepositReturnDialogParts parts = buildDepositReturnDialog(input);
    const std::shared_ptr<std::optional<std::string>> chosen = parts.chosen;
    // A result other than Accepted means no return was asked for, whether it came from "Отмена" or
    // from closing the window.
    if (co_await runShiftDialog(context, std::move(parts.dialog)) != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace nurv
