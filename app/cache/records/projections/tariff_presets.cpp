/*
 * Builds the catalogue of built-in tariffs from literal values. Each preset goes through one
 * helper that fills a TariffDefinition and validates it, and the finished list then passes through
 * validateCategoryTariffs, whose result is returned. Nothing is cached here, so each call builds
 * and checks the list again.
 */
#include "cache/records/projections/tariff_presets.h"

namespace nurv {

namespace {

using Audience = NurvRentalTariffAudience;
using Mode = NurvRentalTariffBillingMode;

// Durations are minutes and prices kopecks. Six integers of one type follow each other, so a
// swapped pair still compiles. The on/off switches are not parameters and keep the struct's
// defaults of true.
TariffDefinition makeTariffPreset(const char* id, const char* title, Audience audience, Mode mode, std::int64_t base,
                                  std::int64_t regular, std::int64_t club, std::int64_t step, std::int64_t stepRegular,
                                  std::int64_t stepClub, std::optional<std::int64_t> finish = std::nullopt) {
    TariffDefinition tariff;
    tariff.id = id;
    tariff.title = title;
    tariff.audience = audience;
    tariff.billing_mode = mode;
    tariff.base_duration_minutes = base;
    tariff.regular_price_kopecks = regular;
    tariff.club_price_kopecks = club;
    tariff.extension_duration_minutes = step;
    tariff.extension_regular_price_kopecks = stepRegular;
    tariff.extension_club_price_kopecks = stepClub;
    tariff.finish_minute_of_day = finish;
    validateTariffDefinition(tariff);
    return tariff;
}

}  // namespace

TariffCatalogue defaultRentalTariffCatalog() {
    // The finish is a minute of the day: 630 is 10 * 60 + 30, so 10:30, and 1320 is 22:00, as the
    // titles say. Only the untilLocalTime presets pass one. They and the fixedPeriod presets have
    // zero extension values, while the startedPeriods ones give a step.
    return validateCategoryTariffs({
        makeTariffPreset("hourly", "Почасовой", Audience::standard, Mode::startedPeriods, 60, 60000, 50000, 30, 10000,
                         10000),
        makeTariffPreset("daily", "Суточный", Audience::standard, Mode::startedPeriods, 1440, 200000, 150000, 1440,
                         200000, 150000),
        makeTariffPreset("night", "Ночной до 10:30", Audience::standard, Mode::untilLocalTime, 870, 100000, 80000, 0, 0,
                         0, 630),
        makeTariffPreset("child_bike_hourly", "Детский велосипед · почасовой", Audience::childBike,
                         Mode::startedPeriods, 60, 40000, 30000, 30, 10000, 10000),
        makeTariffPreset("child_seat_hourly", "Детское кресло · почасовой", Audience::childSeat, Mode::startedPeriods,
                         60, 100000, 50000, 30, 10000, 10000),
        makeTariffPreset("sup_day", "SUP · дневной до 22:00", Audience::sup, Mode::untilLocalTime, 720, 100000, 100000,
                         0, 0, 0, 1320),
        makeTariffPreset("sup_daily", "SUP · суточный", Audience::sup, Mode::startedPeriods, 1440, 150000, 150000, 1440,
                         100000, 100000),
        makeTariffPreset("sup_week", "SUP · неделя", Audience::sup, Mode::fixedPeriod, 10080, 600000, 600000, 0, 0, 0),
        makeTariffPreset("sup_month", "SUP · месяц", Audience::sup, Mode::fixedPeriod, 43200, 1200000, 1200000, 0, 0,
                         0),
    });
}

}  // namespace nurv
