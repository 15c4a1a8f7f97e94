#include "partners/screens/partner_statistics_page.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/json/loose_json.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/panels/partner_fleet_panels.h"
#include "partners/screens/panels/partner_month_chart.h"
#include "partners/screens/panels/partner_payout_row.h"
#include "partners/screens/panels/partner_stats_blocks.h"
#include "partners/screens/payout_history_dialog.h"
#include "partners/states/partner_page_loaders.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/segmented_choice.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

Json dashboardPart(const Json& answer, const char* key) {
    const Json value = answer.is_object() ? answer.value(key, Json::object()) : Json::object();
    return value.is_object() ? value : Json::object();
}

std::vector<Json> dashboardList(const Json& answer, const char* key) {
    std::vector<Json> items;
    const Json value = answer.is_object() ? answer.value(key, Json::array()) : Json::array();
    if (!value.is_array()) return items;
    for (const Json& item : value)
        if (item.is_object()) items.push_back(item);
    return items;
}

long long dashboardWhole(const Json& object, const char* key) {
    return static_cast<long long>(parsePlainDecimal(object.value(key, Json())));
}

std::string dashboardMoney(const Json& object, const char* key) {
    return formatMoneyValueExact(object.value(key, Json()));
}

std::string statsDayText(const CalendarFields& day) {
    const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(day.day) + "." + two(day.month) + "." + std::to_string(day.year);
}

QLabel* statsLabel(const QString& text, const QString& key, const QString& style = QString()) {
    auto* shown = new QLabel(text);
    shown->setObjectName(key);
    shown->setWordWrap(true);
    if (!style.isEmpty()) shown->setStyleSheet(style);
    return shown;
}

QCoro::Task<void> refreshStatsAfter(QPointer<PartnerStatisticsPage> page, QCoro::Task<void> task) {
    co_await std::move(task);
    if (!page.isNull()) page->refresh();
}

}  // namespace

int statisticsTileColumns(int width) { return width >= 1100 ? 4 : width >= 760 ? 3 : width >= 480 ? 2 : 1; }

std::string statisticsPeriodChipText(PartnerStatisticsPeriod period, const std::optional<PartnerCustomRange>& custom) {
    switch (period) {
        case PartnerStatisticsPeriod::thisMonth:
            return "Этот месяц";
        case PartnerStatisticsPeriod::lastMonth:
            return "Прошлый месяц";
        case PartnerStatisticsPeriod::quarter:
            return "3 месяца";
        case PartnerStatisticsPeriod::year:
            return "12 месяцев";
        case PartnerStatisticsPeriod::all:
            return "Всё время";
        case PartnerStatisticsPeriod::custom:
            break;
    }
    if (!custom) return "Свой период";
    return statsDayText(custom->first) + " — " + statsDayText(custom->last);
}

std::shared_ptr<PartnerStatisticsState> makeStatisticsPageState(const PartnerRentalsApiClient* client,
                                                                std::optional<std::string> partnerId, bool ownView,
                                                                const Clock* clock, PartnerRangeDialog pickRange) {
    auto state = makePartnerStatisticsState(client, std::move(partnerId), ownView);
    state->clock = clock;
    state->pickRange = std::move(pickRange);
    return state;
}

PartnerStatisticsPage::PartnerStatisticsPage(std::shared_ptr<PartnerStatisticsState> state,
                                             std::function<void()> bikeDetails, std::function<void()> refreshAll,
                                             QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      bikeDetails_(std::move(bikeDetails)),
      refreshAll_(std::move(refreshAll)) {
    setObjectName(QStringLiteral("partner_statistics_page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    reload();
}

PartnerStatisticsPage::~PartnerStatisticsPage() { state_->mounted = false; }

void PartnerStatisticsPage::reload() {
    static_cast<void>(refreshStatsAfter(QPointer<PartnerStatisticsPage>(this), loadPartnerStatistics(state_)));
    refresh();
}

void PartnerStatisticsPage::selectStatisticsPeriod(PartnerStatisticsPeriod period) {
    if (state_->loading) return;
    static_cast<void>(refreshStatsAfter(QPointer<PartnerStatisticsPage>(this), chooseStatisticsPeriod(state_, period)));
    refresh();
}

void PartnerStatisticsPage::refresh() {
    if (content_ != nullptr) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget;
    layout()->addWidget(content_);
    const PartnerStatisticsState& s = *state_;
    const AppColors& c = currentAppColors();
    const bool own = s.ownView;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(statsLabel(own ? QStringLiteral("Моя статистика") : QStringLiteral("Статистика"),
                                 QStringLiteral("partner-stats-title"),
                                 QStringLiteral("font-size: 18px; font-weight: 800;")));
    titles->addWidget(statsLabel(own ? QStringLiteral("Твои велосипеды, доходы и выплаты.")
                                     : QStringLiteral("Деньги, выплаты и велосипеды партнёра за выбранный период."),
                                 QStringLiteral("partner-stats-subtitle"),
                                 QStringLiteral("color: %1;").arg(c.textMuted.name())));
    header->addLayout(titles, 1);
    auto* refreshButton =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("partner-stats-refresh"), AppButtonLook::outlined);
    setAppButtonIcon(refreshButton, appRefreshIcon(), AppButtonLook::outlined);
    refreshButton->setEnabled(!s.loading);
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        if (refreshAll_) {
            refreshAll_();
        } else {
            reload();
        }
    });
    header->addWidget(refreshButton, 0, Qt::AlignTop);
    column->addLayout(header);
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(chips, 8);
    for (PartnerStatisticsPeriod period :
         {PartnerStatisticsPeriod::thisMonth, PartnerStatisticsPeriod::lastMonth, PartnerStatisticsPeriod::quarter,
          PartnerStatisticsPeriod::year, PartnerStatisticsPeriod::all, PartnerStatisticsPeriod::custom}) {
        std::string text = statisticsPeriodChipText(period, s.customRange);
        const bool current = s.period == period;
        auto* chip = makeAppButton(
            QString::fromStdString(text),
            QStringLiteral("partner-stats-period-") + QString::fromStdString(std::string(enumValueName(period))),
            current ? AppButtonLook::tonal : AppButtonLook::outlined);
        if (period == PartnerStatisticsPeriod::custom)
            setAppButtonIcon(chip, appCalendarIcon(), current ? AppButtonLook::tonal : AppButtonLook::outlined);
        chip->setCheckable(true);
        chip->setChecked(current);
        chip->setEnabled(!s.loading);
        connect(chip, &QPushButton::clicked, this, [this, period] { selectStatisticsPeriod(period); });
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    if (s.loading) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("partner-stats-progress"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        column->addWidget(bar);
    }
    if (s.message) {
        auto* banner = new StatsNoticeBanner(QString::fromStdString(*s.message), c.danger, c.dangerTint,
                                             appIconForGlyph(QStringLiteral("☁")));
        banner->setObjectName(QStringLiteral("partner-stats-error"));
        column->addWidget(banner);
    }
    if (s.dashboard) buildSections(column);
}

void PartnerStatisticsPage::buildSections(QVBoxLayout* column) {
    const PartnerStatisticsState& s = *state_;
    const AppColors& c = currentAppColors();
    const bool own = s.ownView;
    const Json& answer = *s.dashboard;
    const Json totals = dashboardPart(answer, "totals");
    const Json balance = dashboardPart(answer, "balance");
    const Json fleet = dashboardPart(answer, "fleet");
    const Json partner = dashboardPart(answer, "partner");
    const bool complete = answer.value("complete", Json()) == Json(true);
    const QString reconcile = QStringLiteral("Требуется сверка");
    if (!complete) {
        auto* warning = new StatsNoticeBanner(
            QStringLiteral("Требуется сверка: %1. Суммы за период не подтверждены — выплаты и прокаты показаны.")
                .arg(QString::fromStdString(partnerValueText(answer.value("unreconciled_count", Json(0))))),
            c.warning, c.warningTint, appCheckCircleIcon());
        warning->setObjectName(QStringLiteral("partner-stats-warning"));
        column->addWidget(warning);
    }
    const auto amount = [complete, &reconcile](const Json& object, const char* key) {
        return complete ? QString::fromStdString(dashboardMoney(object, key)) : reconcile;
    };
    const Json share = partner.value("share_bps", Json());
    const long long rentals = dashboardWhole(totals, "completed_rentals");
    const long long minutes = dashboardWhole(totals, "rental_minutes");
    const std::string rentalsCaption =
        rentals != 0 ? formatRentalHours(minutes) + " всего · в среднем " + formatRentalHours(minutes / rentals)
                     : "завершённых за период нет";
    struct Tile {
        const char* key;
        QString icon;
        QIcon drawn;
        QColor accent;
        QString statsLabel;
        QString value;
        QString caption;
        bool highlighted = false;
    };
    std::vector<Tile> tiles{
        // The marks in primary: the light accent reads under 3:1 on its tint.
        {"revenue", QStringLiteral("₽"), QIcon(), c.primary, QStringLiteral("Выручка с прокатов"),
         amount(totals, "paid_rent_net"), QStringLiteral("оплачено клиентами за период")},
        {"accrued", QStringLiteral("%"), QIcon(), c.success,
         own ? QStringLiteral("Начислено мне") : QStringLiteral("Начислено партнёру"), amount(totals, "accrued"),
         share.is_number() ? QString::fromStdString("доля " + formatShareBpsPercent(share.get<long long>()))
                           : QStringLiteral("доля партнёра")}};
    if (!own) {
        tiles.push_back({"company", QString(), appIconNamed(QStringLiteral("bar_chart")), c.primary,
                         QStringLiteral("Доля Кариста"), amount(totals, "operator_amount"),
                         QStringLiteral("выручка минус начисление партнёру")});
    }
    tiles.push_back(
        {"paidOut", QString(), appArrowUpIcon(), c.warning,
         own ? QStringLiteral("Выплачено мне") : QStringLiteral("Выплачено"),
         QString::fromStdString(dashboardMoney(totals, "paid_out")),
         QString::fromStdString(russianCount(dashboardWhole(totals, "payouts_count"), "выплата", "выплаты", "выплат") +
                                " за период · всего " + dashboardMoney(balance, "paid_out_total"))});
    tiles.push_back({"outstanding", QString(), appCardIcon(), c.primary,
                     own ? QStringLiteral("К выплате мне сейчас") : QStringLiteral("К выплате сейчас"),
                     amount(balance, "outstanding"), QStringLiteral("остаток за всё время"), true});
    tiles.push_back({"rentals", QString(), appClockIcon(), c.primary, QStringLiteral("Прокатов"),
                     QString::number(rentals), QString::fromStdString(rentalsCaption)});
    tiles.push_back({"bikes", QString(), appBikeIcon(), c.success, QStringLiteral("Велосипеды"),
                     QString::number(dashboardWhole(fleet, "bike_count")),
                     QStringLiteral("в прокате %1 · свободно %2")
                         .arg(dashboardWhole(fleet, "rented_count"))
                         .arg(dashboardWhole(fleet, "free_count"))});
    std::vector<QWidget*> tileWidgets;
    for (const Tile& tile : tiles) {
        auto* widget = new StatsMetricTile(tile.icon, tile.drawn, tile.accent, tile.statsLabel, tile.value,
                                           tile.caption, tile.highlighted);
        widget->setObjectName(QStringLiteral("partner-stats-tile-") + QString::fromLatin1(tile.key));
        tileWidgets.push_back(widget);
    }
    auto* grid = new PartnerTileGrid(tileWidgets, statisticsTileColumns);
    grid->setObjectName(QStringLiteral("partner-stats-tiles"));
    column->addWidget(grid);

    const std::vector<Json> bikes = dashboardList(answer, "bikes");
    if (!bikes.empty()) {
        auto* card =
            new StatsSectionCard(own ? QStringLiteral("Моя техника сейчас") : QStringLiteral("Техника партнёра сейчас"),
                                 QStringLiteral("Где каждый велосипед на эту минуту. Период выше на это не влияет."),
                                 new PartnerFleetOverview(bikes));
        card->setObjectName(QStringLiteral("partner-stats-fleet"));
        column->addWidget(card);
    }
    const std::vector<Json> months = dashboardList(answer, "months");
    QWidget* chart = complete && !months.empty() ? new PartnerMonthChart(months, own) : nullptr;
    auto* monthsCard = new StatsSectionCard(
        QStringLiteral("Деньги по месяцам"),
        complete ? QStringLiteral("Выручка, начисление партнёру и выплаты. Наведи на месяц — увидишь суммы.")
                 : QStringLiteral("Суммы появятся после сверки."),
        chart);
    monthsCard->setObjectName(QStringLiteral("partner-stats-months"));
    column->addWidget(monthsCard);

    auto* rankingBody = new QWidget;
    auto* rankingColumn = new QVBoxLayout(rankingBody);
    rankingColumn->setContentsMargins(0, 0, 0, 0);
    if (bikes.empty()) {
        rankingColumn->addWidget(
            statsLabel(QStringLiteral("Велосипедов пока нет."), QStringLiteral("partner-stats-no-bikes")));
    } else {
        const std::optional<int> limit = s.bikesExpanded ? std::nullopt : std::optional<int>(8);
        rankingColumn->addWidget(new PartnerBikeRanking(bikes, s.chartMetric, complete, limit));
    }
    auto* rankingButtons = new QWidget;
    auto* rankingWrap = new WrapLayout(rankingButtons, 12);
    if (bikes.size() > 8) {
        auto* toggle = makeAppButton(
            s.bikesExpanded ? QStringLiteral("Свернуть") : QStringLiteral("Все велосипеды (%1)").arg(bikes.size()),
            QStringLiteral("partner-stats-bikes-toggle"), AppButtonLook::text);
        connect(toggle, &QPushButton::clicked, this, [this] {
            state_->bikesExpanded = !state_->bikesExpanded;
            refresh();
        });
        rankingWrap->addWidget(toggle);
    }
    if (bikeDetails_) {
        auto* details = makeAppButton(QStringLiteral("Подробно по велосипедам"),
                                      QStringLiteral("partner-stats-bike-details"), AppButtonLook::outlined);
        connect(details, &QPushButton::clicked, this, [f = bikeDetails_] { f(); });
        rankingWrap->addWidget(details);
    }
    rankingColumn->addWidget(rankingButtons);
    const std::vector<std::pair<QString, QString>> metrics{{QStringLiteral("rentals"), QStringLiteral("Прокаты")},
                                                           {QStringLiteral("revenue"), QStringLiteral("Выручка")},
                                                           {QStringLiteral("hours"), QStringLiteral("Часы")}};
    const QString currentMetric = s.chartMetric == BikeRankingMetric::rentals   ? QStringLiteral("rentals")
                                  : s.chartMetric == BikeRankingMetric::revenue ? QStringLiteral("revenue")
                                                                                : QStringLiteral("hours");
    auto* selector = new SegmentedChoice(metrics, currentMetric, false, [this](const QString& value) {
        state_->chartMetric = value == QStringLiteral("rentals")   ? BikeRankingMetric::rentals
                              : value == QStringLiteral("revenue") ? BikeRankingMetric::revenue
                                                                   : BikeRankingMetric::hours;
        refresh();
    });
    selector->setObjectName(QStringLiteral("partner-stats-metric"));
    auto* rankingCard = new StatsSectionCard(QStringLiteral("Какие велосипеды сдаются чаще"),
                                             QStringLiteral("За выбранный период. Прокаты и часы — по дате возврата."),
                                             rankingBody, selector);
    rankingCard->setObjectName(QStringLiteral("partner-stats-ranking"));
    column->addWidget(rankingCard);

    const std::vector<Json> payouts = dashboardList(answer, "recent_payouts");
    auto* payoutsBody = new QWidget;
    auto* payoutsColumn = new QVBoxLayout(payoutsBody);
    payoutsColumn->setContentsMargins(0, 0, 0, 0);
    if (payouts.empty())
        payoutsColumn->addWidget(
            statsLabel(QStringLiteral("Выплат пока не было."), QStringLiteral("partner-stats-no-payouts")));
    for (const Json& payout : payouts) payoutsColumn->addWidget(new PartnerPayoutRow(payout, !own));
    QPushButton* all = nullptr;
    if (dashboardWhole(balance, "payouts_count_total") >= 1) {
        all = makeAppButton(QStringLiteral("Вся история"), QStringLiteral("partner-stats-all-payouts"),
                            AppButtonLook::outlined);
        connect(all, &QPushButton::clicked, this, [this] { openAllPayouts(); });
    }
    auto* payoutsCard = new StatsSectionCard(
        own ? QStringLiteral("Мои выплаты") : QStringLiteral("Выплаты"),
        QString::fromStdString(
            "Всего выплачено " + dashboardMoney(balance, "paid_out_total") + " · " +
            russianCount(dashboardWhole(balance, "payouts_count_total"), "выплата", "выплаты", "выплат") +
            " за всё время"),
        payoutsBody, all);
    payoutsCard->setObjectName(QStringLiteral("partner-stats-payouts"));
    column->addWidget(payoutsCard);
    column->addWidget(statsLabel(QStringLiteral("Деньги — по датам платежей и выплат. Прокаты, часы и пробег — по дате "
                                                "возврата велосипеда. «К выплате сейчас» считается за всё время."),
                                 QStringLiteral("partner-stats-footnote"),
                                 QStringLiteral("font-size: 11px; color: %1;").arg(c.textMuted.name())));
}

void PartnerStatisticsPage::openAllPayouts() {
    const PartnerStatisticsState& s = *state_;
    auto history = std::make_shared<PayoutHistoryDialogState>();
    const std::string name =
        s.dashboard ? partnerValueText(dashboardPart(*s.dashboard, "partner").value("name", Json())) : std::string();
    history->title = s.ownView ? std::string("Мои выплаты") : "История выплат · " + name;
    history->ownView = s.ownView;
    history->loader = partnerPayoutsLoader(s.client, s.partnerId);
    static_cast<void>(showPayoutHistoryDialog(QPointer<QWidget>(this), history));
}

}  // namespace nurv
