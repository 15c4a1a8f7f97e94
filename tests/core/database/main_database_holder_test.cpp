#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nurv {
namespace {

class MainDatabaseHolderTest : public nurv::testing::TempDirTest {
protected:
    AppDataLocation location() const {
        AppDataLocation l;
        l.appDataEnv = "  " + tempDir().string() + "  ";
        l.platformSupportDir = tempDir() / "platform";
        return l;
    }
    MainDatabase::Preparer countingPreparer() {
        return [this](SqliteDatabase& db) {
            ++prepares;
            if (failNext) throw StateError("база занята");
            db.executeScript("CREATE TABLE IF NOT EXISTS app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        };
    }
    int prepares = 0;
    bool failNext = false;
};

TEST_F(MainDatabaseHolderTest, DataFolderChoiceFollowsOverrideThenAppDataThenPlatform) {
    AppDataLocation l = location();
    EXPECT_EQ(appDataDirectory(l), tempDir() / "NURV Demo");  // APPDATA is trimmed
    EXPECT_TRUE(std::filesystem::is_directory(tempDir() / "NURV Demo"));
    l.appDataEnv = "   ";
    EXPECT_EQ(demoDataDirectory(l), std::nullopt);
    EXPECT_EQ(appDataDirectory(l), tempDir() / "platform");
    l.appDataEnv.reset();
    l.buildOverride = (tempDir() / "fixed").string();
    EXPECT_EQ(appDataDirectory(l), tempDir() / "fixed");
    l.buildOverride.clear();
    l.platformSupportDir.clear();
    EXPECT_THROW(appDataDirectory(l), StateError);
}

TEST_F(MainDatabaseHolderTest, OpensOnceAndSharesTheConnectionBetweenHolders) {
    MainDatabase shell(location(), countingPreparer());
    MainDatabase preferences(location(), countingPreparer());
    std::vector<std::shared_ptr<SqliteDatabase>> handles;
    for (int i = 0; i < 10; ++i) handles.push_back(shell.open());
    handles.push_back(preferences.open());
    for (const auto& handle : handles) EXPECT_EQ(handle.get(), handles[0].get());
    EXPECT_EQ(prepares, 1);
    EXPECT_EQ(shell.filePath(), tempDir() / "NURV Demo" / "KaristoNext" / "karisto_next.db");
    EXPECT_TRUE(std::filesystem::exists(*shell.filePath()));
}

TEST_F(MainDatabaseHolderTest, ClosedHandleIsReopenedAndPreparedAgain) {
    MainDatabase holder(location(), countingPreparer());
    holder.open()->close();
    auto reopened = holder.open();
    EXPECT_TRUE(reopened->isOpen());
    EXPECT_EQ(prepares, 2);
}

TEST_F(MainDatabaseHolderTest, FailedOpenCachesNothingAndALaterCallSucceeds) {
    MainDatabase holder(location(), countingPreparer());
    failNext = true;
    EXPECT_THROW(holder.open(), StateError);
    failNext = false;
    EXPECT_TRUE(holder.open()->isOpen());
}

TEST_F(MainDatabaseHolderTest, AppMetaReadsNothingThenTheLastWrittenValue) {
    MainDatabase holder(location(), countingPreparer());
    EXPECT_EQ(readAppMetaValue(holder, "ui.app.theme"), std::nullopt);
    writeAppMetaValue(holder, "ui.app.theme", "dark");
    writeAppMetaValue(holder, "ui.app.theme", "light");
    EXPECT_EQ(readAppMetaValue(holder, "ui.app.theme"), "light");
    EXPECT_EQ(holder.open()->queryValue("SELECT COUNT(*) FROM app_meta"), 1);

    // Only another program can store a non-text value; it reads as a format error.
    holder.open()->execute("INSERT INTO app_meta (key, value) VALUES ('odd', x'05')");
    EXPECT_THROW(readAppMetaValue(holder, "odd"), FormatError);
}

}  // namespace
}  // namespace nurv
