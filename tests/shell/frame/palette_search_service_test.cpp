// The palette's opening of a chosen hit runs on the next turn of the event
// loop: it opens the record while the shell lives, and touches nothing once
// the window (shell state, search service, palette service) has gone.

#include "shell/frame/palette_search_service.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/enum_text.h"
#include "shell/search/local_search_service.h"
#include "shell/state/app_shell_state.h"

#include "shell_fixture.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class PaletteSearchServiceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        db().execute(
            "INSERT INTO clients (id, last_name, first_name, middle_name, phone, cached_at) "
            "VALUES (12, 'Иванов', 'Пётр', '', '+7 999 100-00-00', 'now')");
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        preferences->bindPreferenceUser(std::string("u1"));
    }
    void TearDown() override {
        closeWindow();
        cache.reset();
        preferences.reset();
        ShellTest::TearDown();
    }

    void openWindow() {
        steps->clear();
        shell = std::make_unique<AppShellState>(clock);
        LoginRecord login;
        login.id = 1;
        login.role = "cashier";
        login.permissions = R"({"__complete":true,"clients":{"access":true}})";
        shell->session.loginRecord = login;
        shell->homeDataStale = false;
        shell->showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            steps->push_back("dialog:" + title + ": " + message);
            co_return;
        };
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        search = std::make_unique<LocalSearchService>(std::make_unique<MainDatabase>(location), *preferences, clock);
        FoundRecordSources sources;
        sources.database = database.get();
        sources.cache = cache.get();
        AppShellState* opened = shell.get();
        sources.editors.client = [steps = steps, opened](FoundRecord found) -> QCoro::Task<void> {
            steps->push_back("client:" + found.id + " in " + std::string(enumValueName(opened->selectedSection)));
            co_return;
        };
        palette = std::make_unique<ShellPaletteSearchService>(*shell, *search, std::move(sources));
    }

    // As the shell runtime goes: the palette service, then its search
    // service, then the shell state.
    void closeWindow() {
        palette.reset();
        search.reset();
        shell.reset();
    }
    void nextTurns() {
        for (int turn = 0; turn < 3; ++turn) {
            clock.runDue();
            QCoreApplication::processEvents();
        }
    }

    // Shared so that an editor still running after the fixture's shell has
    // gone has somewhere to write.
    std::shared_ptr<std::vector<std::string>> steps = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<AppShellState> shell;
    std::unique_ptr<LocalSearchService> search;
    std::unique_ptr<ShellPaletteSearchService> palette;
};

TEST_F(PaletteSearchServiceTest, AChosenHitOpensOnTheNextTurnOnlyWhileTheWindowIsOpen) {
    const struct {
        const char* name;
        bool closeBeforeTheTurn;
        std::vector<std::string> steps;
    } cases[] = {
        {"window open", false, {"client:12 in clients"}},
        {"window closed during the wait", true, {}},
    };
    for (const auto& c : cases) {
        openWindow();
        const std::vector<FoundSearchHit> hits = settle(palette->searchLocalCaches("иванов"));
        ASSERT_EQ(hits.size(), 1u) << c.name;
        palette->openFoundRecord(hits[0]);
        EXPECT_TRUE(steps->empty()) << c.name;
        if (c.closeBeforeTheTurn) closeWindow();
        nextTurns();
        EXPECT_EQ(*steps, c.steps) << c.name;
        closeWindow();
    }
}

}  // namespace
}  // namespace nurv::testing
