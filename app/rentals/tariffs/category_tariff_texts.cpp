#include "rentals/tariffs/category_tariff_texts.h"

#include "core/base/text.h"
#include "core/text/money.h"
#include "rentals/tariffs/tariff_form.h"

namespace nurv {

std::string formatTariffDuration(std::int64_t minutes) {
    if (minutes % 1440 == 0) return std::to_string(minutes / 1440) + " сут.";
    if (minutes % 60 == 0) return std::to_string(minutes / 60) + " ч";
    return std::to_string(minutes) + " мин";
}

std::string formatTariffPrice(std::int64_t kopecks) { return formatRublesExact(Money::fromKopecks(kopecks)); }

std::string tariffCountText(std::int64_t count) {
    return std::to_string(count) + " " + russianPlural(count, "тариф", "тарифа", "тарифов");
}

}  // namespace nurv
