/*
 * Drives the server health probe with scripted answers and checks the status, the texts, the log
 * and the number of rebuilds it leaves in the shell. Failures add up in the shell across probes,
 * and the third in a row turns the status offline. Further tests hold a probe open while the login
 * or mounting changes, classify answers for both backends and run the repeating timer on the fake
 * clock.
 */
#include "shell/state/api_health_probe.h"

#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "core/async/async_completion.h"

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/settle_task.h"

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

// A scripted health endpoint: each entry is an answer, or a failure text.
struct ScriptedHealth {
    struct Step {
        std::optional<Json> answer;
        std::string failure;
    };
    std::deque<Step> steps;
    int calls = 0;

    HealthRequest request() {
        // The request keeps a pointer to this script, so the script must outlive each probe and
        // timer that uses it. The pointer is passed on as a coroutine argument, so the running
        // task doesn't depend on the lambda's captures.
        return [this]() -> QCoro::Task<Json> { return answerNext(this); };
    }
    static QCoro::Task<Json> answerNext(ScriptedHealth* self) {
        ++self->calls;
        // Each call uses up one step and there is no check for an empty queue, so a test must
        // script at least as many steps as it makes requests.
        Step step = self->steps.front();
        self->steps.pop_front();
        if (!step.answer) throw std::runtime_error(step.failure);
        co_return *step.answer;
    }
};

}  // namespace

class ApiHealthProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.session.loginRecord = LoginRecord{1, "anna", "Анна", "admin", std::nullopt, std::nullopt, ""};
        shell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        shell.requestRebuild = [this](const std::function<void()>& change) {
            // The change has to be run here, or the probe's new status would never reach the
            // shell. Counting the calls shows how often the shell would redraw.
            change();
            ++rebuilds;
        };
    }
    void probe() { settleOnClock(clock, probeServerHealth(&shell, health.request())); }

    FakeClock clock;
    AppShellState shell{clock};
    ScriptedHealth health;
    std::vector<std::string> log;
    int rebuilds = 0;
};

TEST_F(ApiHealthProbeTest, OfflineOnlyAtTheThirdFailureInARow) {
    // One good answer and then four failures: the status is still online after failures 1 and 2,
    // goes offline at 3 and stays there at 4.
    health.steps = {{Json{{"app", "ok"}}, ""},
                    {std::nullopt, "refused"},
                    {std::nullopt, "refused"},
                    {std::nullopt, "refused"},
                    {std::nullopt, "refused"}};
    probe();
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::online);
    EXPECT_EQ(shell.apiStatusText, kNextHealthyText);
    probe();
    probe();
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::online);
    probe();
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::offline);
    EXPECT_EQ(shell.apiStatusText, "Нет связи с сервером");
    probe();
    // The change to offline is logged once, at the third failure. The count is not capped at the
    // limit, which is why the last line reads 4/3.
    EXPECT_EQ(
        log, (std::vector<std::string>{"api health probe failed 1/3: refused", "api health probe failed 2/3: refused",
                                       "api health probe failed 3/3: refused", "api health changed to offline: refused",
                                       "api health probe failed 4/3: refused"}));
    // The status line is the probe's never.
    EXPECT_EQ(shell.statusMessage(), kInitialStatusMessage);
    EXPECT_EQ(shell.statusChangeCount(), 0);
}

TEST_F(ApiHealthProbeTest, OneHealthyAnswerStartsTheCountAgain) {
    health.steps = {
        {std::nullopt, "e"}, {std::nullopt, "e"}, {Json::object(), ""}, {std::nullopt, "e"}, {std::nullopt, "e"}};
    for (int i = 0; i < 5; ++i) probe();
    // The good answer between the two pairs resets the count, leaving 2. Without the reset it
    // would be 4 and the shell offline.
    EXPECT_EQ(shell.healthFailures.failures, 2);
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::online);
}

TEST_F(ApiHealthProbeTest, UnhealthyAnswersCountLikeFailures) {
    // These answers arrive without an error but report bad health, and they count towards the same
    // limit of three. The text shown is then the unhealthy one, not the one for a lost connection.
    health.steps = {{Json{{"status", "degraded"}}, ""}, {Json{{"app", "down"}}, ""}, {Json{{"status", "bad"}}, ""}};
    probe();
    probe();
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::unknown);
    // The first two bad answers only raise the count. Nothing visible has changed, so no rebuild
    // is asked for.
    EXPECT_EQ(rebuilds, 0);
    probe();
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::offline);
    EXPECT_EQ(shell.apiStatusText, kNextUnhealthyText);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ApiHealthProbeTest, RebuildsOnlyWhenStatusOrTextChange) {
    // Three different healthy answers. Only the first changes anything, from unknown to online, so
    // one rebuild is expected for three probes.
    health.steps = {{Json{{"app", "ok"}}, ""}, {Json{{"status", "UP"}}, ""}, {Json::object(), ""}};
    probe();
    probe();
    probe();
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ApiHealthProbeTest, SkipsWithoutLoginOrWhenUnmounted) {
    shell.session.loginRecord.reset();
    probe();
    shell.session.loginRecord = LoginRecord{};
    shell.session.mounted = false;
    probe();
    // Both skips must happen before the request is made. The script is empty, so a request would
    // have no step to take.
    EXPECT_EQ(health.calls, 0);
}

QCoro::Task<Json> answerAfter(Completion<void> gate, std::optional<Json> answer) {
    co_await gate;
    if (!answer) throw std::runtime_error("refused");
    co_return *answer;
}

TEST_F(ApiHealthProbeTest, AProbeEndingAfterSignOutOrUnmountChangesNothing) {
    struct Case {
        std::string name;
        std::function<void(AppShellState&)> meanwhile;
        std::optional<Json> answer;
    };
    const std::vector<Case> cases = {
        {"sign-out, failure", [](AppShellState& s) { s.session.loginRecord.reset(); }, std::nullopt},
        {"unmount, failure", [](AppShellState& s) { s.session.mounted = false; }, std::nullopt},
        {"sign-out, good answer", [](AppShellState& s) { s.session.loginRecord.reset(); }, Json{{"app", "ok"}}},
        {"new sign-in, failure", [](AppShellState& s) { ++s.session.loginGeneration; }, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeClock caseClock;
        AppShellState caseShell{caseClock};
        caseShell.session.loginRecord = LoginRecord{1, "anna", "Анна", "admin", std::nullopt, std::nullopt, ""};
        caseShell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        // With the count at 2, a failure that was wrongly accepted would turn the shell offline,
        // and a good answer would reset the count, so either mistake shows.
        caseShell.healthFailures.failures = 2;  // this failure would be the third
        const ApiConnectionStatus before = caseShell.apiStatus;
        Completion<void> gate;
        const std::optional<Json> answer = c.answer;
        HealthRequest request = [gate, answer]() { return answerAfter(gate, answer); };
        // The probe starts here and stops at the gate. The order matters: the shell must change
        // while the request is open, and only then may the gate let the answer through.
        StartedTask<void> probing(probeServerHealth(&caseShell, request));
        c.meanwhile(caseShell);
        gate.setValue();
        ASSERT_TRUE(spinUntil([&] { return probing.done(); })) << c.name;
        EXPECT_EQ(caseShell.apiStatus, before) << c.name;
        EXPECT_EQ(caseShell.healthFailures.failures, 2) << c.name;
        // The running flag must fall even when the result is dropped.
        EXPECT_FALSE(caseShell.healthProbeRunning) << c.name;
    }
    EXPECT_TRUE(log.empty());
}

TEST(HealthAnswers, EveryAnswerIsHealthyOrNot) {
    struct Row {
        Json answer;
        bool next;
        bool legacy;
    };
    // For the next backend only a text that reports trouble is unhealthy: an empty object, an
    // array or a number under app still passes. The legacy check wants app to be ok, ignoring case
    // and outer spaces, so a single row passes it.
    const std::vector<Row> rows = {
        {Json::object(), true, false},
        {Json{{"app", " OK "}}, true, true},
        {Json{{"status", "healthy"}}, true, false},
        {Json{{"app", ""}, {"status", "up"}}, true, false},
        {Json{{"build", "1.2"}}, true, false},
        {Json{{"app", "maintenance"}}, false, false},
        {Json{{"app", 5}}, true, false},
        {Json::array(), true, false},
        {Json("ok"), true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isNextHealthAnswerHealthy(row.answer), row.next) << row.answer.dump();
        EXPECT_EQ(isLegacyHealthAnswerHealthy(row.answer), row.legacy) << row.answer.dump();
    }
}

TEST_F(ApiHealthProbeTest, LegacyTexts) {
    shell.backend = BackendKind::legacy;
    // Empty objects are healthy for the next backend but not for legacy, so here three of them are
    // enough to go offline.
    health.steps = {{Json{{"app", "ok"}}, ""}, {Json::object(), ""}, {Json::object(), ""}, {Json::object(), ""}};
    probe();
    EXPECT_EQ(shell.apiStatusText, kLegacyHealthyText);
    for (int i = 0; i < 3; ++i) probe();
    EXPECT_EQ(shell.apiStatus, ApiConnectionStatus::offline);
    EXPECT_EQ(shell.apiStatusText, kLegacyUnhealthyText);
}

TEST_F(ApiHealthProbeTest, TimerProbesEveryTenSecondsUntilCancelled) {
    for (int i = 0; i < 10; ++i) health.steps.push_back({Json::object(), ""});
    startApiHealthTimer(shell, health.request());
    clock.advance(std::chrono::seconds(9));
    // Starting the timer sends nothing by itself; the first probe comes after a full ten seconds.
    EXPECT_EQ(health.calls, 0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(health.calls, 1);
    clock.advance(std::chrono::seconds(20));
    EXPECT_EQ(health.calls, 3);
    // Starting again replaces the timer: one timer, not two.
    startApiHealthTimer(shell, health.request());
    clock.advance(std::chrono::seconds(10));
    // A timer left over from the first start would also fire in these ten seconds and make the
    // count 5.
    EXPECT_EQ(health.calls, 4);
    shell.cancelTimers();
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(health.calls, 4);
}

}  // namespace nurv::testing
