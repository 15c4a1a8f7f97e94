#include "analytics/section/revenue_composition.h"

#include "core/text/money_format.h"

namespace nurv {

std::vector<RevenueCompositionLine> revenueCompositionLines(const ReportSnapshot& s) {
    std::vector<RevenueCompositionLine> lines = {
        {"Прокат", moneyToKopecks(s.rental_revenue)},
        {"Ремонт: услуги", moneyToKopecks(s.repair_service_paid)},
        {"Ремонт: запчасти", moneyToKopecks(s.repair_parts_paid)},
        {"Продажи", moneyToKopecks(s.part_sales)},
        {"Велосипеды", moneyToKopecks(s.shop_bike_sales)},
        {"Залоги удержано", moneyToKopecks(s.deposit_forfeited)},
    };
    std::int64_t rest = moneyToKopecks(s.income_total);
    for (const RevenueCompositionLine& line : lines) rest -= line.kopecks;
    lines.push_back({"Прочие доходы", rest});
    return lines;
}

}  // namespace nurv
