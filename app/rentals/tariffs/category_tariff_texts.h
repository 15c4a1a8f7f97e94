#pragma once
// The texts of tariffs in the rental management workspace: durations,
// prices and the tariff count of a category.

#include <cstdint>
#include <string>

namespace nurv {

// 1440 → "1 сут.", 120 → "2 ч", 90 → "90 мин" (0 → "0 сут.").
std::string formatTariffDuration(std::int64_t minutes);
// 30000 → "300 ₽", 15050 → "150,50 ₽"; no thousands grouping.
std::string formatTariffPrice(std::int64_t kopecks);
// "1 тариф", "2 тарифа", "5 тарифов".
std::string tariffCountText(std::int64_t count);

}  // namespace nurv
