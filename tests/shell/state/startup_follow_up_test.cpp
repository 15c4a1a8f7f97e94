// The start-up follow-up over the real service set: it runs after a failed
// bootstrap too, asks for the login view's release notes only while nobody
// is signed in and none are held, stores notes with a rebuild while the
// shell is mounted, and logs a failed source.

#include "shell/state/startup_follow_up.h"

#include "core/base/errors.h"
#include "session/records/login_record.h"
#include "shell/state/app_shell_initialization.h"
#include "shell/state/app_shell_state.h"

#include "services_fixture.h"
#include "support/async_test.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// A release-notes source that counts the calls and yields `notes`, or
// fails with `failure` when it is set.
struct ScriptedReleaseNotes {
    std::optional<std::string> notes;
    std::optional<std::string> failure;
    int asked = 0;

    LocalReleaseNotesSource source() {
        return [this]() { return answer(this); };
    }
    static QCoro::Task<std::optional<std::string>> answer(ScriptedReleaseNotes* self) {
        ++self->asked;
        if (self->failure) throw StateError(*self->failure);
        // A copy: co_return of a member would move out of it.
        std::optional<std::string> notes = self->notes;
        co_return notes;
    }
};

QCoro::Task<std::optional<std::string>> failingRememberedLogin() {
    throw StateError("Не удалось прочитать сохранённый логин");
    co_return std::nullopt;
}

}  // namespace

class StartupFollowUpTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        shell = std::make_unique<AppShellState>(clock);
        shell->session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        // Counts the rebuilds in which the notes came.
        shell->requestRebuild = [this](const std::function<void()>& change) {
            const bool held = shell->releaseNotes.has_value();
            change();
            if (!held && shell->releaseNotes) ++rebuilds;
        };
    }
    void TearDown() override {
        endRequestsInFlight();
        if (shell) disposeAppShellState(*shell);
        shell.reset();
        AppShellServicesTest::TearDown();
    }

    std::unique_ptr<AppShellState> shell;
    std::vector<std::string> log;
    int rebuilds = 0;
};

TEST_F(StartupFollowUpTest, ItRunsAfterAFailedBootstrapAndStoresTheNotes) {
    ScriptedReleaseNotes notes;
    notes.notes = "Версия 3.0.51: новый журнал";
    AppShellStartInputs start;
    start.bootstrap.loadRememberedLogin = failingRememberedLogin;
    start.releaseNotes = notes.source();
    settleOnClock(clock, initAppShellState(shell.get(), services.get(), inputs(), std::move(start)));
    EXPECT_EQ(shell->statusMessage(), "Не удалось прочитать сохранённый логин") << "the bootstrap failed";
    EXPECT_EQ(notes.asked, 1);
    EXPECT_EQ(shell->releaseNotes, notes.notes);
    EXPECT_EQ(rebuilds, 1) << "the notes are stored with a rebuild";
}

TEST_F(StartupFollowUpTest, TheNotesAreAskedForOnlyWhileNobodyIsSignedInAndNoneAreHeld) {
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<std::string> held;
        bool mounted;
        int asked;
    };
    const std::vector<Case> cases = {
        {"signed out", false, std::nullopt, true, 1},
        {"signed in", true, std::nullopt, true, 0},
        {"notes held", false, "Старые заметки", true, 0},
        {"unmounted", false, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppShellState state(clock);
        if (c.signedIn) state.session.loginRecord = LoginRecord{};
        state.releaseNotes = c.held;
        state.setMounted(c.mounted);
        ScriptedReleaseNotes notes;
        notes.notes = "Новые заметки";
        StartupFollowUpSteps steps;
        steps.releaseNotes = notes.source();
        runStartupFollowUp(&state, std::move(steps));
        EXPECT_EQ(notes.asked, c.asked);
        EXPECT_EQ(state.releaseNotes, c.asked == 1 ? notes.notes : c.held);
    }
}

TEST_F(StartupFollowUpTest, ThisSystemsSourceHasNoNotesAndAFailingOneIsLogged) {
    StartupFollowUpSteps steps;
    runStartupFollowUp(shell.get(), std::move(steps));
    EXPECT_EQ(shell->releaseNotes, std::nullopt);
    EXPECT_EQ(rebuilds, 0) << "no notes, no rebuild";
    EXPECT_TRUE(log.empty());

    ScriptedReleaseNotes failing;
    failing.failure = "Файл заметок повреждён";
    StartupFollowUpSteps failingSteps;
    failingSteps.releaseNotes = failing.source();
    runStartupFollowUp(shell.get(), std::move(failingSteps));
    EXPECT_EQ(failing.asked, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"release_notes_local:error Файл заметок повреждён\n"}));
    EXPECT_EQ(shell->releaseNotes, std::nullopt);
}

}  // namespace nurv::testing
