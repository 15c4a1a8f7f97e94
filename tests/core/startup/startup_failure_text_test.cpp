// The text the window shows when the start-up failed.

#include "core/startup/startup_failure_text.h"

#include "core/base/errors.h"
#include "core/net/backend_config.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <fstream>

namespace nurv {
namespace {

class StartupFailureTextTest : public nurv::testing::TempDirTest {};

TEST_F(StartupFailureTextTest, FailureTextNamesTheUnreadableFile) {
    for (const char* name : {"backend.txt", "api-key.txt"}) {
        SCOPED_TRACE(name);
        // Each name gets a folder of its own, so the broken file of the first round cannot cause
        // the failure of the second.
        const std::filesystem::path work = tempDir() / "work" / name;
        std::filesystem::create_directories(work);
        {
            // The inner block closes the stream, so the bytes are on disk before the configuration
            // reads them.
            std::ofstream file(work / name, std::ios::binary);
            file << "next\xC0\xAF";  // an overlong "/" is no UTF-8
        }
        BackendConfigSources sources;
        sources.workingFolder = work;
        std::exception_ptr failure;
        try {
            // Construction reads the files and throws; the exception is kept as a pointer because
            // that is what the text function takes.
            BackendConfig config(sources);
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(startupFailureText(failure), "Программа не запустилась. Не удалось прочитать файл «" +
                                                   (work / name).string() +
                                                   "». Проверьте, что файл доступен и сохранён в кодировке UTF-8.");
    }
    // The message of a StateError is meant for the user and follows the fixed opening sentence.
    EXPECT_EQ(startupFailureText(std::make_exception_ptr(StateError("Нет места на диске"))),
              "Программа не запустилась. Нет места на диске");
    // Other exceptions show their text too, but with secrets masked: "token=abc" becomes
    // "token=<redacted>".
    EXPECT_EQ(startupFailureText(std::make_exception_ptr(std::runtime_error("token=abc broken"))),
              "Программа не запустилась. token=<redacted> broken");
}

}  // namespace
}  // namespace nurv
