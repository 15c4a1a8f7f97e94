#pragma once
// The fleet statistics screen of a partner: the bikes with their figures for
// the chosen period and, for a selected bike, its rentals page by page; only
// the latest load changes the screen.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "partners/model/partner_statistics_period.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class PartnerRentalsApiClient;

// The date range picker of the screen: (first day offered, last day offered)
// → the chosen first and last day, none when cancelled.
using PartnerDateRangePicker =
    std::function<QCoro::Task<std::optional<PartnerCustomRange>>(CalendarFields first, CalendarFields last)>;

struct PartnerFleetStatisticsState {
    const PartnerRentalsApiClient* client = nullptr;
    // None in the partner's own cabinet.
    std::optional<std::string> partnerId;
    const Clock* clock = &Clock::system();
    PartnerDateRangePicker pickDateRange;

    std::optional<Json> fleet;
    std::optional<std::string> selectedBike;
    std::optional<std::string> message;
    std::vector<Json> bikeRentals;
    std::optional<Instant> from;
    std::optional<Instant> to;
    std::string period = "Всё время";
    bool busy = false;
    std::int64_t loadCounter = 0;
    std::int64_t rentalsLoaded = 0;
    bool moreRentals = false;
    bool mounted = true;
};

std::shared_ptr<PartnerFleetStatisticsState> makePartnerFleetStatisticsState(const PartnerRentalsApiClient* client,
                                                                             std::optional<std::string> partnerId);

// The query of the fleet and rentals reads: partner_id, bike_id, from and to
// (UTC, only with the period), limit 100 and the offset.
std::string buildPartnerFleetQuery(const PartnerFleetStatisticsState& state, bool includePeriod = true,
                                   std::int64_t offset = 0);

// The fleet of the period (its next page with `append`) and, with a bike
// selected, that bike's first rentals page; a failure clears the figures and
// shows "Не удалось получить статистику. Проверь подключение и повтори
// загрузку.".
QCoro::Task<void> loadPartnerFleet(std::shared_ptr<PartnerFleetStatisticsState> state, bool append = false);
// The next rentals page of the selected bike; a failure keeps what is shown
// and shows "Не удалось загрузить следующую страницу.".
QCoro::Task<void> loadMoreBikeRentals(std::shared_ptr<PartnerFleetStatisticsState> state);
// The period chips: "Сегодня", "Неделя", "Месяц", "Произвольный" (the
// picker from 1 January 2020 to tomorrow; cancelled: nothing changes) and
// "Всё время"; then the first page again.
QCoro::Task<void> selectFleetPeriod(std::shared_ptr<PartnerFleetStatisticsState> state, std::string label);

}  // namespace nurv
