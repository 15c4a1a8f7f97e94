// The login window's memory and a sign-in's wait for the start-up check,
// over an empty data folder and a season's (season_cache.h: 200000 cached
// entities). Each figure comes from a process of its own (this program
// started again), which does with the database what the host does before
// its login window is usable: starts the entity cache check
// (startEntityCacheCheck), opens the main database and reads the interface
// preferences. A sign-in is submitted at once; its workspace waits for the
// check, as the shell's does (the exchange with the server, not measured
// here, runs during the check), and then reads its first lists (the points
// and the employees) on the checked file.
//   peak resident: VmHWM once the check has ended, before the workspace's
//     lists (the whole time the login window shows);
//   check: from its start to its end;
//   sign-in -> workspace: from the submitted sign-in to the first lists read.
// Beside ours: "mapped", the same start with the check reading through the
// file's mapping as the main connection does (its former settings); and for
// the check's time "plain", the same integrity check of the table with
// plain sqlite3 on a connection of default settings.
// The sides' results are compared as far as they can be: each start must
// end its check without a refusal and the plain check must read "ok", else
// that child fails and the program exits 1. Ours may repair what it finds,
// the plain check only reports, so nothing finer is compared.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/system_clock.h"
#include "core/database/main_database.h"
#include "core/database/main_database_open.h"
#include "core/database/main_database_recovery.h"
#include "core/database/ui_preference_store.h"
#include "core/sqlite/sqlite_database.h"
#include "core/startup/entity_cache_background_check.h"
#include "season_cache.h"

#include <QFuture>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using Steady = std::chrono::steady_clock;

double millisBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

long peakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

nurv::AppDataLocation locationIn(const std::string& folder) {
    nurv::AppDataLocation location;
    location.appDataEnv = folder;
    location.platformSupportDir = folder + "/platform";
    return location;
}

// The check as it read before: its own connection through the file's mapping.
QFuture<std::exception_ptr> startMappedCheck(std::filesystem::path file) {
    return QtConcurrent::run([file = std::move(file)]() -> std::exception_ptr {
        try {
            if (!std::filesystem::exists(file)) return nullptr;
            nurv::SqliteOpenOptions options;
            options.walJournal = false;
            options.createIfMissing = false;
            const auto db = nurv::SqliteDatabase::open(file, options);
            db->queryValue("PRAGMA mmap_size = " + std::to_string(nurv::kMainDatabaseMapSize));
            if (nurv::entityCacheCheckedInBackground(*db))
                nurv::checkEntityCacheIntegrityAtStartup(*db, nurv::Clock::system());
            db->close();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
}

// The plain peer of the check: the same table's integrity check through
// sqlite3 with the library's default settings.
int runPlainCheck(const std::string& folder) {
    const std::string file = nurv::MainDatabase(locationIn(folder)).expectedFilePath().string();
    const Steady::time_point began = Steady::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check('next_entity_cache')", -1, &statement, nullptr);
    std::string first;
    while (sqlite3_step(statement) == SQLITE_ROW)
        if (first.empty()) first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    const Steady::time_point ended = Steady::now();
    if (first != "ok") return 1;
    std::printf("%ld %.0f 0\n", peakResidentKib(), millisBetween(began, ended));
    return 0;
}

// One start in this process; prints "<peak KiB> <check ms> <sign-in -> workspace ms>".
int runChild(const std::string& mode, const std::string& folder) {
    if (mode == "plain") return runPlainCheck(folder);
    const Steady::time_point began = Steady::now();
    nurv::MainDatabase database(locationIn(folder));
    QFuture<std::exception_ptr> check =
        mode == "mapped" ? startMappedCheck(database.expectedFilePath())
                         : nurv::startEntityCacheCheck(database.expectedFilePath(), &nurv::Clock::system());
    nurv::UiPreferenceStore preferences(database);
    static_cast<void>(preferences.value("theme"));
    static_cast<void>(preferences.value("ui_scale"));
    const Steady::time_point submitted = Steady::now();
    check.waitForFinished();
    if (const std::exception_ptr refused = check.result()) std::rethrow_exception(refused);
    const Steady::time_point checked = Steady::now();
    const long peak = peakResidentKib();
    nurv::EntityCacheStore store(database);
    const nurv::EntityCacheListReader reader(store);
    nurv::EntityQueryMemo memo = reader.newMemo();
    const std::size_t points = reader.listCachedRentalPoints(&memo).size();
    const std::size_t employees = reader.listCachedEmployees(memo).size();
    const Steady::time_point opened = Steady::now();
    if (points + employees > 1000000) return 1;
    std::printf("%ld %.0f %.0f\n", peak, millisBetween(began, checked), millisBetween(submitted, opened));
    return 0;
}

struct Start {
    double peakMib = 0;
    double checkMs = 0;
    double signInMs = 0;
};

Start startChild(const std::string& mode, const std::string& folder) {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) throw std::runtime_error("sign_in_memory: no own executable");
    const std::string command = "'" + std::string(self) + "' --child " + mode + " '" + folder + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("sign_in_memory: the child did not start");
    long peak = 0;
    double check = 0;
    double signIn = 0;
    const int read = std::fscanf(pipe, "%ld %lf %lf", &peak, &check, &signIn);
    if (pclose(pipe) != 0 || read != 3) throw std::runtime_error("sign_in_memory: the child failed: " + mode);
    return {static_cast<double>(peak) / 1024.0, check, signIn};
}

// The five starts, each in a child, and their figures printed.
void measureStarts() {
    QTemporaryDir season;
    {
        nurv::MainDatabase database(locationIn(season.path().toStdString()));
        nurv::EntityCacheStore store(database);
        nurv::bench::seedSeasonCache(store);
    }
    const std::string seasonFolder = season.path().toStdString();
    const auto emptyStart = [](const std::string& mode) {
        QTemporaryDir empty;
        return startChild(mode, empty.path().toStdString());
    };

    const Start oursEmpty = emptyStart("ours");
    const Start ours = startChild("ours", seasonFolder);
    const Start mappedEmpty = emptyStart("mapped");
    const Start mapped = startChild("mapped", seasonFolder);
    const Start plain = startChild("plain", seasonFolder);

    std::printf(
        "Login window peak resident, season / empty folder: ours %.0f MB / %.0f MB (%.2fx), "
        "mapped check %.0f MB / %.0f MB (%.2fx)\n",
        ours.peakMib, oursEmpty.peakMib, ours.peakMib / oursEmpty.peakMib, mapped.peakMib, mappedEmpty.peakMib,
        mapped.peakMib / mappedEmpty.peakMib);
    std::printf(
        "Start-up check of the season's cache: ours %.0f ms, plain sqlite3 %.0f ms (%.2fx), "
        "mapped check %.0f ms (%.2fx)\n",
        ours.checkMs, plain.checkMs, ours.checkMs / plain.checkMs, mapped.checkMs, ours.checkMs / mapped.checkMs);
    std::printf(
        "Sign-in submitted at the login window -> workspace's first lists: season ours %.0f ms, "
        "mapped check %.0f ms; empty folder ours %.0f ms\n",
        ours.signInMs, mapped.signInMs, oursEmpty.signInMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argv[3]);
    try {
        measureStarts();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
