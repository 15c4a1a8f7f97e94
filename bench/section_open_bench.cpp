// Mounted sections opened through the shell's own state over a season's
// entity cache (season_cache.h: 200000 entities, 15000 rentals at each of
// four points), offscreen: each "ours" builds the section's screen as the
// workspace frame does, shows it and paints its first frame; each "raw"
// lays out the same rows in a plain QListView of the same size, doing the
// least work that gives them. A section added to the workspace adds its pair
// here, so its speed is measured the same way.
// What both sides start from: a shell over a copy of the season with its
// workspace loaded (untimed) for the point "p0", chosen at the sign-in and
// among the administrator's points. The rows that load read (the clients,
// the bikes, the bookings, the repairs, the point's running rentals and the
// first page of its closed ones) are the raw side's as they are ours: raw
// lays them out from the shell's lists, as ours paints from them; the rows
// ours reads when it opens, raw reads from the file with plain sqlite3 (the
// running rentals with their items, clients and bikes of the work desk, the
// rows of the sections whose lists the load does not hold). Before the timing each raw side is
// checked to lay out the rows ours shows on the same shell, by value: as
// many rows, each of its lines naming a row of ours that shows it (the rows
// of its visible lists, a board's bikes and the bars of each bike row it
// built, the work desk's own rows, line for line); the bench fails when
// they differ. The board's peer draws the hour grid and the bars too, the
// desk's first open has its peer on a fresh shell of its own.
//   RentalsSection: the rentals list at the point "p0", built and painted,
//     the cache unchanged since the section last read it (the list's dates
//     are today's: it shows the rentals of its first page started today).
//   RentalsSectionWholeRead: the same after a client of two of the point's
//     rentals was renamed, which once made the section read every rental of
//     the point again (raw: the client read again by its id, the point's
//     rentals naming it found in the file, today's lines laid out from the
//     shell's list with the new name).
//   RentalsSectionRefresh: one rental of the point changed in the cache, the
//     same screen refreshed and painted (raw: that rental read again by its
//     id, its row set when the list shows it).
//   HomeWorkDesk: the home section's work desk of an administrator at "p0"
//     after the workspace load; HomeWorkDeskFirstOpen: the same as the
//     sign-in shows it first, on a fresh shell; HomeWorkDeskRunning and
//     HomeWorkDeskRunningFirstOpen: the same with a rental running at the
//     point (raw: the running rentals read on the cache's open-rental
//     column, their items, clients and bikes by id).
//   PointsAfterListChange: «Точки» opened after a bike moved between points
//     (the shell's lists changed), until it shows its counts.
//   Every mounted section, beside the plain peer of the rows it shows
//   (sectionOpens below), three ways:
//   <Section>FirstOpen: its first open after a sign-in, as a person meets
//     it: a fresh shell over a copy of the season, its workspace loaded
//     (untimed), then the section selected, built and painted;
//   <Section>OpenAfterChange: its open after one row of its own list
//     changed and the shell's lists applied the change;
//   <Section>Open: its re-open after the workspace load, nothing changed.
//   The sections whose rows do not come from the season's cache (staff,
//   settings, reports...) print "/open" alone, checked against the frame
//   budget only.
//   EverySectionOnce: the memory of a season with every section opened
//     once after the workspace load (peak and present resident set).
// The bench adds 4000 bookings (1000 at each point, one item each) to the
// season, so the bookings section shows a season's list too, today's work
// (120 rentals at "p0" started today, 60 repairs taken in there today and
// 400 repairs still open at the points: the rentals' and repairs' lists
// open on today's dates), and the 30
// employees the season's rentals and cash operations name with the month's
// payroll snapshot the server last sent (the payroll shows it offline). The
// sections that are the super-administrator's (the control centre,
// analytics, the partner management) open with that role; the partner
// routes are answered by season_partner_answers.h.

#include "analytics/screens/section/analytics_section.h"
#include "bookings/screens/booking_section.h"
#include "cache/store/entity_cache_store.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/workspace/cash_section_workspace.h"
#include "clients/screens/section/client_section_screen.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/platform/memory_data_protector.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/windows_section_frame.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_section.h"
#include "rentals/screens/list/rental_schedule_board.h"
#include "rentals/screens/list/rental_schedule_rows.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "reports/screens/reports_section_screens.h"
#include "server_answers/payroll_answers.h"
#include "session/access/section_access.h"
#include "session/records/login_record.h"
#include "session/store/auth_session_store.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/app_shell.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_partner_route.h"
#include "shell/state/workspace_reload.h"
#include "shop/screens/shop_section_screen.h"
#include "staff/payroll/payroll_snapshot.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "staff/screens/points/points_admin_panel.h"
#include "staff/screens/points/points_section.h"
#include "staff/screens/schedule_section.h"
#include "staff/screens/staff_section_screen.h"
#include "stock/screens/list/parts_section_screen.h"
#include "support/screens/diagnostics_section.h"
#include "sync/refresh/scoped_refresh_plan.h"
#include "ui/kit/data_list_model.h"

#include "bench_shell.h"
#include "ratio_reporter.h"
#include "resident_memory.h"
#include "season_cache.h"
#include "season_partner_answers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kViewWidth = 1400;
constexpr int kViewHeight = 800;
constexpr const char* kPoint = "p0";
// The server's address: nothing listens there, and the partners' requests
// are answered from memory.
constexpr const char* kServerAddress = "http://127.0.0.1:9";
constexpr int kBenchBookings = 4000;
// The rentals running at "p0" in the work desk benches that have some.
constexpr int kRunningRentals = 1;

// 1000 bookings at each point over the month before and after today (about
// 16 a day at a point), the coming ones confirmed, each with one bike.
void seedSeasonBookings(nurv::EntityCacheStore& store) {
    const QDate today = QDate::currentDate();
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int i = 0; i < kBenchBookings; ++i) {
            const std::string n = std::to_string(i);
            const int offset = i % 61 - 30;
            const bool open = offset >= 0;
            const std::string day = today.addDays(offset).toString(Qt::ISODate).toStdString();
            store.upsertEntityCacheRow(
                db, "2026-05-01T18:05:00Z", "bk-" + n, "bookings",
                nurv::Json{{"client_id", "cl-" + std::to_string(i % nurv::bench::kSeasonClients)},
                           {"point_id", "p" + std::to_string(i % nurv::bench::kSeasonPoints)},
                           {"status", open ? "confirmed" : "completed"},
                           {"start_time", day + "T10:00:00Z"},
                           {"end_time", day + "T14:00:00Z"},
                           {"tariff_type", "hourly"},
                           {"hours", 4},
                           {"prepayment_amount", 500},
                           {"payment_status", "paid"},
                           {"payment_method", "cash"},
                           {"total_amount", 1400},
                           {"created_at", "2026-04-20T09:00:00Z"},
                           {"updated_at", "2026-04-20T09:00:00Z"}},
                std::nullopt);
            store.upsertEntityCacheRow(
                db, "2026-05-01T18:05:00Z", "bi-" + n, "booking_items",
                nurv::Json{{"booking_id", "bk-" + n}, {"bike_id", "b" + std::to_string(i % nurv::bench::kSeasonBikes)}},
                std::nullopt);
        }
    });
}

// `count` rentals at "p0" running now, each with one bike ("rr-0"...,
// their clients and bikes among the season's), due back in an hour.
void seedRunningRentals(nurv::EntityCacheStore& store, int count) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string started = now.addSecs(-3600).toString(Qt::ISODate).toStdString();
    const std::string due = now.addSecs(3600).toString(Qt::ISODate).toStdString();
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, started, "rr-" + n, "rentals",
                                       nurv::Json{{"client_id", "cl-" + std::to_string(4 * i)},
                                                  {"status", "active"},
                                                  {"point_id", kPoint},
                                                  {"employee_id", "e0"},
                                                  {"tariff_id", "t0"},
                                                  {"start_time", started},
                                                  {"planned_end_time", due},
                                                  {"deposit", 3000},
                                                  {"total_amount", 700},
                                                  {"created_at", started},
                                                  {"updated_at", started}},
                                       std::nullopt);
            store.upsertEntityCacheRow(db, started, "rri-" + n, "rental_items",
                                       nurv::Json{{"rental_id", "rr-" + n},
                                                  {"bike_id", "b" + std::to_string(4 * i)},
                                                  {"tariff_id", "t0"},
                                                  {"price", 700},
                                                  {"status", "active"},
                                                  {"start_time", started},
                                                  {"end_time", due},
                                                  {"created_at", started}},
                                       std::nullopt);
        }
    });
}

constexpr int kBenchEmployees = 30;

constexpr int kTodaysRentals = 120;
constexpr int kTodaysRepairs = 60;
constexpr int kOpenRepairsOfTheMonth = 400;

// Today's work, so that the lists that open on today's dates show a day's
// rows: 120 rentals at "p0" started and closed today, each with one bike
// ("rt-0"...), 60 repairs taken in at "p0" today (20 issued, the rest in
// work or ready, "rpt-0"...), and 400 repairs still open at every point
// from the last 30 days ("rpo-0"...), as a busy workshop holds them.
void seedTodaysWork(nurv::EntityCacheStore& store) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime midnight(now.date(), QTime(0, 0), QTimeZone::utc());
    const qint64 sinceMidnight = std::max<qint64>(midnight.secsTo(now), 1);
    const auto at = [](const QDateTime& moment) { return moment.toString(Qt::ISODate).toStdString(); };
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int i = 0; i < kTodaysRentals; ++i) {
            const std::string n = std::to_string(i);
            const QDateTime start = midnight.addSecs(sinceMidnight * i / kTodaysRentals);
            const std::string started = at(start);
            const std::string closed = at(start.addSecs(60));
            store.upsertEntityCacheRow(db, closed, "rt-" + n, "rentals",
                                       nurv::Json{{"client_id", "cl-" + std::to_string(7 * i)},
                                                  {"status", "closed"},
                                                  {"point_id", kPoint},
                                                  {"employee_id", "e0"},
                                                  {"tariff_id", "t0"},
                                                  {"start_time", started},
                                                  {"planned_end_time", closed},
                                                  {"end_time", closed},
                                                  {"deposit", 3000},
                                                  {"total_amount", 700},
                                                  {"created_at", started},
                                                  {"updated_at", closed}},
                                       std::nullopt);
            store.upsertEntityCacheRow(db, closed, "rti-" + n, "rental_items",
                                       nurv::Json{{"rental_id", "rt-" + n},
                                                  {"bike_id", "b" + std::to_string(4 * (i % 200))},
                                                  {"tariff_id", "t0"},
                                                  {"price", 700},
                                                  {"status", "returned"},
                                                  {"start_time", started},
                                                  {"end_time", closed},
                                                  {"created_at", started}},
                                       std::nullopt);
        }
        const auto repair = [&](const std::string& id, int i, const std::string& point, const std::string& createdAt,
                                const char* status) {
            const bool issued = std::string(status) == "issued";
            store.upsertEntityCacheRow(db, createdAt, id, "repairs",
                                       nurv::Json{{"client_id", "cl-" + std::to_string(11 * i + 3)},
                                                  {"point_id", point},
                                                  {"master_id", "e" + std::to_string(i % 30)},
                                                  {"bike_description", "Велосипед клиента " + id},
                                                  {"problem_description", "Скрипят тормоза"},
                                                  {"work_description", ""},
                                                  {"total_amount", 900},
                                                  {"paid_amount", issued ? 900 : 0},
                                                  {"payment_method", "cash"},
                                                  {"payment_status", issued ? "paid" : "unpaid"},
                                                  {"status", status},
                                                  {"created_at", createdAt},
                                                  {"updated_at", createdAt}},
                                       std::nullopt);
        };
        for (int i = 0; i < kTodaysRepairs; ++i) {
            const char* status = i % 3 == 0 ? "issued" : i % 3 == 1 ? "in_progress" : "ready";
            repair("rpt-" + std::to_string(i), i, kPoint, at(midnight.addSecs(sinceMidnight * i / kTodaysRepairs)),
                   status);
        }
        for (int i = 0; i < kOpenRepairsOfTheMonth; ++i) {
            const QDateTime created = midnight.addDays(-1 - i % 30).addSecs(3600 * (8 + i % 10));
            repair("rpo-" + std::to_string(i), i, "p" + std::to_string(i % nurv::bench::kSeasonPoints), at(created),
                   i % 2 == 0 ? "in_progress" : "ready");
        }
    });
}

// The employees "e0".."e29", spread over the points, with their pay terms.
void seedSeasonEmployees(nurv::EntityCacheStore& store) {
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int i = 0; i < kBenchEmployees; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "e" + n, "employees",
                                       nurv::Json{{"name", "Сотрудников Сотрудник " + n},
                                                  {"point_id", "p" + std::to_string(i % nurv::bench::kSeasonPoints)},
                                                  {"phone", "+7915000" + std::string(4 - n.size(), '0') + n},
                                                  {"salary_per_shift", 2500},
                                                  {"repair_percent", 10},
                                                  {"parts_percent", 5},
                                                  {"created_at", "2026-04-01T09:00:00Z"}},
                                       std::nullopt);
        }
    });
}

// The month's payroll snapshot as the server last sent it to "u1", kept for
// the payroll to show while the server cannot be reached: every employee's
// shifts, bonuses and advance.
void seedSeasonPayrollSnapshot(nurv::MainDatabase& database) {
    const std::string month = QDate::currentDate().toString(QStringLiteral("yyyy-MM")).toStdString();
    std::vector<nurv::Json> items;
    for (int i = 0; i < kBenchEmployees; ++i) {
        nurv::serving::PayrollFigures figures;
        figures.employeeId = "e" + std::to_string(i);
        figures.period = month;
        figures.shiftDays = 10 + i % 12;
        figures.shiftsAmount = nurv::Money::fromKopecks(250000).times(figures.shiftDays);
        figures.serviceBonus = nurv::Money::fromKopecks((100 + i % 900) * 100);
        figures.partsBonus = nurv::Money::fromKopecks((50 + i % 300) * 100);
        figures.advances = nurv::Money::fromKopecks(100000);
        items.push_back(nurv::serving::payrollCalculationAnswer(figures));
    }
    const nurv::Instant loadedAt = nurv::Clock::system().now();
    const nurv::PayrollCalculationsSnapshot snapshot = nurv::parsePayrollSnapshot(
        nurv::serving::payrollSnapshotAnswer(month, "all_active_employees", items), loadedAt);
    nurv::writeAppMetaValue(database, nurv::payrollSnapshotCacheKey("u1", month),
                            nurv::payrollSnapshotCacheValue(snapshot, loadedAt));
}

std::set<std::string> seasonPointIds() {
    std::set<std::string> ids;
    for (int i = 0; i < nurv::bench::kSeasonPoints; ++i) ids.insert("p" + std::to_string(i));
    return ids;
}

nurv::AppDataLocation seasonLocation(const QString& dir) {
    nurv::AppDataLocation location;
    location.appDataEnv = dir.toStdString();
    location.platformSupportDir = QDir(dir).filePath("platform").toStdString();
    return location;
}

// NURV_BENCH_SEASON_RENTALS=n (default the season's 60000) grows the season
// to n rentals: the added ones closed in April at the four points, each with
// one bike and its cash income, naming n / 24 added clients, and with them
// one repair still open for every 27 added rentals (taken in over April at
// the four points, each of its own bike; about 13000 open at 400000 rentals)
// and one booking completed in April for every 100, so that a first open
// over the season of 400000 rentals is measured on the rows of the same day,
// and the points' and the desk's lists grow with the season as a workshop's
// and a cash desk's do.
int seasonRentalsWanted() {
    bool read = false;
    const int wanted = qEnvironmentVariableIntValue("NURV_BENCH_SEASON_RENTALS", &read);
    return read ? std::clamp(wanted, nurv::bench::kSeasonRentals, 2000000) : nurv::bench::kSeasonRentals;
}

constexpr int kAddedRentalsPerOpenRepair = 27;

void seedSeasonGrowth(nurv::EntityCacheStore& store, int rentals) {
    const int added = rentals - nurv::bench::kSeasonRentals;
    if (added <= 0) return;
    const int clients = std::max(rentals / 24, 1);
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int c = 0; c < clients; ++c) {
            const std::string n = std::to_string(nurv::bench::kSeasonClients + c);
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "cl-" + n, "clients",
                                       nurv::Json{{"full_name", "Клиентов Клиент " + n},
                                                  {"phone", "+7917" + std::string(7 - n.size(), '0') + n},
                                                  {"document_number", "46 0" + n}},
                                       std::nullopt);
        }
        for (int i = 0; i < added; ++i) {
            const std::string n = std::to_string(i);
            const std::string day = "2026-04-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
            const std::string start = day + "T10:00:00Z";
            const std::string end = day + "T18:00:00Z";
            const std::string client = "cl-" + std::to_string(nurv::bench::kSeasonClients + i % clients);
            store.upsertEntityCacheRow(db, end, "rg-" + n, "rentals",
                                       nurv::Json{{"client_id", client},
                                                  {"status", "closed"},
                                                  {"point_id", "p" + std::to_string(i % nurv::bench::kSeasonPoints)},
                                                  {"employee_id", "e" + std::to_string(i % 30)},
                                                  {"tariff_id", "t" + std::to_string(i % 12)},
                                                  {"start_time", start},
                                                  {"planned_end_time", end},
                                                  {"end_time", end},
                                                  {"deposit", 3000},
                                                  {"total_amount", 700 + i % 300},
                                                  {"created_at", start},
                                                  {"updated_at", end}},
                                       std::nullopt);
            const std::string point = "p" + std::to_string(i % nurv::bench::kSeasonPoints);
            store.upsertEntityCacheRow(db, end, "rgc-" + n, "cash_operations",
                                       nurv::Json{{"type", "income"},
                                                  {"amount", 700 + i % 300},
                                                  {"payment_method", i % 2 == 0 ? "cash" : "card"},
                                                  {"rental_id", "rg-" + n},
                                                  {"point_id", point},
                                                  {"cash_shift_id", "shg-" + std::to_string(i / 50)},
                                                  {"employee_id", "e" + std::to_string(i % 30)},
                                                  {"date", day},
                                                  {"comment", "Прокат"},
                                                  {"created_at", end}},
                                       std::nullopt);
            if (i % kAddedRentalsPerOpenRepair == 0)
                store.upsertEntityCacheRow(
                    db, start, "rpg-" + n, "repairs",
                    nurv::Json{{"client_id", client},
                               {"point_id", point},
                               {"master_id", "e" + std::to_string(i % 30)},
                               {"bike_description", "Велосипед клиента rpg-" + n},
                               {"problem_description", "Скрипят тормоза"},
                               {"work_description", ""},
                               {"total_amount", 900},
                               {"paid_amount", 0},
                               {"payment_method", "cash"},
                               {"payment_status", "unpaid"},
                               {"status", i % (2 * kAddedRentalsPerOpenRepair) == 0 ? "in_progress" : "ready"},
                               {"created_at", start},
                               {"updated_at", start}},
                    std::nullopt);
            if (i % 100 == 0) {
                store.upsertEntityCacheRow(db, end, "bkg-" + n, "bookings",
                                           nurv::Json{{"client_id", client},
                                                      {"point_id", point},
                                                      {"status", "completed"},
                                                      {"start_time", start},
                                                      {"end_time", end},
                                                      {"tariff_type", "hourly"},
                                                      {"hours", 8},
                                                      {"prepayment_amount", 500},
                                                      {"payment_status", "paid"},
                                                      {"payment_method", "cash"},
                                                      {"total_amount", 1400},
                                                      {"created_at", start},
                                                      {"updated_at", end}},
                                           std::nullopt);
                store.upsertEntityCacheRow(db, end, "bkgi-" + n, "booking_items",
                                           nurv::Json{{"booking_id", "bkg-" + n},
                                                      {"bike_id", "b" + std::to_string(i % nurv::bench::kSeasonBikes)}},
                                           std::nullopt);
            }
            store.upsertEntityCacheRow(db, end, "rgi-" + n, "rental_items",
                                       nurv::Json{{"rental_id", "rg-" + n},
                                                  {"bike_id", "b" + std::to_string(i % nurv::bench::kSeasonBikes)},
                                                  {"tariff_id", "t" + std::to_string(i % 12)},
                                                  {"price", 700 + i % 300},
                                                  {"status", "returned"},
                                                  {"start_time", start},
                                                  {"end_time", end},
                                                  {"created_at", start}},
                                       std::nullopt);
        }
    });
}

// The season's files, seeded once and closed: every shell starts from a
// copy of them, so that a fresh shell (a sign-in on a new start) costs a
// file copy, not a seeding. NURV_BENCH_SEASON_DIR=folder keeps them there
// for the next run of the same season size (a before and an after binary
// compared round by round then start from the same files, seeded once).
void seedSeasonInto(const QString& folder) {
    nurv::MainDatabase database(seasonLocation(folder));
    {
        nurv::EntityCacheStore seeding(database);
        nurv::bench::seedSeasonCache(seeding);
        seedSeasonGrowth(seeding, seasonRentalsWanted());
        seedSeasonBookings(seeding);
        seedTodaysWork(seeding);
        seedSeasonEmployees(seeding);
        nurv::bench::seedSeasonUserAccess(seeding, "u1");
    }
    seedSeasonPayrollSnapshot(database);
}

const QString& seededSeasonFolder() {
    static std::unique_ptr<QTemporaryDir> temporary;
    static const QString folder = [] {
        const QString kept = qEnvironmentVariable("NURV_BENCH_SEASON_DIR");
        if (kept.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            seedSeasonInto(temporary->path());
            return temporary->path();
        }
        QDir dir(kept + QStringLiteral("/season-") + QString::number(seasonRentalsWanted()));
        const QString seeded = dir.filePath(QStringLiteral("seeded"));
        if (!QFile::exists(seeded)) {
            dir.removeRecursively();
            QDir().mkpath(dir.filePath(QStringLiteral("files")));
            seedSeasonInto(dir.filePath(QStringLiteral("files")));
            QFile mark(seeded);
            if (!mark.open(QIODevice::WriteOnly)) std::fprintf(stderr, "the season's mark was not written\n");
        }
        return dir.filePath(QStringLiteral("files"));
    }();
    return folder;
}

void copySeasonFiles(const QString& from, const QTemporaryDir& to) {
    std::filesystem::copy(from.toStdString(), to.path().toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The shell over a copy of the season's database: its services
// initialised, an administrator signed in at the point "p0", nothing shown,
// nothing read yet.
struct SeasonShell {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    nurv::DemoEpochState epoch;
    std::unique_ptr<nurv::AppShell> shell;
    std::map<nurv::AppSection, nurv::SectionScreenBuilder> builders;
    std::shared_ptr<nurv::CashShiftShellServices> cash;

    // `runningRentals` rentals at "p0" running now are added to the copy
    // before the shell starts.
    explicit SeasonShell(int runningRentals = 0) {
        copySeasonFiles(seededSeasonFolder(), dir);
        database = std::make_unique<nurv::MainDatabase>(seasonLocation(dir.path()));
        if (runningRentals > 0) {
            nurv::EntityCacheStore running(*database);
            seedRunningRentals(running, runningRentals);
        }
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);

        shell = nurv::bench::startBenchShell(
            {&dir, database.get(), preferences.get(), &epoch, kServerAddress, std::string("u1")});
        nurv::AppShellRuntime& runtime = shell->runtime();
        preferences->bindPreferenceUser("u1");

        // The stored session of the signed-in administrator: the workspace
        // load checks the account against it before it reads the lists.
        nurv::SessionUser user;
        user.id = "u1";
        user.login = "admin";
        user.role = "admin";
        user.fullName = "Администратор Сезона";
        QCoro::waitFor(runtime.services.authSessions.get().saveAuthSession(
            std::string(), nurv::AuthTokenSet{"bench-access", "bench-refresh", "bearer"}, user));
        nurv::LoginRecord login;
        login.id = nurv::positiveStringHash(user.id);
        login.login = user.login;
        login.fullName = user.fullName;
        login.role = user.role;
        runtime.state.session.loginRecord = login;
        nurv::RentalPoint point;
        point.id = 1;
        point.name = "Точка 0";
        point.external_id = kPoint;
        runtime.state.selectedPoint = point;
        // The points the administrator may work at, as the sign-in sets them.
        runtime.state.session.accessiblePointIds = seasonPointIds();
        // The workspace is shown and remembers the point: the workspace load
        // reads the lists for it.
        runtime.state.setMounted(true);
        runtime.state.workspace.rememberedPointText = kPoint;

        // Every section the application mounts, with the defaults of their
        // hooks (nothing here reaches a server or a device).
        nurv::SectionScreenRegistry registry;
        nurv::registerRentalSectionScreens(registry);
        nurv::registerCashSectionScreens(registry);
        nurv::registerControlCentreScreen(registry);
        nurv::registerBookingSectionScreens(registry);
        nurv::registerRepairSectionScreens(registry);
        nurv::registerClientSectionScreens(registry);
        nurv::registerStaffSectionScreens(registry);
        nurv::registerDiagnosticsSectionScreens(registry);
        nurv::registerScheduleSectionScreen(registry);
        nurv::registerPointsSectionScreen(registry);
        nurv::registerPayrollSectionScreen(registry);
        nurv::registerSettingsSectionScreens(registry);
        nurv::registerShopSectionScreens(registry);
        nurv::registerInventorySectionScreens(registry);
        nurv::registerPartsSectionScreen(registry);
        nurv::registerReportsSectionScreens(registry);
        nurv::registerAnalyticsSectionScreen(registry);
        auto partners = std::make_shared<nurv::PartnerSectionClient>();
        // The partner client as the entry makes it, its requests answered by
        // the season's server in memory.
        nurv::AppShellRuntime* shellRuntime = &runtime;
        partners->client = std::make_shared<nurv::PartnerRentalsApiClient>(
            nurv::bench::seasonPartnerRequest, database.get(),
            [shellRuntime] { return shellRuntime->state.actorUserId.value_or(std::string()); }, kServerAddress,
            [shellRuntime] { return nurv::shellPartnerLoginScope(*shellRuntime); });
        nurv::registerPartnerSectionScreens(registry, partners);
        builders = registry.buildersOver(runtime);
        // The cash section's screen and the payroll's services, as the
        // application installs them once the shell exists.
        cash = nurv::installCashShiftServices(runtime, shell.get());
        nurv::installCashSectionWorkspace(cash);
        nurv::installPayrollServices(cash, shell.get());
    }

    // The workspace load a sign-in runs, once: the sections opened after it
    // show the lists it read. Empty when it read the season, else what
    // went wrong.
    const std::string& loadWorkspaceOnce() {
        if (workspaceLoaded) return workspaceLoadError;
        workspaceLoaded = true;
        nurv::AppShellState& state = shell->runtime().state;
        try {
            QCoro::waitFor(nurv::reloadWorkspaceData(&state));
        } catch (const std::exception& error) {
            workspaceLoadError = std::string("the workspace load failed: ") + error.what();
            return workspaceLoadError;
        }
        if (state.lists.workspace.bikes.empty() || state.bookings.empty())
            workspaceLoadError = "the workspace load read no bikes or bookings";
        // As after a sign-in, the load read the lists of the chosen point.
        if (state.lists.workspace.rentalListPoint != std::optional<std::string>(kPoint))
            workspaceLoadError = "the workspace load read the lists of another point";
        // The point chosen at the sign-in is the cached "p0" as the load
        // read it (its id is the cache's), so that the sections and the work
        // desk show that point's rows.
        for (const nurv::RentalPoint& point : state.points)
            if (point.external_id == kPoint) state.selectedPoint = point;
        state.session.accessiblePointIds = seasonPointIds();
        return workspaceLoadError;
    }
    bool workspaceLoaded = false;
    std::string workspaceLoadError;

    std::string databaseFile() const { return database->open()->path().string(); }

    QWidget* buildSection(nurv::AppSection section) {
        nurv::WindowsSectionFrame frame;
        frame.login = shell->state().loginRecord();
        frame.selectedSection = section;
        frame.nextBackend = true;
        return builders.at(section)(frame);
    }
};

// The sections the administrator may not open (the control centre,
// analytics) and the partner management are the super-administrator's: the
// shell's login holds that role while one of them is open.
class SectionOpenerRole {
public:
    SectionOpenerRole(nurv::AppShellState& state, nurv::AppSection section) : state_(state) {
        std::optional<nurv::LoginRecord>& login = state.session.loginRecord;
        if (!login) return;
        if (section != nurv::AppSection::partners && nurv::userCanAccessSection(&*login, section, state.backend))
            return;
        kept_ = login->role;
        login->role = "super_admin";
    }
    ~SectionOpenerRole() {
        if (kept_ && state_.session.loginRecord) state_.session.loginRecord->role = *kept_;
    }
    SectionOpenerRole(const SectionOpenerRole&) = delete;
    SectionOpenerRole& operator=(const SectionOpenerRole&) = delete;

private:
    nurv::AppShellState& state_;
    std::optional<std::string> kept_;
};

// Made at the first use, ended before the application object.
std::unique_ptr<SeasonShell> seasonShellHolder;

SeasonShell& seasonShell() {
    if (!seasonShellHolder) seasonShellHolder = std::make_unique<SeasonShell>();
    return *seasonShellHolder;
}

// The shared shell with its workspace loaded; none, the bench skipped with
// the error, when the load failed.
SeasonShell* loadedSeasonShell(benchmark::State& state) {
    SeasonShell& season = seasonShell();
    if (const std::string& error = season.loadWorkspaceOnce(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return &season;
}

// Shows the widget at the bench size and paints its first frame.
void paintFirstFrame(QWidget& widget) {
    widget.resize(kViewWidth, kViewHeight);
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

// A section's screen as a person first sees it: its first frame, and when it
// holds a schedule board (shown after that frame), the turns of the event
// loop until the board shows (at most 5 s) and the frame painted again.
void paintShownFrame(QWidget& screen) {
    paintFirstFrame(screen);
    const nurv::RentalScheduleBoard* board = screen.findChild<nurv::RentalScheduleBoard*>();
    if (board == nullptr || board->isVisible()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!board->isVisible() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop turn;
        QTimer::singleShot(1, &turn, &QEventLoop::quit);
        turn.exec();
    }
    QImage image(screen.size(), QImage::Format_ARGB32);
    screen.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void paintPlainList(const QStringList& lines) {
    QStringListModel model(lines);
    QListView view;
    // One line a row, all of one height: the view lays out the rows in view,
    // as ours' lists do, not the whole list.
    view.setUniformItemSizes(true);
    view.setModel(&model);
    paintFirstFrame(view);
}

// The rows a built screen lays out, as its result is compared with a plain
// peer's: the rows of its visible lists and the bikes of a schedule board's
// column (the board's bars are drawn for the rows in view only).
int shownRows(QWidget& screen) {
    int rows = 0;
    for (const QAbstractItemView* view : screen.findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->model() != nullptr) rows += view->model()->rowCount();
    for (const nurv::RentalScheduleBoard* board : screen.findChildren<nurv::RentalScheduleBoard*>())
        if (board->isVisible()) rows += static_cast<int>(board->bikes().size());
    return rows;
}

// The rows the work desk shows, one line each, sorted: the overdue rentals
// (at most five) and those due within the hour (their client), the repairs
// in work (client and status) and awaiting payment (client and what is
// left to pay), the shift tasks, open shifts and parts running low.
QStringList deskRowLines(const nurv::WorkDeskModel& desk) {
    QStringList lines;
    const auto add = [&lines](const std::string& line) { lines << QString::fromStdString(line); };
    for (std::size_t i = 0; i < desk.overdueGroups.size() && i < 5; ++i)
        add("rental  " + desk.overdueGroups[i].items.front().client_name);
    for (const nurv::RentalReturnGroup& group : desk.dueWithinHour) add("rental  " + group.items.front().client_name);
    for (const nurv::RepairRecord& repair : desk.openRepairs)
        add("repair  " + repair.client_name + "  " + repair.status);
    for (const nurv::RepairRecord& repair : desk.awaitingPayment)
        add("unpaid  " + repair.client_name + "  " + std::to_string((repair.price - repair.paid_amount).roubles()));
    for (const nurv::DashboardTask& task : desk.shiftTasks) add("task  " + task.title);
    for (const nurv::EmployeeShiftRecord& shift : desk.openShifts) add("shift  " + shift.employee_name);
    for (const nurv::PartStockRecord& part : desk.lowStock) add("stock  " + part.name);
    lines.sort();
    return lines;
}

// Empty when the plain peer lays out as many rows as ours; else the two.
std::string rowsDifference(int ours, const QStringList& raw) {
    if (ours == raw.size()) return std::string();
    return "ours shows " + std::to_string(ours) + " rows, the plain peer " + std::to_string(raw.size());
}

// The texts of the cells of every row a built screen lays out (as
// shownRows counts them), a board's bikes by name.
std::vector<QStringList> shownRowCells(QWidget& screen) {
    std::vector<QStringList> rows;
    for (const QAbstractItemView* view : screen.findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->model() == nullptr) continue;
        const QAbstractItemModel& model = *view->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            QStringList cells = model.data(index, nurv::DataListModel::CellTextsRole).toStringList();
            if (cells.isEmpty()) cells << model.data(index, Qt::DisplayRole).toString();
            rows.push_back(cells);
        }
    }
    for (const nurv::RentalScheduleBoard* board : screen.findChildren<nurv::RentalScheduleBoard*>())
        if (board->isVisible())
            for (const nurv::InventoryItemRecord& bike : board->bikes())
                rows.push_back(QStringList{QString::fromStdString(bike.name)});
    return rows;
}

// Empty when the plain peer lays out as many rows as ours and each of its
// lines names (by its first field) a row of ours that shows that text in a
// cell, each row once; else what differs.
std::string shownValuesDifference(QWidget& screen, const QStringList& raw) {
    const std::vector<QStringList> ours = shownRowCells(screen);
    if (const std::string count = rowsDifference(static_cast<int>(ours.size()), raw); !count.empty()) return count;
    std::map<QString, int> cells;
    for (const QStringList& row : ours)
        for (const QString& cell : QSet<QString>(row.begin(), row.end())) ++cells[cell];
    std::map<QString, int> wanted;
    for (const QString& line : raw) ++wanted[line.section(QStringLiteral("  "), 0, 0)];
    for (const auto& [key, count] : wanted)
        if (cells[key] < count)
            return "the plain peer names \"" + key.toStdString() + "\" " + std::to_string(count) +
                   " times, ours' rows show it " + std::to_string(cells[key]) + " times (ours' first row: " +
                   (ours.empty() ? std::string() : ours.front().join(QStringLiteral(" | ")).toStdString()) + ")";
    return std::string();
}

// Empty when the plain peer gives the same lines as ours, in order; else
// the first that differ.
std::string linesDifference(const QStringList& ours, const QStringList& raw) {
    if (ours == raw) return std::string();
    for (qsizetype i = 0; i < std::max(ours.size(), raw.size()); ++i) {
        const QString own = i < ours.size() ? ours[i] : QStringLiteral("(none)");
        const QString peer = i < raw.size() ? raw[i] : QStringLiteral("(none)");
        if (own != peer)
            return "line " + std::to_string(i) + ": ours \"" + own.toStdString() + "\", the plain peer \"" +
                   peer.toStdString() + "\"";
    }
    return std::string();
}

// A plain read of one statement's first column, the bound texts in order.
std::vector<nurv::Json> plainPayloads(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (std::size_t i = 0; i < binds.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), binds[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<nurv::Json> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        nurv::Json row = nurv::Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), nullptr, false);
        if (sqlite3_column_count(stmt) > 1 && sqlite3_column_text(stmt, 1) != nullptr)
            row["entity_id"] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

struct PlainDatabase {
    sqlite3* db = nullptr;
    explicit PlainDatabase(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~PlainDatabase() { sqlite3_close(db); }
    PlainDatabase(const PlainDatabase&) = delete;
    PlainDatabase& operator=(const PlainDatabase&) = delete;
};

// The rentals list as it opens: of the point's rentals the workspace load
// read (the running ones and the first page of the closed ones, one record
// per rented bike) the lines of those that started today (the list's
// default dates).
QStringList plainTodayRentalLines(SeasonShell& season) {
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    QStringList lines;
    for (const nurv::RentalRecord& rental : season.shell->runtime().state.lists.workspace.rentalList)
        if (const std::string start = rental.start_time.value_or(std::string()); start.starts_with(today))
            lines << QString::fromStdString(rental.client_name + "  " + start + "  " + rental.inventory_name);
    return lines;
}

// The bikes the workspace load read, one line each.
// (all of them, or those at the chosen point).
QStringList plainBikeLines(SeasonShell& season, bool atPoint = false) {
    const nurv::AppShellState& state = season.shell->runtime().state;
    const std::string pointName = state.selectedPoint ? state.selectedPoint->name : std::string();
    QStringList lines;
    for (const nurv::InventoryItemRecord& bike : state.lists.workspace.bikes)
        if (!atPoint || bike.point_name == pointName)
            lines << QString::fromStdString(bike.name + "  " + std::to_string(bike.inventory_number.value_or(0)) +
                                            "  " + bike.category + "  " + bike.status);
    return lines;
}

QStringList plainAllBikeLines(SeasonShell& season) { return plainBikeLines(season); }

// The board's bike column: the point's bikes the workspace load read.
QStringList plainBoardLines(SeasonShell& season) { return plainBikeLines(season, true); }

// One bar of the board's day: a rental or booking of a bike, its hours of
// the day and its client.
struct PlainBoardBar {
    std::string id;
    double fromHour = 0;
    double toHour = 0;
    QString label;
};

// The board's day plainly: the point's bikes by name, and by bike the bars
// of the rentals of the list's first page that started today and of the
// point's bookings of today, both already read by the workspace load.
struct PlainBoardDay {
    std::vector<std::string> bikes;
    std::map<std::string, std::vector<PlainBoardBar>> bars;
};

double hourOfDay(const std::optional<std::string>& moment, double otherwise) {
    const QDateTime at = QDateTime::fromString(QString::fromStdString(moment.value_or(std::string())), Qt::ISODate);
    if (!at.isValid()) return otherwise;
    const QTime local = at.toLocalTime().time();
    return local.hour() + local.minute() / 60.0;
}

PlainBoardDay plainBoardDay(SeasonShell& season) {
    const nurv::AppShellState& state = season.shell->runtime().state;
    const std::string pointName = state.selectedPoint ? state.selectedPoint->name : std::string();
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    PlainBoardDay day;
    for (const nurv::InventoryItemRecord& bike : state.lists.workspace.bikes)
        if (bike.point_name == pointName) day.bikes.push_back(bike.name);
    std::sort(day.bikes.begin(), day.bikes.end());
    for (const nurv::RentalRecord& rental : state.lists.workspace.rentalList) {
        if (!rental.start_time.value_or(std::string()).starts_with(today)) continue;
        const double from = hourOfDay(rental.start_time, 0);
        day.bars[rental.inventory_name].push_back({rental.group_id.value_or(std::string()), from,
                                                   hourOfDay(rental.end_time, from + 1),
                                                   QString::fromStdString(rental.client_name)});
    }
    for (const nurv::BookingRecord& booking : state.bookings) {
        if (booking.point_name != pointName || !booking.start_time.value_or(std::string()).starts_with(today)) continue;
        const double from = hourOfDay(booking.start_time, 0);
        day.bars[booking.inventory_name].push_back({"booking:" + std::to_string(booking.id), from,
                                                    hourOfDay(booking.end_time, from + 1),
                                                    QString::fromStdString(booking.client_name)});
    }
    return day;
}

// The plain board: a row a bike in view with its name, the day's hour grid
// and its bars, drawn with the painter alone.
class PlainBoardView : public QWidget {
public:
    explicit PlainBoardView(PlainBoardDay day) : day_(std::move(day)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        constexpr int kRowHeight = 44;
        constexpr int kBikeColumn = 200;
        QPainter painter(this);
        const double hourWidth = (width() - kBikeColumn) / 24.0;
        for (int hour = 0; hour <= 24; ++hour) {
            const int x = kBikeColumn + static_cast<int>(hour * hourWidth);
            painter.drawLine(x, 0, x, height());
        }
        for (std::size_t row = 0; row < day_.bikes.size() && static_cast<int>(row) * kRowHeight < height(); ++row) {
            const int top = static_cast<int>(row) * kRowHeight;
            painter.drawLine(0, top + kRowHeight, width(), top + kRowHeight);
            painter.drawText(QRect(8, top, kBikeColumn - 16, kRowHeight), Qt::AlignVCenter,
                             QString::fromStdString(day_.bikes[row]));
            const auto bars = day_.bars.find(day_.bikes[row]);
            if (bars == day_.bars.end()) continue;
            for (const PlainBoardBar& bar : bars->second) {
                const QRect rect(kBikeColumn + static_cast<int>(bar.fromHour * hourWidth), top + 6,
                                 std::max(4, static_cast<int>((bar.toHour - bar.fromHour) * hourWidth)),
                                 kRowHeight - 12);
                painter.fillRect(rect, QColor(90, 140, 220));
                painter.drawText(rect, Qt::AlignVCenter, bar.label);
            }
        }
    }

private:
    PlainBoardDay day_;
};

void paintPlainBoard(SeasonShell& season) {
    PlainBoardView view(plainBoardDay(season));
    paintFirstFrame(view);
}

// Empty when every bike row ours' board built shows the bars the plain
// day gives that bike (the same rentals and bookings); else the first
// that differs.
std::string boardBarsDifference(QWidget& screen, SeasonShell& season) {
    const nurv::RentalScheduleBoard* board = screen.findChild<nurv::RentalScheduleBoard*>();
    if (board == nullptr || board->canvas() == nullptr) return "ours shows no board";
    const PlainBoardDay day = plainBoardDay(season);
    int rows = 0;
    std::size_t bars = 0;
    for (const nurv::InventoryItemRecord& bike : board->bikes()) {
        const nurv::RentalScheduleRow* row = board->canvas()->rowOf(bike.id);
        if (row == nullptr) continue;
        ++rows;
        std::vector<std::string> ours;
        for (const auto& [rental, span] : row->records().rentals) ours.push_back(rental.group_id.value_or(""));
        for (const auto& [booking, span] : row->records().bookings)
            ours.push_back("booking:" + std::to_string(booking.id));
        std::vector<std::string> plain;
        if (const auto bars = day.bars.find(bike.name); bars != day.bars.end())
            for (const PlainBoardBar& bar : bars->second) plain.push_back(bar.id);
        std::sort(ours.begin(), ours.end());
        std::sort(plain.begin(), plain.end());
        bars += ours.size();
        if (ours != plain)
            return bike.name + ": ours draws " + std::to_string(ours.size()) + " bars, the plain peer " +
                   std::to_string(plain.size());
    }
    if (rows == 0) return "ours' board built no rows";
    // The season has today's rentals at the point: rows without a bar would
    // compare nothing.
    return bars == 0 ? "ours' board drew no bars on the rows it built" : std::string();
}

// The clients the workspace load read (sorted by name, at most 10000).
QStringList plainClientLines(SeasonShell& season) {
    QStringList lines;
    for (const nurv::ClientRecord& client : season.shell->runtime().state.lists.clients)
        lines << QString::fromStdString(nurv::clientDisplayName(client) + "  " + client.phone + "  " +
                                        std::to_string(client.balance.roubles()));
    return lines;
}

// The repairs the workspace load read that were made today.
QStringList plainTodayRepairLines(SeasonShell& season) {
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    QStringList lines;
    for (const nurv::RepairRecord& repair : season.shell->runtime().state.repairs)
        if (repair.created_at.value_or(std::string()).starts_with(today))
            lines << QString::fromStdString(repair.client_name + "  " + repair.status);
    return lines;
}

// The cash journal's rows from the cash lists the shell holds (the period's
// bundle when one was asked for, else today's of the chosen point), as the
// section paints them: its incomes and expenses, newest first.
QStringList plainCashPageLines(SeasonShell& season) {
    const nurv::AppShellState& state = season.shell->runtime().state;
    const nurv::CashHistoryState& cash = state.lists.cash;
    const std::optional<nurv::CashListBundle>& scoped = state.selectedPoint ? cash.today : cash.todayAllPoints;
    const nurv::CashListBundle* source = cash.bundle ? &*cash.bundle : (scoped ? &*scoped : nullptr);
    QStringList lines;
    if (source == nullptr) return lines;
    // The day as the journal's date cell shows it.
    const auto day = [](const std::string& date) {
        return QDate::fromString(QString::fromStdString(date.substr(0, 10)), Qt::ISODate)
            .toString(QStringLiteral("dd.MM.yyyy"));
    };
    for (const nurv::CashIncomeRecord& income : source->incomes)
        lines << day(income.date) +
                     QString::fromStdString("  " + income.category + "  " + std::to_string(income.amount.roubles()) +
                                            "  " + income.payment_type);
    for (const nurv::CashOperationRecord& expense : source->expenses)
        lines << day(expense.date) +
                     QString::fromStdString("  " + expense.category + "  " + std::to_string(expense.amount.roubles()) +
                                            "  " + expense.payment_type);
    return lines;
}

// The catalogue's services the workspace load read, with the columns their
// rows show.
QStringList plainServiceLines(SeasonShell& season) {
    QStringList lines;
    for (const nurv::ServiceRecord& service : season.shell->runtime().state.lists.workspace.services)
        lines << QString::fromStdString(service.name + "  " + service.description + "  " + service.category + "  " +
                                        std::to_string(service.price.roubles()) + "  " +
                                        std::to_string(service.labor_minutes));
    return lines;
}

bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// The work desk at "p0": the running rentals read from the file (on the
// cache's open-rental column), with their items and clients read by id, a
// rental due back when its first item is, the overdue ones (the five due
// longest ago) and those due within the hour as rows; of the repairs the
// workspace load read at the point, the eight oldest in work and the first
// five awaiting payment. The lines as deskRowLines gives ours', sorted.
QStringList plainDeskLines(SeasonShell& season) {
    const PlainDatabase plain(season.databaseFile());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<std::pair<QDateTime, std::string>> overdue;
    QStringList lines;
    for (const nurv::Json& rental : plainPayloads(plain.db,
                                                  "SELECT payload_json, entity_id FROM next_entity_cache WHERE "
                                                  "entity_type = 'rentals' AND operation <> 'delete' AND "
                                                  "lifecycle_key = 'open' AND point_id = ?",
                                                  {kPoint})) {
        const std::string id = rental.value("entity_id", std::string());
        QDateTime due;
        for (const nurv::Json& item : plainPayloads(plain.db,
                                                    "SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                                    "'rental_items' AND parent_id = ? AND operation <> 'delete'",
                                                    {id})) {
            const QDateTime end =
                QDateTime::fromString(QString::fromStdString(item.value("end_time", std::string())), Qt::ISODate);
            if (end.isValid() && (!due.isValid() || end < due)) due = end;
        }
        if (!due.isValid() || due > now.addSecs(3600)) continue;
        const std::vector<nurv::Json> clients = plainPayloads(
            plain.db,
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'clients' AND entity_id = ? AND "
            "operation <> 'delete'",
            {rental.value("client_id", std::string())});
        const std::string client = clients.empty() ? std::string() : clients.front().value("full_name", std::string());
        if (due < now)
            overdue.emplace_back(due, client);
        else
            lines << QString::fromStdString("rental  " + client);
    }
    std::stable_sort(overdue.begin(), overdue.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < overdue.size() && i < 5; ++i)
        lines << QString::fromStdString("rental  " + overdue[i].second);
    const nurv::AppShellState& state = season.shell->runtime().state;
    const std::string pointName = state.selectedPoint ? state.selectedPoint->name : std::string();
    std::vector<const nurv::RepairRecord*> open;
    int unpaid = 0;
    for (const nurv::RepairRecord& repair : state.repairs) {
        if (repair.point_name != pointName) continue;
        if (!isOneOf(repair.status, {"issued", "closed", "cancelled", "canceled", "done"})) open.push_back(&repair);
        if (unpaid < 5 && isOneOf(repair.status, {"ready", "issued"}) && repair.payment_status != "paid" &&
            repair.price > repair.paid_amount) {
            ++unpaid;
            lines << QString::fromStdString("unpaid  " + repair.client_name + "  " +
                                            std::to_string((repair.price - repair.paid_amount).roubles()));
        }
    }
    std::stable_sort(open.begin(), open.end(), [](const nurv::RepairRecord* a, const nurv::RepairRecord* b) {
        return a->created_at.value_or(std::string()) < b->created_at.value_or(std::string());
    });
    for (std::size_t i = 0; i < open.size() && i < 8; ++i)
        lines << QString::fromStdString("repair  " + open[i]->client_name + "  " + open[i]->status);
    lines.sort();
    return lines;
}

void rentalsSectionOurs(benchmark::State& state) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    SeasonShell& season = *loaded;
    // The section's first open reads the whole list; the figure is the open
    // after it, with the cache unchanged.
    std::unique_ptr<QWidget> first(season.buildSection(nurv::AppSection::rental));
    first.reset();
    for (auto _ : state) {
        std::unique_ptr<QWidget> screen(season.buildSection(nurv::AppSection::rental));
        if (!screen) {
            state.SkipWithError("the rentals section built no screen");
            return;
        }
        paintFirstFrame(*screen);
    }
}

// Writes a new name and balance into the client of the point's rentals
// "rn-0" and "rn-40000": the records of those rentals show the new name.
void changeOneClient(nurv::EntityCacheStore& store, int round) {
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, "2026-05-01T18:06:00Z", "cl-0", "clients",
                                   nurv::Json{{"full_name", "Клиентов Клиент " + std::to_string(round)},
                                              {"phone", "+79160000000"},
                                              {"balance", round % 500}},
                                   std::nullopt);
    });
}

void rentalsSectionWholeReadOurs(benchmark::State& state) {
    SeasonShell& season = seasonShell();
    nurv::EntityCacheStore& store = season.shell->runtime().services.entityCache.get();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeOneClient(store, ++round);
        state.ResumeTiming();
        std::unique_ptr<QWidget> screen(season.buildSection(nurv::AppSection::rental));
        if (!screen) {
            state.SkipWithError("the rentals section built no screen");
            return;
        }
        paintFirstFrame(*screen);
    }
}

// The list's first page read plainly, checked first to lay out as many rows
// as ours' re-open shows.
void rentalsSectionRaw(benchmark::State& state) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    {
        std::unique_ptr<QWidget> screen(loaded->buildSection(nurv::AppSection::rental));
        if (!screen) {
            state.SkipWithError("the rentals section built no screen");
            return;
        }
        paintFirstFrame(*screen);
        if (const std::string difference = rowsDifference(shownRows(*screen), plainTodayRentalLines(*loaded));
            !difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
    }
    for (auto _ : state) paintPlainList(plainTodayRentalLines(*loaded));
}

// After changeOneClient: the client read again by its id, the point's
// rentals that name it found in the file, and the list's lines of today
// laid out from the shell's list with that client's new name on its rows.
QStringList plainRenamedClientTodayLines(SeasonShell& season) {
    const PlainDatabase plain(season.databaseFile());
    const std::vector<nurv::Json> clients = plainPayloads(
        plain.db,
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'clients' AND entity_id = 'cl-0' AND "
        "operation <> 'delete'",
        {});
    const std::string name = clients.empty() ? std::string() : clients.front().value("full_name", std::string());
    std::set<std::string> renamed;
    for (const nurv::Json& rental : plainPayloads(plain.db,
                                                  "SELECT '{}', entity_id FROM next_entity_cache WHERE entity_type = "
                                                  "'rentals' AND point_id = ? AND operation <> 'delete' AND "
                                                  "json_extract(payload_json, '$.client_id') = 'cl-0'",
                                                  {kPoint}))
        renamed.insert(rental.value("entity_id", std::string()));
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    QStringList lines;
    for (const nurv::RentalRecord& rental : season.shell->runtime().state.lists.workspace.rentalList) {
        const std::string start = rental.start_time.value_or(std::string());
        if (!start.starts_with(today)) continue;
        const bool named = rental.group_id && renamed.contains(nurv::trimText(*rental.group_id));
        lines << QString::fromStdString((named ? name : rental.client_name) + "  " + start + "  " +
                                        rental.inventory_name);
    }
    return lines;
}

// The same client renamed before each round; checked first to lay out as
// many rows as ours shows after such a change.
void rentalsSectionWholeReadRaw(benchmark::State& state) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    nurv::EntityCacheStore& store = loaded->shell->runtime().services.entityCache.get();
    int round = 1000;
    {
        changeOneClient(store, ++round);
        std::unique_ptr<QWidget> screen(loaded->buildSection(nurv::AppSection::rental));
        if (!screen) {
            state.SkipWithError("the rentals section built no screen");
            return;
        }
        paintFirstFrame(*screen);
        if (const std::string difference = rowsDifference(shownRows(*screen), plainRenamedClientTodayLines(*loaded));
            !difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        changeOneClient(store, ++round);
        state.ResumeTiming();
        paintPlainList(plainRenamedClientTodayLines(*loaded));
    }
}

// Writes a new amount into one rental of the point.
void changeOneRental(nurv::EntityCacheStore& store, int round) {
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, "2026-05-01T18:06:00Z", "rn-0", "rentals",
                                   nurv::Json{{"client_id", "cl-0"},
                                              {"status", "closed"},
                                              {"point_id", kPoint},
                                              {"employee_id", "e0"},
                                              {"tariff_id", "t0"},
                                              {"start_time", "2026-05-01T10:00:00Z"},
                                              {"planned_end_time", "2026-05-01T18:00:00Z"},
                                              {"deposit", 3000},
                                              {"total_amount", 700 + round % 300},
                                              {"created_at", "2026-05-01T09:55:00Z"},
                                              {"updated_at", "2026-05-01T18:06:00Z"}},
                                   std::nullopt);
    });
}

void rentalsSectionRefreshOurs(benchmark::State& state) {
    SeasonShell& season = seasonShell();
    nurv::EntityCacheStore& store = season.shell->runtime().services.entityCache.get();
    std::unique_ptr<QWidget> screen(season.buildSection(nurv::AppSection::rental));
    if (!screen) {
        state.SkipWithError("the rentals section built no screen");
        return;
    }
    paintFirstFrame(*screen);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeOneRental(store, ++round);
        state.ResumeTiming();
        if (!nurv::refreshSectionScreen(screen.get())) {
            state.SkipWithError("the rentals section has no refresh");
            return;
        }
        QApplication::processEvents();
        QImage image(screen->size(), QImage::Format_ARGB32);
        screen->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The changed rental read again by its id and shown when it started today
// (the list's dates), the list painted again.
void rentalsSectionRefreshRaw(benchmark::State& state) {
    SeasonShell& season = seasonShell();
    QStringListModel model(plainTodayRentalLines(season));
    QListView view;
    view.setModel(&model);
    paintFirstFrame(view);
    const PlainDatabase plain(season.databaseFile());
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    for (auto _ : state) {
        const std::vector<nurv::Json> changed = plainPayloads(plain.db,
                                                              "SELECT payload_json FROM next_entity_cache WHERE "
                                                              "entity_type = 'rentals' AND entity_id = 'rn-0'",
                                                              {});
        if (!changed.empty() && changed.front().value("start_time", std::string()).starts_with(today)) {
            if (model.rowCount() == 0) model.insertRows(0, 1);
            model.setData(model.index(0), QString::fromStdString(changed.front().dump()));
        }
        QApplication::processEvents();
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The shared shell of the desk benches with rentals running, its workspace
// loaded; ended before the application object.
std::unique_ptr<SeasonShell> runningShellHolder;

SeasonShell* loadedDeskShell(benchmark::State& state, int runningRentals) {
    if (runningRentals == 0) return loadedSeasonShell(state);
    if (!runningShellHolder) runningShellHolder = std::make_unique<SeasonShell>(runningRentals);
    if (const std::string& error = runningShellHolder->loadWorkspaceOnce(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return runningShellHolder.get();
}

void homeWorkDeskOurs(benchmark::State& state, int runningRentals) {
    SeasonShell* loaded = loadedDeskShell(state, runningRentals);
    if (loaded == nullptr) return;
    SeasonShell& season = *loaded;
    for (auto _ : state) {
        std::unique_ptr<nurv::WorkDeskPanel> desk(season.shell->buildWorkDesk());
        paintFirstFrame(*desk);
    }
}

// Rounds each on a fresh shell over a copy of the season (nothing kept from
// an earlier open), its workspace loaded, untimed. `open` times what it
// opens between its own resume and pause of the timing and gives an error
// text, empty when it opened.
template <typename Open>
void firstOpenRounds(benchmark::State& state, Open&& open, int runningRentals = 0) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto fresh = std::make_unique<SeasonShell>(runningRentals);
            std::string error = fresh->loadWorkspaceOnce();
            if (error.empty()) error = open(*fresh);
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                break;
            }
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        state.ResumeTiming();
    }
}

// The work desk as the sign-in shows it first (with that many rentals
// running at the point).
void homeWorkDeskFirstOpenOurs(benchmark::State& state, int runningRentals) {
    firstOpenRounds(
        state,
        [&state](SeasonShell& fresh) {
            state.ResumeTiming();
            std::unique_ptr<nurv::WorkDeskPanel> desk(fresh.shell->buildWorkDesk());
            paintFirstFrame(*desk);
            state.PauseTiming();
            return std::string();
        },
        runningRentals);
}

// Ours' desk built on the shell and its rows beside the plain peer's: empty
// when they are the same lines, else the first difference.
std::string deskDifference(SeasonShell& season) {
    std::unique_ptr<nurv::WorkDeskPanel> desk(season.shell->buildWorkDesk());
    paintFirstFrame(*desk);
    return linesDifference(deskRowLines(desk->model()), plainDeskLines(season));
}

// From the same loaded workspace as ours: the plain desk, checked first to
// give the same rows as ours.
void homeWorkDeskRaw(benchmark::State& state, int runningRentals) {
    SeasonShell* season = loadedDeskShell(state, runningRentals);
    if (season == nullptr) return;
    if (const std::string difference = deskDifference(*season); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    state.counters["rows"] = static_cast<double>(plainDeskLines(*season).size());
    for (auto _ : state) paintPlainList(plainDeskLines(*season));
}

// The peer of the desk's first open: on a fresh shell of its own (its
// workspace loaded, nothing else read), as ours' first open, checked first
// to give the same rows as ours there.
void homeWorkDeskFirstOpenRaw(benchmark::State& state, int runningRentals) {
    auto fresh = std::make_unique<SeasonShell>(runningRentals);
    if (const std::string& error = fresh->loadWorkspaceOnce(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (const std::string difference = deskDifference(*fresh); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    state.counters["rows"] = static_cast<double>(plainDeskLines(*fresh).size());
    for (auto _ : state) paintPlainList(plainDeskLines(*fresh));
    fresh.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every point with what its row counts, and the card of the chosen point.
// One line per point: its name with the counts of its bikes, its running
// rentals and its open repairs, counted on the cache's point and lifecycle
// columns; the row of "p0", the chosen point, with its card beside it: its
// bikes, running rentals, open repairs and the free bikes among them.
QStringList plainPointLoads(SeasonShell& season) {
    const PlainDatabase plain(season.databaseFile());
    const std::string counts =
        "(SELECT COUNT(*) FROM next_entity_cache b WHERE b.entity_type = 'bikes' AND b.operation <> 'delete' AND "
        "b.point_id = p.entity_id) || ' ' || (SELECT COUNT(*) FROM next_entity_cache x WHERE x.entity_type = "
        "'rentals' AND x.operation <> 'delete' AND x.lifecycle_key = 'open' AND x.point_id = p.entity_id) || ' ' || "
        "(SELECT COUNT(*) FROM next_entity_cache r WHERE r.entity_type = 'repairs' AND r.operation <> 'delete' AND "
        "r.lifecycle_key = 'open' AND r.point_id = p.entity_id)";
    QStringList lines;
    for (const nurv::Json& point : plainPayloads(
             plain.db,
             "SELECT p.payload_json, " + counts +
                 " FROM next_entity_cache p WHERE p.entity_type = 'rental_points' AND p.operation <> 'delete'",
             {}))
        lines << QString::fromStdString(point.value("name", std::string()) + "  " +
                                        point.value("entity_id", std::string()));
    for (const nurv::Json& card :
         plainPayloads(plain.db,
                       "SELECT p.payload_json, " + counts +
                           " || ' ' || (SELECT COUNT(*) FROM next_entity_cache f WHERE f.entity_type = 'bikes' AND "
                           "f.operation <> 'delete' AND f.point_id = p.entity_id AND lower(coalesce(json_extract("
                           "f.payload_json, '$.status'), '')) IN ('', 'free', 'available')) FROM next_entity_cache p "
                           "WHERE p.entity_type = 'rental_points' AND p.operation <> 'delete' AND p.entity_id = ?",
                       {kPoint}))
        for (QString& line : lines)
            if (line.startsWith(QString::fromStdString(card.value("name", std::string()) + "  ")))
                line += QStringLiteral("  ") + QString::fromStdString(card.value("entity_id", std::string()));
    return lines;
}

// Moves the bike "b1" to the point "p1" (its seeded one) in an even round,
// else to "p2", and lets the shell apply it to its lists, as the sync's
// scoped refresh does.
void moveOneBike(SeasonShell& season, int round) {
    nurv::AppShellRuntime& runtime = season.shell->runtime();
    nurv::EntityCacheStore& store = runtime.services.entityCache.get();
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        store.upsertEntityCacheRow(db, "2026-05-01T18:06:00Z", "b1", "bikes",
                                   nurv::Json{{"name", "Велосипед 1"},
                                              {"category", "adult"},
                                              {"status", "Available"},
                                              {"point_id", round % 2 == 0 ? "p1" : "p2"},
                                              {"price", 350},
                                              {"inventory_number", "1"}},
                                   std::nullopt);
    });
    QCoro::waitFor(runtime.lists.runScopedRefreshPass(nurv::planScopedRefresh({"bikes"})));
    QApplication::processEvents();
}

// «Точки» opened after a list change: built with its first frame, then the
// turns of the event loop until it shows the counts, painted again when
// they came after the first frame. The longest turn (the build with the
// first frame counts as one) is a counter. The bike goes back at the end.
void pointsAfterListChangeOurs(benchmark::State& state) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    SeasonShell& season = *loaded;
    const SectionOpenerRole role(season.shell->runtime().state, nurv::AppSection::points);
    double longestTurnMs = 0;
    const auto timedTurn = [&](const std::function<void()>& turn) {
        const auto start = std::chrono::steady_clock::now();
        turn();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        longestTurnMs = std::max(longestTurnMs, took.count());
    };
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveOneBike(season, ++round);
        state.ResumeTiming();
        std::unique_ptr<QWidget> screen;
        nurv::PointsAdminPanel* panel = nullptr;
        timedTurn([&] {
            screen.reset(season.buildSection(nurv::AppSection::points));
            panel = qobject_cast<nurv::PointsAdminPanel*>(screen.get());
            if (panel != nullptr) paintFirstFrame(*screen);
        });
        if (panel == nullptr) {
            state.SkipWithError("the points section built no panel");
            return;
        }
        if (!panel->inputs().loading) continue;
        while (panel->inputs().loading) timedTurn([] { QApplication::processEvents(); });
        timedTurn([&] {
            QImage image(screen->size(), QImage::Format_ARGB32);
            screen->render(&image);
            benchmark::DoNotOptimize(image.constBits());
        });
    }
    state.counters["longest_turn_ms"] = longestTurnMs;
    moveOneBike(season, 0);
}

void pointsAfterListChangeRaw(benchmark::State& state) {
    for (auto _ : state) paintPlainList(plainPointLoads(seasonShell()));
}

// A section opened after the workspace load, and the plain read of the rows
// it shows (none for a section whose rows are not the season's).
struct SectionOpen {
    const char* name;
    nurv::AppSection section;
    // The plain peer over the same loaded shell: the lines it lays out.
    std::function<QStringList(SeasonShell& season)> peer;
    // The stored view the section opens in (the rentals board).
    std::map<std::string, std::string> viewPreferences;
    // The type of the rows of its own list, one of which changes before
    // the open after a change (at the point "p0" for a point's list).
    const char* ownType = nullptr;
    bool ownAtPoint = true;
    // A peer that draws more than a list (the board's bars and grid): what
    // its timing paints, and the check of ours' values beside its own.
    std::function<void(SeasonShell& season)> paintPeer;
    std::function<std::string(QWidget& screen, SeasonShell& season)> peerValuesDifference;
};

// What the section's peer paints in its timing: its own drawing, else its
// lines in a plain list.
void paintPeerOf(const SectionOpen& open, SeasonShell& season) {
    if (open.paintPeer)
        open.paintPeer(season);
    else
        paintPlainList(open.peer(season));
}

// Empty when the peer's rows are ours' by value (and its own drawing's
// values too); else what differs.
std::string peerDifference(const SectionOpen& open, QWidget& screen, SeasonShell& season) {
    if (std::string difference = shownValuesDifference(screen, open.peer(season)); !difference.empty())
        return difference;
    return open.peerValuesDifference ? open.peerValuesDifference(screen, season) : std::string();
}

std::vector<SectionOpen> sectionOpens() {
    using nurv::AppSection;
    std::vector<SectionOpen> opens = {
        // The clients the workspace load read (the first 10000 of the
        // season's by name), in one scrolled list.
        {"Clients", AppSection::clients, plainClientLines, {}, "clients", false},
        {"Rentals", AppSection::rental, plainTodayRentalLines, {}, "rentals"},
        // The day's schedule of the bikes and their rentals and bookings.
        {"Board",
         AppSection::rental,
         plainBoardLines,
         {{"rental.view", "board"}},
         "rentals",
         true,
         paintPlainBoard,
         boardBarsDifference},
        // The bikes the workspace load read.
        {"Inventory", AppSection::inventory, plainAllBikeLines, {}, "bikes"},
        // The repairs the workspace load read, those made today (the list's
        // dates).
        {"Repairs", AppSection::repair, plainTodayRepairLines, {}, "repairs"},
        // The catalogue's services the workspace load read.
        {"Services", AppSection::services, plainServiceLines, {}, "services", false},
        // The cash journal's first page the shell holds.
        {"Cash", AppSection::cash, plainCashPageLines, {}, "cash_operations"},
        // The bookings, the shop's catalogue, the payroll and the partners
        // draw their rows in widgets of their own (the shop's first frame
        // shows none of its goods), which shownRows cannot count: they have
        // no checked peer yet and are timed alone.
        {"Bookings", AppSection::bookings, nullptr, {}, "bookings"},
        {"Shop", AppSection::shop, nullptr, {}, "bikes"},
        {"Points", AppSection::points, plainPointLoads},
        {"Payroll", AppSection::payroll, nullptr},
        {"Partners", AppSection::partners, nullptr},
    };
    for (AppSection section :
         {AppSection::workshop, AppSection::parts, AppSection::employees, AppSection::schedule,
          AppSection::superAdminCenter, AppSection::users, AppSection::settings, AppSection::help, AppSection::export_,
          AppSection::diagnostics, AppSection::reports, AppSection::analytics})
        opens.push_back({nullptr, section, {}, {}});
    return opens;
}

std::string sectionOpenName(const SectionOpen& open) {
    if (open.name != nullptr) return open.name;
    std::string name(nurv::enumValueName(open.section));
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The stored view the section opens in, held while it lives.
class StoredSectionView {
public:
    StoredSectionView(nurv::UiPreferenceStore& preferences, const SectionOpen& open)
        : preferences_(preferences), open_(open) {
        if (!open_.viewPreferences.empty()) preferences_.saveUserViewPreferences(open_.viewPreferences);
    }
    ~StoredSectionView() {
        if (open_.viewPreferences.empty()) return;
        std::map<std::string, std::string> back;
        for (const auto& [name, value] : open_.viewPreferences) back[name] = std::string();
        preferences_.saveUserViewPreferences(back);
    }
    StoredSectionView(const StoredSectionView&) = delete;
    StoredSectionView& operator=(const StoredSectionView&) = delete;

private:
    nurv::UiPreferenceStore& preferences_;
    const SectionOpen& open_;
};

// The re-open: the figure is the open after the first one, nothing changed.
void sectionOpenOurs(benchmark::State& state, const SectionOpen& open) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    SeasonShell& season = *loaded;
    const StoredSectionView view(*season.preferences, open);
    const SectionOpenerRole role(season.shell->runtime().state, open.section);
    std::unique_ptr<QWidget> first(season.buildSection(open.section));
    if (!first) {
        state.SkipWithError("the section built no screen");
        return;
    }
    first.reset();
    for (auto _ : state) {
        std::unique_ptr<QWidget> screen(season.buildSection(open.section));
        paintShownFrame(*screen);
    }
}

// The first open after a sign-in, as a person meets it: a fresh shell over
// a copy of the season (nothing kept from an earlier open), its workspace
// loaded, untimed; then the section selected through the shell (which
// starts its loads), its screen built, shown and painted.
void sectionFirstOpenOurs(benchmark::State& state, const SectionOpen& open) {
    firstOpenRounds(state, [&state, &open](SeasonShell& fresh) {
        const StoredSectionView view(*fresh.preferences, open);
        nurv::AppShellState& shellState = fresh.shell->runtime().state;
        const SectionOpenerRole role(shellState, open.section);
        state.ResumeTiming();
        QCoro::waitFor(nurv::openSection(&shellState, open.section));
        std::unique_ptr<QWidget> screen(fresh.buildSection(open.section));
        if (screen) paintShownFrame(*screen);
        state.PauseTiming();
        return screen ? std::string() : std::string("the section built no screen");
    });
}

// Writes a new update time into the first row of the section's own list
// and lets the shell apply it to its lists, as the sync's scoped refresh
// does.
void changeOwnRow(SeasonShell& season, const SectionOpen& open, int round) {
    nurv::AppShellRuntime& runtime = season.shell->runtime();
    nurv::EntityCacheStore& store = runtime.services.entityCache.get();
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        const std::string sql = std::string(
                                    "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ? AND "
                                    "operation <> 'delete'") +
                                (open.ownAtPoint ? " AND point_id = ?" : "") + " ORDER BY entity_id LIMIT 1";
        nurv::SqlParams params{open.ownType};
        if (open.ownAtPoint) params.push_back(kPoint);
        const std::optional<nurv::Json> row = db.queryOne(sql, params);
        if (!row) return;
        nurv::Json payload = nurv::Json::parse(row->value("payload_json", std::string("{}")));
        const std::string second = std::to_string(10 + round % 50);
        payload["updated_at"] = "2026-05-01T18:06:" + second + "Z";
        store.upsertEntityCacheRow(db, "2026-05-01T18:06:" + second + "Z", row->value("entity_id", std::string()),
                                   open.ownType, payload, std::nullopt);
    });
    QCoro::waitFor(runtime.lists.runScopedRefreshPass(nurv::planScopedRefresh({open.ownType})));
    QApplication::processEvents();
}

// The open after one row of the section's own list changed (the shell's
// lists applied it), on the kept shell.
void sectionAfterChangeOurs(benchmark::State& state, const SectionOpen& open) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    SeasonShell& season = *loaded;
    const StoredSectionView view(*season.preferences, open);
    const SectionOpenerRole role(season.shell->runtime().state, open.section);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeOwnRow(season, open, ++round);
        state.ResumeTiming();
        std::unique_ptr<QWidget> screen(season.buildSection(open.section));
        if (!screen) {
            state.SkipWithError("the section built no screen");
            return;
        }
        paintShownFrame(*screen);
    }
}

// From the shared shell with its workspace loaded (the rows the load read
// are the peer's as they are ours): checked first to lay out as many rows as
// ours' screen shows there.
void sectionOpenRaw(benchmark::State& state, const SectionOpen& open) {
    SeasonShell* loaded = loadedSeasonShell(state);
    if (loaded == nullptr) return;
    SeasonShell& season = *loaded;
    {
        const StoredSectionView view(*season.preferences, open);
        const SectionOpenerRole role(season.shell->runtime().state, open.section);
        std::unique_ptr<QWidget> screen(season.buildSection(open.section));
        if (!screen) {
            state.SkipWithError("the section built no screen");
            return;
        }
        paintShownFrame(*screen);
        if (const std::string difference = peerDifference(open, *screen, season); !difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(open.peer(season).size());
    for (auto _ : state) paintPeerOf(open, season);
}

// From a fresh shell with its workspace loaded, as ours' first open: the
// peer over its lists and file, checked first to lay out as many rows as
// ours' first open shows on that shell.
void sectionFirstOpenRaw(benchmark::State& state, const SectionOpen& open) {
    auto fresh = std::make_unique<SeasonShell>();
    if (const std::string& error = fresh->loadWorkspaceOnce(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        const StoredSectionView view(*fresh->preferences, open);
        nurv::AppShellState& shellState = fresh->shell->runtime().state;
        const SectionOpenerRole role(shellState, open.section);
        QCoro::waitFor(nurv::openSection(&shellState, open.section));
        std::unique_ptr<QWidget> screen(fresh->buildSection(open.section));
        if (!screen) {
            state.SkipWithError("the section built no screen");
            return;
        }
        paintShownFrame(*screen);
        if (const std::string difference = peerDifference(open, *screen, *fresh); !difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(open.peer(*fresh).size());
    for (auto _ : state) paintPeerOf(open, *fresh);
    fresh.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fresh shell costs a copy of the season and its workspace load: a few
// rounds of the first open are enough.
constexpr int kFirstOpenRounds = 2;

void registerSectionOpens() {
    static const std::vector<SectionOpen> opens = sectionOpens();
    const SeasonShell& season = seasonShell();
    std::vector<const SectionOpen*> mounted;
    for (const SectionOpen& open : opens)
        if (season.builders.count(open.section) != 0) mounted.push_back(&open);
    const auto pair = [](const SectionOpen& open, const std::string& work, auto ours) {
        benchmark::RegisterBenchmark((work + (open.peer ? "/ours" : "/open")).c_str(), ours, open)
            ->Unit(benchmark::kMillisecond);
        if (open.peer)
            benchmark::RegisterBenchmark((work + "/raw").c_str(), sectionOpenRaw, open)->Unit(benchmark::kMillisecond);
    };
    // The shared shell's opens first: some sections keep what their first
    // build saw of a shell, so the shared shell opens nothing after a fresh
    // shell of a first open has gone.
    for (const SectionOpen* open : mounted) {
        const std::string base = sectionOpenName(*open);
        if (open->ownType != nullptr) pair(*open, base + "OpenAfterChange", sectionAfterChangeOurs);
        pair(*open, base + "Open", sectionOpenOurs);
    }
    for (const auto& [work, running] : {std::pair<const char*, int>{"HomeWorkDeskFirstOpen", 0},
                                        std::pair<const char*, int>{"HomeWorkDeskRunningFirstOpen", kRunningRentals}}) {
        benchmark::RegisterBenchmark((std::string(work) + "/ours").c_str(), homeWorkDeskFirstOpenOurs, running)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kFirstOpenRounds);
        benchmark::RegisterBenchmark((std::string(work) + "/raw").c_str(), homeWorkDeskFirstOpenRaw, running)
            ->Unit(benchmark::kMillisecond);
    }
    for (const SectionOpen* open : mounted) {
        const std::string base = sectionOpenName(*open);
        benchmark::RegisterBenchmark((base + "FirstOpen" + (open->peer ? "/ours" : "/open")).c_str(),
                                     sectionFirstOpenOurs, *open)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kFirstOpenRounds);
        if (open->peer)
            benchmark::RegisterBenchmark((base + "FirstOpen/raw").c_str(), sectionFirstOpenRaw, *open)
                ->Unit(benchmark::kMillisecond);
    }
}

// Runs the event loop for the time, so that the loads a screen started
// (their answers, their worker reads) come in.
void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr int kSectionSettleMs = 300;

// One section as a person opens it: selected through the shell (which
// starts its loads), its screen built, shown and painted, its loads let run,
// then closed for the next. False when the section built no screen.
bool openSectionOnce(SeasonShell& season, nurv::AppSection section) {
    nurv::AppShellState& state = season.shell->runtime().state;
    const SectionOpenerRole role(state, section);
    QCoro::waitFor(nurv::openSection(&state, section));
    std::unique_ptr<QWidget> screen(season.buildSection(section));
    if (!screen) return false;
    paintFirstFrame(*screen);
    runEventLoopFor(kSectionSettleMs);
    paintFirstFrame(*screen);
    screen.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// The resident set, its peak and the heap in use after a section closed.
void printMemoryStep(const std::string& step) {
    std::fprintf(stderr, "  after %-18s rss %6.1f MB  peak %6.1f MB  heap in use %6.1f MB\n", step.c_str(),
                 nurv::bench::statusMegabytes("VmRSS:"), nurv::bench::statusMegabytes("VmHWM:"),
                 nurv::bench::heapInUseMegabytes());
}

// After the workspace load, the home work desk and every mounted section
// opened once in the order of the sections: the peak resident set of the
// whole (the peak restarted after the seeding), the resident set after the
// load and after the last section was closed (before and after the heap
// gave its free pages back), and the file-backed part. Each section's
// resident set once it is closed goes to stderr. It runs first, on a shell
// of its own (ended after it), so that it counts no other benchmark's
// memory and the other benchmarks' shell keeps the state they start from.
void everySectionOnce(benchmark::State& state) {
    auto own = std::make_unique<SeasonShell>();
    SeasonShell& season = *own;
    state.counters["rss_seeded_mb"] = nurv::bench::statusMegabytes("VmRSS:");
    nurv::bench::resetPeakResidentSet();
    int opened = 0;
    for (auto _ : state) {
        if (const std::string& error = season.loadWorkspaceOnce(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["rss_loaded_mb"] = nurv::bench::statusMegabytes("VmRSS:");
        {
            std::unique_ptr<nurv::WorkDeskPanel> desk(season.shell->buildWorkDesk());
            paintFirstFrame(*desk);
        }
        printMemoryStep("home");
        for (const auto& entry : season.builders) {
            const nurv::AppSection section = entry.first;
            if (!openSectionOnce(season, section)) {
                state.SkipWithError(
                    ("the section " + std::string(nurv::enumValueName(section)) + " built no screen").c_str());
                return;
            }
            ++opened;
            printMemoryStep(std::string(nurv::enumValueName(section)));
        }
    }
    state.counters["sections"] = opened + 1;
    state.counters["peak_rss_mb"] = nurv::bench::statusMegabytes("VmHWM:");
    state.counters["rss_after_mb"] = nurv::bench::statusMegabytes("VmRSS:");
    state.counters["heap_in_use_mb"] = nurv::bench::heapInUseMegabytes();
    malloc_trim(0);
    state.counters["rss_trimmed_mb"] = nurv::bench::statusMegabytes("VmRSS:");
    state.counters["rss_file_mb"] = nurv::bench::statusMegabytes("RssFile:");
}

}  // namespace

// First, so that its figures are the season's and its sections' alone.
BENCHMARK(everySectionOnce)->Name("EverySectionOnce")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(rentalsSectionOurs)->Name("RentalsSection/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRaw)->Name("RentalsSection/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionWholeReadOurs)->Name("RentalsSectionWholeRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionWholeReadRaw)->Name("RentalsSectionWholeRead/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRefreshOurs)->Name("RentalsSectionRefresh/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRefreshRaw)->Name("RentalsSectionRefresh/raw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(homeWorkDeskOurs, none, 0)->Name("HomeWorkDesk/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(homeWorkDeskRaw, none, 0)->Name("HomeWorkDesk/raw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(homeWorkDeskOurs, running, kRunningRentals)
    ->Name("HomeWorkDeskRunning/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(homeWorkDeskRaw, running, kRunningRentals)
    ->Name("HomeWorkDeskRunning/raw")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pointsAfterListChangeOurs)->Name("PointsAfterListChange/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pointsAfterListChangeRaw)->Name("PointsAfterListChange/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::AddCustomContext("season_rentals", std::to_string(seasonRentalsWanted()));
    registerSectionOpens();
    const int result = nurv::bench::runWithRatios(argc, argv);
    runningShellHolder.reset();
    seasonShellHolder.reset();
    return result;
}
