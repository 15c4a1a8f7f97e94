#pragma once
// A main database in a per-test folder with the UI preference store on it.

#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"

#include "support/data_location.h"
#include "support/temp_dir.h"

#include <memory>

namespace nurv::testing {

class PreferenceStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        location = testing::dataLocationIn(tempDir());
        database = std::make_unique<MainDatabase>(location);
        store = std::make_unique<UiPreferenceStore>(*database);
    }

    AppDataLocation location;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
};

}  // namespace nurv::testing
