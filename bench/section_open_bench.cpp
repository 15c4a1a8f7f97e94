// Mounted sections opened through the shell's own state over a season's
// entity cache (season_cache.h: 200000 entities, 15000 rentals at each of
// four points), offscreen: each "ours" builds the section's screen as the
// workspace frame does, shows it and paints its first frame; each "raw"
// reads the same rows' payloads with plain sqlite3 and paints them in a
// plain QListView of the same size. A section added to the workspace adds
// its pair here, so its speed is measured the same way.
//   RentalsSection: the rentals list at the point "p0", built and painted,
//     the cache unchanged since the section last read it.
//   RentalsSectionWholeRead: the same after a client changed, which makes
//     the section read every rental of the point again.
//   RentalsSectionRefresh: one rental of the point changed in the cache, the
//     same screen refreshed and painted (raw: one row of the model set).
//   HomeWorkDesk: the home section's work desk of an administrator at "p0".

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/platform/memory_data_protector.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/windows_section_frame.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/app_shell.h"

#include "ratio_reporter.h"
#include "season_cache.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kViewWidth = 1400;
constexpr int kViewHeight = 800;
constexpr const char* kPoint = "p0";

// The shell over the season's database: its services initialised, an
// administrator signed in at the point "p0", nothing shown.
struct SeasonShell {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    nurv::DemoEpochState epoch;
    std::unique_ptr<nurv::AppShell> shell;
    std::map<nurv::AppSection, nurv::SectionScreenBuilder> builders;

    SeasonShell() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        {
            nurv::EntityCacheStore seeding(*database);
            nurv::bench::seedSeasonCache(seeding);
        }
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);

        nurv::AppShellServiceInputs services;
        nurv::BackendConfigSources sources;
        sources.build.baseUrl = "http://127.0.0.1:9";
        sources.build.updateChannel = "stable";
        sources.workingFolder = dir.filePath("config").toStdString();
        services.config = nurv::BackendConfig(sources);
        services.database = database.get();
        services.protector = std::make_shared<nurv::MemoryDataProtector>("bench");
        services.demoEpoch = &epoch;
        services.actorUserId = [] { return std::optional<std::string>("u1"); };

        nurv::AppShellViewInputs in;
        in.runtime.services = services;
        shell = std::make_unique<nurv::AppShell>(std::move(in));
        nurv::AppShellRuntime& runtime = shell->runtime();
        // As the runtime's own start does: its sync bindings run the phases
        // (none runs here: nothing is signed in on a server).
        services.runServices = &runtime.sync;
        runtime.services.initialize(services);
        runtime.session.preferences = preferences.get();

        nurv::LoginRecord login;
        login.id = 1;
        login.login = "admin";
        login.fullName = "Администратор Сезона";
        login.role = "admin";
        runtime.state.session.loginRecord = login;
        nurv::RentalPoint point;
        point.id = 1;
        point.name = "Точка 0";
        point.external_id = kPoint;
        runtime.state.selectedPoint = point;

        nurv::SectionScreenRegistry registry;
        nurv::registerRentalSectionScreens(registry);
        builders = registry.buildersOver(runtime);
    }

    std::string databaseFile() const { return database->open()->path().string(); }

    QWidget* buildSection(nurv::AppSection section) {
        nurv::WindowsSectionFrame frame;
        frame.login = shell->state().loginRecord();
        frame.selectedSection = section;
        frame.nextBackend = true;
        return builders.at(section)(frame);
    }
};

// Made at the first use, ended before the application object.
std::unique_ptr<SeasonShell> seasonShellHolder;

SeasonShell& seasonShell() {
    if (!seasonShellHolder) seasonShellHolder = std::make_unique<SeasonShell>();
    return *seasonShellHolder;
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

// One line per rental of the point (all points for none) with its items:
// the plain read of the payloads the section shows, on the point and parent
// columns the entity cache derives.
QStringList plainRentalLines(const std::string& file, const char* point) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        std::string(
            "SELECT r.payload_json, i.payload_json FROM next_entity_cache r LEFT JOIN next_entity_cache i ON "
            "i.entity_type = 'rental_items' AND i.parent_id = r.entity_id AND i.operation <> 'delete' "
            "WHERE r.entity_type = 'rentals' AND r.operation <> 'delete'") +
        (point != nullptr ? " AND r.point_id = ?" : "");
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (point != nullptr) sqlite3_bind_text(stmt, 1, point, -1, SQLITE_STATIC);
    QStringList lines;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* rentalText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* itemText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const nurv::Json rental = nurv::Json::parse(rentalText, nullptr, false);
        const nurv::Json item = itemText != nullptr ? nurv::Json::parse(itemText, nullptr, false) : nurv::Json();
        lines << QString::fromStdString(rental.value("client_id", std::string()) + "  " +
                                        rental.value("start_time", std::string()) + "  " +
                                        (item.is_object() ? item.value("bike_id", std::string()) : std::string()) +
                                        "  " + std::to_string(rental.value("total_amount", 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return lines;
}

void paintPlainList(const QStringList& lines) {
    QStringListModel model(lines);
    QListView view;
    view.setModel(&model);
    paintFirstFrame(view);
}

void rentalsSectionOurs(benchmark::State& state) {
    SeasonShell& season = seasonShell();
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

// Writes a new balance into one client: every rental record names its
// client, so the section reads the whole list again.
void changeOneClient(nurv::EntityCacheStore& store, int round) {
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        store.upsertEntityCacheRow(
            db, "2026-05-01T18:06:00Z", "cl-1", "clients",
            nurv::Json{{"full_name", "Клиентов Клиент 1"}, {"phone", "+79160000001"}, {"balance", round % 500}},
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

void rentalsSectionRaw(benchmark::State& state) {
    const std::string file = seasonShell().databaseFile();
    for (auto _ : state) paintPlainList(plainRentalLines(file, kPoint));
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

void rentalsSectionRefreshRaw(benchmark::State& state) {
    QStringListModel model(plainRentalLines(seasonShell().databaseFile(), kPoint));
    QListView view;
    view.setModel(&model);
    paintFirstFrame(view);
    int round = 0;
    for (auto _ : state) {
        model.setData(model.index(0), QStringLiteral("cl-0  2026-05-01T10:00:00Z  %1").arg(700 + ++round % 300));
        QApplication::processEvents();
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void homeWorkDeskOurs(benchmark::State& state) {
    SeasonShell& season = seasonShell();
    for (auto _ : state) {
        std::unique_ptr<nurv::WorkDeskPanel> desk(season.shell->buildWorkDesk());
        paintFirstFrame(*desk);
    }
}

void homeWorkDeskRaw(benchmark::State& state) {
    const std::string file = seasonShell().databaseFile();
    for (auto _ : state) paintPlainList(plainRentalLines(file, nullptr));
}

}  // namespace

BENCHMARK(rentalsSectionOurs)->Name("RentalsSection/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRaw)->Name("RentalsSection/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionWholeReadOurs)->Name("RentalsSectionWholeRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRaw)->Name("RentalsSectionWholeRead/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRefreshOurs)->Name("RentalsSectionRefresh/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rentalsSectionRefreshRaw)->Name("RentalsSectionRefresh/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(homeWorkDeskOurs)->Name("HomeWorkDesk/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(homeWorkDeskRaw)->Name("HomeWorkDesk/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = nurv::bench::runWithRatios(argc, argv);
    seasonShellHolder.reset();
    return result;
}
