/*
 * Covers the settings that shape the first window, the preference store behind them and the debug
 * log. Start section, scale and theme are tested as plain conversions from text, where unusable
 * input gives a default. The store tests use a real database file and change its app_meta table
 * behind the store's back, to tell values held in memory from values in the table. The log tests
 * write lines and read the file back to check time format, masking and silence on failure.
 */
#include "core/database/ui_preference_store.h"
#include "core/files/debug_log.h"
#include "core/startup/appearance_settings.h"
#include "core/startup/start_section.h"

#include <gtest/gtest.h>
#include <QFile>

#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

TEST(StartSectionTest, AliasesPickTheFirstSectionArgument) {
    struct Case {
        std::vector<std::string> arguments;
        AppSection expected;
    };
    // The value is trimmed and compared without regard to case, Cyrillic included. The first
    // section argument decides even when its value is unknown: "nowhere" gives home although
    // "shop" follows. Other arguments are skipped, and a single dash does not make a section
    // argument.
    const std::vector<Case> cases = {
        {{}, AppSection::home},
        {{"--section=  Kassa "}, AppSection::cash},
        {{"--section="}, AppSection::home},
        {{"--section=partners"}, AppSection::home},
        {{"--section=rental", "--section=shop"}, AppSection::rental},
        {{"--section=nowhere", "--section=shop"}, AppSection::home},
        {{"--section=МАГАЗИН"}, AppSection::shop},
        {{"--section=magazin"}, AppSection::shop},
        {{"--section=super_admin"}, AppSection::superAdminCenter},
        {{"--section=csv"}, AppSection::export_},
        {{"--background", "--section=grafik"}, AppSection::schedule},
        {{"-section=cash"}, AppSection::home},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseStartSectionArgument(c.arguments), c.expected)
            << (c.arguments.empty() ? "" : c.arguments.front());
    }
}

TEST(UiScaleTest, LabelsParseAndSnap) {
    struct Case {
        std::optional<std::string> stored;
        std::string label;
    };
    // The number is taken as a percentage and moved to the nearest label: 112 is 2 away from 110
    // and 13 away from 125. "1.25" therefore means 1.25 percent, far below the smallest label, and
    // ends at 85%. Zero, negative and unreadable texts give 100%.
    const std::vector<Case> cases = {
        {"112%", "110%"}, {"1.25", "85%"},   {"abc", "100%"},  {"0%", "100%"}, {std::nullopt, "100%"},
        {"125%", "125%"}, {" 90 % ", "90%"}, {"-50%", "100%"}, {"", "100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestUiScaleLabel(parseUiScaleLabel(c.stored)), c.label) << c.stored.value_or("<none>");
    }
    EXPECT_EQ(nearestUiScaleLabel(0.875), "85%");  // equal distances: the first label wins
    EXPECT_EQ(nearestUiScaleLabel(2.0), "125%");
    // A plain zero snaps to the smallest label, unlike the text "0%", which the parser already
    // turns into the default.
    EXPECT_EQ(nearestUiScaleLabel(0), "85%");
    // Comparisons with NaN are false, so no distance could pick a label; the default is expected.
    EXPECT_EQ(nearestUiScaleLabel(std::nan("")), "100%");
}

TEST(ThemeTest, OnlyExactWordsChooseTheTheme) {
    // The stored word "true" is accepted as dark as well. The match is case-sensitive, so "Dark"
    // falls back to light.
    EXPECT_EQ(themeChoiceFromText("true"), AppThemeChoice::dark);
    EXPECT_EQ(themeChoiceFromText("dark"), AppThemeChoice::dark);
    EXPECT_EQ(themeChoiceFromText("Dark"), AppThemeChoice::light);
    EXPECT_EQ(themeChoiceFromText("system"), AppThemeChoice::system);
    EXPECT_EQ(themeChoiceFromText(std::nullopt), AppThemeChoice::light);
    // The second argument is the system's own dark setting and counts only when the choice is
    // system.
    EXPECT_TRUE(isDarkThemeInEffect(AppThemeChoice::system, true));
    EXPECT_FALSE(isDarkThemeInEffect(AppThemeChoice::system, false));
    EXPECT_FALSE(isDarkThemeInEffect(AppThemeChoice::light, true));
    EXPECT_EQ(windowBackgroundColor(false), (ArgbColor{255, 0xF4, 0xF7, 0xFA}));
    EXPECT_EQ(windowBackgroundColor(true), (ArgbColor{255, 0x0F, 0x16, 0x1D}));
}

class UiPreferenceStoreTest : public nurv::testing::TempDirTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the location below is built from the temporary
        // folder.
        TempDirTest::SetUp();
        location.appDataEnv = tempDir().string();
        // The callback prepares the schema when the database is opened; IF NOT EXISTS lets it run
        // again on a file that already has the table.
        database.emplace(location, [this](SqliteDatabase& db) {
            ++opens;
            db.executeScript("CREATE TABLE IF NOT EXISTS app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        });
    }
    std::optional<std::string> row(const std::string& key) { return readAppMetaValue(*database, key); }
    AppDataLocation location;
    // Optional, because the database can be built only once the location is known. It is declared
    // after the location and so destroyed before it.
    std::optional<MainDatabase> database;
    int opens = 0;
};

TEST_F(UiPreferenceStoreTest, WritesGoToMemoryAndTheUiRow) {
    UiPreferenceStore store(*database);
    store.setUiPreferenceValue("app.theme", "dark");
    store.setUiPreferenceValue("app.theme", "light");
    store.setUiPreferenceValue("app.theme", "dark");
    EXPECT_EQ(store.value("app.theme"), "dark");
    // Rows carry the prefix "ui." in front of the key, while callers use the key without it.
    EXPECT_EQ(row("ui.app.theme"), "dark");
    EXPECT_EQ(row("app.theme"), std::nullopt);
}

TEST_F(UiPreferenceStoreTest, SameValueDoesNotTouchTheDatabase) {
    UiPreferenceStore store(*database);
    store.setUiPreferenceValue("app.scale", "110%");
    // Emptying the table behind the store makes a second write visible: the row would come back if
    // the store wrote the same value again.
    database->open()->execute("DELETE FROM app_meta");
    store.setUiPreferenceValue("app.scale", "110%");
    EXPECT_EQ(row("ui.app.scale"), std::nullopt);
}

TEST_F(UiPreferenceStoreTest, LoadKeepsValuesWrittenInThisRun) {
    writeAppMetaValue(*database, "ui.app.theme", "system");
    writeAppMetaValue(*database, "ui.app.scale", "90%");
    UiPreferenceStore store(*database);
    store.setUiPreferenceValue("app.scale", "125%");
    writeAppMetaValue(*database, "ui.app.scale", "85%");  // another writer
    // Only keys without a value in memory are filled from the table. The theme is loaded, the
    // scale keeps 125% over the 85% in the table, and a key without a row stays empty.
    store.loadUiPreferenceKeys({"app.theme", "app.scale", "missing"});
    EXPECT_EQ(store.value("app.theme"), "system");
    EXPECT_EQ(store.value("app.scale"), "125%");
    EXPECT_EQ(store.value("missing"), std::nullopt);
}

TEST_F(UiPreferenceStoreTest, FailedWriteKeepsTheValueAndTheNextWriteRetries) {
    UiPreferenceStore store(*database);
    database->open()->executeScript("DROP TABLE app_meta");
    // Memory is updated even though the write fails, so the choice holds for this run while the
    // caller still learns of the error.
    EXPECT_THROW(store.setUiPreferenceValue("app.theme", "dark"), SqliteError);
    EXPECT_EQ(store.value("app.theme"), "dark");
    database->open()->executeScript("CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    store.setUiPreferenceValue("app.theme", "light");
    EXPECT_EQ(row("ui.app.theme"), "light");
}

TEST_F(UiPreferenceStoreTest, StartupLoadsScaleAndThemeAndFallsBackOnFailure) {
    writeAppMetaValue(*database, "ui.app.scale", "112%");
    writeAppMetaValue(*database, "ui.app.theme", "true");
    UiPreferenceStore store(*database);
    ValueNotifier<double> scale(1.0);
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
    loadUiScaleSetting(store, scale);
    loadThemeSetting(store, theme);
    // The stored 112% is snapped to 110% on loading, which gives the factor 1.1.
    EXPECT_DOUBLE_EQ(scale.value(), 1.1);
    EXPECT_EQ(theme.value(), AppThemeChoice::dark);

    database->open()->executeScript("DROP TABLE app_meta");
    // A new store is needed, since the first one still has both values in memory. The failed reads
    // must also replace the earlier 1.1 and dark with the defaults.
    UiPreferenceStore broken(*database);
    loadUiScaleSetting(broken, scale);
    loadThemeSetting(broken, theme);
    EXPECT_DOUBLE_EQ(scale.value(), 1.0);
    EXPECT_EQ(theme.value(), AppThemeChoice::light);
}

class DebugLogTest : public nurv::testing::TempDirTest {};

TEST_F(DebugLogTest, AppendsLinesWithLocalTimeInCallOrder) {
    // The expected lines are three hours ahead of this UTC time, so 09:05 is logged as 12:05.
    nurv::testing::FakeClock clock(*Instant::parseIso8601("2026-12-15T09:05:01.250Z"));
    AppDataLocation location;
    location.appDataEnv = tempDir().string();
    DebugLog log(location, clock);
    log.appendDebugLog("next:bootstrap start");
    // Adding 1500 microseconds to .250 gives .251500. The fraction has three digits when it is
    // whole milliseconds and six otherwise.
    clock.advance(std::chrono::microseconds(1500));
    log.appendDebugLog("busy:error message=нет связи");

    QFile file(QString::fromStdString((tempDir() / "NURV Demo" / "KaristoNext" / "karisto_debug.log").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              "[2026-12-15T12:05:01.250] next:bootstrap start\n"
              "[2026-12-15T12:05:01.251500] busy:error message=нет связи\n");
}

TEST_F(DebugLogTest, SecretsNamedInALineAreRedacted) {
    nurv::testing::FakeClock clock(*Instant::parseIso8601("2026-12-15T09:05:01Z"));
    AppDataLocation location;
    location.appDataEnv = tempDir().string();
    DebugLog log(location, clock);
    // One line holds three forms of secret: a JSON member, a bearer token and a key=value pair.
    // The names stay readable and only the values are masked.
    log.appendDebugLog(R"(login:error body={"password":"hunter2"} header=Authorization: Bearer tok-9 api_key=k-1)");

    QFile file(QString::fromStdString((tempDir() / "NURV Demo" / "KaristoNext" / "karisto_debug.log").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    // Only the end of the line is compared, because the time stamp is the subject of the test
    // above.
    EXPECT_TRUE(
        text.ends_with("] login:error body={\"password\":\"<redacted>\"} "
                       "header=Authorization: Bearer <redacted> api_key=<redacted>\n"))
        << text;
}

TEST_F(DebugLogTest, UnusableDataFolderIsSilent) {
    nurv::testing::FakeClock clock;
    const auto blocker = tempPath("file");
    {
        QFile f(QString::fromStdString(blocker.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    AppDataLocation location;
    location.buildOverride = (blocker / "sub").string();  // a folder inside a file cannot exist
    DebugLog log(location, clock);
    log.appendDebugLog("x");
    // Logging must not throw when there is nowhere to write; the absent path is the only sign of
    // it.
    EXPECT_EQ(log.filePath(), std::nullopt);
}

}  // namespace
}  // namespace nurv
