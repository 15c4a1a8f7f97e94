// The report snapshot of all points for one month over a season's cache
// ("ours": computeReportSnapshot, the capture of bikes, clients, rentals
// with their items, repairs, parts, employees, cash and shifts, and the
// aggregation on the report worker) beside plain sqlite3 reading the same
// source rows with json_extract and plain loops computing every figure of
// the snapshot from them ("raw"). Both give the same rentals, income, expenses and
// encashment, checked before the timing.

#include "analytics/reports/report_snapshot_run.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "sync/outbox/outbox_repository.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Measures one month's report over a seeded season cache in two ways, and times neither way unless
// their main figures agree. One SeasonReport, built on first use, holds the temporary database and
// the service the report task reads from, and both benchmarks share it. reportsDiffer runs each
// way once and compares the results as text; reportOurs and reportRaw call it before their loops.
// The plain way opens the same file read-only and goes through plainReport, where later queries
// look up maps filled by earlier ones, so their order matters. main creates the Qt application
// first, because waiting for the report task needs an event loop.
class NoServerDrawers final : public nurv::CashDrawerSnapshotFetcher {
public:
    QCoro::Task<nurv::CashDrawerSnapshot> fetchCashDrawerSnapshot(nurv::RentalPoint, int, nurv::Duration) override {
        // Inside a coroutine the exception is kept in the returned task and comes out when the
        // task is awaited, not at the call itself.
        throw nurv::StateError("no server in the benchmark");
        // Not reached, but its co_return is what makes this function a coroutine; without it the
        // throw would leave straight from the call.
        co_return nurv::CashDrawerSnapshot();
    }
};

// The members are declared in order of dependence: the directory first, then the database, then
// what reads it. Destruction runs the other way, so the service with its raw pointers goes before
// the store, and the directory goes last. The source callbacks capture this, so an object of this
// type must stay where it was built.
struct SeasonReport {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    NoServerDrawers fetcher;
    std::unique_ptr<nurv::CashDrawerStateReader> drawers;
    nurv::AnalyticsFactsService service;
    std::string path;

    SeasonReport() {
        nurv::AppDataLocation location;
        // Both locations lie under the temporary directory, so the database file goes away with
        // it.
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        // The rows have to be in the store before the first report, since both sides read this one
        // season.
        nurv::bench::seedSeasonCache(*store);
        outbox = std::make_unique<nurv::OutboxRepository>(*database, [] { return std::optional<std::string>(); });
        drawers = std::make_unique<nurv::CashDrawerStateReader>(*store, nurv::Clock::system(), fetcher, [] {
            return nurv::DrawerDeviceScope{"", true};
        });
        nurv::ReportSnapshotSources& sources = service.reportSources;
        sources.store = store.get();
        sources.worker = &nurv::reportSnapshotWorker();
        // Each call builds a new bundle of references to the store and the drawer reader, so both
        // must outlive the report that uses it.
        sources.cash = [this] { return nurv::ScopedCashSources{*store, *drawers, {}}; };
        sources.countPendingOutboxEvents = [this] { return outbox->countPendingOutboxEvents(); };
        sources.countPendingClientPhotos = [this] { return outbox->countPendingClientPhotos(); };
        // The plain side opens the database by this path with its own sqlite3 connection.
        // filePath() is dereferenced here, so it must hold a value by now.
        path = database->filePath()->string();
    }
};

// The static local is built by the first caller and kept for later ones, so the seeding is paid
// once and stays outside the timed loops, reportsDiffer having already called this.
SeasonReport& seasonReport() {
    static SeasonReport report;
    return report;
}

bool reportsDiffer(benchmark::State& state);

// The time of one pass covers the whole wait: starting the task, its work on the worker and the
// return of the snapshot to this thread through the event loop.
void reportOurs(benchmark::State& state) {
    if (reportsDiffer(state)) return;
    SeasonReport& season = seasonReport();
    const nurv::Instant from = *nurv::Instant::parseIso8601("2026-05-01T00:00:00");
    // The end is May 31 here, while the plain side is given June 1, because its period test leaves
    // the end out. Keep these two dates equal to those in reportsDiffer, or the check covers a
    // different period from the timing.
    const nurv::Instant to = *nurv::Instant::parseIso8601("2026-05-31T00:00:00");
    std::int64_t rentalCount = 0;
    for (auto _ : state) {
        const nurv::ReportSnapshot snapshot = QCoro::waitFor(nurv::computeReportSnapshot(
            &season.service, from, to, std::nullopt, nullptr, false, false, std::string("bench")));
        rentalCount = snapshot.rental_count;
        benchmark::DoNotOptimize(snapshot.rental_count);
    }
    state.counters["rentals"] = static_cast<double>(rentalCount);
}

// A season's time text ("YYYY-MM-DD" with an optional "THH:MM[:SS]" and
// zone) as seconds; -1 when it does not read.
std::int64_t plainSeconds(const unsigned char* text) {
    if (text == nullptr) return -1;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The count of fields read tells how much of the text was there: "2026-05-01" gives 3 and
    // means midnight, "2026-05-01T09:30" gives 5 and leaves the seconds at 0. Whatever follows the
    // seconds, such as a zone, is ignored, so times compare as written.
    const int read = std::sscanf(reinterpret_cast<const char*>(text), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day,
                                 &hour, &minute, &second);
    if (read < 3) return -1;
    const std::chrono::sys_days date{std::chrono::year(year) / month / day};
    // Days since 1970 become seconds, then the time of day is added: 2026-05-01 is day 20574, so
    // its midnight is 20574 * 86400 = 1777593600.
    return date.time_since_epoch().count() * 86400 + hour * 3600 + minute * 60 + second;
}

// A NULL column, which is also what json_extract gives for a field that is absent, becomes an
// empty string. The text is copied because sqlite's pointer does not outlast the next step of the
// statement.
std::string plainText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Every row of one statement, handed over one by one.
template <typename Row>
void plainRows(sqlite3* db, const char* sql, Row row) {
    // If the prepare fails, stmt stays null: the step then returns an error code instead of a row,
    // the loop ends at once and finalizing null does nothing. The caller sees this as an empty
    // result.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
}

// Every figure of the snapshot, computed plainly from the same source rows
// ours captures: the fleet, the clients, the rentals with their items, the
// repairs with their lines, the parts, the employees, the cash operations
// and the shifts, then each figure in a loop over them.
struct PlainReport {
    std::map<std::string, std::int64_t> counts;
    // Money is held here in roubles as doubles and becomes whole kopecks only for the comparison.
    std::map<std::string, double> sums;
    // Load in percent by bike category, from 0 to 100, with the categories that have more bikes
    // first.
    std::vector<std::pair<std::string, double>> categoryLoads;
    std::vector<std::pair<std::string, double>> advanceLines;
};

PlainReport plainReport(sqlite3* db, std::int64_t from, std::int64_t to, std::int64_t now) {
    PlainReport report;
    auto& counts = report.counts;
    auto& sums = report.sums;
    // The start is included and the end is not, so May runs from May 1 up to, but not including,
    // June 1 at midnight. A time that did not read is -1, which lies before any period used here
    // and so falls outside.
    const auto inPeriod = [&](std::int64_t at) { return at >= from && at < to; };

    std::map<std::string, std::string> pointNames;
    plainRows(db,
              "SELECT entity_id, json_extract(payload_json, '$.name') FROM next_entity_cache WHERE entity_type = "
              "'rental_points' AND operation <> 'delete'",
              [&](sqlite3_stmt* s) { pointNames[plainText(s, 0)] = plainText(s, 1); });

    std::map<std::string, std::string> bikeCategory;
    std::map<std::string, std::int64_t> categoryCount;
    plainRows(db,
              "SELECT entity_id, json_extract(payload_json, '$.status'), json_extract(payload_json, '$.category'), "
              "json_extract(payload_json, '$.point_id') FROM next_entity_cache WHERE entity_type = 'bikes' AND "
              "operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  const std::string status = plainText(s, 1);
                  ++counts["inventory_total"];
                  if (status == "Available") ++counts["inventory_free"];
                  if (status == "InRepair" || status == "repair") ++counts["inventory_repair"];
                  std::string category = plainText(s, 2);
                  // Bikes without a category share one label, so they still count towards a
                  // capacity and a load.
                  if (category.empty()) category = "Без категории";
                  ++categoryCount[category];
                  bikeCategory[plainText(s, 0)] = category;
              });
    // Busy means not free, so bikes in repair are part of it: of 10 bikes with 6 free and 1 in
    // repair, 4 are busy.
    counts["inventory_busy"] = counts["inventory_total"] - counts["inventory_free"];

    std::map<std::string, bool> clubCard;
    plainRows(db,
              "SELECT entity_id, json_extract(payload_json, '$.club_card'), json_extract(payload_json, "
              "'$.created_at'), json_extract(payload_json, '$.registration_point_id'), json_extract(payload_json, "
              "'$.full_name'), json_extract(payload_json, '$.phone') FROM next_entity_cache WHERE entity_type = "
              "'clients' AND operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  // json_extract turns JSON true into 1 and false into 0; an absent field is NULL,
                  // which reads as 0 and so as no card.
                  const bool card = sqlite3_column_int(s, 1) != 0;
                  clubCard[plainText(s, 0)] = card;
                  ++counts["clients_total"];
                  if (inPeriod(plainSeconds(sqlite3_column_text(s, 2)))) {
                      ++counts["clients_added"];
                      if (card) ++counts["club_cards"];
                  }
              });

    // The defaults also serve a rental that has no items: it is counted through one blank Item
    // with price 0, no bike and no times.
    struct Item {
        std::string bike;
        std::string tariff;
        double price = 0;
        std::int64_t start = -1;
        std::int64_t end = -1;
        std::string status;
    };
    std::map<std::string, std::vector<Item>> itemsOf;
    // Items are grouped by rental before the rentals are read, because the rental rows below look
    // up their items by id.
    plainRows(db,
              "SELECT json_extract(payload_json, '$.rental_id'), json_extract(payload_json, '$.bike_id'), "
              "json_extract(payload_json, '$.tariff_id'), json_extract(payload_json, '$.price'), "
              "json_extract(payload_json, '$.start_time'), json_extract(payload_json, '$.end_time'), "
              "json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = 'rental_items' AND "
              "operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  itemsOf[plainText(s, 0)].push_back({plainText(s, 1), plainText(s, 2), sqlite3_column_double(s, 3),
                                                      plainSeconds(sqlite3_column_text(s, 4)),
                                                      plainSeconds(sqlite3_column_text(s, 5)), plainText(s, 6)});
              });

    std::map<std::string, std::int64_t> rowsPerClient;
    std::set<std::string> periodClients;
    std::map<std::string, std::int64_t> busyMinutes;
    std::set<std::string> paidRentals;
    plainRows(db,
              "SELECT entity_id, json_extract(payload_json, '$.client_id'), json_extract(payload_json, '$.status'), "
              "json_extract(payload_json, '$.start_time'), json_extract(payload_json, '$.planned_end_time'), "
              "json_extract(payload_json, '$.total_amount'), json_extract(payload_json, '$.created_at'), "
              "json_extract(payload_json, '$.payment_status'), json_extract(payload_json, '$.deposit'), "
              "json_extract(payload_json, '$.deposit_status'), json_extract(payload_json, '$.closed_at'), "
              "json_extract(payload_json, '$.point_id') FROM next_entity_cache WHERE entity_type = 'rentals' AND "
              "operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  const std::string id = plainText(s, 0);
                  const std::string client = plainText(s, 1);
                  const std::string status = plainText(s, 2);
                  const std::int64_t start = plainSeconds(sqlite3_column_text(s, 3));
                  const std::int64_t planned = plainSeconds(sqlite3_column_text(s, 4));
                  const std::int64_t created = plainSeconds(sqlite3_column_text(s, 6));
                  const std::int64_t closed = plainSeconds(sqlite3_column_text(s, 10));
                  const bool finished = status == "closed" || status == "completed" || status == "cancelled";
                  // Counts a client's rentals over the whole cache, cancelled ones and those
                  // outside the period included; the repeat clients below are judged by this
                  // total.
                  if (!client.empty()) ++rowsPerClient[client];
                  const std::vector<Item>& items = itemsOf[id];
                  // One pass for each item, so the rental figures count bikes: a rental with three
                  // items adds 3 to rental_count, and one without items adds 1 through the blank
                  // item.
                  for (const Item& item : items.empty() ? std::vector<Item>(1) : items) {
                      // The active and late counts describe the present moment, so they are taken
                      // before the cancelled and period tests can skip the row.
                      if (!finished) ++counts["active_rentals"];
                      if (!finished && planned >= 0 && planned < now) ++counts["late_rentals"];
                      if (status == "cancelled") continue;
                      // The rental belongs to the period in which it was closed, or else started,
                      // or else was created. One started on April 30 and closed on May 1 counts in
                      // May.
                      const std::int64_t at = closed >= 0 ? closed : start >= 0 ? start : created;
                      // The item's own end comes first, then the closing of the rental; with
                      // neither, the bike counts as still out until now.
                      const std::int64_t end = item.end >= 0 ? item.end : closed >= 0 ? closed : now;
                      const auto category = bikeCategory.find(item.bike);
                      if (category != bikeCategory.end() && start >= 0) {
                          // Only the overlap of the rental with the period counts. From April 30
                          // 22:00 to May 1 03:00 leaves 3 hours, 10800 seconds or 180 minutes; a
                          // rental wholly outside gives zero or less and is dropped. This stands
                          // before the period test, as a rental closed in June can still have kept
                          // a bike busy in May.
                          const std::int64_t busy = std::min(end, to) - std::max(start, from);
                          if (busy > 0) busyMinutes[category->second] += busy / 60;
                      }
                      if (!inPeriod(at)) continue;
                      ++counts["rental_count"];
                      if (!client.empty()) periodClients.insert(client);
                      // A client id not among the clients read above is added to the map as false,
                      // so it counts as having no card.
                      if (clubCard[client]) ++counts["loyalty_rental_count"];
                      if (item.tariff == "night") ++counts["night_rental_bikes"];
                      if (item.tariff == "daily") ++counts["daily_rental_bikes"];
                      const double deposit = sqlite3_column_double(s, 8);
                      const std::string depositStatus = plainText(s, 9);
                      // A held deposit is counted twice on purpose of the two figures: once as
                      // received here and once under deposit_held below.
                      if (depositStatus == "received" || depositStatus == "held") sums["deposit_received"] += deposit;
                      if (depositStatus == "returned") sums["deposit_returned"] += deposit;
                      if (depositStatus == "forfeited") sums["deposit_forfeited"] += deposit;
                      if (depositStatus == "held") sums["deposit_held"] += deposit;
                      if (plainText(s, 7) == "paid") {
                          sums["rental_revenue"] += item.price;
                          paidRentals.insert(id);
                      }
                  }
              });
    for (const std::string& client : periodClients) {
        // A client counts as repeat with one rental in the period and at least one more anywhere
        // in the cache. The set keeps each client once, however many rentals fall in the period.
        if (rowsPerClient[client] > 1) ++counts["repeat_rental_client_count"];
    }
    const double periodMinutes = static_cast<double>(to - from) / 60;
    for (const auto& [category, count] : categoryCount) {
        // Hours the category could have been rented: May has 744, so 2 bikes give 1488. With 372
        // busy hours the load is 372 / 1488 * 100 = 25 percent.
        const double capacity = periodMinutes / 60 * static_cast<double>(count);
        // Capped at the capacity, since overlapping rentals of one bike could otherwise push the
        // load above 100 percent.
        const double busy = std::min(static_cast<double>(busyMinutes[category]) / 60, capacity);
        report.categoryLoads.emplace_back(category, capacity > 0 ? busy / capacity * 100 : 0);
    }
    // The loads were added in the map's key order, and the stable sort keeps that order between
    // categories with equal numbers of bikes.
    std::stable_sort(report.categoryLoads.begin(), report.categoryLoads.end(),
                     [&](const auto& a, const auto& b) { return categoryCount[a.first] > categoryCount[b.first]; });

    std::map<std::string, double> lineTotals;
    plainRows(db,
              "SELECT json_extract(payload_json, '$.repair_id'), json_extract(payload_json, '$.price'), "
              "json_extract(payload_json, '$.qty'), entity_type FROM next_entity_cache WHERE entity_type IN "
              "('repair_services', 'repair_parts') AND operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  const bool part = plainText(s, 3) == "repair_parts";
                  // Parts and services of one repair are summed under separate keys, the repair id
                  // with a suffix. A quantity that is missing or below 1 counts as 1, so a line of
                  // 300 without a quantity adds 300.
                  lineTotals[plainText(s, 0) + (part ? "/parts" : "/services")] +=
                      sqlite3_column_double(s, 1) * std::max(1, sqlite3_column_int(s, 2));
              });
    double repairHours = 0;
    std::int64_t timedRepairs = 0;
    plainRows(db,
              "SELECT entity_id, json_extract(payload_json, '$.status'), json_extract(payload_json, '$.total_amount'), "
              "json_extract(payload_json, '$.payment_status'), json_extract(payload_json, '$.created_at'), "
              "json_extract(payload_json, '$.issued_at'), json_extract(payload_json, '$.updated_at'), "
              "json_extract(payload_json, '$.master_id'), json_extract(payload_json, '$.payment_method') FROM "
              "next_entity_cache WHERE entity_type = 'repairs' AND operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  const std::string id = plainText(s, 0);
                  const std::string status = plainText(s, 1);
                  const double price = sqlite3_column_double(s, 2);
                  const std::int64_t created = plainSeconds(sqlite3_column_text(s, 4));
                  const std::int64_t issued = plainSeconds(sqlite3_column_text(s, 5));
                  const std::int64_t updated = plainSeconds(sqlite3_column_text(s, 6));
                  // Any status other than these two counts as open, an empty one included.
                  const bool open = status != "issued" && status != "cancelled";
                  if (open) ++counts["open_repairs"];
                  // Overdue means more than 72 hours, 259200 seconds, since creation. Like the
                  // open count it is taken as of now, before the period test.
                  if (open && created >= 0 && now - created > 72 * 3600) ++counts["overdue_repair_count"];
                  // A repair falls into the period by its issue, or else its last update, or else
                  // its creation.
                  const std::int64_t at = issued >= 0 ? issued : updated >= 0 ? updated : created;
                  if (status == "cancelled" || !inPeriod(at)) return;
                  ++counts["repair_count"];
                  if (created >= 0 && issued >= created) {
                      // Whole minutes are taken first, then hours: 5430 seconds become 90 minutes
                      // and 1.5 hours. Repairs without both times in order stay out of the
                      // average.
                      repairHours += static_cast<double>((issued - created) / 60) / 60;
                      ++timedRepairs;
                  }
                  if (plainText(s, 3) != "paid") {
                      sums["repair_unpaid"] += price;
                      // Leaves the callback for this row only; an unpaid repair has already been
                      // added to repair_count but stays out of the income.
                      return;
                  }
                  ++counts["paid_repair_count"];
                  sums["repair_paid"] += price;
                  const double parts = lineTotals[id + "/parts"];
                  sums["repair_parts_paid"] += parts;
                  // The service share is what the price leaves after the parts: 1500 with parts of
                  // 600 gives 900. The repair lines must therefore be summed before this query.
                  sums["repair_service_paid"] += price - parts;
                  // The key is built from the payment method, so "cash" adds to cash_income_total,
                  // the same figure the cash operations below add to.
                  sums[plainText(s, 8) + "_income_total"] += price;
              });
    // With no timed repair the average is 0 instead of a division by zero.
    sums["average_repair_hours"] = timedRepairs ? repairHours / static_cast<double>(timedRepairs) : 0;

    plainRows(db,
              "SELECT json_extract(payload_json, '$.quantity'), json_extract(payload_json, '$.selling_price'), "
              "json_extract(payload_json, '$.min_quantity') FROM next_entity_cache WHERE entity_type = 'parts' AND "
              "operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  ++counts["parts_total"];
                  // A part exactly at its minimum already counts as low: 2 in stock with a minimum
                  // of 2 does.
                  if (sqlite3_column_int64(s, 0) <= sqlite3_column_int64(s, 2)) ++counts["parts_low"];
                  sums["parts_retail_value"] += sqlite3_column_double(s, 0) * sqlite3_column_double(s, 1);
              });
    std::map<std::string, std::string> employeeNames;
    plainRows(db,
              "SELECT entity_id, json_extract(payload_json, '$.name'), json_extract(payload_json, "
              "'$.salary_per_shift') FROM next_entity_cache WHERE entity_type = 'employees' AND operation <> "
              "'delete'",
              [&](sqlite3_stmt* s) { employeeNames[plainText(s, 0)] = plainText(s, 1); });

    std::map<std::string, double> advances;
    plainRows(db,
              "SELECT json_extract(payload_json, '$.type'), json_extract(payload_json, '$.amount'), "
              "json_extract(payload_json, '$.payment_method'), json_extract(payload_json, '$.date'), "
              "json_extract(payload_json, '$.category'), json_extract(payload_json, '$.rental_id'), "
              "json_extract(payload_json, '$.employee_id'), json_extract(payload_json, '$.point_id') FROM "
              "next_entity_cache WHERE entity_type IN ('cash_operations', 'cash/operations') AND operation <> "
              "'delete'",
              [&](sqlite3_stmt* s) {
                  const std::string type = plainText(s, 0);
                  const double amount = sqlite3_column_double(s, 1);
                  const std::string method = plainText(s, 2);
                  const std::string category = plainText(s, 4);
                  if (!inPeriod(plainSeconds(sqlite3_column_text(s, 3)))) return;
                  if (type == "income") {
                      const bool linked = paidRentals.count(plainText(s, 5)) != 0;
                      if (category == "deposit") {
                          // Cash taken as a deposit moves the drawer but is not income; a deposit
                          // paid another way adds nothing here.
                          if (method == "cash") sums["cash_movement_outside_revenue"] += amount;
                      } else if (!linked && plainText(s, 5).empty()) {
                          sums["income_total"] += amount;
                          sums[method + "_income_total"] += amount;
                          if (category == "parts") sums["part_sales"] += amount;
                          if (category == "bike_sale") sums["shop_bike_sales"] += amount;
                      }
                      return;
                  }
                  // Whatever is not "income" is treated as money going out. Encashment and
                  // advances have their own totals and stay out of expense_total.
                  if (category == "encashment") {
                      sums["encashment_total"] += amount;
                  } else if (category == "advance") {
                      sums["payroll_advance_total"] += amount;
                      // Advances are summed by employee name, so two employees with one name share
                      // a line, and an unknown id goes under the empty name.
                      advances[employeeNames[plainText(s, 6)]] += amount;
                  } else {
                      sums["expense_total"] += amount;
                  }
                  // Takes in encashment and advances as well, since they leave the drawer too: an
                  // expense of 200, an advance of 500 and an encashment of 1000, all in cash, make
                  // 1700.
                  if (method == "cash") sums["cash_expense_total"] += amount;
              });
    report.advanceLines.assign(advances.begin(), advances.end());
    // Up to here income_total holds only the operations without a rental. With 500 there, 2000
    // from rentals, 1500 from repairs and 300 of forfeited deposits, it becomes 4300. It has to
    // follow the queries that fill these sums.
    sums["income_total"] += sums["rental_revenue"] + sums["repair_paid"] + sums["deposit_forfeited"];

    plainRows(db,
              "SELECT json_extract(payload_json, '$.status'), json_extract(payload_json, '$.date'), "
              "json_extract(payload_json, '$.cash_start'), json_extract(payload_json, '$.cash_expected'), "
              "json_extract(payload_json, '$.cash_end'), json_extract(payload_json, '$.salary_per_shift') FROM "
              "next_entity_cache WHERE entity_type IN ('cash_shifts', 'cash/shifts') AND operation <> 'delete'",
              [&](sqlite3_stmt* s) {
                  // Active shifts are counted whatever their date; the sums below take only shifts
                  // dated within the period.
                  if (plainText(s, 0) == "active") ++counts["active_shifts"];
                  if (!inPeriod(plainSeconds(sqlite3_column_text(s, 1)))) return;
                  sums["shift_cash_start"] += sqlite3_column_double(s, 2);
                  sums["shift_cash_expected"] += sqlite3_column_double(s, 3);
                  sums["shift_cash_end"] += sqlite3_column_double(s, 4);
                  sums["shift_salary_accrued"] += sqlite3_column_double(s, 5);
              });
    return report;
}

// The rentals and the money of both sides, side by side in kopecks.
std::string reportFigures(std::int64_t rentals, std::int64_t income, std::int64_t expense, std::int64_t encashment) {
    return std::to_string(rentals) + " rentals, in " + std::to_string(income) + ", out " + std::to_string(expense) +
           ", encashed " + std::to_string(encashment);
}

// Rounds rather than cuts, because a product of doubles can fall just short: 19.99 * 100 comes out
// slightly below 1999, and cutting would lose a kopeck.
std::int64_t kopecksOf(double roubles) { return std::llround(roubles * 100); }

// True means the sides disagree, and the caller then returns without timing. Each benchmark calls
// this for itself, so it is checked even when only one of them is run.
bool reportsDiffer(benchmark::State& state) {
    SeasonReport& season = seasonReport();
    const nurv::ReportSnapshot ours =
        QCoro::waitFor(nurv::computeReportSnapshot(&season.service, *nurv::Instant::parseIso8601("2026-05-01T00:00:00"),
                                                   *nurv::Instant::parseIso8601("2026-05-31T00:00:00"), std::nullopt,
                                                   nullptr, false, false, std::string("bench")));
    sqlite3* db = nullptr;
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The current time affects the late, active and overdue side of the report and the load of
    // bikes still out; none of the four figures compared below depends on it.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    PlainReport plain = plainReport(db, plainSeconds(reinterpret_cast<const unsigned char*>("2026-05-01T00:00:00")),
                                    plainSeconds(reinterpret_cast<const unsigned char*>("2026-06-01T00:00:00")), now);
    sqlite3_close(db);
    return nurv::bench::sidesDiffer(
        state, "the report's figures",
        reportFigures(ours.rental_count, ours.income_total.kopecks(), ours.expense_total.kopecks(),
                      ours.encashment_total.kopecks()),
        reportFigures(plain.counts["rental_count"], kopecksOf(plain.sums["income_total"]),
                      kopecksOf(plain.sums["expense_total"]), kopecksOf(plain.sums["encashment_total"])));
}

void reportRaw(benchmark::State& state) {
    if (reportsDiffer(state)) return;
    SeasonReport& season = seasonReport();
    sqlite3* db = nullptr;
    // One connection serves all the passes, so opening the file is not timed, while preparing the
    // statements is, as plainRows does that on each call.
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::int64_t from = plainSeconds(reinterpret_cast<const unsigned char*>("2026-05-01T00:00:00"));
    const std::int64_t to = plainSeconds(reinterpret_cast<const unsigned char*>("2026-06-01T00:00:00"));
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::int64_t rentalCount = 0;
    for (auto _ : state) {
        const PlainReport report = plainReport(db, from, to, now);
        // at() throws if no rental fell in the period, because the key appears only with the first
        // one counted.
        rentalCount = report.counts.at("rental_count");
        benchmark::DoNotOptimize(report.sums.size());
    }
    state.counters["rentals"] = static_cast<double>(rentalCount);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(reportOurs)->Name("SeasonReportSnapshot/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(reportRaw)->Name("SeasonReportSnapshot/raw")->Unit(benchmark::kMillisecond);

// The application object has to exist before the benchmarks run, since reportsDiffer and
// reportOurs both wait on a Qt event loop.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
