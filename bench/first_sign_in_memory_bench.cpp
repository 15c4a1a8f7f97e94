// The memory a first sign-in on a fresh data folder keeps once its workspace
// is shown, beside a restart on the same folder. The season (season_cache.h:
// 200000 cached entities) is seeded in a folder of its own and sent as the
// server's bootstrap document; each figure comes from a process of its own
// (this program started again):
//   import: a fresh folder, the document read and imported into the entity
//     cache (importBootstrapTables), the document let go and the
//     workspace's first lists read (points, employees, bikes), then the
//     freed heap given back as the sign-in does once its workspace shows
//     (returnFreedHeapMemory); the resident set (VmRSS, and its anonymous
//     part) before and after the give-back;
//   restart: the same folder, now filled, opened again and the same lists
//     read; its resident set.
// The two children must read the same numbers of rows, else the program
// exits 1.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/platform/freed_memory.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/bootstrap/bootstrap_import.h"

#include "resident_memory.h"
#include "season_cache.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

nurv::AppDataLocation locationIn(const std::string& folder) {
    nurv::AppDataLocation location;
    location.appDataEnv = folder;
    location.platformSupportDir = folder + "/platform";
    return location;
}

// The seeded folder's cached rows as the server's bootstrap document: each
// type's payloads with their ids.
void writeBootstrapDocument(const std::string& seeded, const std::string& file) {
    nurv::MainDatabase database(locationIn(seeded));
    nurv::Json document = nurv::Json::object();
    database.open()->forEachStatementRow(
        "SELECT entity_type, entity_id, payload_json FROM next_entity_cache ORDER BY entity_type, entity_id", {},
        [&](const nurv::SqliteStatement& row) {
            nurv::Json payload = nurv::Json::parse(row.columnText(2));
            payload["id"] = std::string(row.columnText(1));
            document[std::string(row.columnText(0))].push_back(std::move(payload));
        });
    std::ofstream(file) << document.dump();
}

// The workspace's first lists (points, employees, bikes); the rows read.
std::size_t readWorkspaceLists(nurv::EntityCacheStore& store) {
    const nurv::EntityCacheListReader reader(store);
    nurv::EntityQueryMemo memo = reader.newMemo();
    return reader.listCachedRentalPoints(&memo).size() + reader.listCachedEmployees(memo).size() +
           reader.listCachedBikes(std::nullopt, &memo).size();
}

// "import": prints "<rows> <RSS> <anonymous> <RSS given back> <anonymous given back>" in MB and
// the give-back's milliseconds.
// "restart": prints "<rows> <RSS> <anonymous>".
int runChild(const std::string& mode, const std::string& folder, const std::string& documentFile) {
    nurv::MainDatabase database(locationIn(folder));
    nurv::EntityCacheStore store(database);
    if (mode == "import") {
        {
            std::ifstream in(documentFile);
            const nurv::Json document =
                nurv::Json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            if (nurv::importBootstrapTables(store, document) <= 0) return 1;
        }
        const std::size_t rows = readWorkspaceLists(store);
        const double rss = nurv::bench::statusMegabytes("VmRSS:");
        const double anonymous = nurv::bench::statusMegabytes("RssAnon:");
        const auto began = std::chrono::steady_clock::now();
        nurv::returnFreedHeapMemory();
        const double givenMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        std::printf("%zu %.0f %.0f %.0f %.0f %.1f\n", rows, rss, anonymous, nurv::bench::statusMegabytes("VmRSS:"),
                    nurv::bench::statusMegabytes("RssAnon:"), givenMs);
        return 0;
    }
    const std::size_t rows = readWorkspaceLists(store);
    std::printf("%zu %.0f %.0f\n", rows, nurv::bench::statusMegabytes("VmRSS:"),
                nurv::bench::statusMegabytes("RssAnon:"));
    return 0;
}

std::string runChildProcess(const std::string& arguments) {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) throw std::runtime_error("first_sign_in_memory: no own executable");
    FILE* pipe = popen(("'" + std::string(self) + "' --child " + arguments).c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("first_sign_in_memory: the child did not start");
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read) throw std::runtime_error("first_sign_in_memory: the child failed: " + arguments);
    return line;
}

int measure() {
    QTemporaryDir seeded;
    {
        nurv::MainDatabase database(locationIn(seeded.path().toStdString()));
        nurv::EntityCacheStore store(database);
        nurv::bench::seedSeasonCache(store);
    }
    const std::string document = seeded.filePath("bootstrap.json").toStdString();
    writeBootstrapDocument(seeded.path().toStdString(), document);
    QTemporaryDir fresh;
    const std::string folder = "'" + fresh.path().toStdString() + "' '" + document + "'";
    std::size_t importRows = 0;
    std::size_t restartRows = 0;
    double rss = 0;
    double anonymous = 0;
    double givenRss = 0;
    double givenAnonymous = 0;
    double givenMs = 0;
    double restartRss = 0;
    double restartAnonymous = 0;
    if (std::sscanf(runChildProcess("import " + folder).c_str(), "%zu %lf %lf %lf %lf %lf", &importRows, &rss,
                    &anonymous, &givenRss, &givenAnonymous, &givenMs) != 6 ||
        std::sscanf(runChildProcess("restart " + folder).c_str(), "%zu %lf %lf", &restartRows, &restartRss,
                    &restartAnonymous) != 3)
        throw std::runtime_error("first_sign_in_memory: a child's figures are missing");
    if (importRows != restartRows || importRows == 0)
        throw std::runtime_error("first_sign_in_memory: the lists read " + std::to_string(importRows) +
                                 " rows after the import, " + std::to_string(restartRows) + " after a restart");
    std::printf(
        "First sign-in's import, workspace shown: resident %.0f MB (anonymous %.0f); after the give-back %.0f MB "
        "(anonymous %.0f), given back in %.1f ms; a restart on the same folder %.0f MB (anonymous %.0f): %+.0f MB "
        "above the restart\n",
        rss, anonymous, givenRss, givenAnonymous, givenMs, restartRss, restartAnonymous, givenRss - restartRss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argv[3], argv[4]);
    try {
        return measure();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
