/*
 * Starts the built application module inside a plain QMainWindow and checks what a user or another
 * program would then see. AppModuleLoader finds the entry point, the entry point gets a
 * HostWindowChannel, and the tests look up widgets by object name under the channel's content host
 * or read the database and log below APPDATA. Start-up goes on after the entry point has returned,
 * so the tests turn the event loop with spinUntil until the awaited sign appears. APPDATA belongs
 * to the whole process, so a test that starts the module first points it at its own temporary
 * folder. The last tests use the loader or the channel with no application started.
 */
#include "app_module_loader.h"
#include "host_window_channel.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include "support/async_test.h"
#include "support/child_process.h"
#include "support/store_faults.h"

namespace nurv::host {
namespace {

// The build folder, found from the test executable's own folder.
QString hostTestBuildDir() {
    // The macro is a string literal holding a relative path and is joined to "/" at compile time;
    // cleanPath then resolves its ".." parts. applicationDirPath needs a living QCoreApplication,
    // so this must not run during static initialisation.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NURV_BUILD_DIR_FROM_TEST));
}

// The full path of a good start: module found, argument passed on, shell built, database created,
// and host calls answered by the application.
TEST(HostTest, LoadsModuleFromDataFolderAndStartsIt) {
    // Declared before the window, channel and loader, so it is destroyed after them and the folder
    // outlasts their use of it.
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    QMainWindow window;
    // The host titles the window; the application keeps that title.
    window.setWindowTitle(QString::fromUtf8(kDemoMainWindowTitle));
    HostWindowChannel channel(&window);
    AppModuleLoader loader(hostTestBuildDir());
    NurvAppMainFn entry = loader.load();
    ASSERT_NE(entry, nullptr) << loader.errorText().toStdString();
    EXPECT_TRUE(loader.modulePath().contains("data/"));

    const char* argv[] = {"NURV_Demo", "--section=cash"};
    // Zero means only that the start was accepted; the shell is awaited separately below.
    EXPECT_EQ(entry(2, argv, &channel), 0);
    QWidget* shell = nullptr;
    ASSERT_TRUE(nurv::testing::spinUntil([&] {
        // The pointer is set from inside the condition, so after the wait it holds the widget that
        // ended it.
        shell = channel.contentHost()->findChild<QWidget*>(QStringLiteral("appShell"));
        return shell != nullptr;
    }));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("NURV Демо"));
    // "--section=cash" must arrive at the shell as its initialSection property with the value
    // "cash".
    EXPECT_EQ(shell->property("initialSection").toString(), QStringLiteral("cash"));
    // The start-up made the data folder and attached the guide state there.
    const QString dbPath = QDir(data.path()).filePath(QStringLiteral("NURV Demo/KaristoNext/karisto_next.db"));
    ASSERT_TRUE(QFile::exists(dbPath));
    // The file is a complete main database, as another program sees it.
    QProcess sqlite;
    // Needs the sqlite3 command-line program on the PATH. A separate process reads the file while
    // the application is still running, so it sees only what is committed.
    sqlite.start(QStringLiteral("sqlite3"), {dbPath, QStringLiteral("PRAGMA user_version; PRAGMA integrity_check;")});
    ASSERT_TRUE(testing::waitUntilEnded(sqlite));
    EXPECT_EQ(sqlite.readAllStandardOutput().toStdString(), "19\nok\n");

    // Host calls reach the application's handler and get an empty success.
    std::vector<AppWindowCallResult> replies;
    // The second name is unknown on purpose: with the application running it still gets ok,
    // whereas a channel without a handler answers notImplemented.
    for (const char* method : {"remoteDesktopStopRequested", "unknownMethod"}) {
        channel.callApplication(method, "{}", [&](AppWindowCallResult r) { replies.push_back(std::move(r)); });
    }
    // The callbacks hold a reference to the local list, so both answers must be in before the test
    // goes on.
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return replies.size() == 2; }));
    EXPECT_TRUE(replies[0].ok);
    EXPECT_TRUE(replies[1].ok);
}

// Loads the module and starts it in the channel's window without
// arguments; false (the failure added) when it could not.
bool startModule(HostWindowChannel& channel) {
    // The loader ends with this function while the started application lives on in the channel's
    // window. Callers therefore rely on the module staying loaded after its loader is destroyed.
    AppModuleLoader loader(hostTestBuildDir());
    NurvAppMainFn entry = loader.load();
    if (entry == nullptr) {
        ADD_FAILURE() << loader.errorText().toStdString();
        return false;
    }
    const char* argv[] = {"NURV_Demo"};
    if (entry(1, argv, &channel) != 0) {
        ADD_FAILURE() << "the entry point refused to start";
        return false;
    }
    return true;
}

// Starts the module in `window` and waits until it shows the start-up
// failure; gives its text, empty when none appeared.
QString startAndReadFailure(HostWindowChannel& channel) {
    // An empty text also stands for a module that did not start; startModule has then already
    // recorded the test failure.
    if (!startModule(channel)) return {};
    QLabel* text = nullptr;
    // The result of the wait is not needed: on a timeout the pointer is still null and the text
    // returned is empty, which the callers' comparisons then report.
    nurv::testing::spinUntil([&] {
        text = channel.contentHost()->findChild<QLabel*>(QStringLiteral("startupFailureText"));
        return text != nullptr;
    });
    return text != nullptr ? text->text() : QString();
}

// Gives an empty text for a file that cannot be opened, so a wait may poll the log before the
// application has created it.
QString readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Broken bytes in backend.txt must stop the start with a message that names the file, both on the
// screen and in the log.
TEST(HostTest, UnreadableConfigurationFileIsLoggedAndShownWithItsName) {
    QTemporaryDir data;
    QTemporaryDir work;
    qputenv("APPDATA", data.path().toUtf8());
    // Both variables are cleared so that values from the environment of the test run cannot
    // influence this start.
    qunsetenv("KARISTO_BACKEND");
    qunsetenv("KARISTO_API_KEY");
    {
        // The inner block closes the file and so flushes it before the module is started.
        QFile file(QDir(work.path()).filePath(QStringLiteral("backend.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes FF and FE never occur in valid UTF-8. The literal is split because a hex
        // escape takes as many hex digits as follow: "\xfeacy" would be read as one escape
        // "\xfeac".
        file.write(
            "leg\xff\xfe"
            "acy");
    }
    // The file is picked up from the current folder, which is a setting of the whole process.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    QMainWindow window;
    HostWindowChannel channel(&window);
    const QString shown = startAndReadFailure(channel);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Программа не запустилась."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("backend.txt"))) << shown.toStdString();
    EXPECT_EQ(channel.contentHost()->findChild<QWidget*>(QStringLiteral("appShell")), nullptr);

    // The log lies in the data folder and has to be written even though the start failed.
    const QString log =
        readWhole(QDir(data.path()).filePath(QStringLiteral("NURV Demo/KaristoNext/karisto_debug.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("startup:error message="))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("backend.txt"))) << log.toStdString();
}

// A database with a higher schema version must be refused without a single byte of it being
// changed.
TEST(HostTest, MainDatabaseOfANewerBuildIsShownAndLeftUntouched) {
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    const QString folder = QDir(data.path()).filePath(QStringLiteral("NURV Demo/KaristoNext"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dbPath = QDir(folder).filePath(QStringLiteral("karisto_next.db"));
    QProcess sqlite;
    // Version 99 lies above the 19 that the module itself writes, which makes the file one of a
    // newer build.
    sqlite.start(QStringLiteral("sqlite3"),
                 {dbPath, QStringLiteral("CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL); "
                                         "PRAGMA user_version = 99;")});
    ASSERT_TRUE(testing::waitUntilEnded(sqlite));
    ASSERT_EQ(sqlite.exitCode(), 0);
    QFile db(dbPath);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // The whole content is kept for comparison, and the file is closed again so that the test
    // holds no handle while the module starts.
    const QByteArray before = db.readAll();
    db.close();

    QMainWindow window;
    HostWindowChannel channel(&window);
    const QString shown = startAndReadFailure(channel);
    EXPECT_EQ(shown, QStringLiteral("Программа не запустилась. База данных создана более новой версией НУРВ. "
                                    "Обновите приложение."));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), before);
    // Equal bytes alone would not show that the database was opened in write-ahead mode; a
    // left-over -wal or -shm file would.
    EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral("-shm")));
}

// Finds only A-Z and a-z: digits, spaces and punctuation below 128 are no letters, and Cyrillic
// lies above. "disk I/O error" gives true, "Ошибка 5." gives false, and so does an empty text.
bool hasLatinLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128 && c.isLetter(); });
}

// The shown sign-in form's status once it is not «Запуск» any more.
QString startAndReadSignInStatus(QMainWindow& window, HostWindowChannel& channel) {
    if (!startModule(channel)) return {};
    window.show();
    QLabel* status = nullptr;
    // The label is looked up anew on each turn, since it may not exist yet; its first text
    // «Запуск» does not count as an outcome.
    nurv::testing::spinUntil([&] {
        status = channel.contentHost()->findChild<QLabel*>(QStringLiteral("login-window-status"));
        return status != nullptr && status->text() != QStringLiteral("Запуск");
    });
    return status->text();
}

// A data folder on a disk with no room left, at the first start: the
// sign-in form tells the cause and what to do in Russian, and nothing else
// covers it.
TEST(HostTest, AFullDiskAtTheFirstStartIsToldInRussianOnTheSignInForm) {
    QTemporaryDir data;
    // The disk is mounted inside the temporary folder and declared after it, so it is released
    // before the folder is removed.
    nurv::testing::SmallDisk disk(std::filesystem::path(data.path().toStdString()) / "disk", 4);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk here";
    const QString appData = data.filePath(QStringLiteral("disk"));
    qputenv("APPDATA", appData.toUtf8());
    // Filled before the module starts, so there is no room even for creating the database.
    disk.fill();

    QMainWindow window;
    window.resize(900, 600);
    HostWindowChannel channel(&window);
    const QString status = startAndReadSignInStatus(window, channel);
    EXPECT_EQ(status, QStringLiteral("На диске не хватает места для базы данных. Ничего не изменено и не потеряно. "
                                     "Освободите место на диске и повторите."));
    EXPECT_FALSE(hasLatinLetter(status)) << status.toStdString();
    QWidget* overlay = channel.contentHost()->findChild<QWidget*>(QStringLiteral("nurv-demo-epoch-overlay"));
    // Both cases are fine, an overlay never made and one that is hidden; only a visible one would
    // cover the message.
    EXPECT_TRUE(overlay == nullptr || !overlay->isVisible());
    EXPECT_EQ(channel.contentHost()->findChild<QLabel*>(QStringLiteral("startupFailureText")), nullptr);
}

// A database already there (in the write-ahead journal mode) on a disk
// with no room left, at a later start: the engine says no more than "disk
// I/O error" when its shared-memory file finds no room; the start's
// failure names the full disk all the same.
TEST(HostTest, AFullDiskAtAStartWithAnExistingDatabaseIsToldInRussian) {
    QTemporaryDir data;
    nurv::testing::SmallDisk disk(std::filesystem::path(data.path().toStdString()) / "disk", 4);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk here";
    const QString appData = data.filePath(QStringLiteral("disk"));
    qputenv("APPDATA", appData.toUtf8());
    const QString folder = QDir(appData).filePath(QStringLiteral("NURV Demo/KaristoNext"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess sqlite;
    // The database is made before the disk is filled. Write-ahead mode is stored in the file
    // itself, and sqlite3 removes the -wal and -shm files when its last connection closes, so the
    // next start has to create them again and meets the full disk there.
    sqlite.start(QStringLiteral("sqlite3"),
                 {QDir(folder).filePath(QStringLiteral("karisto_next.db")),
                  QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE kept (x); INSERT INTO kept VALUES (1);")});
    ASSERT_TRUE(testing::waitUntilEnded(sqlite));
    ASSERT_EQ(sqlite.exitCode(), 0);
    disk.fill();

    QMainWindow window;
    HostWindowChannel channel(&window);
    // Unlike at the first start, the cause comes as the start-up failure text, with «Программа не
    // запустилась.» in front of it.
    EXPECT_EQ(startAndReadFailure(channel),
              QStringLiteral("Программа не запустилась. На диске не хватает места для базы данных. Ничего не изменено "
                             "и не потеряно. Освободите место на диске и повторите."));
}

// The main database held by another program at start: the start screen
// says so in Russian and the start goes on by itself once it is let go.
TEST(HostTest, AMainDatabaseHeldByAnotherProgramIsWaitedForWithTheStartScreen) {
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    const QString folder = QDir(data.path()).filePath(QStringLiteral("NURV Demo/KaristoNext"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dbPath = QDir(folder).filePath(QStringLiteral("karisto_next.db"));
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {dbPath});
    ASSERT_TRUE(holder.waitForStarted());
    // The SELECT prints its word only after BEGIN EXCLUSIVE has succeeded, so a line from the
    // holder proves that the lock is taken. The open input keeps the process, and with it the
    // transaction, alive.
    holder.write("BEGIN EXCLUSIVE; CREATE TABLE held (x); SELECT 'held';\n");
    // Output is read only while the process is being served, so each turn also waits up to 25 ms
    // for it.
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return holder.canReadLine() || holder.waitForReadyRead(25); }));

    QMainWindow window;
    window.resize(900, 600);
    HostWindowChannel channel(&window);
    ASSERT_TRUE(startModule(channel));
    window.show();
    QLabel* waiting = nullptr;
    ASSERT_TRUE(nurv::testing::spinUntil([&] {
        waiting = channel.contentHost()->findChild<QLabel*>(QStringLiteral("startScreenText"));
        return waiting != nullptr;
    }));
    EXPECT_TRUE(waiting->text().startsWith(QStringLiteral("База данных сейчас занята другой программой")))
        << waiting->text().toStdString();
    EXPECT_FALSE(hasLatinLetter(waiting->text())) << waiting->text().toStdString();
    // While the database is held, no shell may exist beside the waiting text.
    EXPECT_EQ(channel.contentHost()->findChild<QWidget*>(QStringLiteral("appShell")), nullptr);

    // The rollback drops the new table along with the lock, so the module finds a database without
    // content.
    holder.write("ROLLBACK;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(nurv::testing::waitUntilEnded(holder));
    QLabel* status = nullptr;
    // The module is not started a second time: the status changing from «Запуск» shows that the
    // waiting start went on by itself.
    ASSERT_TRUE(nurv::testing::spinUntil([&] {
        status = channel.contentHost()->findChild<QLabel*>(QStringLiteral("login-window-status"));
        return status != nullptr && status->text() != QStringLiteral("Запуск");
    }));
    EXPECT_EQ(channel.contentHost()->findChild<QLabel*>(QStringLiteral("startupFailureText")), nullptr);
    EXPECT_FALSE(hasLatinLetter(status->text())) << status->text().toStdString();
}

// The log is the witness here: the line about the login state must appear once the window is
// shown, and with no key in the environment it must say hasApiKey=false.
TEST(HostTest, TheShownShellStartsUpAndLogsTheLoginState) {
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    qunsetenv("KARISTO_API_KEY");
    QMainWindow window;
    window.resize(900, 600);
    HostWindowChannel channel(&window);
    AppModuleLoader loader(hostTestBuildDir());
    NurvAppMainFn entry = loader.load();
    ASSERT_NE(entry, nullptr) << loader.errorText().toStdString();
    const char* argv[] = {"NURV_Demo"};
    ASSERT_EQ(entry(1, argv, &channel), 0);
    window.show();
    const QString logPath = QDir(data.path()).filePath(QStringLiteral("NURV Demo/KaristoNext/karisto_debug.log"));
    // The log is read whole on each turn, and again for the failure message, so a failed wait
    // shows what was logged instead.
    EXPECT_TRUE(nurv::testing::spinUntil([&] {
        return readWhole(logPath).contains(QStringLiteral("initialize login_ready=false hasApiKey=false"));
    })) << readWhole(logPath).toStdString();
    QWidget* shell = channel.contentHost()->findChild<QWidget*>(QStringLiteral("appShell"));
    ASSERT_NE(shell, nullptr);
    // Checks only that the overlay exists within the shell, not that it is visible.
    EXPECT_NE(shell->findChild<QWidget*>(QStringLiteral("nurv-demo-epoch-overlay")), nullptr);
}

// A folder without a module gives a null entry point and a reason in errorText, which the other
// tests print when loading fails.
TEST(HostTest, MissingModuleIsReported) {
    AppModuleLoader loader(QStringLiteral("/nonexistent-folder"));
    EXPECT_EQ(loader.load(), nullptr);
    EXPECT_FALSE(loader.errorText().isEmpty());
}

// No module is started, so nothing has registered a handler; the channel itself must answer
// instead of leaving the caller waiting.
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
    window.show();
    std::optional<AppWindowCallResult> result;
    channel.invokeMethod("noSuchMethod", "{}", [&](AppWindowCallResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value());  // never answered from inside the call
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->errorCode, "notImplemented");
}

// The call has two levels of outcome: ok says the method was carried out, while resultJson holds
// the platform's answer as JSON text, hence the comparison with the string "false".
TEST(HostTest, BeginWindowDragAnswersABooleanLater) {
    QMainWindow window;
    HostWindowChannel channel(&window);
    window.show();
    std::optional<AppWindowCallResult> result;
    channel.invokeMethod("beginWindowDrag", "null", [&](AppWindowCallResult r) { result = std::move(r); });
    // The answer may come only from a later turn of the event loop, so a caller can finish its own
    // work before the callback runs.
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok);
    // No mouse button is down in the test, so the platform refuses the move.
    EXPECT_EQ(result->resultJson, "false");
}

}  // namespace
}  // namespace nurv::host
