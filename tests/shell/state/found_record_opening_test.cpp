// Opening a search hit over a seeded temporary database: the record is read
// again by its key, a vanished record is reported in the error dialog, the
// section and the editor open in order; and the palette's two steps.

#include "shell/state/found_record_opening.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/enum_text.h"
#include "shell/search/local_search_service.h"
#include "shell/state/app_shell_state.h"

#include "shell_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

class FoundRecordTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        shell = std::make_unique<AppShellState>(clock);
        LoginRecord login;
        login.id = 1;
        login.role = "cashier";
        login.permissions = R"({"__complete":true,"clients":{"access":true},"workshop":{"access":true},)"
                            R"("parts":{"access":true}})";
        shell->session.loginRecord = login;
        shell->homeDataStale = false;
        shell->showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            steps.push_back("dialog:" + title + ": " + message);
            co_return;
        };
        db().execute(
            "INSERT INTO clients (id, last_name, first_name, middle_name, phone, cached_at) "
            "VALUES (12, 'Иванов', 'Пётр', '', '+7 999 100-00-00', 'now')");
        db().execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, changed_at, cached_at) "
            "VALUES ('repairs', 'r-5', '{\"id\":\"r-5\",\"client_name\":\"Анна\"}', 'upsert', '2026-01-01', 'now'), "
            "('parts', 'p-9', '{\"id\":\"p-9\"}', 'delete', '2026-01-01', 'now')");
    }
    void TearDown() override {
        shell.reset();
        cache.reset();
        ShellTest::TearDown();
    }

    FoundRecordSources sources() {
        FoundRecordSources s;
        s.database = database.get();
        s.cache = cache.get();
        auto record = [this](const char* name) {
            return [this, name](FoundRecord found) -> QCoro::Task<void> {
                steps.push_back(std::string(name) + ":" + found.source + ":" + found.id + " in " +
                                std::string(enumValueName(shell->selectedSection)));
                co_return;
            };
        };
        s.editors.client = record("client");
        s.editors.repair = record("repair");
        s.editors.part = record("part");
        return s;
    }
    static LocalSearchHit hitOf(std::string kind, std::string section, std::string key) {
        return LocalSearchHit{std::move(kind), "t", "s", std::move(section), std::move(key)};
    }

    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<AppShellState> shell;
    std::vector<std::string> steps;
};

TEST_F(FoundRecordTest, OpensTheSectionThenTheEditorOrReportsAVanishedRecord) {
    const struct {
        LocalSearchHit hit;
        std::vector<std::string> steps;
    } cases[] = {
        {hitOf("client", "clients", "client:legacy:12"), {"client:legacy:12 in clients"}},
        {hitOf("repair", "workshop", "repair:next:r-5"), {"repair:next:r-5 in workshop"}},
        {hitOf("client", "clients", "client:legacy:13"),
         {"dialog:Результат поиска не открыт: Клиент больше не найден в локальных данных."}},
        // A deleted entity is gone as well.
        {hitOf("part", "parts", "part:next:p-9"),
         {"dialog:Результат поиска не открыт: Запчасть больше не найдена в локальных данных."}},
        // A key of another kind or source is no record; another kind opens nothing.
        {hitOf("repair", "workshop", "client:legacy:12"),
         {"dialog:Результат поиска не открыт: Ремонт больше не найден в локальных данных."}},
        {hitOf("rental", "rental", "rental:next:x"), {}},
    };
    for (const auto& c : cases) {
        steps.clear();
        shell->selectedSection = AppSection::home;
        settle(openFoundRecord(shell.get(), sources(), c.hit));
        EXPECT_EQ(steps, c.steps) << c.hit.key;
    }
}

TEST_F(FoundRecordTest, AnUnmountedShellOpensAndReportsNothing) {
    shell->setMounted(false);
    settle(openFoundRecord(shell.get(), sources(), hitOf("client", "clients", "client:legacy:12")));
    settle(openFoundRecord(shell.get(), sources(), hitOf("client", "clients", "client:legacy:99")));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(shell->selectedSection, AppSection::home);
}

TEST_F(FoundRecordTest, ThePaletteOpensAHitOfAnOfferedSectionAfterClosing) {
    UiPreferenceStore preferences(*database);
    preferences.bindPreferenceUser(std::string("u1"));
    AppDataLocation location;
    location.buildOverride = (tempDir() / "data").string();
    LocalSearchService service(std::make_unique<MainDatabase>(location), preferences, clock);
    GlobalSearchPaletteState palette;
    palette.searchService = &service;
    palette.text = "иванов";
    palette.sectionKeys = {"clients", "repair"};
    palette.close = [this] { steps.push_back("close"); };

    EXPECT_EQ(paletteSectionFor(palette, hitOf("repair", "workshop", "repair:next:r-5")),
              std::optional<std::string>("repair"));
    // A section the palette does not offer: nothing happens.
    settle(openPaletteHit(shell.get(), &palette, sources(), hitOf("part", "parts", "part:legacy:1")));
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(meta("ui.user.u1.global_search.frequency.v1").has_value());

    settle(openPaletteHit(shell.get(), &palette, sources(), hitOf("client", "clients", "client:legacy:12")));
    EXPECT_EQ(steps, std::vector<std::string>{"close"}) << "the record opens on the next turn";
    EXPECT_FALSE(palette.shown);
    EXPECT_TRUE(meta("ui.user.u1.global_search.frequency.v1").has_value());
    clock.runDue();
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "client:legacy:12 in clients"}));
}

TEST_F(FoundRecordTest, AnOlderPaletteSearchNeverOverwritesANewerOne) {
    UiPreferenceStore preferences(*database);
    AppDataLocation location;
    location.buildOverride = (tempDir() / "data").string();
    LocalSearchService service(std::make_unique<MainDatabase>(location), preferences, clock);
    GlobalSearchPaletteState palette;
    palette.searchService = &service;
    palette.searching = true;
    palette.searchGeneration = 2;
    settle(runPaletteSearch(&palette, "иванов", 1));
    EXPECT_TRUE(palette.results.empty());
    EXPECT_TRUE(palette.searching);
    settle(runPaletteSearch(&palette, "иванов", 2));
    ASSERT_EQ(palette.results.size(), 1u);
    EXPECT_EQ(palette.results.front().key, "client:legacy:12");
    EXPECT_FALSE(palette.searching);
    palette.shown = false;
    palette.results.clear();
    settle(runPaletteSearch(&palette, "иванов", 2));
    EXPECT_TRUE(palette.results.empty());
}

}  // namespace nurv::testing
