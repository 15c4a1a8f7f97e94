// The installation sequence against the fake server: queue flush, backup,
// streamed download with its digest and limits, and the recorded hand-off.

#include "core/base/errors.h"
#include "core/files/file_digest.h"

#include <gtest/gtest.h>

#include "update_service_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// 307202 bytes: the MZ head of a Windows executable and 300 KiB of filling, far above the limit of
// 1000 bytes that the size test sets.
const std::string kInstaller = "MZ" + std::string(300 * 1024, 'i');

std::string readInstallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A missing folder counts as an empty one, where directory_iterator would throw. The checks for no
// leftovers thus hold whether the failed download removed its file or the folder as well.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// The tests start an installation as a task, turn the event loop until it is done, and then read
// what the fakes recorded: launches, exits, shell state and log. The texts given to the progress
// callback are collected in order in progress.
class UpdateInstallTest : public UpdateServiceTest {
protected:
    // The service is made anew once the database is in place, and only then can an installation
    // find something to back up. The tests that do not call this run without that step in view.
    void useDatabase() {
        AppDataLocation location;
        location.appDataEnv = tempPath("data").string();
        location.platformSupportDir = tempPath("platform");
        database = std::make_unique<MainDatabase>(location, [](SqliteDatabase& db) {
            db.executeScript("CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        });
        makeService("stable");
    }
    // The callback writes into the fixture, so the task must be finished before the fixture goes;
    // the tests wait for done() before they end.
    StartedTask<void> install(const UpdateManifest& manifest, bool mandatory = false) {
        return StartedTask<void>(
            service->installUpdate(manifest, mandatory, [this](const std::string& text) { progress.push_back(text); }));
    }
    // Looks for the exact text anywhere in the list. Where the order or the last word matters, the
    // tests use an index or progress.back() instead.
    bool reported(const std::string& text) const {
        return std::find(progress.begin(), progress.end(), text) != progress.end();
    }
    fs::path downloadFolder() const { return tempPath("tmp") / "karisto_updates"; }

    std::vector<std::string> progress;
};

TEST_F(UpdateInstallTest, GoodDigestHandsTheInstallerToTheScriptAndExits) {
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    task.result();

    ASSERT_EQ(launcher.launches.size(), 1u);
    const RecordedLaunch& launch = launcher.launches[0];
    // Two copies of the installer are in play: this one in the download folder, and the one that
    // KR_SETUP_PATH names beside the script. The script is given only the second.
    const fs::path installer = downloadFolder() / "Setup_3.0.50.exe";
    const fs::path script = launch.environment.at("KR_PS_SCRIPT");
    const fs::path folder = script.parent_path();
    EXPECT_EQ(launch.program, "/bin/sh");
    EXPECT_EQ(launch.arguments, std::vector<std::string>{script.string()});
    EXPECT_EQ(launch.workingFolder, tempPath("app"));
    EXPECT_EQ(launch.environment.at("KR_APP_DIR"), tempPath("app").string());
    EXPECT_EQ(launch.environment.at("KR_EXE_NAME"), "NURV_Demo.exe");
    EXPECT_EQ(launch.environment.at("KR_SETUP_PATH"), (folder / "Setup_3.0.50.exe").string());
    EXPECT_EQ(launch.environment.at("KR_SETUP_SHA256"), manifest.sha256);
    EXPECT_EQ(launch.environment.at("KR_TARGET_VERSION"), "3.0.50");
    EXPECT_EQ(launch.environment.at("KR_APP_PID"), "777");
    EXPECT_EQ(launch.environment.at("KR_STATE_PATH"), (folder / "state.txt").string());
    EXPECT_EQ(script.filename(), "install.sh");
    EXPECT_EQ(folder.parent_path(), tempPath("tmp"));
    // 777 is the pid that the script also gets as KR_APP_PID. What follows the last underscore is
    // left open here.
    EXPECT_TRUE(folder.filename().string().starts_with("karisto_update_handoff_777_"));
    // The mask cuts off the set-id and sticky bits, so only the nine access bits are compared:
    // 0700, the owner and nobody else.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(script));
    EXPECT_EQ(sha256FileHex(installer), manifest.sha256);
    // One exit with code 0, and it belongs after the hand-off: the failure tests below expect no
    // exit, so that the application goes on running.
    EXPECT_EQ(exits, std::vector<int>{0});

    EXPECT_TRUE(reported("Скачиваю обновление 3.0.50..."));
    EXPECT_TRUE(reported("Скачиваю обновление: 100%"));
    EXPECT_EQ(progress.back(), "Обновление скачано. Перезапускаю приложение...");
    EXPECT_EQ(shell.lastStatus(), progress.back());
    EXPECT_TRUE(shell.logged("app_update:start version=3.0.50 mandatory=false url=" + server.baseUrl() +
                             "/api/desktop/Setup_3.0.50.exe"));
    EXPECT_TRUE(shell.logged("app_update:download_done path=" + installer.string() +
                             " bytes=" + std::to_string(kInstaller.size())));
    // The token must not appear in the log, although the address of the installer is logged.
    EXPECT_FALSE(shell.logged("token=abc"));
    // The flag has to fall again at the end, for an installation that finds it set returns at once
    // without doing anything.
    EXPECT_FALSE(shell.flags.updateInstalling);
    EXPECT_FALSE(shell.busy);
}

TEST_F(UpdateInstallTest, TheScriptRunsAPrivateCopyThatASwapInTheDownloadFolderDoesNotReach) {
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    task.result();
    ASSERT_EQ(launcher.launches.size(), 1u);
    const fs::path setup = launcher.launches[0].environment.at("KR_SETUP_PATH");
    const fs::path handoff = fs::path(launcher.launches[0].environment.at("KR_PS_SCRIPT")).parent_path();

    // Another program replaces the verified file once the application has gone.
    writeFile(downloadFolder() / "Setup_3.0.50.exe", "MZ swapped");
    // The replaced file and the one to be run lie in different folders, and the digest below shows
    // that the second keeps its own bytes and does not merely refer to the first.
    EXPECT_EQ(setup.parent_path(), handoff);
    EXPECT_EQ(fs::status(handoff).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(sha256FileHex(setup), manifest.sha256) << "the script runs the verified bytes";
    EXPECT_EQ(launcher.launches[0].environment.at("KR_SETUP_SHA256"), manifest.sha256);
}

TEST_F(UpdateInstallTest, TheDownloadFolderIsMadeAnewForThisUserAlone) {
    // Left world-writable with a planted file, as a shared temporary folder allows.
    writeFile(downloadFolder() / "Setup_3.0.50.exe", "MZ planted");
    // Mode 0777 with a file under the very name that the download will use. Afterwards both must
    // be new: the folder with 0700, the file with the digest of the manifest.
    fs::permissions(downloadFolder(), fs::perms::all, fs::perm_options::replace);
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    task.result();
    EXPECT_EQ(fs::status(downloadFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(sha256FileHex(downloadFolder() / "Setup_3.0.50.exe"), manifest.sha256);
}

TEST_F(UpdateInstallTest, ADownloadFolderThatAnotherUserHoldsIsNeitherUsedNorTouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
    writeFile(downloadFolder() / "Setup_3.0.50.exe", "MZ planted");
    // A group of -1 tells chown to leave the group as it is, so only the owner changes. The ASSERT
    // matters: with the folder still its own, the installation would go through and the test would
    // be about something else.
    ASSERT_EQ(::chown(downloadFolder().c_str(), 65534, static_cast<gid_t>(-1)), 0);
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(failureText(task),
              "Папка обновления занята другим пользователем, обновление не ставится: " + downloadFolder().string());
    EXPECT_TRUE(launcher.launches.empty());
    // The folder is left as found: the file is neither overwritten nor deleted, in contrast to a
    // folder of the user's own, which is made anew.
    EXPECT_EQ(readInstallFile(downloadFolder() / "Setup_3.0.50.exe"), "MZ planted");
    EXPECT_TRUE(exits.empty());
}

TEST_F(UpdateInstallTest, DigestOneDigitOffDeletesTheFileAndReplacesNothing) {
    UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    // Puts in a digit that surely differs: an a becomes b, anything else becomes a. The digest
    // keeps its length and stays valid hexadecimal, so it fails in the comparison and not for its
    // form.
    manifest.sha256[10] = manifest.sha256[10] == 'a' ? 'b' : 'a';
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(failureText(task), "Контрольная сумма обновления не совпала");
    EXPECT_TRUE(filesIn(downloadFolder()).empty());
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_TRUE(exits.empty());
    // The same text goes to the progress callback, the status line and the log, and the exception
    // carries it too.
    EXPECT_EQ(progress.back(), "Контрольная сумма обновления не совпала");
    EXPECT_EQ(shell.lastStatus(), "Контрольная сумма обновления не совпала");
    EXPECT_TRUE(shell.logged("app_update:error Контрольная сумма обновления не совпала"));
    EXPECT_FALSE(shell.flags.updateInstalling);
    EXPECT_FALSE(shell.busy);
}

TEST_F(UpdateInstallTest, TooLargeBodiesFailDeclaredOrStreamed) {
    downloadLimits.maxBytes = 1000;
    // The fixture has already made a service with the usual limits, so the lowered limit needs a
    // new one.
    makeService("stable");
    const UpdateManifest declared = manifestFor("3.0.50", kInstaller);
    StartedTask<void> first = install(declared);
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    EXPECT_EQ(failureText(first), "Файл обновления больше допустимого размера (1000 байт); скачивание отменено.");

    UpdateManifest streamed = declared;
    // Here the length is not announced beforehand, so the limit can only take effect while the
    // bytes are counted as they arrive. The 65536 bytes pass 1000 early on.
    server.route("GET", "/api/desktop/Setup_3.0.50.exe", FakeResponse::streamed(200, QByteArray(64 * 1024, 'x')));
    StartedTask<void> second = install(streamed);
    ASSERT_TRUE(spinUntil([&] { return second.done(); }));
    EXPECT_EQ(failureText(second), "Файл обновления больше допустимого размера (1000 байт); скачивание отменено.");
    EXPECT_TRUE(filesIn(downloadFolder()).empty());
    EXPECT_TRUE(launcher.launches.empty());
}

TEST_F(UpdateInstallTest, StalledBodyAndSilentHeadFailAsHanging) {
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    const char* stalled = "Скачивание обновления зависло. Проверьте соединение и повторите.";

    server.route("GET", "/api/desktop/Setup_3.0.50.exe", FakeResponse::streamed(200, "MZ-start"));
    StartedTask<void> body = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return reported("Скачиваю обновление 3.0.50...") && server.requestCount() == 2; }));
    // The first chunk is on disk: the head has come and the body stalls.
    ASSERT_TRUE(spinUntil([&] {
        const std::vector<fs::path> files = filesIn(downloadFolder());
        // 8 is the length of MZ-start. Once it is on disk, what remains is the wait for the next
        // piece, which is the wait meant to expire here.
        return files.size() == 1 && fs::file_size(files[0]) == 8;
    }));
    // Lets the download settle into its wait before the fake clock moves; time that passes before
    // the wait begins would not count towards it. The limit is 60 seconds without data: after 59
    // the task must still run, and one more second ends it.
    spinPending();
    clock.advance(59s);
    spinPending();
    ASSERT_FALSE(body.done()) << failureText(body);
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return body.done(); }));
    EXPECT_EQ(failureText(body), stalled);
    EXPECT_TRUE(filesIn(downloadFolder()).empty());

    server.route("GET", "/api/desktop/Setup_3.0.50.exe", FakeResponse::hang());
    // The count starts again at zero, so the 1 awaited below is this request and none of the
    // earlier ones.
    server.clearRequests();
    StartedTask<void> head = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    // The client sees its request sent a moment after the server has it;
    // only then is the head wait, not the connect time-out, what can expire.
    ASSERT_TRUE(spinUntil([] { return AppHttpClient::connectingRequestsInProcess() == 0; }));
    spinPending();
    // The wait for the head has a limit of its own, 45 seconds, shorter than that for a stalled
    // body, but the person reads the same text.
    clock.advance(45s);
    ASSERT_TRUE(spinUntil([&] { return head.done(); }));
    EXPECT_EQ(failureText(head), stalled);
}

TEST_F(UpdateInstallTest, BackupIsOneConsistentCopyWithTheDebugLog) {
    useDatabase();
    const auto db = database->open();
    // The rows are written through a connection that stays open during the backup. The copy must
    // hold all 200 and pass SQLite's own integrity check, though the database is in use.
    for (int i = 0; i < 200; ++i) db->execute("INSERT INTO outbox (body) VALUES (?)", {std::string(500, 'b')});
    writeFile(database->filePath()->parent_path() / "karisto_debug.log", "[t] line\n");

    const std::optional<fs::path> folder = database->backupDatabaseForUpdate("3.0.50 beta/1", clock.now());
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->parent_path(), database->filePath()->parent_path() / "backups");
    // The space and the slash in the version become underscores, so that 3.0.50 beta/1 stays one
    // folder name. The time comes from the fake clock, with hyphens in place of the colons and the
    // dot.
    EXPECT_EQ(folder->filename().string(), "update_3.0.50_beta_1_2026-01-01T00-00-00-000Z");
    EXPECT_TRUE(fs::exists(*folder / "karisto_debug.log"));
    const auto copy = SqliteDatabase::open(*folder / "karisto_next.db");
    EXPECT_EQ(copy->queryValue("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(copy->queryValue("SELECT COUNT(*) FROM outbox"), 200);
    copy->close();

    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    task.result();
    // The first backup was made by a direct call; this one shows that an installation makes one by
    // itself and says so.
    EXPECT_TRUE(reported("Локальная база сохранена перед обновлением."));
    EXPECT_TRUE(shell.logged("app_update:backup_done dir="));
}

TEST_F(UpdateInstallTest, QueueFlushSendsFirstAndASlowFlushDoesNotStopTheUpdate) {
    queues.outbox = 2;
    queues.photos = 1;
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest, true);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    task.result();
    EXPECT_EQ(queues.calls, (std::vector<std::string>{"register", "push", "photos", "cash"}));
    // Two outbox entries and one photo are announced as one sum, 3. The fixed indexes 0 and 1 hold
    // the flush to the start, ahead of the download texts.
    EXPECT_EQ(progress[0], "Перед обновлением отправляю очередь: 3");
    EXPECT_EQ(progress[1], "Очередь отправлена, ставлю обновление...");
    EXPECT_TRUE(reported("Скачиваю обязательное обновление 3.0.50..."));
    EXPECT_EQ(shell.unsent, 0);

    // Both lists still hold the first installation's entries. Without clearing, the single exit
    // expected below would be two.
    progress.clear();
    exits.clear();
    queues.outbox = 1;
    queues.pushHangs = true;
    StartedTask<void> slow = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return reported("Перед обновлением отправляю очередь: 1"); }));
    // The push never answers, and after 30 seconds the update goes on without it. A queue not sent
    // is only logged as ignored; it does not fail the installation.
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return slow.done(); }));
    slow.result();
    EXPECT_TRUE(reported("Очередь не успела отправиться быстро, продолжаю обновление..."));
    EXPECT_TRUE(shell.logged("app_update:pre_sync_ignored "));
    EXPECT_EQ(exits, std::vector<int>{0});
    // Lets the hanging push finish and gives it a turn of the loop, so that no abandoned work
    // still waits on the fakes when they are destroyed.
    queues.pushGate.setValue();
    spinPending();
}

TEST_F(UpdateInstallTest, LegacyQueueLeftoverIsReportedAndLogged) {
    queues.kind = BackendKind::legacy;
    queues.legacyOperations = 3;
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    // The flush is run by itself, without a download. With the legacy backend it makes two calls
    // that carry the device id, in place of the four steps of the other kind, while the person
    // reads the same progress texts.
    runTask(service->flushQueuesBeforeUpdate([this](const std::string& text) { progress.push_back(text); }));
    EXPECT_EQ(queues.calls, (std::vector<std::string>{"legacy-send device-1", "legacy-photos device-1"}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Перед обновлением отправляю очередь: 3",
                                                  "Очередь отправлена, ставлю обновление..."}));
}

TEST_F(UpdateInstallTest, ScriptThatReportsAnErrorLeavesTheAppRunning) {
    // The state has the form the script writes: a time, two spaces, the message. An error in it
    // means that the script will not take over, so the application must not exit.
    launcher.stateText = "2026-01-01T03:00:00  error: setup missing: C:\\x.exe";
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(failureText(task), "Не удалось запустить установщик обновления. Приложение продолжит работу.");
    EXPECT_TRUE(exits.empty());
    std::ifstream log(tempPath("tmp") / "karisto_update_launcher.log");
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function named text.
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" app update handoff was not ready; helper exit=1 state="), std::string::npos) << text;
    // The launcher log uses Windows line ends, also when it is written on another system.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
}

// The helper that cannot start: the person reads the hand-off's own text, the
// launcher log gets the program and the system's reason.
TEST_F(UpdateInstallTest, AHelperThatCannotStartIsToldInRussianAndItsReasonIsLogged) {
    launcher.startFailure = "Не удалось запустить /bin/sh: Process failed to start: No such file or directory";
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    // The system's reason, set in English above, must not reach the person; it is looked for in
    // the launcher log instead.
    EXPECT_EQ(failureText(task), "Не удалось запустить установщик обновления. Приложение продолжит работу.");
    EXPECT_TRUE(exits.empty());
    std::ifstream log(tempPath("tmp") / "karisto_update_launcher.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" app update handoff did not start: Не удалось запустить /bin/sh: Process failed to start"),
              std::string::npos)
        << text;
}

TEST_F(UpdateInstallTest, SilentScriptIsGivenUpAfterOneHundredTwentyAttempts) {
    // The script starts but never writes a state, so the application can only go on asking until
    // its attempts run out.
    launcher.stateText.reset();
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    StartedTask<void> task = install(manifest);
    ASSERT_TRUE(spinUntil([&] { return launcher.launches.size() == 1; }));
    // The first of the 120 attempts needs no wait, so 119 waits of 250 ms lie between the first
    // and the last, 29.75 seconds. After 118 of them the task must still run; the one that follows
    // the loop ends it. The loop turns after each step so that an attempt can be made and the next
    // wait begun.
    for (int i = 0; i < 118; ++i) {
        clock.advance(250ms);
        spinPending();
    }
    EXPECT_FALSE(task.done());
    clock.advance(250ms);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(failureText(task), "Не удалось запустить установщик обновления. Приложение продолжит работу.");
}

TEST_F(UpdateInstallTest, SecondInstallWhileOneRunsReturnsAtOnce) {
    // Setting the flag by hand stands for an installation already under way. The second call ends
    // without an error and without a request, and must leave the flag set, since it belongs to the
    // first.
    shell.flags.updateInstalling = true;
    const UpdateManifest manifest = manifestFor("3.0.50", kInstaller);
    server.clearRequests();
    runTask(service->installUpdate(manifest, false));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(shell.flags.updateInstalling);
}

}  // namespace
}  // namespace nurv::testing
