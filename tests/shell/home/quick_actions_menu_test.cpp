#include "shell/home/quick_actions_menu.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace nurv {
namespace {

LoginRecord login(const char* role, std::int64_t id = 1, const char* permissions = "admin") {
    LoginRecord l;
    l.id = id;
    l.role = role;
    l.permissions = permissions;
    return l;
}

std::vector<std::string> values(const QuickActionsMenuModel& m) {
    std::vector<std::string> out;
    for (const QuickActionsMenuEntry& e : m.entries)
        out.push_back((e.dividerBefore ? "|" : "") + e.value.toStdString());
    return out;
}

TEST(QuickActionsMenu, BadgesAndAttentionEntriesByRole) {
    const LoginRecord superAdmin = login("super_admin");
    QuickActionsMenuInputs in{&superAdmin, BackendKind::next, {QuickActionId::newRental}, 2, 1, 3, false};
    const QuickActionsMenuModel full = buildQuickActionsMenu(in);
    EXPECT_EQ(full.badge, 6);
    EXPECT_EQ(values(full),
              (std::vector<std::string>{"new_rental", "|withdrawals", "passports", "tasks", "journal", "knowledge"}));
    EXPECT_EQ(full.entries[3].label, QStringLiteral("Задачи · 2"));
    EXPECT_EQ(full.entries[2].key, QStringLiteral("nurv3-passport-notices"));

    const LoginRecord admin = login("admin");
    in.login = &admin;
    in.busy = true;
    const QuickActionsMenuModel plain = buildQuickActionsMenu(in);
    EXPECT_EQ(plain.badge, 2);
    EXPECT_FALSE(plain.enabled);
    EXPECT_EQ(values(plain), (std::vector<std::string>{"new_rental", "|tasks", "journal", "knowledge"}));

    const LoginRecord partner = login("partner", 1, "");
    in.login = &partner;
    in.openTasks = 0;
    const QuickActionsMenuModel none = buildQuickActionsMenu(in);
    EXPECT_EQ(values(none), (std::vector<std::string>{"tasks", "journal", "knowledge"}));  // no divider
    EXPECT_EQ(none.entries[0].label, QStringLiteral("Задачи"));
}

TEST(QuickActionsMenu, DispatchRefusesWhatTheProfileMayNotRun) {
    const LoginRecord employee = login("seller", 1, R"({"rental": {"access": true}})");
    std::vector<std::string> ran;
    QuickActionsMenuHandlers handlers;
    handlers.actions[QuickActionId::checkApi] = [&] { ran.push_back("api"); };
    handlers.actions[QuickActionId::refreshLocal] = [&] { ran.push_back("refresh"); };
    handlers.openTasks = [&] { ran.push_back("tasks"); };
    handlers.notice = [&](const std::string& text) { ran.push_back(text); };
    for (const char* value : {"check_api", "refresh_local", "tasks", "nothing"}) {
        handleQuickActionsMenuChoice(&employee, BackendKind::next, QString::fromLatin1(value), handlers);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{kQuickActionRefusedNotice, "refresh", "tasks"}));
    EXPECT_EQ(runHomeQuickAction(nullptr, BackendKind::next, QuickActionId::refreshLocal, handlers.actions),
              std::optional<std::string>(kQuickActionRefusedNotice));
}

class QuickActionSaveTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location = testing::dataLocationIn(tempDir());
        database = std::make_unique<MainDatabase>(location);
    }
    std::unique_ptr<MainDatabase> database;
};

TEST_F(QuickActionSaveTest, SevenChosenStoreTheFirstSixAllowedAndLoadBack) {
    const LoginRecord admin = login("admin", 42);
    std::int64_t generation = 1;
    QuickActionButtonStore store(*database);
    QuickActionSetKeeper keeper([&](const std::string& key, const std::vector<std::string>& codes) {
        store.saveQuickActionButtonsRow(key, codes);
    });
    const std::vector<QuickActionId> chosen = {
        QuickActionId::checkApi, QuickActionId::newRental,  QuickActionId::newRental,    QuickActionId::newRepair,
        QuickActionId::sellPart, QuickActionId::encashment, QuickActionId::refreshLocal, QuickActionId::loadData};
    const auto outcome =
        keeper.saveQuickActionButtons(chosen, admin, &admin, BackendKind::next, [&] { return generation; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->notice, "Кнопки сохранены для этого аккаунта на этом компьютере");
    EXPECT_EQ(readAppMetaValue(*database, "quick_actions_42"),
              R"(["check_api","new_rental","new_repair","sell_part","encashment","refresh_local"])");
    EXPECT_EQ(keeper.currentSet().size(), 6u);

    // The stored keys in mixed case with blanks, a repeat and an unknown key.
    writeAppMetaValue(*database, "quick_actions_42", R"([" Evening_Report", " new_rental ", "new_rental", "fly"])");
    std::vector<QuickActionId> loaded;
    QCoro::waitFor(
        [&]() -> QCoro::Task<void> { loaded = co_await store.loadQuickActionsForUser(admin, BackendKind::next); }());
    EXPECT_EQ(loaded, (std::vector<QuickActionId>{QuickActionId::eveningReport, QuickActionId::newRental}));

    // A choice of nothing is shown and read back as the default set.
    ASSERT_TRUE(keeper.saveQuickActionButtons({}, admin, &admin, BackendKind::next, [&] { return generation; }));
    EXPECT_EQ(keeper.currentSet(), defaultQuickActions());
    QCoro::waitFor(
        [&]() -> QCoro::Task<void> { loaded = co_await store.loadQuickActionsForUser(admin, BackendKind::next); }());
    EXPECT_EQ(loaded, defaultQuickActions());
}

TEST_F(QuickActionSaveTest, AFailedWriteKeepsTheSetAndAnotherLoginWritesNothing) {
    const LoginRecord admin = login("admin", 42);
    const LoginRecord other = login("admin", 43);
    int writes = 0;
    bool fail = true;
    QuickActionSetKeeper* keeperPtr = nullptr;
    std::optional<QuickActionSetKeeper::Outcome> nested;
    QuickActionSetKeeper keeper([&](const std::string&, const std::vector<std::string>&) {
        ++writes;
        // A second save while this one runs does nothing.
        nested = keeperPtr->saveQuickActionButtons({QuickActionId::newRepair}, admin, &admin, BackendKind::next,
                                                   [] { return std::int64_t(1); });
        if (fail) throw StateError("disk full");
    });
    keeperPtr = &keeper;
    keeper.setCurrentSet({QuickActionId::newRental});
    const auto failed = keeper.saveQuickActionButtons({QuickActionId::sellPart}, admin, &admin, BackendKind::next,
                                                      [] { return std::int64_t(1); });
    ASSERT_TRUE(failed);
    EXPECT_FALSE(nested);
    EXPECT_EQ(failed->notice, "Не удалось сохранить кнопки. Повтори попытку.");
    EXPECT_EQ(failed->transient, "Кнопки не сохранены. Предыдущий набор не изменён.");
    EXPECT_EQ(keeper.currentSet(), std::vector<QuickActionId>{QuickActionId::newRental});
    EXPECT_FALSE(keeper.saving());
    EXPECT_FALSE(keeper.saveQuickActionButtons({QuickActionId::sellPart}, other, &admin, BackendKind::next,
                                               [] { return std::int64_t(1); }));
    EXPECT_EQ(writes, 1);
    // A new sign-in during the write: the set stays.
    fail = false;
    std::int64_t generation = 1;
    QuickActionSetKeeper racing([&](const std::string&, const std::vector<std::string>&) { ++generation; });
    racing.setCurrentSet({QuickActionId::newRental});
    const auto raced = racing.saveQuickActionButtons({QuickActionId::sellPart}, admin, &admin, BackendKind::next,
                                                     [&] { return generation; });
    ASSERT_TRUE(raced);
    EXPECT_EQ(raced->notice, "");
    EXPECT_EQ(racing.currentSet(), std::vector<QuickActionId>{QuickActionId::newRental});
}

}  // namespace
}  // namespace nurv
