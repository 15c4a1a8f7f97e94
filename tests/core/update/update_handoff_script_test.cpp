// The hand-off scripts: the PowerShell text checked as text, and the POSIX
// sh script run with a stub installer and a stub application.

#include "core/update/update_handoff_scripts.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "update_test_fakes.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string and raises no error.
// TearDown and launched() lean on this: a test in which no stub has started has no pids.txt or
// launches.txt yet.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PowerShellHandoffScriptTest, IsAsciiAndCarriesTheStepsTexts) {
    const std::string& script = powerShellHandoffScript();
    // Plain char may be signed, so a byte such as 0xD0 would be -48 and pass as below 128; as
    // unsigned char it is 208 and fails. ASSERT ends the test at the first such byte.
    for (const char c : script) ASSERT_TRUE(static_cast<unsigned char>(c) < 128) << "non-ASCII byte in the script";
    // These are pieces of the script's source, with its own quotes, so a change of quoting or
    // spacing in the script fails here as a changed step does. Nothing is run, and the order of
    // the pieces is not looked at.
    const char* expected[] = {
        "$env:KR_APP_DIR",
        "$env:KR_EXE_NAME",
        "$env:KR_SETUP_PATH",
        "$env:KR_TARGET_VERSION",
        "$env:KR_APP_PID",
        "$env:KR_PS_SCRIPT",
        "$env:KR_STATE_PATH",
        "'/VERYSILENT', '/SUPPRESSMSGBOXES', '/NORESTART', '/CLOSEAPPLICATIONS'",
        "('/DIR=\"' + $appDir + '\"')",
        "('/LOG=\"' + $setupLogPath + '\"')",
        "'ready for parent exit' $true",
        "'setup completed and version verified'",
        "'restart requested'",
        "('error: ' + $message)",
        "'setup failed exit '",
        "'setup missing: '",
        "'current app exe missing: '",
        "'installed version marker mismatch expected='",
        "'installer did not write version marker in target dir: '",
        "'karisto_update_version.before_update.txt'",
        "'Karisto_Launcher.ps1'",
        "'-SkipUpdateCheck'",
        "'explorer.exe'",
        "'old-after-error'",
        "'old app relaunch requested after error'",
        "'karisto_update.log'",
        "'karisto_setup_update.log'",
        "Wait-Process -Id $appPid -Timeout 90",
        "Start-Sleep -Milliseconds 800",
        "'state path is missing'",
        "'stopping stale app pid='",
    };
    // EXPECT rather than ASSERT, so that one run names every missing text.
    for (const char* text : expected) EXPECT_NE(script.find(text), std::string::npos) << text;
}

// The digest is read and checked for form before readiness is reported,
// and the installer's own digest is taken after the waits, immediately
// before the installer starts.
TEST(PowerShellHandoffScriptTest, ChecksTheInstallersDigestRightBeforeRunningIt) {
    const std::string& script = powerShellHandoffScript();
    // Gives the offset of the first occurrence. The check for npos has to be in here: npos is the
    // greatest size_t, so a missing text on the right of an EXPECT_LT below would count as
    // standing last and pass.
    const auto at = [&](const std::string& text) {
        const std::size_t found = script.find(text);
        EXPECT_NE(found, std::string::npos) << text;
        return found;
    };
    const std::size_t read = at("$setupSha256 = ($env:KR_SETUP_SHA256 + '').Trim().ToLowerInvariant()");
    // An unset variable plus '' is an empty string, which fails the 64-digit pattern. A missing
    // digest is therefore caught by the same line as a malformed one, and while the application is
    // still there to be told.
    const std::size_t form = at("if ($setupSha256 -notmatch '^[0-9a-f]{64}$') { throw 'setup checksum is missing' }");
    const std::size_t ready = at("Set-State 'ready for parent exit' $true");
    const std::size_t marker = at("$markerCopy = Prepare-MarkerCheck");
    const std::size_t hash = at("$actualSha256 = Get-Sha256 $setupPath");
    const std::size_t compare = at(
        "if ($actualSha256 -ne $setupSha256) { throw ('setup checksum mismatch expected=' + $setupSha256 + ' actual=' "
        "+ $actualSha256) }");
    const std::size_t start = at("Start-Process -FilePath $setupPath");
    // Offsets in the text stand for the order of execution. Each line compares two neighbours, and
    // together they fix the whole chain from reading the digest to starting the installer. A step
    // put between hash and start would not be noticed here.
    EXPECT_LT(read, form);
    EXPECT_LT(form, ready);
    EXPECT_LT(ready, marker);
    EXPECT_LT(marker, hash);
    EXPECT_LT(hash, compare);
    EXPECT_LT(compare, start);
    // The search goes on one character after the first hit, so it can only find a second start,
    // one that the digest comparison above might not cover.
    EXPECT_EQ(script.find("Start-Process -FilePath $setupPath", start + 1), std::string::npos)
        << "the installer starts in one place only";
    EXPECT_NE(at("Get-FileHash -LiteralPath $path -Algorithm SHA256"), std::string::npos);
}

TEST(PosixHandoffScriptTest, IsAsciiWithTheSameStateTexts) {
    const std::string& script = posixHandoffScript();
    for (const char c : script) ASSERT_TRUE(static_cast<unsigned char>(c) < 128);
    // The names with a dollar sign are searched for unexpanded, as they stand in the sh source.
    // The fixed words around them are those of the PowerShell script, so a reader of the state
    // file meets the same texts from both.
    for (const char* text : {"ready for parent exit", "setup completed and version verified", "restart requested",
                             "error: $error_message", "setup failed exit $exit_code", "old-after-error"}) {
        EXPECT_NE(script.find(text), std::string::npos) << text;
    }
}

// Stands in for the installer. It takes its target from the argument /DIR=, so /DIR=/tmp/app gives
// dir=/tmp/app, and notes its arguments there. It writes the version marker before it exits, even
// with a failing code, so that a failed run leaves a changed marker for the script to put back.
const std::string kSetupStub =
    "#!/bin/sh\n"
    "for arg in \"$@\"; do case \"$arg\" in /DIR=*) dir=\"${arg#/DIR=}\" ;; esac; done\n"
    "echo \"$*\" > \"$dir/setup_args.txt\"\n"
    "printf '%s\\n' \"$STUB_VERSION\" > \"$dir/karisto_update_version.txt\"\n"
    "exit \"$STUB_EXIT\"\n";

std::optional<fs::path> bashProgram() {
    for (const char* path : {"/bin/bash", "/usr/bin/bash"}) {
        if (fs::exists(path)) return fs::path(path);
    }
    return std::nullopt;
}

// SetUp lays out an application folder, a hand-off folder and a log folder. run() then executes
// the real script in them to its end, and state(), log() and launched() read what it left behind.
// The script deletes itself, so a test that calls run() a second time must write install.sh again
// first.
class PosixHandoffRunTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(tempPath("app"));
        // The exe link of a process names the resolved path. Were the temporary folder reached
        // through a symbolic link, an unresolved appDir would not equal it, and the stub would not
        // be recognised as the application. canonical() needs an existing folder, hence the
        // creation one line earlier.
        appDir = fs::canonical(tempPath("app"));
        handoff = tempPath("handoff");
        fs::create_directories(handoff);
        fs::create_directories(tempPath("logs"));
        // The application is a copy of bash, so that its processes run the
        // executable itself (their exe link names it); bash runs the stub's
        // body from BASH_ENV. The stub runs until a line comes through a
        // pipe of its own, hold.<pid> (opened before it notes its start, so
        // a started stub can always be told), or until it is killed.
        const std::optional<fs::path> bash = bashProgram();
        // A skip in SetUp leaves out the test body, but GoogleTest still calls TearDown, which
        // then finds no pids.txt and has nothing to end.
        if (!bash) GTEST_SKIP() << "bash is needed for the stub application";
        fs::copy_file(*bash, appDir / "NURV_Demo.exe");
        fs::permissions(appDir / "NURV_Demo.exe", fs::perms::owner_all, fs::perm_options::replace);
        // $0 is the copied executable, not this text, so the notes land in the application folder.
        // Opening the pipe with <> does not wait for a writer, and since the stub holds the
        // writing end itself, read blocks instead of meeting an end of file. A shell started as sh
        // does not read BASH_ENV, so neither the hand-off script nor the setup stub runs this.
        writeFile(tempPath("stub_app.sh"),
                  "dir=\"$(dirname \"$0\")\"\n"
                  "mkfifo \"$dir/hold.$$\" && exec 3<>\"$dir/hold.$$\"\n"
                  "echo started >> \"$dir/launches.txt\"\n"
                  "echo $$ >> \"$dir/pids.txt\"\n"
                  "read -r _ <&3\n"
                  "exit 0\n");
        writeExecutable(tempPath("Setup_3.0.50.exe"), kSetupStub);
        // The version before the update. The failure tests expect exactly this text back, while a
        // successful run leaves 3.0.50.
        writeFile(appDir / "karisto_update_version.txt", "3.0.42\n");
        writeFile(handoff / "install.sh", posixHandoffScript());
    }

    void TearDown() override {
        // Every stub application still running is told to end, and ends,
        // before the folder goes. A stub that is gone holds its pipe no more.
        std::istringstream pids(readText(appDir / "pids.txt"));
        for (std::string pid; pids >> pid;) {
            // With O_NONBLOCK, opening a pipe that nobody reads fails at once, which is how a stub
            // already gone is passed over. Without it the open would wait for a reader that never
            // comes.
            const int hold = ::open((appDir / ("hold." + pid)).c_str(), O_WRONLY | O_NONBLOCK);
            if (hold < 0) continue;
            EXPECT_EQ(::write(hold, "\n", 1), 1) << pid;
            ::close(hold);
            // The newline only lets the stub's read return; the process still needs a moment to
            // exit. Waiting here keeps it from living on in a folder that is being deleted.
            spinUntilEnded([&] { return !processRuns(std::stoll(pid)); });
        }
        TempDirTest::TearDown();
    }

    static void writeExecutable(const fs::path& path, const std::string& text) {
        writeFile(path, text);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    }

    // Runs install.sh to its end and gives its exit code. stubVersion is what the setup stub
    // writes into the marker, stubExit the code it ends with; the target stays 3.0.50, so any
    // other stubVersion makes a mismatch.
    int run(const std::string& stubVersion, int stubExit) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("GTEST_TOTAL_SHARDS");
        environment.remove("GTEST_SHARD_INDEX");
        // KR_SETUP_SHA256 is taken from the member at the time of the call, so a test changes the
        // digest by setting setupSha256 before run(). The parent pid 99999999 is above the largest
        // that Linux gives out (4194304), so no live process can be taken for the parent.
        const std::map<std::string, std::string> values = {
            {"KR_APP_DIR", appDir.string()},
            {"KR_EXE_NAME", "NURV_Demo.exe"},
            {"KR_SETUP_PATH", tempPath("Setup_3.0.50.exe").string()},
            {"KR_SETUP_SHA256", setupSha256},
            {"BASH_ENV", tempPath("stub_app.sh").string()},
            {"KR_TARGET_VERSION", "3.0.50"},
            {"KR_APP_PID", "99999999"},
            {"KR_PS_SCRIPT", (handoff / "install.sh").string()},
            {"KR_STATE_PATH", (handoff / "state.txt").string()},
            {"KR_WAIT_PARENT_SECONDS", "0"},
            // The script's wait for the application it started ends once the
            // application runs; its own limit stands past the test runner's
            // time-out, so that a slow start on a loaded machine is no
            // failure, and a start that never comes is the runner's time-out.
            {"KR_WAIT_ALIVE_SECONDS", "3600"},
            {"KR_WAIT_STOP_SECONDS", "0"},
            {"KR_POLL_SECONDS", "0.02"},
            {"KR_SETTLE_SECONDS", "0"},
            {"TEMP", tempPath("logs").string()},
            {"STUB_VERSION", stubVersion},
            {"STUB_EXIT", std::to_string(stubExit)},
        };
        // insert() replaces a variable that the system environment already has. TEMP in particular
        // must point to the test's logs folder, for that is where log() looks.
        for (const auto& [name, value] : values)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(appDir.string()));
        process.start("/bin/sh", {QString::fromStdString((handoff / "install.sh").string())});
        EXPECT_TRUE(waitUntilEnded(process));
        return process.exitCode();
    }

    // A process of the stub application started before the script, or an
    // unrelated program that only names the executable among its
    // arguments; both end with the test.
    std::unique_ptr<QProcess> startBeside(const QString& program, const QStringList& arguments) {
        // The caller has to keep the pointer for as long as the process should run, since
        // destroying a QProcess kills its process. Its standard input is a pipe that stays open
        // until closeWriteChannel(), so a program that reads from it waits.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BASH_ENV", QString::fromStdString(tempPath("stub_app.sh").string()));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(QString::fromStdString(appDir.string()));
        process->start(program, arguments);
        EXPECT_TRUE(waitUntilStarted(*process));
        return process;
    }

    // The tests compare only the end of this text, from the two spaces before the message on. What
    // stands ahead of them is left unchecked.
    std::string state() const { return readText(handoff / "state.txt"); }
    std::string log() const { return readText(tempPath("logs") / "karisto_update.log"); }
    // The stub applications started note it: the one the script started
    // last runs on after the script ends and may not have got to it yet.
    // Until the notes are `expected`, or that stub has ended.
    bool launched(const std::string& expected) const {
        const auto notes = [&] { return readText(appDir / "launches.txt") == expected; };
        // The last mark counts, because only the application started last can still be on its way
        // to its note. From "app start alive pid=4321" and a line end the pid is 4321. With no
        // mark in the log there is nothing to wait for, and one reading of the notes decides.
        const std::string text = log();
        const std::string mark = "app start alive pid=";
        const std::size_t at = text.rfind(mark);
        if (at == std::string::npos) return notes();
        const std::size_t from = at + mark.size();
        const std::string pid = text.substr(from, text.find('\n', from) - from);
        return spinUntilOrEnded(notes, [&] { return !processRuns(std::stoll(pid)); });
    }

    fs::path appDir;
    fs::path handoff;
    // The digest of the stub that SetUp writes. It does not follow the file: a test that puts
    // another installer in place gets a mismatch unless it changes this too.
    std::string setupSha256 = sha256HexOf(kSetupStub);
};

TEST_F(PosixHandoffRunTest, InstallsVerifiesAndRestarts) {
    EXPECT_EQ(run("3.0.50", 0), 0);
    EXPECT_TRUE(state().ends_with("  restart requested\n")) << state();
    EXPECT_EQ(readText(appDir / "karisto_update_version.txt"), "3.0.50\n");
    EXPECT_FALSE(fs::exists(appDir / "karisto_update_version.before_update.txt"));
    EXPECT_FALSE(fs::exists(handoff / "install.sh"));
    EXPECT_TRUE(launched("started\n")) << readText(appDir / "launches.txt");
    EXPECT_EQ(readText(appDir / "setup_args.txt"),
              "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /DIR=" + appDir.string() +
                  " /LOG=" + (tempPath("logs") / "karisto_setup_update.log").string() + "\n");
    // Each search begins where the previous step was found, so the steps must appear in this
    // order, though other lines may stand between them.
    const std::string text = log();
    std::size_t at = 0;
    for (const char* step : {"start pid=99999999 setup=", "running setup ", "setup exit=0",
                             "starting app updated path=", "app start alive pid=", "app restart requested ok"}) {
        const std::size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << text;
        at = found;
    }
    // The log is also left in the application folder, and the copy must be complete to the last
    // line, not taken before the restart was noted.
    EXPECT_EQ(readText(appDir / "karisto_update.log"), text);
}

TEST_F(PosixHandoffRunTest, FailedSetupRestoresTheMarkerAndRestartsTheOldApp) {
    // The stub has already written 3.0.50 when it exits with 3. The 3.0.42 found below is
    // therefore the restored marker, not one that was never touched.
    EXPECT_NE(run("3.0.50", 3), 0);
    EXPECT_TRUE(state().ends_with("  error: setup failed exit 3\n")) << state();
    EXPECT_EQ(readText(appDir / "karisto_update_version.txt"), "3.0.42\n");
    EXPECT_TRUE(launched("started\n")) << readText(appDir / "launches.txt");
    const std::string text = log();
    for (const char* step : {"ERROR: setup failed exit 3", "restored previous version marker after failed setup",
                             "starting app old-after-error path=", "old app relaunch requested after error"}) {
        EXPECT_NE(text.find(step), std::string::npos) << step << "\n" << text;
    }
    EXPECT_FALSE(fs::exists(handoff / "install.sh"));
}

TEST_F(PosixHandoffRunTest, WrongMarkerIsAFailureAndMissingSetupFailsBeforeReadiness) {
    // The installer reports success with code 0 but leaves 3.0.49 where 3.0.50 was asked for. The
    // exit code alone does not make an update good.
    EXPECT_NE(run("3.0.49", 0), 0);
    EXPECT_TRUE(state().ends_with("  error: installed version marker mismatch expected=3.0.50 actual=3.0.49\n"))
        << state();
    EXPECT_EQ(readText(appDir / "karisto_update_version.txt"), "3.0.42\n");

    // The first run removed the script. state.txt still holds that run's message, so the different
    // text expected below can only come from the second run.
    writeFile(handoff / "install.sh", posixHandoffScript());
    fs::remove(tempPath("Setup_3.0.50.exe"));
    EXPECT_NE(run("3.0.50", 0), 0);
    EXPECT_TRUE(state().ends_with("  error: setup missing: " + tempPath("Setup_3.0.50.exe").string() + "\n"))
        << state();
}

TEST_F(PosixHandoffRunTest, AnInstallerSwappedAfterTheCheckIsNotRun) {
    // If this were run it would leave swapped.txt, and the genuine stub would leave
    // setup_args.txt. Neither file may exist afterwards, which shows that no installer ran,
    // whichever it was.
    const std::string swapped = "#!/bin/sh\necho swapped > \"$KR_APP_DIR/swapped.txt\"\nexit 0\n";
    writeExecutable(tempPath("Setup_3.0.50.exe"), swapped);
    EXPECT_NE(run("3.0.50", 0), 0);
    EXPECT_TRUE(state().ends_with("  error: setup checksum mismatch expected=" + setupSha256 +
                                  " actual=" + sha256HexOf(swapped) + "\n"))
        << state();
    EXPECT_FALSE(fs::exists(appDir / "swapped.txt"));
    EXPECT_FALSE(fs::exists(appDir / "setup_args.txt"));
    EXPECT_EQ(readText(appDir / "karisto_update_version.txt"), "3.0.42\n");
    EXPECT_TRUE(launched("started\n")) << "the old application runs again";
    // The refusal has to come before the step that logs the start of the installer, not after it.
    EXPECT_EQ(log().find("running setup "), std::string::npos) << log();

    // Without a digest the script stops before it reports readiness.
    writeFile(handoff / "install.sh", posixHandoffScript());
    setupSha256.clear();
    EXPECT_NE(run("3.0.50", 0), 0);
    EXPECT_TRUE(state().ends_with("  error: setup checksum is missing\n")) << state();
}

TEST_F(PosixHandoffRunTest, StaleAppsAreFoundByTheirExecutableNotByTheirArguments) {
    const QString exe = QString::fromStdString((appDir / "NURV_Demo.exe").string());
    std::unique_ptr<QProcess> stale = startBeside(exe, {});
    // Another program whose command line holds the executable's path; it
    // runs until its input closes.
    std::unique_ptr<QProcess> other = startBeside("/bin/sh", {"-c", "read -r _", exe});
    // The script may start only once the stale stub has made its note. Otherwise the two notes
    // expected at the end could not be told from a stub that was killed before it got that far.
    ASSERT_TRUE(turnUntilOrEnded(*stale, [&] { return readText(appDir / "launches.txt") == "started\n"; }));

    EXPECT_EQ(run("3.0.50", 0), 0);
    const std::string text = log();
    // The line end belongs to the search: without it pid=123 would also be found in a line about
    // pid=1234.
    const bool stopped =
        text.find("stopping stale app pid=" + std::to_string(stale->processId()) + "\n") != std::string::npos;
    EXPECT_TRUE(stopped) << text;
    EXPECT_EQ(text.find("stopping stale app pid=" + std::to_string(other->processId()) + "\n"), std::string::npos)
        << text;
    // Killed by the script: it ends of that.
    if (stopped) {
        // Only a process that the script did stop is waited for; the stub does not end of its own
        // accord, so an unconditional wait would hang on it. Qt reports an end by signal as
        // CrashExit, whereas a stub let go through its pipe would show NormalExit.
        EXPECT_TRUE(waitUntilEnded(*stale));
        EXPECT_EQ(stale->exitStatus(), QProcess::CrashExit) << "the stale application was stopped";
    }
    EXPECT_EQ(other->state(), QProcess::Running) << "the other program was left alone";
    EXPECT_TRUE(launched("started\nstarted\n")) << "the updated application started";
    // Closing the channel gives the shell's read an end of file, and with that the shell ends.
    other->closeWriteChannel();
    EXPECT_TRUE(waitUntilEnded(*other));
}

}  // namespace
}  // namespace nurv::testing
