#pragma once
// A season whose rentals and cash rows carry money, and the daily analytics
// of it computed by one plain SQL aggregate over the entity cache's
// payloads: no rules engine, no projection rows. The aggregate knows only
// the forms this season holds (one item per rental, rental incomes linked
// by entity type and id, repairs with service lines and without parts or
// repair money rows, clients counted once per phone as written); it is the
// bench's plain side of the projection rebuild, and a test compares it with
// the rebuild's daily rows on a small season.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nurv {
class EntityCacheStore;
}

namespace nurv::bench {

struct MoneySeasonSize {
    int clients = 40000;
    int rentals = 60000;
    int cash = 40000;
    int repairs = 3000;
};

// Writes the season through the entity cache's own writes: the points
// "p0".."p3", the clients "cl-N", the rentals "rn-N" with one item "ri-N"
// each (most paid by cash, card or transfer, every twentieth by the day,
// every fifth with a deposit returned or forfeited), the cash rows "co-N"
// (three in four the income of rental N, some by another method than the
// rental's; the rest other incomes, expenses and encashments) and the
// repairs "rp-N" with two service lines each (the newest 40 open, one in
// 30 cancelled). Amounts carry kopecks. Times are UTC; the days are Moscow's.
void seedMoneySeason(EntityCacheStore& store, const MoneySeasonSize& size = {});

// "date|point" to the non-zero figures of the day and point.
using DailyFigures = std::map<std::string, std::map<std::string, std::int64_t>>;

// The daily figures by the plain aggregate, read from the database.
DailyFigures plainDailyAggregate(sqlite3* db);
// The figures the aggregate sums, in its columns' order.
std::vector<std::string> plainDailyFigureNames(sqlite3* db);
// The daily figures the projection holds.
DailyFigures projectedDailyFigures(sqlite3* db);
// "" when equal, else the first few differing rows of both.
std::string dailyFiguresDifference(const DailyFigures& ours, const DailyFigures& plain);

}  // namespace nurv::bench
