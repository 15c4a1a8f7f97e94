/*
 * Loads a partner's dashboard for the chosen period into a shared state object. A load takes its
 * number from loadCounter, and once a newer load has started or the page is gone, the older one no
 * longer writes the figures, the failure text or the end of loading. Choosing a period stores the
 * choice first and then runs the same load, which reads period and range from the state.
 */
#include "partners/states/partner_statistics_state.h"

#include "core/base/errors.h"
#include "core/json/loose_json.h"
#include "partners/client/partner_rentals_api_client.h"

#include <utility>

namespace nurv {

std::shared_ptr<PartnerStatisticsState> makePartnerStatisticsState(const PartnerRentalsApiClient* client,
                                                                   std::optional<std::string> partnerId, bool ownView) {
    auto state = std::make_shared<PartnerStatisticsState>();
    state->client = client;
    state->partnerId = std::move(partnerId);
    state->ownView = ownView;
    return state;
}

void requirePartnerDashboardShape(const Json& dashboard) {
    const Json answer = decodeServerJsonObject(dashboard);
    for (const char* key : {"totals", "balance", "fleet", "partner"}) decodeServerJsonObject(answer.value(key, Json()));
    for (const char* key : {"months", "bikes", "recent_payouts"}) {
        const Json list = answer.value(key, Json());
        // A missing or null list passes as having no entries; a value of another type, such as an
        // object, is refused.
        if (list.is_null()) continue;
        if (!list.is_array()) throw FormatError("Некорректный ответ сервера");
        for (const Json& element : list) decodeServerJsonObject(element);
    }
}

QCoro::Task<void> loadPartnerStatistics(std::shared_ptr<PartnerStatisticsState> state) {
    const std::int64_t load = ++state->loadCounter;
    state->loading = true;
    state->message.reset();
    // Capturing `state` by reference is sound because the parameter lives in the coroutine frame,
    // which outlasts the awaits. With loads 4 and 5 running, load 4 gets false here whenever its
    // answer arrives.
    const auto latest = [&state, load] { return state->mounted && state->loadCounter == load; };
    try {
        const std::pair<std::optional<Instant>, std::optional<Instant>> bounds =
            partnerStatisticsPeriodRange(state->period, state->clock->now(), state->customRange);
        Json dashboard = co_await state->client->fetchPartnerDashboard(bounds.first, state->partnerId, bounds.second);
        // Checked before the store, so a malformed answer ends in the catch and the earlier
        // dashboard stays.
        requirePartnerDashboardShape(dashboard);
        if (latest()) state->dashboard = std::move(dashboard);
    } catch (...) {
        if (latest()) state->message = "Статистика не загрузилась. Проверь подключение и нажми «Обновить».";
    }
    if (latest()) state->loading = false;
}

QCoro::Task<void> chooseStatisticsPeriod(std::shared_ptr<PartnerStatisticsState> state, PartnerStatisticsPeriod kind) {
    if (kind == PartnerStatisticsPeriod::custom) {
        if (!state->pickRange) co_return;
        const CalendarFields now = state->clock->now().toLocal().fields();
        const CalendarFields today{now.year, now.month, now.day};
        std::optional<PartnerCustomRange> chosen =
            co_await state->pickRange(CalendarFields{2020, 1, 1}, today, state->customRange, "Период статистики");
        if (!chosen || !state->mounted) co_return;
        state->customRange = std::move(chosen);
    }
    state->period = kind;
    co_await loadPartnerStatistics(state);
}

}  // namespace nurv
