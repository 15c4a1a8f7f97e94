/*
 * Reads the fleet figures and one bike's rentals into a shared state, and turns a chosen period
 * into the two instants that the fleet query carries. Both loads draw their number from the same
 * counter, so starting either one makes an unfinished one drop its result, its error and its busy
 * mark. Selecting a period writes the bounds first and then runs a fresh fleet load that reads
 * them.
 */
#include "partners/states/partner_fleet_statistics_state.h"

#include "core/base/errors.h"
#include "core/json/loose_json.h"
#include "partners/client/partner_rentals_api_client.h"

#include <utility>

namespace nurv {

namespace {

constexpr const char* kFleetPageFailedText = "Не удалось получить статистику. Проверь подключение и повтори загрузку.";

// The answer's "items", each a JSON object.
std::vector<Json> fleetItems(const Json& answer) {
    // An object without "items" counts as an empty page, while an answer that is no object becomes
    // null and is refused below.
    const Json items = answer.is_object() ? answer.value("items", Json::array()) : Json();
    if (!items.is_array()) throw FormatError("Некорректный ответ сервера");
    std::vector<Json> list;
    for (const Json& item : items) list.push_back(decodeServerJsonObject(item));
    return list;
}

// Expects an object, so callers run fleetItems on the same answer first. A missing or non-numeric
// total counts as 0, and then no further page is offered.
std::int64_t rentalsTotal(const Json& answer) {
    const Json total = answer.value("total", Json());
    return total.is_number() ? total.get<std::int64_t>() : 0;
}

// Local midnight of the day of `fields`, `days` later.
Instant localMidnight(CalendarFields fields, int days = 0) {
    // The time of day is cleared before the conversion, so any moment of a day leads to the same
    // start.
    fields.hour = fields.minute = fields.second = 0;
    fields.microsecond = 0;
    const std::optional<Instant> start = Instant::fromLocalFields(fields);
    if (!start) throw ArgumentError("Unreadable local day");
    if (days == 0) return *start;
    // Through the calendar, so that a day of a clock change stays one day.
    const QDate date = start->toLocal().toQDateTime().date().addDays(days);
    // The date has already carried over month and year ends: 31 January plus one day arrives here
    // as 1 February, and a negative shift works the same way backwards.
    CalendarFields next{date.year(), date.month(), date.day()};
    return *Instant::fromLocalFields(next);
}

}  // namespace

std::shared_ptr<PartnerFleetStatisticsState> makePartnerFleetStatisticsState(const PartnerRentalsApiClient* client,
                                                                             std::optional<std::string> partnerId) {
    auto state = std::make_shared<PartnerFleetStatisticsState>();
    state->client = client;
    state->partnerId = std::move(partnerId);
    return state;
}

std::string buildPartnerFleetQuery(const PartnerFleetStatisticsState& state, bool includePeriod, std::int64_t offset) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // An unset partner, bike or bound leaves its key out of the query altogether instead of
    // sending an empty value.
    if (state.partnerId) pairs.emplace_back("partner_id", *state.partnerId);
    if (state.selectedBike) pairs.emplace_back("bike_id", *state.selectedBike);
    if (includePeriod && state.from) pairs.emplace_back("from", state.from->toUtc().toIso8601());
    if (includePeriod && state.to) pairs.emplace_back("to", state.to->toUtc().toIso8601());
    pairs.emplace_back("limit", "100");
    pairs.emplace_back("offset", std::to_string(offset));
    const std::string path = partnerRequestPath("", pairs);
    // Cuts the leading separator, since callers write their own "?" before the result. Limit and
    // offset are added unconditionally, so there is a first character to cut.
    return path.substr(1);
}

QCoro::Task<void> loadPartnerFleet(std::shared_ptr<PartnerFleetStatisticsState> state, bool append) {
    // Taken before the first wait, so a later load is bound to get a higher number.
    const std::int64_t load = ++state->loadCounter;
    state->busy = true;
    state->message.reset();
    // If load 4 is still waiting when load 5 starts, 4 no longer equals the counter on its return
    // and changes nothing. The reference is to the coroutine's own parameter, which lives as long
    // as the coroutine does.
    const auto latest = [&state, load] { return state->mounted && state->loadCounter == load; };
    try {
        // The offset is the number of bikes already held, so an append after 100 bikes asks from
        // 100; without append or a held fleet it is 0.
        const auto shown =
            static_cast<std::int64_t>(append && state->fleet ? fleetItems(*state->fleet).size() : std::size_t{0});
        const std::string fleetPath = "/api/partner-rentals/fleet?" + buildPartnerFleetQuery(*state, true, shown);
        Json fleet = co_await state->client->send("GET", fleetPath, std::nullopt);
        std::optional<Json> rentals;
        if (state->selectedBike) {
            // The rentals ignore the chosen period and start from 0 even when the fleet is
            // appended, so the bike's list goes back to its first page.
            const std::string rentalsPath = "/api/partner-rentals/rentals?" + buildPartnerFleetQuery(*state, false, 0);
            rentals = co_await state->client->send("GET", rentalsPath, std::nullopt);
        }
        // Both answers are in by now, so bikes and rentals change together and never come from two
        // different loads.
        if (latest()) {
            std::vector<Json> items = fleetItems(fleet);
            if (append && state->fleet) {
                std::vector<Json> old = fleetItems(*state->fleet);
                old.insert(old.end(), items.begin(), items.end());
                items = std::move(old);
            }
            std::vector<Json> bikeRentals = rentals ? fleetItems(*rentals) : std::vector<Json>();
            // The joined list goes back into the newest answer: the other figures come from the
            // latest page, while "items" holds every page and gives the next offset.
            fleet["items"] = Json(items);
            state->fleet = std::move(fleet);
            state->rentalsLoaded = static_cast<std::int64_t>(bikeRentals.size());
            // With 100 rentals loaded of 240 another page is offered; without a selected bike
            // there is none.
            state->moreRentals = rentals && state->rentalsLoaded < rentalsTotal(*rentals);
            state->bikeRentals = std::move(bikeRentals);
        }
    } catch (...) {
        if (latest()) {
            state->fleet.reset();
            state->bikeRentals.clear();
            state->rentalsLoaded = 0;
            state->moreRentals = false;
            state->message = kFleetPageFailedText;
        }
    }
    if (latest()) state->busy = false;
}

QCoro::Task<void> loadMoreBikeRentals(std::shared_ptr<PartnerFleetStatisticsState> state) {
    // Shares the counter with loadPartnerFleet, so a page asked for one bike is not added after a
    // newer fleet load has replaced the rentals.
    const std::int64_t load = ++state->loadCounter;
    state->busy = true;
    const auto latest = [&state, load] { return state->mounted && state->loadCounter == load; };
    try {
        const std::string path =
            "/api/partner-rentals/rentals?" + buildPartnerFleetQuery(*state, false, state->rentalsLoaded);
        const Json answer = co_await state->client->send("GET", path, std::nullopt);
        if (latest()) {
            const std::vector<Json> items = fleetItems(answer);
            state->bikeRentals.insert(state->bikeRentals.end(), items.begin(), items.end());
            state->rentalsLoaded = static_cast<std::int64_t>(state->bikeRentals.size());
            // Compared with the total of this answer, not the first one, so rentals added
            // meanwhile are counted.
            state->moreRentals = state->rentalsLoaded < rentalsTotal(answer);
        }
    } catch (...) {
        if (latest()) state->message = "Не удалось загрузить следующую страницу.";
    }
    if (latest()) state->busy = false;
}

QCoro::Task<void> selectFleetPeriod(std::shared_ptr<PartnerFleetStatisticsState> state, std::string label) {
    const CalendarFields today = state->clock->now().toLocal().fields();
    // Without bounds the query carries neither "from" nor "to".
    if (label == "Всё время") {
        state->period = label;
        state->from.reset();
        state->to.reset();
        co_await loadPartnerFleet(state);
        co_return;
    }
    // Start of today, which stands as it is for "Сегодня"; the other labels replace it below.
    Instant from = localMidnight(today);
    CalendarFields end = today;
    if (label == "Произвольный") {
        if (!state->pickDateRange) co_return;
        const CalendarFields firstOffered{2020, 1, 1};
        const CalendarFields lastOffered = localMidnight(today, 1).toLocal().fields();
        std::optional<PartnerCustomRange> chosen = co_await state->pickDateRange(firstOffered, lastOffered);
        if (!chosen || !state->mounted) co_return;
        from = localMidnight(chosen->first);
        end = chosen->last;
    } else if (label == "Неделя") {
        const int weekday = state->clock->now().toLocal().toQDateTime().date().dayOfWeek();
        // Qt numbers Monday 1 and Sunday 7, so the shift leads back to Monday: Wednesday gives 1 -
        // 3 = -2 days, Monday gives 0.
        from = localMidnight(today, 1 - weekday);
    } else if (label != "Сегодня") {
        // Reached by "Месяц" and by any label not named above: on 17 May the period starts on 1
        // May.
        CalendarFields first = today;
        first.day = 1;
        from = localMidnight(first);
    }
    state->from = from;
    // The upper bound is the midnight after the last day, so that day is covered whole: 5 March
    // alone runs from 5 March 00:00 to 6 March 00:00.
    state->to = localMidnight(end, 1);
    state->period = label;
    co_await loadPartnerFleet(state);
}

}  // namespace nurv
