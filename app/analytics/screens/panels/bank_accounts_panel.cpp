/*
 * Draws the state of one bank link as a panel, top to bottom: heading with buttons, a progress bar
 * while busy, then either a "not connected" line or the totals, accounts and freshness. All of it
 * is built in the constructor from the inputs, and the class has no way to update itself, so a
 * changed state needs a new panel. bankAccountTotals and bankAccountsUpdateLine do not touch
 * widgets and supply the numbers and the text for the connected part.
 */
#include "analytics/screens/panels/bank_accounts_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "navigation/frame/editable_block_group.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace nurv {

// Adds up closing balances, credit turnover as income and debit turnover as expense. Two accounts
// closing at 100 and 50 give a balance of 150; with no accounts the totals stay as
// default-constructed.
BankAccountTotals bankAccountTotals(const BankAccountsState& state) {
    BankAccountTotals totals;
    for (const BankAccountSummary& account : state.accounts) {
        totals.balance += account.closingBalance.amount;
        totals.income += account.creditTurnover.amount;
        totals.expense += account.debitTurnover.amount;
    }
    return totals;
}

// Without a time it returns before the optional is dereferenced. Otherwise the moment is converted
// to local time and the stale flag picks the wording: 5 March, 09:07 local time, with stale set,
// gives "Сохранённые данные: 05.03 09:07".
std::string bankAccountsUpdateLine(const BankAccountsState& state) {
    if (!state.lastUpdatedAt) return "Время обновления неизвестно";
    const CalendarFields f = state.lastUpdatedAt->toLocal().fields();
    char moment[32];
    std::snprintf(moment, sizeof moment, "%02d.%02d %02d:%02d", f.day, f.month, f.hour, f.minute);
    return std::string(state.stale ? "Сохранённые данные" : "Обновлено") + ": " + moment;
}

BankAccountsPanel::BankAccountsPanel(BankAccountsPanelInputs in, QWidget* parent) : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("analytics_bank_panel"));
    styleAnalyticsPanel(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(drawnIconLabel(appCardIcon(), c.primary, 18, nullptr, QStringLiteral("analytics_bank_icon")));
    QLabel* title = analyticsLabel(QStringLiteral("Счета ") + in.title + QStringLiteral(" · общие"), c.text, 15, 800);
    title->setObjectName(QStringLiteral("analytics_bank_title"));
    heading->addWidget(title, 1);
    // The refresh button exists only when there is a state, connected or not. Without one refresh_
    // stays null, so callers of refreshButton() must check it.
    if (in.state) {
        refresh_ = new QToolButton;
        refresh_->setObjectName(QStringLiteral("analytics_bank_refresh"));
        refresh_->setIcon(tintedIcon(appRefreshIcon(), c.primary, 18));
        refresh_->setIconSize(QSize(18, 18));
        refresh_->setAutoRaise(true);
        refresh_->setCursor(Qt::PointingHandCursor);
        refresh_->setToolTip(QStringLiteral("Обновить счета"));
        refresh_->setAccessibleName(QStringLiteral("Обновить счета"));
        // Disabled while the link is busy, and also when no callback was given.
        refresh_->setEnabled(!in.busy && in.refresh != nullptr);
        // The callback is copied for the slot because `in` is gone once the constructor returns;
        // the connect button below does the same.
        std::function<void()> refresh = in.refresh;
        QObject::connect(refresh_, &QToolButton::clicked, this, [refresh] {
            if (refresh) refresh();
        });
        heading->addWidget(refresh_);
    }
    // A state that is present but not connected counts as not connected: the panel then has a
    // refresh button, yet offers "Подключить" and shows the "not connected" line.
    const bool connected = in.state && in.state->connected;
    connect_ = new QPushButton(connected ? QStringLiteral("Переподключить") : QStringLiteral("Подключить"));
    connect_->setObjectName(QStringLiteral("analytics_bank_connect"));
    connect_->setIcon(QIcon::fromTheme(QStringLiteral("insert-link")));
    connect_->setEnabled(!in.busy && in.connect != nullptr);
    std::function<void()> link = in.connect;
    QObject::connect(connect_, &QPushButton::clicked, this, [link] {
        if (link) link();
    });
    heading->addWidget(connect_);
    column->addLayout(heading);
    if (in.busy) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("analytics_bank_progress"));
        // Equal minimum and maximum of 0 put the bar in Qt's indeterminate mode, as there is no
        // measure of progress here.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(2);
        column->addWidget(progress);
    }
    // Ends the panel early. Everything below reads *in.state, which is valid because connected
    // implies that the optional holds a value.
    if (!connected) {
        QLabel* none = analyticsLabel(in.title + QStringLiteral(" ещё не подключён."), c.textMuted, 13);
        none->setObjectName(QStringLiteral("analytics_bank_not_connected"));
        column->addWidget(none);
        return;
    }
    const BankAccountsState& state = *in.state;
    const BankAccountTotals totals = bankAccountTotals(state);
    std::vector<EditableBlock> tiles;
    const auto tile = [](const char* title, Money value, const QColor& color) {
        QFrame* card = new KpiCard(QString::fromUtf8(title), analyticsText(formatRublesExact(value)), color);
        // Lifts any maximum width on the card, so the tile can grow with the space its group gives
        // it.
        card->setMaximumWidth(QWIDGETSIZE_MAX);
        return card;
    };
    constexpr int spacing = 12;
    const auto block = [&tile](const char* id, const char* title, Money value, const QColor& color) {
        QFrame* card = tile(title, value, color);
        // The block and kpiTileWidthFor get the same 3333 and the same spacing, and the group
        // below is also built with that spacing. Change these values together.
        return EditableBlock{id, title, card, 3333, kpiTileWidthFor(card, 3333, spacing)};
    };
    tiles.push_back(block("balance", "На счетах", totals.balance, c.success));
    tiles.push_back(block("today_income", "Поступило сегодня", totals.income, c.primary));
    tiles.push_back(block("today_expense", "Списано сегодня", totals.expense, c.warning));
    // The block ids are the same for every bank panel, so the group id from the inputs is what can
    // tell the tiles of two panels apart.
    column->addWidget(new EditableBlockGroup(toStdString(in.metricsGroupId), std::move(tiles), spacing, 10));
    for (const BankAccountSummary& account : state.accounts) {
        auto* row = new QHBoxLayout;
        QLabel* name = analyticsLabel(analyticsText(account.name + " · " + account.displayNumber), c.text, 13);
        name->setObjectName(QStringLiteral("analytics_bank_account"));
        row->addWidget(name, 1);
        QLabel* balance =
            analyticsLabel(analyticsText(formatRublesExact(account.closingBalance.amount)), c.text, 13, 800);
        balance->setWordWrap(false);
        row->addWidget(balance);
        column->addLayout(row);
    }
    // Stale data changes both the wording and the colour of this line, and the property below
    // exposes the same flag on the label.
    QLabel* updated =
        analyticsLabel(analyticsText(bankAccountsUpdateLine(state)), state.stale ? c.warning : c.textMuted, 12);
    updated->setObjectName(QStringLiteral("analytics_bank_updated"));
    updated->setProperty("stale", state.stale);
    column->addWidget(updated);
    // An error made up of whitespace counts as none. The stored error text itself is not shown; a
    // fixed sentence stands in its place.
    if (!trimText(state.lastError).empty()) {
        QLabel* error = analyticsLabel(QStringLiteral("Последнее обновление завершилось ошибкой; показаны сохранённые "
                                                      "данные."),
                                       c.warning, 12);
        error->setObjectName(QStringLiteral("analytics_bank_error"));
        column->addWidget(error);
    }
}

}  // namespace nurv
