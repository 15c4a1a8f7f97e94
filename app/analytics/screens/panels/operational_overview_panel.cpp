/*
 * Turns one period's snapshot and the fleet figures into labelled tiles, followed by a load bar
 * per category. The constructor does all the work once: computeOperationalFigures derives the load
 * and state numbers, the tile table pairs them with icons and titles, and efficiencyTile makes
 * each widget. WrappedTiles then places the tiles by width. Nothing is refreshed afterwards, so
 * new figures need a new panel.
 */
#include "analytics/screens/panels/operational_overview_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/panels/wrapped_tiles.h"
#include "analytics/screens/values/period_judgement.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

namespace {

// A tile's head: the drawn icon before the title, else its sign of the
// text («₽») when it has no icon.
QWidget* efficiencyTile(const QIcon& icon, const QString& sign, const QString& title, const QString& value,
                        const QString& note, int index) {
    const AppColors& c = currentAppColors();
    auto* tile = new QFrame;
    // The selector names this one frame because QLabel is itself a QFrame; a bare QFrame rule
    // would give the labels inside the border and background too. The index keeps the names
    // distinct.
    tile->setObjectName(QStringLiteral("analytics_efficiency_tile_%1").arg(index));
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(tile->objectName(), c.surfaceSubtle.name(), c.border.name()));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // The sign is read only when there is no icon, so tiles with an icon can leave it empty.
    if (icon.isNull()) {
        head->addWidget(analyticsLabel(sign, c.text, 13, 700), 0, Qt::AlignTop);
    } else {
        head->addWidget(drawnIconLabel(icon, c.text, 16, nullptr, QStringLiteral("analytics_efficiency_icon")), 0,
                        Qt::AlignTop);
    }
    head->addWidget(analyticsLabel(title, c.text, 13, 700), 1);
    column->addLayout(head);
    // A tile with a note shows its value larger, 22 against 18, with the note under it.
    QLabel* shown = analyticsLabel(value, c.primaryStrong, note.isEmpty() ? 18 : 22, 900);
    shown->setObjectName(QStringLiteral("analytics_efficiency_value"));
    column->addWidget(shown);
    if (!note.isEmpty()) {
        QLabel* explanation = analyticsLabel(note, c.textSecondary, 12);
        explanation->setObjectName(QStringLiteral("analytics_load_explanation"));
        column->addWidget(explanation);
    }
    return tile;
}

}  // namespace

std::string averageRepairTimeText(double hours) {
    // Zero and negative averages mean there is nothing to show. Exactly 24 hours already counts as
    // days: 36 hours give 36 / 24 = 1.5 days, while 23 stay in hours.
    if (hours <= 0) return "Нет данных";
    if (hours >= 24) return decimalCommaText(hours / 24, 1) + " дн";
    return decimalCommaText(hours, 1) + " ч";
}

OperationalOverviewPanel::OperationalOverviewPanel(const OperationalInputs& inputs, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("analytics_operational_overview"));
    const AppColors& c = currentAppColors();
    styleAnalyticsPanel(this);
    // A null snapshot is replaced by a default one, static so that the reference s stays valid;
    // the tiles then show its default values.
    static const ReportSnapshot none;
    const ReportSnapshot& s = inputs.snapshot ? *inputs.snapshot : none;
    const OperationalFigures f = computeOperationalFigures(inputs);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(analyticsLabel(QStringLiteral("Эффективность проката, клиентов и ремонта"), c.text, 17, 800));
    QLabel* scope = analyticsLabel(
        analyticsText(f.scope_label) +
            QStringLiteral(". Загрузка — доля времени, когда инвентарь был в прокате, от всего парка за выбранный "
                           "период. Простой — оставшиеся вело·часы. История ремонта по дням не хранится."),
        c.textSecondary, 13);
    scope->setObjectName(QStringLiteral("analytics_efficiency_scope"));
    column->addWidget(scope);
    const double bikes = static_cast<double>(f.bikes);
    const Money rentalCheck = averageOf(s.rental_revenue, s.rental_count);
    // The repair average divides by paid_repair_count, though its tile shows it beside
    // repair_count: with 10 repairs, 4 of them paid for 8000 in all, the tile reads 10 and 2000.
    const Money repairCheck = averageOf(s.repair_paid, s.paid_repair_count);
    struct Tile {
        QIcon icon;
        const char* sign;
        const char* title;
        std::string value;
    };
    // Order matters here: the position becomes the index in the tile's object name, and position 0
    // gets the load explanation in the loop below. The signs and titles are UTF-8 and are
    // converted there.
    const std::vector<Tile> tiles = {
        {appBikeIcon(), "", "Загрузка проката за период", decimalCommaText(f.load_percent, 1) + "%"},
        {appCheckCircleIcon(), "", "Свободно / простой сейчас",
         formatPercentOf(static_cast<double>(f.free_now), bikes)},
        {appToolsIcon(), "", "В ремонте сейчас", formatPercentOf(static_cast<double>(f.repair_now), bikes)},
        {QIcon(), "₽", "Доход проката на велосипед", formatRublesExact(averageOf(s.rental_revenue, f.bikes))},
        {QIcon(), "Ⅱ", "Простой за период", decimalCommaText(f.idle_hours, 1) + " вело·ч"},
        {QIcon(), "≡", "Средний чек проката", formatRublesExact(rentalCheck)},
        {appRefreshIcon(), "", "Повторные клиенты проката", std::to_string(s.repeat_rental_client_count)},
        {appCardIcon(), "", "Прокаты по лояльности (клубная карта)",
         formatPercentOf(static_cast<double>(s.loyalty_rental_count), static_cast<double>(s.rental_count))},
        {appToolsIcon(), "", "Ремонты / средний чек",
         std::to_string(s.repair_count) + " · " + formatRublesExact(repairCheck)},
        {appClockIcon(), "", "Средний срок ремонта", averageRepairTimeText(s.average_repair_hours)},
        {appWarningIcon(), "", "Просроченные ремонты (> 3 дней)", std::to_string(s.overdue_repair_count)},
    };
    std::vector<QWidget*> views;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const QString note = i == 0 ? analyticsText(f.load_explanation) : QString();
        views.push_back(efficiencyTile(tiles[i].icon, QString::fromUtf8(tiles[i].sign),
                                       QString::fromUtf8(tiles[i].title), analyticsText(tiles[i].value), note,
                                       static_cast<int>(i)));
    }
    // WrappedTiles becomes the parent of the tiles, which were made without one; efficiencyColumns
    // tells it the number of columns for a width.
    auto* grid = new WrappedTiles(std::move(views), efficiencyColumns);
    grid->setObjectName(QStringLiteral("analytics_efficiency_tiles"));
    column->addWidget(grid);
    // With no category rows the heading is left out too.
    if (!f.category_rows.empty()) {
        column->addWidget(analyticsLabel(QStringLiteral("Загрузка по категориям за период"), c.text, 14, 800));
        for (const CategoryShareRow& row : f.category_rows) {
            auto* entry = new QWidget;
            entry->setObjectName(QStringLiteral("analytics_category_load"));
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            // The bold tag makes the label rich text, so the category name is escaped; otherwise
            // an angle bracket or ampersand in it would be read as markup.
            lines->addWidget(analyticsLabel(
                QStringLiteral("<b>%1</b> %2 шт.").arg(analyticsText(row.category).toHtmlEscaped()).arg(row.item_count),
                c.text, 13));
            // The bar takes a fraction, the text below a percentage: a load of 45 fills 0.45 of
            // the bar.
            lines->addWidget(new AnalyticsFillBar(row.load_percent / 100, c.primary, 8));
            QLabel* words = analyticsLabel(analyticsText("катался " + decimalCommaText(row.load_percent, 2) +
                                                         "% · простой " + decimalCommaText(row.idle_percent, 2) + "%"),
                                           c.textSecondary, 12);
            words->setObjectName(QStringLiteral("analytics_category_load_text"));
            lines->addWidget(words);
            column->addWidget(entry);
        }
    }
}

}  // namespace nurv
