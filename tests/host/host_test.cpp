#include "app_module_loader.h"
#include "host_window_channel.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include "support/async_test.h"

namespace nurv::host {
namespace {

TEST(HostTest, LoadsModuleFromDataFolderAndStartsIt) {
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    QMainWindow window;
    HostWindowChannel channel(&window);
    AppModuleLoader loader(QStringLiteral(NURV_BUILD_DIR));
    NurvAppMainFn entry = loader.load();
    ASSERT_NE(entry, nullptr) << loader.errorText().toStdString();
    EXPECT_TRUE(loader.modulePath().contains("data/"));

    const char* argv[] = {"NURV_Demo", "--section=cash"};
    EXPECT_EQ(entry(2, argv, &channel), 0);
    QWidget* shell = nullptr;
    ASSERT_TRUE(nurv::testing::spinUntil([&] {
        shell = channel.contentHost()->findChild<QWidget*>(QStringLiteral("appShell"));
        return shell != nullptr;
    }));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("NURV"));
    EXPECT_EQ(shell->property("initialSection").toString(), QStringLiteral("cash"));
    // The start-up made the data folder and attached the guide state there.
    const QString dbPath = QDir(data.path()).filePath(QStringLiteral("NURV Demo/KaristoNext/karisto_next.db"));
    ASSERT_TRUE(QFile::exists(dbPath));
    // The file is a complete main database, as another program sees it.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dbPath, QStringLiteral("PRAGMA user_version; PRAGMA integrity_check;")});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.readAllStandardOutput().toStdString(), "19\nok\n");

    // Host calls reach the application's handler and get an empty success.
    std::vector<AppWindowCallResult> replies;
    for (const char* method : {"remoteDesktopStopRequested", "unknownMethod"}) {
        channel.callApplication(method, "{}", [&](AppWindowCallResult r) { replies.push_back(std::move(r)); });
    }
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return replies.size() == 2; }));
    EXPECT_TRUE(replies[0].ok);
    EXPECT_TRUE(replies[1].ok);
}

TEST(HostTest, MissingModuleIsReported) {
    AppModuleLoader loader(QStringLiteral("/nonexistent-folder"));
    EXPECT_EQ(loader.load(), nullptr);
    EXPECT_FALSE(loader.errorText().isEmpty());
}

TEST(HostTest, HostCallWithoutAnApplicationHandlerAnswersNotImplemented) {
    QMainWindow window;
    HostWindowChannel channel(&window);
    std::optional<AppWindowCallResult> result;
    channel.callApplication("remoteDesktopStopRequested", "{}", [&](AppWindowCallResult r) { result = std::move(r); });
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->errorCode, "notImplemented");
}

TEST(HostTest, UnknownChannelMethodAnswersLaterWithNotImplemented) {
    QMainWindow window;
    HostWindowChannel channel(&window);
    std::optional<AppWindowCallResult> result;
    channel.invokeMethod("noSuchMethod", "{}", [&](AppWindowCallResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value());  // never answered from inside the call
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->errorCode, "notImplemented");
}

}  // namespace
}  // namespace nurv::host
