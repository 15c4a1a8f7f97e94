#pragma once
// The shell screen offscreen over the real service set, a temporary main
// database and the fake server, mounted in the themed application content
// as the application mounts it; the fixture shows it, runs the loop while
// moving the fake clock and writes light and dark screenshots.

#include "core/net/app_http_client.h"
#include "core/startup/guided_tour_controller.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "shell/screens/app_shell.h"
#include "shell/tours/training_tours.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/application_content.h"

#include "services_fixture.h"
#include "support/clock_drive.h"
#include "ui/ui_screenshots.h"

#include <QLabel>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {

class AppShellViewTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        buildView();
    }
    void TearDown() override {
        // A request the window started last (the health probe after a moved
        // clock) ends before the window goes, so its coroutine is not left
        // suspended on a reply that never comes.
        // So does a workspace load between two of its steps, and what its
        // callers do after it.
        spinUntil([this] { return AppHttpClient::requestsInFlightInProcess() == 0 && workspaceLoadEnded(); });
        view.reset();
        host.reset();
        setAppDarkMode(false);
        AppShellServicesTest::TearDown();
    }

    // The shell over the current service inputs, mounted and not yet shown.
    void buildView() {
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        if (settingsKeyring) in.runtime.rules.loadSettingsSigningKeyring = settingsKeyring;
        in.clock = &clock;
        in.guideActions.openTourList = [this] { steps.push_back("tours"); };
        in.restartApplication = [this] { steps.push_back("restart"); };
        in.tours = &tours;
        // The rental change flows a test hands the section, read when the
        // section is built.
        registerRentalSectionScreens(in.sectionScreens, [this](AppShellRuntime& runtime) {
            return rentalChangeFlows ? rentalChangeFlows(runtime) : RentalChangeFlows{};
        });
        if (moreSections) moreSections(in);
        view = std::make_unique<AppShell>(std::move(in));
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        if (installServices) installServices();
        // The content takes the shell as its child; the shell goes first.
        host.reset(wrapApplicationContent(view.get()));
        host->resize(900, 600);
    }

    void showAndStart() {
        host->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(host.get()));
        ASSERT_TRUE(spinUntil([this] { return view->initialized(); }));
    }
    // Turns the event loop and moves the clock (by the rule of runOnClock:
    // it stands while a request is on its way) until `done` holds and the
    // workspace load has ended (it lets the loop turn between its steps, and
    // the tests read the lists as a whole load leaves them). The clock stands
    // while the load is between two of its steps: no time passes for the
    // window during one load, as on a desk where it takes a blink.
    bool runUntil(const std::function<bool()>& done) {
        ClockDrive drive;
        drive.step = std::chrono::milliseconds(500);
        drive.within = std::chrono::seconds(150);
        drive.standing = [this] { return workspaceLoadBetweenSteps(); };
        return runOnClock(
            clock, [&] { return done() && workspaceLoadEnded(); }, drive);
    }
    bool workspaceLoadBetweenSteps() const { return view && view->runtime().state.nextLoad.turns.pendingCount() > 0; }
    // Turns the loop until the workspace load in flight has ended.
    bool waitForWorkspaceLoad() {
        return runUntil([] { return true; });
    }
    bool workspaceLoadEnded() const {
        if (!view) return true;
        const NextWorkspaceLoadState& load = view->runtime().state.nextLoad;
        return !load.nextLoadInFlight && load.turns.pendingCount() == 0;
    }
    QString statusText() const { return view->findChild<QLabel*>(QStringLiteral("appShellStatus"))->text(); }
    void saveShots(const QString& name) {
        for (const bool dark : {false, true}) {
            // The content applies the mode's theme and colour set itself.
            setAppDarkMode(dark);
            // A theme switch restyles the frame in place; what the frame
            // lays out anew shows on the turns after.
            for (int turn = 0; turn < 3; ++turn) spinPending();
            host->repaint();
            EXPECT_TRUE(saveScreenshot(*host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
    }

    RentalChangeFlowsOf rentalChangeFlows;
    // The further sections a test mounts, and the services it installs on
    // the built shell as the application does; read when the view is built.
    std::function<void(AppShellViewInputs&)> moreSections;
    std::function<void()> installServices;
    // The settings-signing keyring the window verifies signed settings with;
    // none: the build's (none in tests). Read when the view is built.
    std::function<std::optional<PinnedRuleKeyring>()> settingsKeyring;
    GuidedTourController tours{trainingTourCatalogue()};
    std::unique_ptr<QWidget> host;
    std::unique_ptr<AppShell> view;
    std::vector<std::string> log;
    std::vector<std::string> steps;
};

}  // namespace nurv::testing
