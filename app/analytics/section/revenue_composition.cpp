/*
 * Splits a snapshot's income into six named sources and a remainder, all in whole kopecks, so no
 * rounding can disturb the sum.
 */
#include "analytics/section/revenue_composition.h"

#include "core/text/money_format.h"

namespace nurv {

std::vector<RevenueCompositionLine> revenueCompositionLines(const ReportSnapshot& s) {
    std::vector<RevenueCompositionLine> lines = {
        {"Прокат", s.rental_revenue.kopecks()},
        {"Ремонт: услуги", s.repair_service_paid.kopecks()},
        {"Ремонт: запчасти", s.repair_parts_paid.kopecks()},
        {"Продажи", s.part_sales.kopecks()},
        {"Велосипеды", s.shop_bike_sales.kopecks()},
        {"Залоги удержано", s.deposit_forfeited.kopecks()},
    };
    // With an income of 1000 and named lines totalling 950, the rest is 50; it turns negative when
    // they exceed the income.
    std::int64_t rest = s.income_total.kopecks();
    for (const RevenueCompositionLine& line : lines) rest -= line.kopecks;
    lines.push_back({"Прочие доходы", rest});
    return lines;
}

}  // namespace nurv
