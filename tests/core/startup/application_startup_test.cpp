#include "core/startup/application_startup.h"

#include "core/database/main_database_open.h"
#include "core/errors/person_error_text.h"
#include "core/startup/demo_data_reset.h"
#include "core/startup/startup_failure_text.h"

#include <gtest/gtest.h>
#include <QCoroTask>

#include <cerrno>
#include <fstream>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/recording_window_manager.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using nurv::testing::RecordingWindowManager;
using nurv::testing::runTask;

QCoro::Task<void> recordReset(std::vector<std::string>* log) {
    log->push_back("demoReset");
    co_return;
}

QCoro::Task<int> recordProbe(std::vector<std::string>* log, int code) {
    log->push_back("probe");
    co_return code;
}

QCoro::Task<void> failingReset() {
    throw StateError("Не удалось записать demo_epoch.txt");
    co_return;
}

class ApplicationStartupTest : public nurv::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        location.appDataEnv = tempDir().string();
        database.emplace(location, [](SqliteDatabase& db) {
            db.executeScript("CREATE TABLE IF NOT EXISTS app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        });
        preferences.emplace(*database);
    }

    StartupServices services() {
        StartupServices s;
        s.location = location;
        s.window = &window;
        s.startTickSoundPreparation = [this] { log.push_back("tickSound"); };
        s.resetDemoDataOnNewEpoch = [this] { return recordReset(&log); };
        s.runDesktopCaptureProbe = [this] { return recordProbe(&log, probeCode); };
        s.platformIsDark = [this] { return platformDark; };
        s.trainingTours = &tours;
        s.preferences = &*preferences;
        s.uiScale = &scale;
        s.themeChoice = &theme;
        return s;
    }

    AppDataLocation location;
    std::optional<MainDatabase> database;
    std::optional<UiPreferenceStore> preferences;
    RecordingWindowManager window;
    GuidedTourController tours;
    ValueNotifier<double> scale{1.0};
    ValueNotifier<AppThemeChoice> theme{AppThemeChoice::light};
    std::vector<std::string> log;
    bool platformDark = false;
    int probeCode = 0;
};

TEST_F(ApplicationStartupTest, NormalStartRunsTheStepsInOrder) {
    writeAppMetaValue(*database, "ui.app.scale", "125%");
    const StartupOutcome outcome = runTask(runApplicationStartup(services(), {"NURV_Demo", "--section=kassa"}));
    EXPECT_FALSE(outcome.probeMode);
    EXPECT_EQ(outcome.section, AppSection::cash);
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"initialize", "titleBarHidden buttons=0", "background 255,244,247,250"}));
    EXPECT_EQ(log, (std::vector<std::string>{"tickSound", "demoReset"}));
    EXPECT_DOUBLE_EQ(scale.value(), 1.25);
    EXPECT_EQ(tours.revision(), 1);  // the guide file was attached and announced
}

TEST_F(ApplicationStartupTest, ProbeSwitchRunsOnlyTheProbe) {
    const StartupOutcome outcome =
        runTask(runApplicationStartup(services(), {"NURV_Demo", "--remote-desktop-capture-probe"}));
    EXPECT_TRUE(outcome.probeMode);
    EXPECT_EQ(outcome.probeExitCode, 0);
    EXPECT_EQ(log, std::vector<std::string>{"probe"});
    EXPECT_TRUE(window.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "NURV Demo"));

    // The probe's own code is the outcome, also a failure's.
    log.clear();
    probeCode = 2;
    EXPECT_EQ(runTask(runApplicationStartup(services(), {"--remote-desktop-capture-probe"})).probeExitCode, 2);

    // Only the exact switch counts.
    log.clear();
    runTask(runApplicationStartup(services(), {"--remote-desktop-capture-probe=1"}));
    EXPECT_EQ(log, (std::vector<std::string>{"tickSound", "demoReset"}));
}

TEST_F(ApplicationStartupTest, SystemThemeOnADarkDesktopPaintsTheDarkBackground) {
    writeAppMetaValue(*database, "ui.app.theme", "system");
    platformDark = true;
    const StartupOutcome outcome = runTask(runApplicationStartup(services(), {}));
    EXPECT_TRUE(outcome.dark);
    EXPECT_EQ(window.calls.back(), "background 255,15,22,29");
}

TEST_F(ApplicationStartupTest, MainDatabaseOfANewerBuildEndsTheStartWithItsRefusal) {
    {
        auto db = database->open();
        db->setUserVersion(kMainDatabaseSchemaVersion + 1);
        db->close();
    }
    MainDatabase mainDatabase(location);
    UiPreferenceStore mainPreferences(mainDatabase);
    StartupServices s = services();
    s.preferences = &mainPreferences;
    try {
        runTask(runApplicationStartup(s, {}));
        FAIL() << "expected the refusal";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "База данных создана более новой версией НУРВ. Обновите приложение.");
    }
    EXPECT_EQ(window.calls, (std::vector<std::string>{"initialize", "titleBarHidden buttons=0"}));
}

TEST_F(ApplicationStartupTest, ADatabaseLockedElsewhereIsWaitedForWithTheStartScreenShownAndTheStartGoesOnOnceFreed) {
    { MainDatabase(location).open()->close(); }
    SqliteOpenOptions own;
    own.ownConnection = true;
    const std::shared_ptr<SqliteDatabase> otherProgram = SqliteDatabase::open(database->expectedFilePath(), own);
    otherProgram->executeScript("BEGIN IMMEDIATE; INSERT INTO app_meta (key, value) VALUES ('ui.app.scale', '125%');");

    MainDatabase mainDatabase(location);
    UiPreferenceStore mainPreferences(mainDatabase);
    testing::FakeClock clock;
    std::vector<std::string> screens;
    StartupServices s = services();
    s.preferences = &mainPreferences;
    s.clock = &clock;
    s.mainDatabaseLocked = [file = mainDatabase.expectedFilePath()] { return mainDatabaseFileLockedElsewhere(file); };
    s.showStartScreen = [&screens](const std::string& text) { screens.push_back(text); };
    testing::StartedTask<StartupOutcome> start(runApplicationStartup(s, {"NURV_Demo", "--section=kassa"}));
    testing::spinPending();

    // Far past the open's own busy time-out: still waiting, nothing of the
    // database touched, the start screen up once.
    for (int turn = 0; turn < 40; ++turn) {
        clock.advance(kDatabaseLockCheckInterval);
        testing::spinPending();
    }
    EXPECT_FALSE(start.done());
    EXPECT_EQ(screens, std::vector<std::string>{kStartWaitsForDatabaseText});
    EXPECT_EQ(log, std::vector<std::string>{"tickSound"});
    EXPECT_EQ(window.calls, (std::vector<std::string>{"initialize", "titleBarHidden buttons=0"}));

    // The other program commits: the next check lets the start go on, and
    // it reads what was committed.
    otherProgram->executeScript("COMMIT");
    clock.advance(kDatabaseLockCheckInterval);
    ASSERT_TRUE(testing::spinUntil([&] { return start.done(); }));
    const StartupOutcome outcome = start.result();
    EXPECT_EQ(outcome.section, AppSection::cash);
    EXPECT_EQ(log, (std::vector<std::string>{"tickSound", "demoReset"}));
    EXPECT_DOUBLE_EQ(scale.value(), 1.25);
    EXPECT_EQ(window.calls.back(), "background 255,244,247,250");
    EXPECT_EQ(screens.size(), 1U);
}

TEST_F(ApplicationStartupTest, AFreeDatabaseShowsNoStartScreenAndNeverWaits) {
    { MainDatabase(location).open()->close(); }
    testing::FakeClock clock;
    std::vector<std::string> screens;
    StartupServices s = services();
    s.clock = &clock;
    s.mainDatabaseLocked = [file = database->expectedFilePath()] { return mainDatabaseFileLockedElsewhere(file); };
    s.showStartScreen = [&screens](const std::string& text) { screens.push_back(text); };
    runTask(runApplicationStartup(s, {}));
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(clock.pendingCalls(), 0U);
}

TEST_F(ApplicationStartupTest, BackgroundFailureIsSwallowedButWindowAndResetFailuresEndTheStart) {
    window.failOn = "background";
    EXPECT_NO_THROW(runTask(runApplicationStartup(services(), {})));

    window.failOn = "initialize";
    EXPECT_THROW(runTask(runApplicationStartup(services(), {})), std::runtime_error);

    window.failOn.clear();
    StartupServices failing = services();
    failing.resetDemoDataOnNewEpoch = [] { return failingReset(); };
    EXPECT_THROW(runTask(runApplicationStartup(failing, {})), StateError);
}

}  // namespace
}  // namespace nurv
