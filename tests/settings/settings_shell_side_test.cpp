// The settings screens follow the changes of their own runtime's shell. A
// runtime made after an ended one, at the same address, gets a side of its
// own: its screens follow its state, and nothing of the ended runtime is
// reached.

#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/state/app_shell_runtime.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace nurv {
namespace {

TEST(SettingsShellSideTest, ARuntimeAfterAnEndedOneAtTheSameAddressGetsItsOwnSide) {
    testing::FakeClock clock;
    std::optional<AppShellRuntime> runtime;
    const AppShellRuntime* firstAddress = nullptr;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        runtime.emplace(clock);
        if (round == 0) firstAddress = &*runtime;
        ASSERT_EQ(&*runtime, firstAddress);
        std::unique_ptr<QWidget> page(buildSettingsBusinessPage(*runtime, "shifts"));
        auto* screen = qobject_cast<SettingsScreen*>(page.get());
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->inputs().busy);
        AppShellState* state = &runtime->state;
        state->applyChange([state] { state->busy = true; });
        EXPECT_TRUE(screen->inputs().busy);
        state->applyChange([state] { state->busy = false; });
        EXPECT_FALSE(screen->inputs().busy);
        page.reset();
        runtime.reset();
    }
}

}  // namespace
}  // namespace nurv
