/*
 * Shows a repair as a small dialog of selectable text with a single close button. The title and
 * lines are built by plain functions with no widgets involved, and the coroutine hands them to the
 * shared action dialog and waits for it.
 */
#include "repairs/screens/card/repair_card.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/status_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

std::string readOnlyRepairCardTitle(const RepairRecord& repair) { return "Ремонт · " + repair.client_name; }

// Gives four entries in a fixed order; the last joins the payment status and the exact price with
// a dot.
std::vector<std::string> readOnlyRepairCardLines(const RepairRecord& repair) {
    return {repair.bike_name, repair.service_names, repairStatusLabel(repair),
            paymentStatusLabel(repair.payment_status) + " · " + formatRublesExact(repair.price)};
}

// Both arguments are taken by value, because the coroutine outlives the call that starts it.
QCoro::Task<void> readOnlyRepairCard(QPointer<QWidget> parent, RepairRecord repair) {
    ActionDialogOptions options;
    options.width = 420;
    options.footerBuilder = [](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        auto* done = new QPushButton(QStringLiteral("Закрыть"), footer);
        done->setObjectName(QStringLiteral("repair-card-readonly-close"));
        QObject::connect(done, &QPushButton::clicked, footer, [close] { close(); });
        row->addWidget(done);
        return footer;
    };
    // The text is fixed before the dialog opens, so a later change to the repair does not show in
    // an open card.
    const std::vector<std::string> lines = readOnlyRepairCardLines(repair);
    DialogContentBuilder content = [lines](DialogRebuild) -> QWidget* {
        auto* frame = new QWidget();
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        // The named body sits inside a plain frame with no margins, so the object name belongs to
        // the inner widget and not to the one returned.
        auto* body = new QWidget(frame);
        body->setObjectName(QStringLiteral("repair-card-readonly"));
        frameLayout->addWidget(body);
        auto* column = new QVBoxLayout(body);
        auto* text = new QLabel(QString::fromStdString(joinTexts(lines, "\n")), body);
        text->setObjectName(QStringLiteral("repair-card-readonly-text"));
        text->setWordWrap(true);
        // Lets the user copy the text with the mouse, although nothing can be edited.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
        return frame;
    };
    co_await showActionDialog(parent, std::move(content), QString::fromStdString(readOnlyRepairCardTitle(repair)),
                              options);
}

}  // namespace nurv
