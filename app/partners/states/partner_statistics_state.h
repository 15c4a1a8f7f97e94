#pragma once
// The statistics page of a partner: the dashboard of the chosen period,
// loaded when the page opens, on "Обновить" and after every change of the
// period, with only the latest load changing the page.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_statistics_period.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class PartnerRentalsApiClient;

// The ranking metric of the page.
using PartnerStatisticsMetric = BikeRankingMetric;

struct PartnerStatisticsState {
    const PartnerRentalsApiClient* client = nullptr;
    // None in the partner's own cabinet.
    std::optional<std::string> partnerId;
    bool ownView = false;
    std::function<void()> openPayoutHistory;
    // The date range dialog of the custom period; empty: not offered.
    PartnerRangeDialog pickRange;
    const Clock* clock = &Clock::system();

    PartnerStatisticsPeriod period = PartnerStatisticsPeriod::all;
    std::optional<PartnerCustomRange> customRange;
    std::optional<Json> dashboard;
    bool loading = false;
    std::optional<std::string> message;
    std::int64_t loadCounter = 0;
    PartnerStatisticsMetric chartMetric = PartnerStatisticsMetric::rentals;
    bool bikesExpanded = false;
    bool mounted = true;
};

std::shared_ptr<PartnerStatisticsState> makePartnerStatisticsState(const PartnerRentalsApiClient* client,
                                                                   std::optional<std::string> partnerId, bool ownView);

// The dashboard of the state's period; a failure keeps the figures shown
// and sets "Статистика не загрузилась. Проверь подключение и нажми
// «Обновить».".
// A dashboard answer without one of the objects "totals", "balance",
// "fleet", "partner", or with a list element that is no object, is
// malformed: FormatError "Некорректный ответ сервера".
void requirePartnerDashboardShape(const Json& dashboard);
QCoro::Task<void> loadPartnerStatistics(std::shared_ptr<PartnerStatisticsState> state);

// The period chips: for `custom` the range picker from 1 January 2020 to
// today, starting from the current custom range, with the help text
// "Период статистики" (cancelled: nothing changes); then the period becomes
// current and the dashboard loads.
QCoro::Task<void> chooseStatisticsPeriod(std::shared_ptr<PartnerStatisticsState> state, PartnerStatisticsPeriod kind);

}  // namespace nurv
