/*
 * Asks whether to issue a repair when the client also owes an older debt, showing both amounts and
 * their total. The amounts are worked out once before the dialog opens, and the content and footer
 * builders get copies. The answer travels through a shared flag that the confirm button sets and
 * the coroutine reads after the dialog has closed.
 */
#include "repairs/screens/issue/repair_debt_dialog.h"

#include "core/text/money_format.h"
#include "ui/dialogs/action_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace nurv {

// A price of 1 000 with 300 paid leaves 700; with 1 200 paid the difference is -200 and the result
// is 0.
Money repairOutstandingAmount(const RepairRecord& repair) {
    return std::max(Money(), repair.price - repair.paid_amount);
}

// The arguments are taken by value because the coroutine is suspended while the dialog is open,
// and references to the caller's objects could dangle by then.
QCoro::Task<bool> showRepairDebtAtIssueDialog(QPointer<QWidget> parent, RepairRecord repair, ClientRecord client,
                                              std::string paymentLabel) {
    // Starts false and is set in one place, so any way of closing other than the confirm button
    // counts as a refusal.
    auto confirmed = std::make_shared<bool>(false);
    const Money outstanding = repairOutstandingAmount(repair);
    const Money debt = client.debt_balance;
    ActionDialogOptions options;
    options.width = 460;
    options.footerBuilder = [confirmed](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), footer);
        cancel->setObjectName(QStringLiteral("repair-debt-at-issue-cancel"));
        auto* go = new QPushButton(QStringLiteral("Выдать и погасить долг"), footer);
        go->setObjectName(QStringLiteral("repair-debt-at-issue-confirm"));
        QObject::connect(cancel, &QPushButton::clicked, footer, [close] { close(); });
        // The flag is set before close(), since closing is what lets the waiting coroutine go on
        // and read it.
        QObject::connect(go, &QPushButton::clicked, footer, [confirmed, close] {
            *confirmed = true;
            close();
        });
        row->addWidget(cancel);
        row->addWidget(go);
        return footer;
    };
    // A named builder: lambda temporaries inside co_await are miscompiled by GCC.
    DialogContentBuilder content = [client, outstanding, debt, paymentLabel](DialogRebuild) -> QWidget* {
        // The dialog renames the widget it is given; the key sits one level in.
        auto* frame = new QWidget();
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(frame);
        frameLayout->addWidget(body);
        body->setObjectName(QStringLiteral("repair-debt-at-issue"));
        auto* column = new QVBoxLayout(body);
        // A size of 0 keeps the label's own point size. The reference captures are fine because
        // the helper is used only while this builder runs.
        const auto add = [&](const std::string& text, bool bold, int size) {
            auto* label = new QLabel(QString::fromStdString(text), body);
            label->setWordWrap(true);
            QFont font = label->font();
            font.setBold(bold);
            if (size > 0) font.setPointSize(size);
            label->setFont(font);
            column->addWidget(label);
        };
        add(clientDisplayName(client), true, 0);
        add("По ремонту: " + formatRublesExact(outstanding), false, 0);
        add("Ранее не оплачен долг: " + formatRublesExact(debt), false, 0);
        // An outstanding 700 and an older debt of 500 are shown here as 1 200.
        add("Итого к оплате: " + formatRublesExact(outstanding + debt), true, 14);
        add("Способ оплаты: " + paymentLabel, false, 0);
        return frame;
    };
    co_await showActionDialog(parent, std::move(content), QStringLiteral("К оплате добавлен долг клиента"), options);
    co_return *confirmed;
}

}  // namespace nurv
