/*
 * Makes the folder in SetUp with auto-removal off, since the local QTemporaryDir would otherwise
 * delete it on return.
 */
#include "support/temp_dir.h"

#include <QTemporaryDir>

namespace nurv::testing {

void TempDirTest::SetUp() {
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    ASSERT_TRUE(dir.isValid());
    dir_ = dir.path().toStdString();
}

void TempDirTest::TearDown() {
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
}

}  // namespace nurv::testing
