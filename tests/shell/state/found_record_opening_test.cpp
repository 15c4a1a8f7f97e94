// Opening a search hit over a seeded temporary database: the record is read
// again by its key, a vanished record is reported in the error dialog, the
// section and the editor open in order; and the palette's two steps.

#include "shell/state/found_record_opening.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/enum_text.h"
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

}  // namespace nurv::testing
