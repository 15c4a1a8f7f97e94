// A desk's start with a stored session, through the real sign-in road, over
// a season's entity cache (season_cache.h: 200000 entities) against the
// stand-in of the organization's server (a process of its own on a free
// port of 127.0.0.1, stopped at the end, and with this process should it
// die). Before the timing, one sign-in as a person made it on the previous
// day stores what the application keeps in its data folder: the session
// and its offline verifier, the remembered login, and the chosen point
// ("p0") stored as the point switch stores it.
//   ours: what the shell does from the login window of that start to the
//     workspace's first lists: the remembered login restored through its
//     store, the login button's sign-in (POST /api/auth/login and
//     GET /api/auth/me through the application's own client, the session
//     stored through the session store, the user's workspace, points,
//     employees, point scope and point) and then the workspace load through
//     the shell's state, as WorkspaceLoad runs it. The background refresh
//     that an online sign-in starts (the server's reference import, the
//     device registration and the pushes) is held and dropped: its imports
//     would change the rows the lists read, and it has benches of its own.
//   raw: the same two requests with a plain QNetworkAccessManager, the same
//     offline verifier computed, the same six settings rows written with
//     sqlite3, and the plain read of every row the sign-in and the load list
//     (plain_entity_read.h), checked before the timing to read as many rows
//     as the shell's reads and to get the same user.
// The stand-in checks each login's password with its own slow hash: both
// sides wait for it alike.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/platform/memory_data_protector.h"
#include "session/signin/legacy_login.h"
#include "shell/screens/app_shell.h"
#include "shell/state/workspace_point_switch.h"
#include "shell/state/workspace_reload.h"
#include "ui/user_view_preference.h"

#include "bench_shell.h"
#include "plain_entity_read.h"
#include "ratio_reporter.h"
#include "season_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <sys/prctl.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nurv::bench::runToEnd;

constexpr const char* kPoint = "p0";
constexpr const char* kLogin = "admin";
constexpr const char* kPassword = "velo-admin";

// The entity types the sign-in reads (points, employees, the user's
// accessible points) and the types the workspace load lists.
constexpr const char* kSignInTypes[] = {"rental_points", "employees", "user_accessible_points"};
constexpr const char* kLoadTypes[] = {"rental_points", "bikes", "clients", "rentals", "rental_items"};

double millisSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The stand-in as a child process over a folder of its own; it ends with
// this object, and with this process should it die first.
class StandinProcess {
public:
    StandinProcess(const QString& folder, const QString& seed) {
        process_.setProgram(QStringLiteral(NURV_STANDIN_SERVER));
        process_.setArguments({QStringLiteral("--data"), folder, QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--seed"), seed});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        if (!process_.waitForStarted(10000)) throw std::runtime_error("the stand-in did not start");
        // It prints "listening on http://127.0.0.1:PORT ..." once it listens.
        QByteArray output;
        const QByteArray mark = "listening on ";
        while (!output.contains('\n') || !output.contains(mark)) {
            if (!process_.waitForReadyRead(10000)) {
                stop();
                throw std::runtime_error("the stand-in does not listen: " + output.toStdString());
            }
            output += process_.readAll();
        }
        const qsizetype from = output.indexOf(mark) + mark.size();
        qsizetype to = from;
        while (to < output.size() && output[to] != ' ' && output[to] != '\n') ++to;
        baseUrl_ = output.mid(from, to - from).toStdString();
    }
    ~StandinProcess() { stop(); }
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    const std::string& baseUrl() const { return baseUrl_; }

private:
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QProcess process_;
    std::string baseUrl_;
};

// The stand-in's own seed (beside it in the build folder) with every
// account's points the season's, so that the server's answers name the
// points of the season's cache; written to `file`.
void writeSeasonStandinSeed(const QString& file) {
    const std::filesystem::path server(NURV_STANDIN_SERVER);
    std::ifstream in(server.parent_path() / "standin_seed.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<nurv::Json> seed = nurv::tryParseJson(text);
    if (!seed || !seed->contains("accounts")) throw std::runtime_error("no seed of the stand-in beside it");
    nurv::Json points = nurv::Json::array();
    for (int i = 0; i < nurv::bench::kSeasonPoints; ++i) points.push_back("p" + std::to_string(i));
    for (nurv::Json& account : (*seed)["accounts"])
        if (account.contains("point_ids")) account["point_ids"] = points;
    std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc) << seed->dump();
}

// The sync steps of the background refresh after an online sign-in: its
// first step waits until the bench lets it go, after the login has moved
// on, so that the refresh ends there without a request or a write.
class HeldBackgroundRefresh final : public nurv::SignInSyncSteps {
public:
    nurv::Completion<void> released;

    QCoro::Task<int> importReferenceBootstrap() override {
        const nurv::Completion<void> wait = released;
        co_await wait;
        co_return 0;
    }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override { co_return; }
};

// The shell over the season's database, its server the stand-in, not
// signed in.
struct SignInRoad {
    QTemporaryDir dir;
    QTemporaryDir standinDir;
    std::unique_ptr<StandinProcess> standin;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::UiPreferenceStore> preferences;
    nurv::DemoEpochState epoch;
    std::unique_ptr<nurv::AppShell> shell;
    HeldBackgroundRefresh background;

    SignInRoad() {
        writeSeasonStandinSeed(dir.filePath("standin_seed.json"));
        standin = std::make_unique<StandinProcess>(standinDir.path(), dir.filePath("standin_seed.json"));
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        {
            nurv::EntityCacheStore seeding(*database);
            nurv::bench::seedSeasonCache(seeding);
        }
        preferences = std::make_unique<nurv::UiPreferenceStore>(*database);

        shell = nurv::bench::startBenchShell(
            {&dir, database.get(), preferences.get(), &epoch, standin->baseUrl(), std::nullopt});
        nurv::AppShellRuntime& runtime = shell->runtime();
        runtime.session.syncOverride = &background;
        runtime.state.setMounted(true);

        // The previous day's sign-in, the login remembered, and the point
        // chosen then.
        runtime.state.loginRemembered = true;
        QElapsedTimer unused;
        unused.start();
        startAndSignIn(unused, true);
        saveUserViewPreference(*preferences, nurv::kWorkspacePointPreference, kPoint);
        dropBackgroundRefresh();
    }

    nurv::AppShellState& state() { return shell->runtime().state; }
    std::string databaseFile() const { return database->open()->path().string(); }

    // The login window of the start: the remembered login restored (or,
    // on the first day, typed), the password typed, the button pressed;
    // then the workspace load. The time from `timer`'s start to the
    // signed-in lists, in ms.
    double startAndSignIn(const QElapsedTimer& timer, bool firstDay = false) {
        nurv::AppShellRuntime& runtime = shell->runtime();
        const std::optional<std::string> remembered = runtime.services.rememberedLogins.get().loadRememberedLogin();
        if (!remembered && !firstDay) throw std::runtime_error("no remembered login in the data folder");
        runtime.state.loginInput = remembered.value_or(kLogin);
        runtime.state.passwordInput = kPassword;
        runToEnd(runtime.session.signIn());
        const double signedIn = millisSince(timer);
        if (!runtime.state.loginRecord())
            throw std::runtime_error("the sign-in failed: " + runtime.state.statusMessage());
        runToEnd(nurv::runNextWorkspaceLoad(&runtime.state));
        return signedIn;
    }

    // The held background refresh ends at its next check of the login.
    void dropBackgroundRefresh() {
        nurv::AppShellState& shell = state();
        ++shell.session.loginGeneration;
        background.released.setValue();
        while (shell.signIn.pullAfterLoginRunning) QApplication::processEvents(QEventLoop::AllEvents, 5);
        background.released = nurv::Completion<void>();
    }
};

std::unique_ptr<SignInRoad> roadHolder;

SignInRoad& signInRoad() {
    if (!roadHolder) roadHolder = std::make_unique<SignInRoad>();
    return *roadHolder;
}

// --- the plain peer ---

QJsonObject awaitJson(QNetworkReply* reply) {
    while (!reply->isFinished()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const QByteArray body = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (failed) throw std::runtime_error("a plain request failed");
    return QJsonDocument::fromJson(body).object();
}

struct PlainSignIn {
    std::string userId;
    std::size_t rows = 0;
    // From the start to the answer of GET /api/auth/me, and to the
    // verifier computed, in ms.
    double answeredMs = 0;
    double verifiedMs = 0;
};

void writeSettingsRows(sqlite3* db, const std::vector<std::pair<std::string, std::string>>& rows) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", -1, &upsert, nullptr);
    for (const auto& [key, value] : rows) {
        sqlite3_bind_text(upsert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The login and the user with plain requests, the verifier, the session's
// rows (under keys of the peer's own, beside the shell's) and the reads.
PlainSignIn plainSignInAndRead(QNetworkAccessManager& network, const std::string& baseUrl, const std::string& file) {
    QElapsedTimer timer;
    timer.start();
    QNetworkRequest login(QUrl(QString::fromStdString(baseUrl + "/api/auth/login")));
    login.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject credentials{{"login", kLogin}, {"password", kPassword}};
    const QJsonObject tokens =
        awaitJson(network.post(login, QJsonDocument(credentials).toJson(QJsonDocument::Compact)));
    QNetworkRequest me(QUrl(QString::fromStdString(baseUrl + "/api/auth/me")));
    me.setRawHeader("Authorization", "Bearer " + tokens.value("access_token").toString().toUtf8());
    const QJsonObject user = awaitJson(network.get(me));
    const double answered = millisSince(timer);

    const std::string hashed = std::string(kLogin) + ":" + kPassword;
    char verifier[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(verifier, hashed.data(), hashed.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("no memory for the verifier");
    const double verified = millisSince(timer);
    QJsonObject session = tokens;
    session.insert("user", user);
    session.insert("password_verifier", QString::fromLatin1(verifier));
    const std::string sessionText = QJsonDocument(session).toJson(QJsonDocument::Compact).toStdString();

    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    writeSettingsRows(db, {{"bench_plain.session", sessionText},
                           {"bench_plain.offline_cache", "[" + sessionText + "]"},
                           {"bench_plain.remembered_login", std::string("{\"username\":\"") + kLogin + "\"}"},
                           {"bench_plain.point_id", "1"},
                           {"bench_plain.point_name", "Точка 0"},
                           {"bench_plain.point_external_id", kPoint}});
    PlainSignIn read;
    for (const char* type : kSignInTypes) read.rows += nurv::bench::plainEntityRead(db, type);
    for (const char* type : kLoadTypes) read.rows += nurv::bench::plainEntityRead(db, type);
    sqlite3_close(db);
    read.userId = user.value("id").toString().toStdString();
    read.answeredMs = answered;
    read.verifiedMs = verified;
    return read;
}

// The rows the shell's own reads give for the same types.
std::size_t shellRowsRead(SignInRoad& road) {
    nurv::EntityCacheStore store(*road.database);
    std::size_t rows = 0;
    const auto live = [&store](const char* type) {
        std::size_t count = 0;
        for (const nurv::CachedEntityRecord& row : store.queryEntityCacheRows(type))
            if (row.operation != "delete") ++count;
        return count;
    };
    for (const char* type : kSignInTypes) rows += live(type);
    for (const char* type : kLoadTypes) rows += live(type);
    return rows;
}

void signInRoadOurs(benchmark::State& state) {
    SignInRoad& road = signInRoad();
    double signIn = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double signedIn = road.startAndSignIn(timer);
        state.SetIterationTime(millisSince(timer) / 1e3);
        const nurv::AppShellRuntime& runtime = road.shell->runtime();
        signIn = std::max(signIn, signedIn);
        if (!runtime.state.loginRecord() || !runtime.state.selectedPoint ||
            runtime.state.selectedPoint->external_id != std::optional<std::string>(kPoint) ||
            runtime.state.lists.workspace.bikes.empty()) {
            state.SkipWithError("the sign-in did not reach the point's lists");
            break;
        }
        road.dropBackgroundRefresh();
    }
    // The slowest run's sign-in up to its first lists (points, employees,
    // scope, point), before the workspace load, in ms.
    state.counters["sign_in_ms"] = signIn;
}

void signInRoadRaw(benchmark::State& state) {
    SignInRoad& road = signInRoad();
    const std::string file = road.databaseFile();
    QNetworkAccessManager network;
    // The peer reads the rows the shell reads, and signs in the same user.
    const PlainSignIn checked = plainSignInAndRead(network, road.standin->baseUrl(), file);
    if (checked.rows != shellRowsRead(road) || checked.userId != road.state().actorUserId.value_or(std::string())) {
        state.SkipWithError("the plain peer reads other rows or signs in another user");
        return;
    }
    double answered = 0;
    double verified = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const PlainSignIn read = plainSignInAndRead(network, road.standin->baseUrl(), file);
        state.SetIterationTime(millisSince(timer) / 1e3);
        answered = std::max(answered, read.answeredMs);
        verified = std::max(verified, read.verifiedMs);
        benchmark::DoNotOptimize(read.rows);
    }
    // The slowest run's two answers, and them with the verifier, in ms.
    state.counters["answers_ms"] = answered;
    state.counters["verifier_ms"] = verified;
}

}  // namespace

BENCHMARK(signInRoadOurs)->Name("SignInRoad/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(signInRoadRaw)->Name("SignInRoad/raw")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (sodium_init() < 0) return 1;
    int result = 1;
    try {
        result = nurv::bench::runWithRatios(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sign-in road: %s\n", error.what());
    }
    // The shell goes before the stand-in does.
    roadHolder.reset();
    return result;
}
