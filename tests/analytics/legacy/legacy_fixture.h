#pragma once
// A main database file with only the legacy cache tables a test creates: no
// schema steps run, so optional columns are present only where the test
// puts them.

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>

namespace nurv::testing {

class LegacyCacheTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()), [](SqliteDatabase&) {});
    }
    void TearDown() override {
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }
    void exec(const std::string& sql) { db().executeScript(sql); }

    std::unique_ptr<MainDatabase> database;
};

}  // namespace nurv::testing
