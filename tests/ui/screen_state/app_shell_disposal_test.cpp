#include "ui/screen_state/app_shell_disposal.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace nurv {
namespace {

struct Journal {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
};

class FakeSession : public RemoteSupportHostSessionHandle {
public:
    FakeSession(Journal& journal, RemoteSupportSessionState state) : journal_(journal), state_(state) {}
    RemoteSupportSessionState state() const override { return state_; }
    void end(const std::string& text, const std::string& reason, RemoteSupportSessionState next) override {
        journal_.add("session end " + text + " " + reason);
        state_ = next;
    }
    void releaseOnDispose() override { journal_.add("session release"); }

private:
    Journal& journal_;
    RemoteSupportSessionState state_;
};

class FakeSignalling : public RemoteSupportSignallingHandle {
public:
    explicit FakeSignalling(Journal& journal) : journal_(journal) {}
    bool stopped() const override { return stopped_; }
    void stop() override {
        stopped_ = true;
        journal_.add("signalling stop");
    }

private:
    Journal& journal_;
    bool stopped_ = false;
};

// The shell's owners as a journal, with real timers on a fake clock.
class FakeShell : public AppShellDisposalSteps {
public:
    explicit FakeShell(testing::FakeClock& clock) {
        const int seconds[] = {60, 15, 45, 10, 5, 300, 30, 3};
        for (int s : seconds) {
            timers.push_back(
                std::make_unique<ScheduledCall>(clock, std::chrono::seconds(s), [this] { ++timersFired; }));
        }
        timers[4].reset();  // no scoped refresh delay pending
    }
    void removeLifecycleObservers() override { journal.add("lifecycle"); }
    bool keyboardHandlerRegistered() const override { return keyboardRegistered; }
    void unregisterKeyboardHandler() override {
        journal.add("keyboard");
        keyboardRegistered = false;
    }
    void clearReferralSourceHooks() override { journal.add("referral hooks"); }
    void removeCoordinatorListener() override { journal.add("coordinator listener"); }
    void closeRentalCloseWorkspace(std::string_view reason) override {
        journal.add("rental close " + std::string(reason));
    }
    void resetClientRuntimeBinding() override { journal.add("runtime binding"); }
    bool takePilotRuntimeController() override { return std::exchange(pilotHeld, false); }
    void chainPilotRuntimeStop() override {
        journal.add("pilot stop");
        ++pilotDatabaseCloses;
    }
    void clearSearchSelection() override { journal.add("search selection"); }
    void swallowBackgroundChainFailures() override { journal.add("background chains"); }
    void stopClientShadowRefreshScheduler() override { journal.add("shadow refresh"); }
    void resetListQueryState() override { journal.add("list query"); }
    void releaseFormTextControllers() override { journal.add("form texts"); }
    void releaseSettingsHolders() override { journal.add("settings holders"); }
    std::vector<ScheduledCall*> timersInReleaseOrder() override {
        journal.add("timers");
        std::vector<ScheduledCall*> all;
        for (auto& t : timers) all.push_back(t.get());
        return all;
    }
    void closeAuxiliaryApiClients() override { journal.add("api clients"); }
    void cancelRemoteSupportWaits() override { journal.add("support waits"); }
    void clearRemoteSessionBanner() override { journal.add("banner"); }
    void detachWindowChannel() override { journal.add("window channel"); }
    RemoteSupportHostSessionHandle* remoteSupportHostSession() override { return session.get(); }
    RemoteSupportSignallingHandle* remoteSupportSignalling() override { return signalling.get(); }

    Journal journal;
    bool keyboardRegistered = true;
    bool pilotHeld = true;
    int pilotDatabaseCloses = 0;
    int timersFired = 0;
    std::vector<std::unique_ptr<ScheduledCall>> timers;
    std::unique_ptr<FakeSession> session;
    std::unique_ptr<FakeSignalling> signalling;
};

TEST(AppShellDisposalTest, StepsRunInOrderAndNoTimerFiresAfterwards) {
    testing::FakeClock clock;
    FakeShell shell(clock);
    shell.session = std::make_unique<FakeSession>(shell.journal, RemoteSupportSessionState::active);
    shell.signalling = std::make_unique<FakeSignalling>(shell.journal);
    disposeAppShellState(shell);
    EXPECT_EQ(shell.journal.lines, (std::vector<std::string>{"lifecycle",
                                                             "keyboard",
                                                             "referral hooks",
                                                             "coordinator listener",
                                                             "rental close unspecified",
                                                             "runtime binding",
                                                             "pilot stop",
                                                             "search selection",
                                                             "background chains",
                                                             "shadow refresh",
                                                             "list query",
                                                             "form texts",
                                                             "settings holders",
                                                             "timers",
                                                             "api clients",
                                                             "support waits",
                                                             "banner",
                                                             "window channel",
                                                             "session end Сеанс завершён consentRevoked",
                                                             "session release",
                                                             "signalling stop"}));
    clock.advance(std::chrono::hours(25));
    EXPECT_EQ(shell.timersFired, 0);

    // A second release finds the controller, the keyboard handler and the
    // signalling client already gone: the pilot database closed once.
    shell.journal.lines.clear();
    disposeAppShellState(shell);
    EXPECT_EQ(shell.pilotDatabaseCloses, 1);
    EXPECT_EQ(std::count(shell.journal.lines.begin(), shell.journal.lines.end(), "keyboard"), 0);
    EXPECT_EQ(std::count(shell.journal.lines.begin(), shell.journal.lines.end(), "signalling stop"), 0);
}

TEST(AppShellDisposalTest, OnlyALiveRemoteSessionIsEnded) {
    const struct {
        std::optional<RemoteSupportSessionState> state;
        bool ended;
        bool released;
    } cases[] = {
        {std::nullopt, false, false},
        {RemoteSupportSessionState::active, true, true},
        {RemoteSupportSessionState::pending, true, true},
        {RemoteSupportSessionState::ended, false, true},
        {RemoteSupportSessionState::expired, false, true},
        {RemoteSupportSessionState::failed, false, true},
    };
    for (const auto& c : cases) {
        testing::FakeClock clock;
        FakeShell shell(clock);
        if (c.state) shell.session = std::make_unique<FakeSession>(shell.journal, *c.state);
        disposeAppShellState(shell);
        const auto& lines = shell.journal.lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "session end Сеанс завершён consentRevoked"), c.ended ? 1 : 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "session release"), c.released ? 1 : 0);
        if (c.state) {
            EXPECT_EQ(shell.session->state() == RemoteSupportSessionState::ended,
                      c.ended || *c.state == RemoteSupportSessionState::ended);
        }
    }
}

TEST(AppShellDisposalTest, ExitIsAlwaysAllowed) { EXPECT_EQ(answerAppExitRequest(), AppExitResponse::exit); }

}  // namespace
}  // namespace nurv
