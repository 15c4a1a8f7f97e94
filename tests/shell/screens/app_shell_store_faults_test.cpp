// A local store that cannot be written (a read-only file, a full disk, a
// file held by another program) is told to the person by its cause and what
// to do, in Russian, on the sign-in form and after a write of the signed-in
// workspace; the engine's English text and statement go to the debug log
// only.

#include "core/database/main_database.h"
#include "core/errors/person_error_text.h"
#include "core/sqlite/sqlite_database.h"
#include "session/screens/login_window.h"
#include "shell/state/app_shell_state.h"

#include "app_shell_view_fixture.h"
#include "support/store_faults.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"

namespace nurv::testing {
namespace {

enum class StoreFault { readOnlyFile, fullDisk, heldByAnotherProgram };

struct StoreFaultCase {
    StoreFault fault;
    const char* name;
    int primaryCode;  // the engine's code the person's sentence is told by
};

const StoreFaultCase kStoreFaults[] = {
    {StoreFault::readOnlyFile, "ReadOnlyFile", 8},
    {StoreFault::fullDisk, "FullDisk", 13},
    {StoreFault::heldByAnotherProgram, "HeldByAnotherProgram", 5},
};

bool hasLatinLetter(const std::string& text) {
    return text.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
}

class AppShellStoreFaultTest : public AppShellViewTest, public ::testing::WithParamInterface<StoreFaultCase> {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        ASSERT_TRUE(diskFolder.isValid());
        // The data folder on a small disk of its own.
        disk.emplace(std::filesystem::path(diskFolder.path().toStdString()) / "data", 4);
        if (!disk->mounted()) GTEST_SKIP() << "no right to mount a small disk here";
        AppDataLocation location;
        location.buildOverride = (std::filesystem::path(diskFolder.path().toStdString()) / "data").string();
        database = std::make_unique<MainDatabase>(location);
        // A database of this build, made by an earlier run.
        database->open()->close();
        file = database->expectedFilePath();
        if (GetParam().fault == StoreFault::readOnlyFile && !makeUnwritable(file))
            GTEST_SKIP() << "the file cannot be made read-only here";
        buildView();
        server.route("POST", "/api/auth/login", FakeResponse::json(200, serving::tokenAnswer("access-1", "refresh-1")));
        serving::ServerUser anna;
        anna.id = "17";
        anna.login = "anna";
        anna.role = "admin";
        anna.fullName = "Анна";
        anna.active = true;
        server.route("GET", "/api/auth/me", FakeResponse::json(200, serving::currentUserAnswer(anna)));
        view->state().showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            dialogs.push_back(title + " | " + message);
            co_return;
        };
    }
    void TearDown() override {
        if (!file.empty()) makeWritableAgain(file);
        if (other) other->executeScript("ROLLBACK");
        other.reset();
        AppShellViewTest::TearDown();
        if (disk) disk->unmount();
    }

    // The fault as the desk meets it once the window is up.
    void bringFault() {
        switch (GetParam().fault) {
            case StoreFault::readOnlyFile:
                break;
            case StoreFault::fullDisk:
                disk->fill();
                break;
            case StoreFault::heldByAnotherProgram: {
                SqliteOpenOptions own;
                own.ownConnection = true;
                other = SqliteDatabase::open(file, own);
                other->executeScript(
                    "BEGIN IMMEDIATE; INSERT OR REPLACE INTO app_meta (key, value) VALUES ('other', 'x');");
                // The other program holds it past any wait: found at once.
                database->open()->executeScript("PRAGMA busy_timeout = 0");
                break;
            }
        }
    }

    std::string loginStatus() const {
        return view->loginWindow()->findChild<QLabel*>(QStringLiteral("login-window-status"))->text().toStdString();
    }
    bool loggedWithEnglish() const {
        for (const std::string& line : log)
            if (hasLatinLetter(line) && line.find("busy:error") != std::string::npos) return true;
        return false;
    }

    QTemporaryDir diskFolder;
    std::optional<SmallDisk> disk;
    std::filesystem::path file;
    std::shared_ptr<SqliteDatabase> other;
    std::vector<std::string> dialogs;
};

TEST_P(AppShellStoreFaultTest, TheSignInAndAWriteTellTheCauseInRussianAndLogTheEnginesText) {
    const std::string sentence = databaseFaultText(GetParam().primaryCode);
    showAndStart();
    view->activateWindow();
    ASSERT_TRUE(waitForWindowActive(view.get()));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && view->loginWindow() != nullptr; }));
    bringFault();

    // The sign-in keeps the session in the store: it cannot.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("anna"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !view->state().busy && view->state().statusMessage() == sentence; }))
        << view->state().statusMessage();
    EXPECT_FALSE(view->state().loginRecord().has_value());
    EXPECT_EQ(loginStatus(), sentence);
    EXPECT_FALSE(hasLatinLetter(loginStatus())) << loginStatus();
    EXPECT_TRUE(loggedWithEnglish()) << ::testing::PrintToString(log);
    saveShots(QStringLiteral("shell_store_fault_sign_in_") + QString::fromUtf8(GetParam().name));

    // A write of the workspace, on the road every screen's save takes.
    MainDatabase* store = database.get();
    std::function<QCoro::Task<void>()> write = [store]() -> QCoro::Task<void> {
        writeAppMetaValue(*store, "ui.test.write", "1");
        co_return;
    };
    log.clear();
    StartedTask<void> written(
        view->state().runExclusiveBusyAction(std::move(write), std::string("Расход не сохранён")));
    ASSERT_TRUE(runUntil([&] { return written.done(); }));
    EXPECT_EQ(dialogs, std::vector<std::string>{"Расход не сохранён | " + sentence});
    EXPECT_EQ(view->state().statusMessage(), sentence);
    bool logged = false;
    for (const std::string& line : log)
        logged =
            logged || (line.starts_with("operation:error title=Расход не сохранён error=") && hasLatinLetter(line));
    EXPECT_TRUE(logged) << ::testing::PrintToString(log);
}

INSTANTIATE_TEST_SUITE_P(Causes, AppShellStoreFaultTest, ::testing::ValuesIn(kStoreFaults),
                         [](const ::testing::TestParamInfo<StoreFaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nurv::testing
