/*
 * Checks a delayed restart on a fake clock, with hooks that write what they are asked to do into
 * one list instead of starting or ending a process. A request arms the delay; moving the clock
 * past it runs the start hook, whose result decides between the exit hook and the failure notice.
 * As the hooks share the list, it also shows their order.
 */
#include "ui/callbacks/application_restart.h"

#include "support/fake_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace nurv {
namespace {

struct RestartFixture {
    testing::FakeClock clock;
    std::vector<std::string> calls;
    bool startSucceeds = true;

    // The lambdas keep a pointer to the fixture, so it has to outlive the ApplicationRestart that
    // holds them. startSucceeds is read when the start hook runs, not when the hooks are built.
    ApplicationRestartHooks hooks() {
        ApplicationRestartHooks h;
        h.program = QStringLiteral("C:/Program Files/NURV & Co/nurv.exe");
        h.arguments = {QStringLiteral("--section"), QStringLiteral("cash \"x\" & del")};
        h.startDetached = [this](const QString& program, const QStringList& arguments) {
            calls.push_back("start " + program.toStdString() + " | " + arguments.join('|').toStdString());
            return startSucceeds;
        };
        h.exitApplication = [this](int code) { calls.push_back("exit " + std::to_string(code)); };
        h.showFailure = [this](const std::string& text) { calls.push_back("notice " + text); };
        return h;
    }
};

TEST(ApplicationRestart, StartsTheOwnExecutableTwoSecondsLaterThenEnds) {
    RestartFixture f;
    ApplicationRestart restart(f.clock, f.hooks());
    restart.restartApplication();
    restart.restartApplication();  // the same request
    EXPECT_TRUE(restart.pending());
    f.clock.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(f.calls.empty());
    f.clock.advance(std::chrono::milliseconds(1));
    // The path and the arguments go as they are, one list entry each.
    EXPECT_EQ(f.calls, (std::vector<std::string>{
                           "start C:/Program Files/NURV & Co/nurv.exe | --section|cash \"x\" & del", "exit 0"}));
    EXPECT_FALSE(restart.pending());
}

TEST(ApplicationRestart, AFailedStartKeepsTheProgramRunning) {
    RestartFixture f;
    f.startSucceeds = false;
    ApplicationRestart restart(f.clock, f.hooks());
    restart.restartApplication();
    f.clock.advance(kApplicationRestartDelay);
    // The start and the notice; an exit would make a third entry or take the place of the notice.
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[1], std::string("notice ") + kRestartFailedText);
    // It can be asked again.
    restart.restartApplication();
    f.clock.advance(kApplicationRestartDelay);
    EXPECT_EQ(f.calls.size(), 4u);
}

TEST(ApplicationRestart, GoneBeforeTheDelayStartsNothing) {
    RestartFixture f;
    {
        ApplicationRestart restart(f.clock, f.hooks());
        // The request is still waiting when the scope ends, so a callback left on the clock would
        // reach a destroyed object.
        restart.restartApplication();
    }
    f.clock.advance(kApplicationRestartDelay);
    EXPECT_TRUE(f.calls.empty());
}

TEST(ApplicationRestart, OwnExecutableHooksKeepTheArgumentsAfterTheProgram) {
    // The first entry is the program name and must not come back as an argument.
    const ApplicationRestartHooks hooks = ownExecutableRestartHooks({"nurv", "--section", "cash"}, {});
    EXPECT_EQ(hooks.program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(hooks.arguments, (QStringList{QStringLiteral("--section"), QStringLiteral("cash")}));
    EXPECT_TRUE(hooks.startDetached && hooks.exitApplication);
}

}  // namespace
}  // namespace nurv
