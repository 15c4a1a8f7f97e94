/*
 * Builds the cards from one stored set of inputs and lays them out in a column count taken from
 * the panel's width. The width becomes a column count in indicatorCardColumns, and rebuild makes a
 * new EditableBlockGroup from indicatorCards when that count changes. inputs_ is kept for the
 * panel's lifetime because the card widgets are made anew each time. group_ and columns_ change
 * together in rebuild, and heightForWidth reads the current group.
 */
#include "analytics/screens/panels/indicator_cards_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/section/revenue_composition.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "navigation/frame/editable_block_group.h"
#include "ui/theme/app_colors.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Amounts within one kopeck of zero are dropped, so -1, 0 and 1 vanish while 2 or -2 stays. When
// nothing is left, a note with the given text replaces the bar list.
QWidget* barsOrNote(std::vector<MoneyBarItem> items, const QString& empty) {
    std::vector<MoneyBarItem> kept;
    for (MoneyBarItem& item : items) {
        if (std::llabs(item.amount.kopecks()) > 1) kept.push_back(std::move(item));
    }
    if (kept.empty()) return new EmptySectionNote(empty);
    return new ValueBarList(kept);
}

std::vector<EditableBlock> indicatorCards(const IndicatorCardsInputs& in, int columns) {
    const AppColors& c = currentAppColors();
    const ReportSnapshot& s = in.snapshot;
    // Integer division keeps a row's sum within 10000: three columns give 3333 each, 9999
    // together.
    const int width = 10000 / columns;
    std::vector<EditableBlock> cards;
    const auto add = [&](const char* key, const char* title, QWidget* content) {
        content->setMinimumHeight(360);
        content->setProperty("card", QString::fromUtf8(key));
        cards.push_back({key, title, content, width});
    };
    add("new_clients", "Новые клиенты", new NewClientsPanel(s.clients_added, s.club_cards, in.acquisition));
    if (in.financeCard) {
        // A loss shows as a negative total in the danger colour; income equal to expense is no
        // loss and gets the primary colour.
        const Money total = s.income_total - s.expense_total;
        const QColor totalColor = s.income_total >= s.expense_total ? c.primary : c.danger;
        add("finance", "Финансы",
            new AnalyticsSectionCard(QStringLiteral("Финансы"),
                                     new ValueBarList({{QStringLiteral("Доход"), s.income_total, c.success},
                                                       {QStringLiteral("Расход"), s.expense_total, c.danger},
                                                       {QStringLiteral("Итого"), total, totalColor}})));
    }
    // Indexes 0 to 5 are read below, so the palette has to hold at least six colours.
    const std::vector<QColor> chart = analyticsChartColors();
    // The lines' colours in their order; the income no source names is muted.
    const std::vector<QColor> compositionColors = {chart[0], chart[1], chart[2],       chart[4],
                                                   chart[5], chart[3], c.textSecondary};
    std::vector<MoneyBarItem> composition;
    // The colour follows from how many lines are already in the list, before barsOrNote drops
    // small ones, so it does not depend on which others are dropped. From the seventh line on the
    // last colour repeats: the eighth has index 7, held to 6.
    for (const RevenueCompositionLine& line : revenueCompositionLines(s)) {
        composition.push_back({QString::fromStdString(line.name), Money::fromKopecks(line.kopecks),
                               compositionColors[std::min(composition.size(), compositionColors.size() - 1)]});
    }
    add("revenue", "Состав выручки",
        new AnalyticsSectionCard(QStringLiteral("Состав выручки"),
                                 barsOrNote(std::move(composition), QStringLiteral("Выручки за период нет"))));
    const auto methodName = [](const char* code) { return QString::fromStdString(paymentMethodName(code)); };
    add("payments", "Оплаты",
        new AnalyticsSectionCard(QStringLiteral("Оплаты"),
                                 barsOrNote({{methodName("cash"), s.cash_income_total, chart[1]},
                                             {methodName("card"), s.card_income_total, chart[0]},
                                             {methodName("transfer"), s.transfer_income_total, chart[4]},
                                             {methodName("bonus"), s.bonus_income_total, chart[2]}},
                                            QStringLiteral("Оплат за период нет"))));
    std::vector<LegendEntry> control = {
        {QStringLiteral("Ремонты не оплачены"), analyticsMoney(s.repair_unpaid), c.warning},
        {QStringLiteral("Запчастей на складе"), QString::number(s.parts_total) + QStringLiteral(" шт."), c.primary},
        {QStringLiteral("Мало на остатке"), QString::number(s.parts_low) + QStringLiteral(" поз."),
         s.parts_low < 1 ? c.success : c.warning},
        {QStringLiteral("Склад в розничных ценах"), analyticsMoney(s.parts_retail_value), c.primary},
    };
    // Zero or negative encashment adds no row, unlike the four rows above, which stand even at
    // zero.
    if (in.encashmentTotal.isPositive())
        control.push_back({QStringLiteral("Инкассация"), analyticsMoney(in.encashmentTotal), c.accent});
    add("control", "Контроль", new AnalyticsSectionCard(QStringLiteral("Контроль"), new LegendList(control)));
    return cards;
}

}  // namespace

int indicatorCardColumns(int width) {
    if (width >= 1630) return 5;
    if (width >= 1300) return 4;
    if (width >= 970) return 3;
    if (width >= 640) return 2;
    return 1;
}

IndicatorCardsPanel::IndicatorCardsPanel(IndicatorCardsInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("analytics_infographics"));
    // The page shows between the cards.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, currentAppColors().pageBackground);
    setPalette(page);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Layouts ask heightForWidth only when the size policy carries this flag.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // columns_ starts at 0, so this first call builds the cards, four to a row; resizeEvent then
    // corrects the count to the real width.
    rebuild(indicatorCardColumns(1300));
}

void IndicatorCardsPanel::rebuild(int columns) {
    // Resizes that stay inside one step, say from 1300 to 1629, keep the existing cards.
    if (columns == columns_) return;
    columns_ = columns;
    if (group_) {
        layout_->removeWidget(group_);
        // rebuild also runs inside resizeEvent, so the old group leaves the layout now and is
        // deleted later by the event loop.
        group_->deleteLater();
    }
    group_ = new EditableBlockGroup("analytics_infographics", indicatorCards(inputs_, columns), 12, 12, this);
    layout_->addWidget(group_);
    updateGeometry();
}

int IndicatorCardsPanel::heightForWidth(int width) const {
    // Without a group that can answer, the height is the minimum of one card.
    return group_ && group_->hasHeightForWidth() ? group_->heightForWidth(width) : 360;
}

void IndicatorCardsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild(indicatorCardColumns(event->size().width()));
}

}  // namespace nurv
