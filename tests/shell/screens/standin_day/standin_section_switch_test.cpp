// Every section's screen deleted by a section switch while its server calls
// are out: the stand-in is frozen before the section opens, so each call the
// screen makes waits; the switch back to the rentals deletes the screen, and
// then the stand-in goes on and every answer comes in. Under
// AddressSanitizer an answer that touched its deleted screen fails the test.
// And every section left alone for half a minute stays shown and asks the
// stand-in only what the desk's timers ask, never again and again.

#include "core/net/app_http_client.h"
#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shop/screens/shop_section_screen.h"

#include "standin_day_fixture.h"

#include <iostream>
#include <string>

namespace nurv::testing {
namespace {

class StandinSectionSwitchTest : public StandinDayTest {
protected:
    void SetUp() override {
        withReports = true;
        StandinDayTest::SetUp();
    }
    void moreDaySections(AppShellViewInputs& in) override {
        registerShopSectionScreens(in.sectionScreens);
        registerControlCentreScreen(in.sectionScreens);
        registerSettingsSectionScreens(in.sectionScreens);
    }
    void moreDayServices() override {
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
    }
    // Opens the section without moving the clock; whether it was opened.
    bool open(AppSection section) {
        StartedTask<void> opening(openSection(&view->state(), section));
        if (!spinUntil([&opening] { return opening.done(); })) return false;
        // The new screen's first turns send its calls.
        for (int turn = 0; turn < 50; ++turn) spinPending();
        return view->state().selectedSection == section;
    }
};

TEST_F(StandinSectionSwitchTest, ASectionLeftWithItsCallsOutIsLeftAloneByTheirAnswers) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    std::string held;
    for (const AppSection section : enumValues<AppSection>()) {
        if (section == AppSection::rental) continue;
        SCOPED_TRACE(enumText(section));
        ASSERT_TRUE(runWhileServed(
            [this] { return !view->state().busy && AppHttpClient::requestsInFlightInProcess() == 0; }, 600));
        ASSERT_TRUE(standin.pause());
        const bool opened = open(section);
        const int out = AppHttpClient::requestsInFlightInProcess();
        ASSERT_TRUE(open(AppSection::rental));
        ASSERT_TRUE(standin.resume());
        ASSERT_TRUE(runWhileServed(
            [this] { return !view->state().busy && AppHttpClient::requestsInFlightInProcess() == 0; }, 600))
            << view->state().statusMessage();
        EXPECT_NE(rentalsScreen(), nullptr);
        if (opened) held += std::string(enumText(section)) + "=" + std::to_string(out) + " ";
    }
    RecordProperty("held_calls", held);
    std::cout << "sections and the calls they had out: " << held << "\n";
}

// Far above what the delivery, pull and heartbeat timers ask in half a
// minute, far below a screen that asks on every turn of the loop.
constexpr std::size_t kIdleRequestBound = 20;

TEST_F(StandinSectionSwitchTest, ASectionLeftAloneStaysShownAndAsksOnlyOnItsTimers) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    std::string asked;
    for (const AppSection section : enumValues<AppSection>()) {
        SCOPED_TRACE(enumText(section));
        if (!open(section)) continue;
        ASSERT_TRUE(runWhileServed(
            [this] { return !view->state().busy && AppHttpClient::requestsInFlightInProcess() == 0; }, 600));
        // A section that hands over to another on opening (the home page,
        // the help) is left alone where it landed.
        const AppSection landed = view->state().selectedSection;
        const std::size_t before = standin.requestLog().size();
        int turns = 0;
        // The log is read every few turns only: a looping screen ends the wait.
        runWhileServed([&] { return ++turns % 25 == 0 && standin.requestLog().size() > before + kIdleRequestBound; },
                       300);
        const std::size_t idle = standin.requestLog().size() - before;
        EXPECT_LE(idle, kIdleRequestBound) << ::testing::PrintToString(standin.requestLog());
        EXPECT_NE(view->workspaceFrame(), nullptr);
        asked += enumText(section) + "=" + std::to_string(idle);
        // Left alone, the window may still move on by itself (a page that
        // hands over once loaded): said, not judged here.
        if (view->state().selectedSection != landed) asked += "→" + enumText(view->state().selectedSection);
        asked += " ";
    }
    RecordProperty("idle_requests", asked);
    std::cout << "requests of each section left alone for 30 s: " << asked << "\n";
}

}  // namespace
}  // namespace nurv::testing
