// The sign-in's workspace load over a season's entity cache (season_cache.h:
// 200000 entities), through the shell's own state offscreen, beside a plain
// sqlite3 read that decodes the payloads of the same rows (every live row of
// the types the load lists: points, bikes, clients, rentals and their items;
// the cash operations are left out, as the load reads only today's). While
// the load runs a main-thread timer notes the longest gap between its ticks
// (the longest stall of the event loop), and the time of its first screen
// (the first redraw with the point's bikes in) beside its end. After the
// load, and again after every section this bench can build has been opened
// once (the work desk and the rental screens), the peak resident set
// (VmHWM) is printed; the peak is started afresh after the seeding, whose
// resident set is printed before. The season gives the user its points
// (`user_accessible_points`), as a sign-in finds them, and the bench fails
// when the load did not read the lists of its point. The two sides' results
// are not compared: the plain side is the floor of the load's reads (the
// rows of the types read and decoded), not made into the lists the load
// holds; it reads every live row of those types, at every point.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/platform/memory_data_protector.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/windows_section_frame.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "session/records/login_record.h"
#include "session/store/auth_session_store.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/app_shell.h"
#include "shell/state/workspace_reload.h"

#include "bench_shell.h"
#include "plain_entity_read.h"
#include "ratio_reporter.h"
#include "resident_memory.h"
#include "season_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using nurv::bench::runToEnd;

constexpr const char* kPoint = "p0";

// The shell over the season's database with an administrator signed in at
// "p0" and the workspace mounted, nothing loaded yet.
struct SeasonWorkspace {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    nurv::DemoEpochState epoch;
    std::unique_ptr<nurv::AppShell> shell;
    std::map<nurv::AppSection, nurv::SectionScreenBuilder> builders;

    SeasonWorkspace() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        {
            nurv::EntityCacheStore seeding(*database);
            nurv::bench::seedSeasonCache(seeding);
            nurv::bench::seedSeasonUserAccess(seeding, "u1");
        }
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);

        shell = nurv::bench::startBenchShell(
            {&dir, database.get(), preferences.get(), &epoch, "http://127.0.0.1:9", std::string("u1")});
        nurv::AppShellRuntime& runtime = shell->runtime();

        // The load checks the signed-in account against the stored session.
        nurv::SessionUser user;
        user.id = "u1";
        user.login = "admin";
        user.role = "admin";
        user.fullName = "Администратор Сезона";
        runToEnd(runtime.services.authSessions.get().saveAuthSession("", {"access-1", "refresh-1", "bearer"}, user));
        runtime.state.session.loginRecord = nurv::loginRecordFromSessionUser(user);
        runtime.state.actorUserId = user.id;
        runtime.state.workspace.rememberedPointText = kPoint;
        nurv::RentalPoint point;
        point.id = 1;
        point.name = "Точка 0";
        point.external_id = kPoint;
        runtime.state.selectedPoint = point;
        // The points the administrator may work at, as the sign-in sets them.
        for (int i = 0; i < nurv::bench::kSeasonPoints; ++i)
            runtime.state.session.accessiblePointIds.insert("p" + std::to_string(i));
        runtime.state.setMounted(true);

        nurv::SectionScreenRegistry registry;
        nurv::registerRentalSectionScreens(registry);
        builders = registry.buildersOver(runtime);
    }

    std::string databaseFile() const { return database->open()->path().string(); }
};

std::unique_ptr<SeasonWorkspace> workspaceHolder;

SeasonWorkspace& seasonWorkspace() {
    if (!workspaceHolder) workspaceHolder = std::make_unique<SeasonWorkspace>();
    return *workspaceHolder;
}

using nurv::bench::resetPeakResidentSet;
using nurv::bench::statusMegabytes;

double peakResidentMegabytes() { return statusMegabytes("VmHWM:"); }

QCoro::Task<void> loadWorkspace(nurv::AppShellState* state, bool* done) {
    try {
        co_await nurv::runNextWorkspaceLoad(state);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "workspace load failed: %s\n", error.what());
    }
    *done = true;
}

struct LoadTimes {
    double longestStall = 0;
    // From the start of the load to the first redraw asked with the point's
    // bikes in the lists (the first screen of the rental sections and the
    // home desk), and to the load's end.
    double firstScreen = 0;
    double whole = 0;
};

// Runs the load on the event loop; the longest gap between two ticks of a
// 1 ms timer is the longest stall, in ms.
LoadTimes runLoadWatchingStalls(nurv::AppShellState& state) {
    double longest = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The lists of the last run go, so that the first redraw with bikes is
    // this load's.
    state.lists.workspace.bikes.clear();
    double firstScreen = -1;
    const std::function<void(const std::function<void()>&)> redraw = state.requestRebuild;
    state.requestRebuild = [&](const std::function<void()>& change) {
        if (firstScreen < 0 && !state.lists.workspace.bikes.empty())
            firstScreen = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
        if (redraw) {
            redraw(change);
        } else {
            change();
        }
    };
    QElapsedTimer sinceTick;
    QTimer watchdog;
    watchdog.setInterval(1);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    bool done = false;
    sinceTick.start();
    watchdog.start();
    QCoro::Task<void> load = loadWorkspace(&state, &done);
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    watchdog.stop();
    state.requestRebuild = redraw;
    const double whole = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
    return LoadTimes{longest, firstScreen < 0 ? whole : firstScreen, whole};
}

void workspaceLoadOurs(benchmark::State& state) {
    SeasonWorkspace& season = seasonWorkspace();
    nurv::AppShellState& shell = season.shell->runtime().state;
    state.counters["rss_before_mb"] = statusMegabytes("VmRSS:");
    resetPeakResidentSet();
    double longestStall = 0;
    double firstScreen = 0;
    double whole = 0;
    for (auto _ : state) {
        const LoadTimes times = runLoadWatchingStalls(shell);
        // As after a sign-in, the load read the lists of the chosen point.
        if (shell.lists.workspace.rentalListPoint != std::optional<std::string>(kPoint)) {
            state.SkipWithError("the workspace load read the lists of another point");
            return;
        }
        longestStall = std::max(longestStall, times.longestStall);
        firstScreen = std::max(firstScreen, times.firstScreen);
        whole = std::max(whole, times.whole);
    }
    state.counters["longest_stall_ms"] = longestStall;
    // The slowest run's first screen and whole load, in ms.
    state.counters["first_screen_ms"] = firstScreen;
    state.counters["load_ms"] = whole;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
    // What the lists hold after the load: the freed memory handed back first.
    malloc_trim(0);
    state.counters["rss_after_mb"] = statusMegabytes("VmRSS:");
    // Of it, the mapped pages of the database file (and the program's own).
    state.counters["rss_file_mb"] = statusMegabytes("RssFile:");
}

void workspaceLoadRaw(benchmark::State& state) {
    const std::string file = seasonWorkspace().databaseFile();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::size_t rows = 0;
        for (const char* type : {"rental_points", "bikes", "clients", "rentals", "rental_items"})
            rows += nurv::bench::plainEntityRead(db, type);
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows);
    }
}

// Every section this bench builds opened once and painted, then the peak.
void everySectionOpened(benchmark::State& state) {
    SeasonWorkspace& season = seasonWorkspace();
    for (auto _ : state) {
        std::unique_ptr<nurv::WorkDeskPanel> desk(season.shell->buildWorkDesk());
        desk->resize(1400, 800);
        desk->show();
        QApplication::processEvents();
        for (const auto& [section, build] : season.builders) {
            nurv::WindowsSectionFrame frame;
            frame.login = season.shell->state().loginRecord();
            frame.selectedSection = section;
            frame.nextBackend = true;
            std::unique_ptr<QWidget> screen(build(frame));
            if (!screen) continue;
            screen->resize(1400, 800);
            screen->show();
            QApplication::processEvents();
            QImage image(screen->size(), QImage::Format_ARGB32);
            screen->render(&image);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["sections"] = static_cast<double>(season.builders.size() + 1);
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

}  // namespace

BENCHMARK(workspaceLoadOurs)->Name("WorkspaceLoad/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(workspaceLoadRaw)->Name("WorkspaceLoad/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(everySectionOpened)->Name("EverySectionOpened")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = nurv::bench::runWithRatios(argc, argv);
    workspaceHolder.reset();
    return result;
}
