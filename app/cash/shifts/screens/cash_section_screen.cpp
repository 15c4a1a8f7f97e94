/*
 * Builds the cash section page as a snapshot of what the shift flows report at construction: a
 * drawer card and a shift card side by side, with one action button below. The constructor reads
 * the point's cash view first and stops at a prompt when there is none, so the later code can rely
 * on that view. Shift state is fetched separately and may be absent even when the view is present.
 * Nothing here updates the labels afterwards, so fresh figures need a new widget. Registration
 * supplies a builder that defers to the runtime's own factory.
 */
#include "cash/shifts/screens/cash_section_screen.h"

#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace nurv {

namespace {

// The frame is created without a parent, so the caller must put it into a layout that ends up on a
// widget. The style rule names the object because QLabel is itself a QFrame: a bare QFrame
// selector would also draw the border and background around the labels inside the card.
QFrame* card(const QString& objectName) {
    const AppColors& colors = currentAppColors();
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(objectName, colors.surface.name(), colors.border.name()));
    return frame;
}

QString rubles(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }

}  // namespace

// Joins the parts in a fixed order: name, own mark, start time, pending mark. A member named "
// Анна " who is the current user, has since "09:00" and is not pending gives "Анна · вы · с
// 09:00". A blank since adds no part, which avoids a lone "с ".
std::string shiftMemberLine(const ShellTeamMember& member) {
    std::vector<std::string> parts{trimText(member.name)};
    if (member.isMe) parts.emplace_back("вы");
    if (member.since && !trimText(*member.since).empty()) parts.push_back("с " + trimText(*member.since));
    if (member.pending) parts.emplace_back("ждёт отправки");
    return joinNonEmptyTexts(parts, " · ");
}

CashSectionScreen::CashSectionScreen(ShellCashShiftFlows& flows, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cash_section_screen"));
    const AppColors& colors = currentAppColors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const std::optional<PointCashView>& view = flows.pointCash();
    // Without a chosen point the page is only this prompt; returning here also keeps the deposit
    // button off it and guards every later use of view.
    if (!view) {
        layout->addWidget(cashTextLabel(QStringLiteral("Выберите точку, чтобы увидеть кассу."),
                                        QStringLiteral("cash_choose_point"), colors.textSecondary));
        layout->addStretch(1);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QFrame* drawer = card(QStringLiteral("cash_drawer_card"));
    auto* drawerLines = new QVBoxLayout(drawer);
    drawerLines->setContentsMargins(16, 12, 16, 12);
    drawerLines->addWidget(cashTextLabel(QStringLiteral("В кассе · ") + QString::fromStdString(view->point.name),
                                         QStringLiteral("cash_drawer_caption"), colors.textSecondary, 13, 600));
    // An unknown drawer shows the failure text in place of an amount, so a default sum is not
    // mistaken for a real balance.
    if (!view->drawerKnown) {
        QLabel* failure =
            cashTextLabel(QString::fromStdString(view->failure), QStringLiteral("cash_drawer_failure"), colors.danger);
        failure->setWordWrap(true);
        drawerLines->addWidget(failure);
    } else {
        drawerLines->addWidget(cashTextLabel(rubles(view->drawer.current_amount), QStringLiteral("cash_drawer_amount"),
                                             colors.text, 26, 800));
        // The warning is added below the amount and does not replace it.
        if (!view->drawer.initialized)
            drawerLines->addWidget(cashTextLabel(QStringLiteral("Касса ещё не инициализирована"),
                                                 QStringLiteral("cash_drawer_uninitialized"), colors.warning));
    }
    row->addWidget(drawer, 1);

    QFrame* shift = card(QStringLiteral("cash_shift_card"));
    auto* shiftLines = new QVBoxLayout(shift);
    shiftLines->setContentsMargins(16, 12, 16, 12);
    const std::optional<ShellShiftState> state = flows.shiftState();
    // A missing state counts as not open, the same as a state whose open flag is false.
    const bool open = state && state->open;
    // The state after a drawn dot of its colour.
    const QColor stateColor = open ? colors.success : colors.textMuted;
    auto* stateLine = new QHBoxLayout;
    stateLine->setSpacing(6);
    stateLine->addWidget(drawnIconLabel(appAssetIcon(QStringLiteral("dot")), stateColor, 14, shift));
    stateLine->addWidget(cashTextLabel(open ? QStringLiteral("Смена открыта") : QStringLiteral("Смена не открыта"),
                                       QStringLiteral("cash_shift_state"), stateColor, 14, 700),
                         1);
    shiftLines->addLayout(stateLine);
    // The team is listed whenever a state exists, even if the shift is not open.
    if (state) {
        for (const ShellTeamMember& member : state->team) {
            shiftLines->addWidget(cashTextLabel(QString::fromStdString(shiftMemberLine(member)),
                                                QStringLiteral("cash_shift_member"), colors.text));
        }
    }
    // The totals come from the point's cash view, not from the shift state, and are hidden unless
    // the shift is open.
    if (open) {
        shiftLines->addWidget(cashTextLabel(QStringLiteral("Доходы сегодня: ") + rubles(view->cash.income_total) +
                                                QStringLiteral(" · расходы: ") + rubles(view->cash.expense_total),
                                            QStringLiteral("cash_shift_totals"), colors.textSecondary));
    }
    if (open && view->discrepancy) {
        // The recorded count that holds the shift in one line of the card;
        // its hint says where it is settled.
        QLabel* note = cashTextLabel(QStringLiteral("Расхождение: ") + rubles(view->discrepancy->countedAmount) +
                                         QStringLiteral(" вместо ") + rubles(view->discrepancy->expectedAmount),
                                     QStringLiteral("cash_shift_discrepancy"), colors.warning, 13, 700);
        note->setWordWrap(false);
        // The hint is chosen by the user's rights when the page is built.
        note->setToolTip(QString::fromStdString(pendingShiftDiscrepancyText(*view->discrepancy)) +
                         (flows.isSuperAdmin()
                              ? QStringLiteral(" Проверьте кассу и выровняйте её: «Ещё» → «Корректировать наличность».")
                              : QStringLiteral(" Смену можно закрыть после того, как кассу проверит суперадмин.")));
        shiftLines->addWidget(note);
    }
    row->addWidget(shift, 1);
    // Adding the row to the page's layout is what gives both cards their parent.
    layout->addLayout(row);

    auto* actions = new QHBoxLayout;
    QPushButton* deposit = makeAppButton(QStringLiteral("Закрыть прокат и вернуть залог"),
                                         QStringLiteral("cash_deposit_return"), AppButtonLook::outlined, this);
    // The handler keeps a plain pointer, so the flows must outlive this screen. Passing this as
    // the connection's context drops the handler when the screen is destroyed.
    ShellCashShiftFlows* owner = &flows;
    connect(deposit, &QPushButton::clicked, this, [owner] { static_cast<void>(owner->returnRentalDeposit()); });
    actions->addWidget(deposit);
    actions->addStretch(1);
    layout->addLayout(actions);
    layout->addStretch(1);
}

void registerCashSectionScreens(SectionScreenRegistry& registry) {
    registry.add(AppSection::cash, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        // The builder holds the runtime by pointer, so the runtime must outlive the registered
        // entry.
        AppShellRuntime* owner = &runtime;
        return [owner](const WindowsSectionFrame&) -> QWidget* {
            // The factory is looked up on each build, so it may be set after registration; while
            // it is unset the builder returns null, and its caller has to accept that.
            return owner->cashSectionScreen ? owner->cashSectionScreen() : nullptr;
        };
    });
}

}  // namespace nurv
